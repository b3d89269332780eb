// The diagram appearance that every data item carries: one component per site on
// which it is drawn, one connection per link to another item, and the button
// rectangle of a component. These are stored with the item; the diagram editor draws
// them through the registrator interfaces it hands in (nothing here draws).
#pragma once

#include "document/GraphicalTypes.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKVBaseData;
class TGraphicalComponent;
class TGraphicalConnection;

// The diagram's graphics data: the colour lists, the icons and the project's bus-bar
// choice. The diagram folder supplies the one implementation; the data side sees it here.
class IKXV5GraphicData {
public:
    virtual ~IKXV5GraphicData() = default;
    // The colour at Index of the active list (0x00BBGGRR): below 0 gives position 0,
    // beyond the list wraps around.
    virtual int32_t GetColor(int32_t Index) const = 0;
    // A copy of the active list.
    virtual std::vector<int32_t> GetColors() const = 0;
    // The first position of Color in the active list, -1 when it is not in it.
    virtual int32_t GetColorIndex(int32_t Color) const = 0;
    // The same in a given list; -1 for a list outside the enumeration.
    virtual int32_t GetColorIndex(int32_t Color, int32_t FromList) const = 0;
    // The position of a plain colour of an older project in the legacy list.
    virtual int32_t ExchangeColorToDefaultIndex(int32_t Color) const = 0;
    virtual bool UseFuelBusInCurrentProject() const { return false; }
    // The picture of a symbol's icon details; a null image when there is none.
    virtual QImage GetIconFromDetails(const TPictureDetails& Details, int32_t Size) const = 0;
    // The default picture file (empty: none) and width of a new symbol of a unit type.
    virtual QString DefaultPictureOfUnitType(int32_t /*UnitType*/) const { return {}; }
    virtual int32_t DefaultWidthOfUnitType(int32_t /*UnitType*/) const { return 104; }
};
// The graphics data of the program; nullptr until the diagram folder registered it.
IKXV5GraphicData* KXV5GraphicData();
void SetKXV5GraphicData(IKXV5GraphicData* Value);

// What the diagram asks of the data side about an item or a connection.
class IDataToGraphicalInterface {
public:
    virtual ~IDataToGraphicalInterface() = default;
    virtual int32_t DataToColor(const TKVBaseData* Data) = 0;
    virtual QString DataToComponentName(const TKVBaseData* Data) = 0;
    virtual QString DataToAttributeLabel(const TKVBaseData* Data) = 0;
    virtual int32_t DataToFontColor(const TKVBaseData* Data) = 0;
    // Bold, and italic too when the item differs from the reference alternative.
    virtual TFontStyles DataToFontStyle(const TKVBaseData* Data) = 0;
    virtual TPictureDetails ComponentToIconDetails(const TGraphicalComponent& Component) = 0;
    virtual void SetColorOfData(TKVBaseData* Data, int32_t Color) = 0;
    virtual int32_t UIDToColor(uint32_t UID) = 0;
    virtual QString UIDToHintStr(uint32_t UID) = 0;
    virtual uint32_t ColorToUID(int32_t Color) = 0;
    virtual std::vector<TFuelColorPair> GetFuelInputColors(const TKVBaseData* Data, uint32_t SiteID) = 0;
    virtual std::vector<TFuelColorPair> GetFuelOutColors(const TKVBaseData* Data, uint32_t SiteID) = 0;
    // The texts at the two ends of a connection line of the carrier ColorUID.
    virtual QString GetOutputStringOfColorID(const TGraphicalComponent* StartData, const TGraphicalComponent* EndData,
                                             uint32_t ColorUID, bool Neutral) = 0;
    virtual QString GetInputStringOfColorID(const TGraphicalComponent* StartData, const TGraphicalComponent* EndData,
                                            uint32_t ColorUID, bool Neutral) = 0;
    // The left, top and bottom of a carrier's bus bar on the diagram of a site.
    virtual TxyzPoint CalcConnectionBusPosition(const TDiagramSiteView& PresenterForm, uint32_t ColorID) = 0;
    virtual TConnectionConditions GetConnectionConditions(const TKVBaseData* StartComponentData,
                                                          const TKVBaseData* EndComponentData, uint32_t ColorUID) = 0;
};

// The diagram canvas: registers components and connections and draws them.
class IGraphicalComponentRegistrator {
public:
    virtual ~IGraphicalComponentRegistrator() = default;
    virtual void RegisterComponent(TGraphicalComponent* Component) = 0;
    virtual void UnRegisterComponent(TGraphicalComponent* Component, bool BeingDeleted) = 0;
    virtual int32_t ZoomInPercent() { return 100; }
    virtual void RedrawComponent(TGraphicalComponent* Component, bool FullRedraw) = 0;
    // Hands the drawn position back into the component; runs before every write of it.
    virtual void ReadBackComponent(TGraphicalComponent* /*Component*/) {}
};
class IGraphicalConnectionRegistrator {
public:
    virtual ~IGraphicalConnectionRegistrator() = default;
    virtual void RegisterConnection(TGraphicalConnection* Connection) = 0;
    virtual void UnRegisterConnection(TGraphicalConnection* Connection, bool BeingDeleted) = 0;
    virtual void RedrawConnection(TGraphicalConnection* Connection) = 0;
    // Hands the drawn points back into the connection; runs before every write of it.
    virtual void ReadBackConnection(TGraphicalConnection* /*Connection*/) {}
};

// The button rectangle of a component: stored as "TopLeft" and "BottomRight", each a
// list of two integers (x, y).
class TComponentButtonData : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    QPoint TopLeft{0, 0};
    QPoint BottomRight{120, 120};

    int32_t Left() const { return TopLeft.x(); }
    int32_t Top() const { return TopLeft.y(); }
    int32_t Width() const { return BottomRight.x() - TopLeft.x(); }
    int32_t Height() const { return BottomRight.y() - TopLeft.y(); }
    void DefineProperties(TFiler& Filer) override;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TGraphicalComponent : public TPersistent {
    KX_STREAMED_CLASS(TGraphicalComponent)
public:
    TGraphicalComponent() = default;
    ~TGraphicalComponent() override;
    TGraphicalComponent(const TGraphicalComponent&) = delete;
    TGraphicalComponent& operator=(const TGraphicalComponent&) = delete;

    void DefineProperties(TFiler& Filer) override;
    static void GetDeprecatedDataPropertyNames(QStringList& SL);

    void RedrawObject(bool FullRedraw);
    void SetPublishedProperties(const TGraphicalComponent& Other);
    // The default shape and picture of the unit type (and its width when alsoSetSize);
    // the colour is the item's, so alsoSetColor changes nothing here.
    void SetShapeSettingsBasedOnUnitType(bool alsoSetColor, bool alsoSetSize);
    void TransferUserPicture(const TGraphicalComponent& SourceComponent);

    void AddInputConnection(TGraphicalConnection* Con);
    void AddOutputConnection(TGraphicalConnection* Con);
    void RemoveInputConnection(TGraphicalConnection* Con);
    void RemoveOutputConnection(TGraphicalConnection* Con);
    const QList<TGraphicalConnection*>& InputConnections() const { return fInputConnections; }
    const QList<TGraphicalConnection*>& OutputConnections() const { return fOutputConnections; }
    // Input connections followed by output connections.
    QList<TGraphicalConnection*> Connections() const { return fInputConnections + fOutputConnections; }
    bool IsConnectionAtIndex(int32_t Ndx, int32_t Col) const;
    int32_t GetInputConnectionsOfColorIDCount(uint32_t ColorID) const;
    int32_t GetOutputConnectionsOfColorIDCount(uint32_t ColorID) const;
    TGraphicalConnection* GetInputConnectionOfColorID(uint32_t ColorID, int32_t Idx) const;
    TGraphicalConnection* GetOutputConnectionOfColorID(uint32_t ColorID, int32_t Idx) const;
    // The start (outputs) or end (inputs) index of a connection of Con's colour in the
    // same list, so that connections of one carrier share a point; -1 otherwise (the
    // diagram then chooses a free point).
    int32_t GetNextAvailableInputConnectionIndex(const TGraphicalConnection* Con) const;
    int32_t GetNextAvailableOutputConnectionIndex(const TGraphicalConnection* Con) const;

    QString Name() const;
    QString AttributeString() const;
    int32_t Color() const;
    uint32_t ColorUID() const;

    int32_t Left() const { return fButtonData.Left(); }
    int32_t Top() const { return fButtonData.Top(); }
    int32_t Width() const { return fButtonData.Width(); }
    int32_t Height() const { return fButtonData.Height(); }
    void SetLeft(int32_t Value);
    void SetTop(int32_t Value);
    void SetWidth(int32_t Value);
    void SetHeight(int32_t Value);
    const TComponentButtonData& ButtonData() const { return fButtonData; }
    void SetButtonData(const TComponentButtonData& Value);

    TGraphicalShapes Shape() const { return fShape; }
    void SetShape(TGraphicalShapes Value);
    TGraphicalUnitType UnitType() const { return fUnitType; }
    void SetUnitType(TGraphicalUnitType Value) { fUnitType = Value; }
    const QString& FileName() const { return fFileName; }
    void SetFileName(const QString& Value);
    bool StoreFileName() const { return fStoreFilename; }
    TIconCatagory IconGroup() const { return fIconGroup; }
    void SetIconGroup(TIconCatagory Value) { fIconGroup = Value; }
    int32_t IconImageIndex() const { return fIconImageIndex; }
    void SetIconImageIndex(int32_t Value) { fIconImageIndex = Value; }
    const QString& IconFilename() const { return fIconFilename; }
    void SetIconFilename(const QString& Value) { fIconFilename = Value; }
    TPictureDetails IconDetails() const { return TPictureDetails{fIconGroup, fIconImageIndex, fIconFilename}; }
    void SetIconDetails(const TPictureDetails& Value)
    {
        fIconGroup = Value.Group;
        fIconImageIndex = Value.ImageIndex;
        fIconFilename = Value.Filename;
    }
    bool TextLabelVisible() const { return fTextLabelVisible; }
    void SetTextLabelVisible(bool Value) { fTextLabelVisible = Value; }
    bool AttributeStringVisible() const { return fAttributeStringVisible; }
    void SetAttributeStringVisible(bool Value) { fAttributeStringVisible = Value; }
    const QString& PicExtension() const { return fPicExtension; }
    void SetPicExtension(const QString& Value) { fPicExtension = Value; }
    const QByteArray& BitmapData() const { return fBitmapData; }
    void SetBitmapData(const QByteArray& Value) { fBitmapData = Value; }
    bool OwnsPicture() const { return fOwnsPicture; }

    TKVBaseData* Data() const { return fData; }
    void SetData(TKVBaseData* Value);
    IDataToGraphicalInterface* DataGraphicalInterface() const { return fDataToGraphicalInterface; }
    void SetDataGraphicalInterface(IDataToGraphicalInterface* Value);
    IGraphicalComponentRegistrator* Registrator() const { return fRegistrator; }
    void SetRegistrator(IGraphicalComponentRegistrator* Value) { fRegistrator = Value; }
    uint32_t CanvasID() const { return fCanvasID; }
    void SetCanvasID(uint32_t Value) { fCanvasID = Value; }
    int32_t SortIndex() const { return fSortIndex; }
    void SetSortIndex(int32_t Value) { fSortIndex = Value; }

    int32_t LegacyColorIndex() const { return fLegacyColorIndex; }
    void SetLegacyColorIndex(int32_t Value) { fLegacyColorIndex = Value; }
    int32_t LegacyColor() const { return fLegacyColor; }
    void SetLegacyColor(int32_t Value) { fLegacyColor = Value; }
    QRect LegacyBounds() const
    {
        return QRect(fLegacyLeft, fLegacyTop, fLegacyRight - fLegacyLeft, fLegacyBottom - fLegacyTop);
    }
    // The stored left, top, right and bottom of older versions.
    int32_t LegacyLeft() const { return fLegacyLeft; }
    int32_t LegacyTop() const { return fLegacyTop; }
    int32_t LegacyRight() const { return fLegacyRight; }
    int32_t LegacyBottom() const { return fLegacyBottom; }
    void SetLegacyBounds(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
    {
        fLegacyLeft = Left;
        fLegacyTop = Top;
        fLegacyRight = Right;
        fLegacyBottom = Bottom;
    }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TGraphicalShapes fShape = gsKXV5Default;
    TGraphicalUnitType fUnitType = gutNone;
    bool fAttributeStringVisible = false;
    bool fTextLabelVisible = true;
    bool fStoreFilename = false;
    bool fOwnsPicture = false;
    QString fFileName;
    TIconCatagory fIconGroup = icatFuel;
    int32_t fIconImageIndex = 0;
    QString fIconFilename;
    QString fPicExtension;
    QByteArray fBitmapData;
    IGraphicalComponentRegistrator* fRegistrator = nullptr;
    QList<TGraphicalConnection*> fInputConnections, fOutputConnections;
    TKVBaseData* fData = nullptr;
    IDataToGraphicalInterface* fDataToGraphicalInterface = nullptr;
    int32_t fSortIndex = 0;
    uint32_t fCanvasID = 0;
    TComponentButtonData fButtonData;
    int32_t fLegacyColorIndex = -1;
    int32_t fLegacyColor = 0;
    // Left and top as stored; right and bottom from the stored width and height.
    int32_t fLegacyLeft = 0, fLegacyTop = 0, fLegacyRight = 0, fLegacyBottom = 0;

    void ApplyButtonData();
    // The button rectangle as streamed: the drawn position is read back first.
    TComponentButtonData* StreamedButtonData();
    friend class TGraphicalConnection;
};

class TGraphicalConnection : public TPersistent {
    KX_STREAMED_CLASS(TGraphicalConnection)
public:
    TGraphicalConnection() = default;
    ~TGraphicalConnection() override;
    TGraphicalConnection(const TGraphicalConnection&) = delete;
    TGraphicalConnection& operator=(const TGraphicalConnection&) = delete;

    void DefineProperties(TFiler& Filer) override;
    static void GetDeprecatedDataPropertyNames(QStringList& SL);

    TGraphicalComponent* StartComponent() const { return fStartComponent; }
    TGraphicalComponent* EndComponent() const { return fEndComponent; }
    void SetStartComponent(TGraphicalComponent* Component);
    void SetEndComponent(TGraphicalComponent* Component);

    // The effective indexes: the user's choice when set, else the computed one.
    int32_t StartConnectionIndex() const { return fUserStartConnectionIndex != -1 ? fUserStartConnectionIndex : fStartConnectionIndex; }
    int32_t EndConnectionIndex() const { return fUserEndConnectionIndex != -1 ? fUserEndConnectionIndex : fEndConnectionIndex; }
    void SetStartConnectionIndex(int32_t Value) { fStartConnectionIndex = Value; }
    void SetEndConnectionIndex(int32_t Value) { fEndConnectionIndex = Value; }
    int32_t UserStartConnectionIndex() const { return fUserStartConnectionIndex; }
    int32_t UserEndConnectionIndex() const { return fUserEndConnectionIndex; }
    void SetUserStartConnectionIndex(int32_t Value) { fUserStartConnectionIndex = Value; }
    void SetUserEndConnectionIndex(int32_t Value) { fUserEndConnectionIndex = Value; }
    void ResetConnectionPoints();

    bool StartArrow() const { return fStartArrow; }
    bool EndArrow() const { return fEndArrow; }
    void SetStartArrow(bool Value) { fStartArrow = Value; }
    void SetEndArrow(bool Value) { fEndArrow = Value; }
    TGraphicalConnectionTypes ConnectionType() const { return fConnectionType; }
    void SetConnectionType(TGraphicalConnectionTypes Value);
    uint32_t ColorUID() const { return fColorUID; }
    void SetColorUID(uint32_t Value) { fColorUID = Value; }
    int32_t Color() const;
    void UpdateObject();
    uint32_t CanvasID() const;
    const QString& InternalNameStr() const { return fInternalNameStr; }

    // Bend points in canvas coordinates: read from the stream, or set by the diagram
    // from its connector before writing.
    const std::vector<QPoint>& InternalButtons() const { return fInternalButtons; }
    void SetInternalButtons(std::vector<QPoint> Value) { fInternalButtons = std::move(Value); }

    TKVBaseData* Data() const { return fData; }
    void SetData(TKVBaseData* Value) { fData = Value; }
    IDataToGraphicalInterface* DataGraphicalInterface() const { return fDataToGraphicalInterface; }
    void SetDataGraphicalInterface(IDataToGraphicalInterface* Value) { fDataToGraphicalInterface = Value; }
    IGraphicalConnectionRegistrator* Registrator() const { return fRegistrator; }
    void SetRegistrator(IGraphicalConnectionRegistrator* Value);

    // Called at the end of the destructor.
    std::function<void(TGraphicalConnection*)> OnDestroy;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TGraphicalComponent* fStartComponent = nullptr;
    TGraphicalComponent* fEndComponent = nullptr;
    int32_t fStartConnectionIndex = -1, fEndConnectionIndex = -1;
    int32_t fUserStartConnectionIndex = -1, fUserEndConnectionIndex = -1;
    IGraphicalConnectionRegistrator* fRegistrator = nullptr;
    int32_t fDefaultColorIndex = -1;
    TGraphicalConnectionTypes fConnectionType = gctKXV5CornerLine;
    std::vector<QPoint> fInternalButtons;
    bool fStartArrow = false;
    bool fEndArrow = true;
    TKVBaseData* fData = nullptr;
    IDataToGraphicalInterface* fDataToGraphicalInterface = nullptr;
    uint32_t fColorUID = 0;
    QString fInternalNameStr = QStringLiteral("_ to _");

    void UpdateInternalName();
    friend class TGraphicalComponent;
};

// Registers the diagram classes for object streaming.
void RegisterGraphicalClasses();

}  // namespace kx
