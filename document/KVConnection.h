// The connections of a data item to other items and its links to diagram components,
// stored with the item as collections.
#pragma once

#include "document/GraphicalComponent.h"
#include "document/GraphicalTypes.h"
#include "document/KVBaseDataTypes.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QPoint>

#include <cstdint>
#include <span>

namespace kx {

class TKVBaseData;

// The 44 identifiers older versions stored for connection types, in deciding order.
std::span<const TOrdTypePair> LegacyConnectionTypes();

// One connection of the item: start and end item by unique id and category, the site
// whose diagram shows it, its kind, and the diagram connection it always owns.
class TKVConnection : public TPersistent {
    KX_STREAMED_CLASS(TKVConnection)
public:
    TKVConnection();
    ~TKVConnection() override;
    TKVConnection(const TKVConnection&) = delete;
    TKVConnection& operator=(const TKVConnection&) = delete;

    void DefineProperties(TFiler& Filer) override;
    static void GetDeprecatedDataPropertyNames(QStringList& SL);

    uint32_t EndID = 0;
    int32_t EndBaseId = 0;
    uint32_t StartID = 0;
    int32_t StartBaseId = 0;
    uint32_t SiteID = 0;
    TConnectionType ConType = ctNone;

    TGraphicalConnection* GraphicalConnection() const { return FGraphicalConnection; }
    // Frees the old connection and owns Value.
    void SetGraphicalConnection(TGraphicalConnection* Value);
    // Forgets the connection without freeing it (the diagram frees it).
    void NilGraphicalConnection();

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TGraphicalConnection* FGraphicalConnection = nullptr;
    void Observe(TGraphicalConnection* c);
};

class TKVConnectionCollection : public TCollectionOf<TKVConnection> {
    KX_PERSISTENT_CLASS()
public:
    explicit TKVConnectionCollection(TPersistent* Owner = nullptr) : FOwner(Owner) {}
    TPersistent* GetOwner() const { return FOwner; }

    TKVConnection* GetItemByGraphicalConnection(const TGraphicalConnection* Value);
    TKVConnection* GetItemByStartAndEndData(uint32_t startData, uint32_t endData);
    TKVConnection* GetItemByStartAndEndDataAndFuelID(uint32_t startData, uint32_t endData, uint32_t aFuelID);
    TKVConnection* GetItemByStartAndEndDataAndFuelIDAndCanvasID(uint32_t startData, uint32_t endData,
                                                                uint32_t aFuelID, uint32_t CanvasID);
    // The first item owning Connection lets it go unfreed and is deleted.
    void RemoveConnection(TGraphicalConnection* Connection);

private:
    TPersistent* FOwner;
};

// One diagram component of the item on one site.
class TKVGraphComponent : public TPersistent {
    KX_STREAMED_CLASS(TKVGraphComponent)
public:
    TKVGraphComponent();
    ~TKVGraphComponent() override;
    TKVGraphComponent(const TKVGraphComponent&) = delete;
    TKVGraphComponent& operator=(const TKVGraphComponent&) = delete;

    static void GetDeprecatedDataPropertyNames(QStringList& SL);

    uint32_t SiteID = 0;
    TGraphicalComponent* GraphicalComponent() const { return FGraphicalComponent.get(); }
    void SetGraphicalComponent(std::unique_ptr<TGraphicalComponent> Value);
    TKVBaseData* MyData() const { return FMyData; }
    void SetMyData(TKVBaseData* Value);
    void SetPosition(QPoint PositionPoint);

private:
    std::unique_ptr<TGraphicalComponent> FGraphicalComponent;
    TKVBaseData* FMyData = nullptr;
};

class TKVGraphComponentCollection : public TCollectionOf<TKVGraphComponent> {
    KX_PERSISTENT_CLASS()
public:
    explicit TKVGraphComponentCollection(TKVBaseData* MyData = nullptr) : fMyData(MyData) {}
    TPersistent& AddItem() override;
    TKVBaseData* MyData() const { return fMyData; }

    TKVGraphComponent* GetItemBySiteId(uint32_t SiteId);
    int32_t GetComponentCountOnSite(uint32_t aSiteID) const;
    // A full redraw takes the item's name, colour and picture anew; else only its place.
    void Redraw(bool FullRedraw = false);
    void SetPositions(QPoint PositionPoint);
    void DeleteByComponent(const TKVGraphComponent* Component);
    void DeleteBySiteID(uint32_t aSiteID);
    // The colour of the first component, white when there is none.
    int32_t GetColor() const;
    TKVGraphComponent& AddComponentFromSource(const TKVGraphComponent& SourceComponent);

private:
    TKVBaseData* fMyData;
};

// The diagram editor of the current alternative, as far as the data side needs it.
class IGraphicalController {
public:
    virtual ~IGraphicalController() = default;
    virtual IDataToGraphicalInterface* DataToGraphicalInterface() = 0;
    virtual void DeleteComponentConnections(TGraphicalComponent* Component) = 0;
};
// The controller of the current alternative; nullptr while no diagram exists.
IGraphicalController* CurrentGraphicalController();
void SetCurrentGraphicalController(IGraphicalController* Value);
// A lookup that answers the controller of the current alternative (in place of the one
// set above); empty: the one set.
void SetGraphicalControllerLookup(std::function<IGraphicalController*()> Lookup);

void RegisterConnectionClasses();

}  // namespace kx
