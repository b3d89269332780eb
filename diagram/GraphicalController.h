// The graphical controller of an alternative: it keeps the diagram data the items carry
// (their components on each site and their stored connections) in step with the data,
// owns the diagram windows of that alternative (one per site and one for the site
// overview, site id 0) and derives the lines from the carriers the items take and give.
// It reaches the windows through TGraphicalPresenter, so that a headless run (batch,
// tests) keeps components and lines right without a window; the windows side installs
// a factory that makes the real window.
#pragma once

#include "diagram/KXDataToGraphicalController.h"
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TKVMain;
class TKVSubData;
class TKVBaseData;
class TSitedata;

// The entries of a component's popup menu that depend on its item.
enum TPopupMenuButton { pmbCopy, pmbSyncToRef, pmbDeSyncFromRef };
using TPopupMenuButtons = std::vector<TPopupMenuButton>;

// One entry of a component's "Economy" or "Environment" menu: a payment (Tag: its unique
// id) or a group of them (Tag 0) with the entries below it.
struct TEcoMenuEntry {
    QString Hint;
    uint32_t Tag = 0;
    std::vector<TEcoMenuEntry> Children;
};

// What a diagram window reports to its controller: the view's own changes and every
// command the user gives in it (the window changes no project data itself).
class IGraphicalListener {
public:
    virtual ~IGraphicalListener() = default;
    virtual void ZoomChanged(uint32_t SiteId, int32_t Percent) = 0;
    virtual void ShowConnectionLabelsChanged(uint32_t SiteId, bool Value) = 0;
    virtual void ShowComponentLabelsChanged(uint32_t SiteId, bool Value) = 0;
    virtual void BackgroundColorChanged(uint32_t SiteId, int32_t Color) = 0;
    // The stored background picture of the site (a null image: none).
    virtual QImage GetBackgroundImage(uint32_t SiteId) = 0;
    virtual void SetBackgroundImage(uint32_t SiteId, const QImage& Picture) = 0;
    virtual void ContentChanged(uint32_t SiteId) = 0;
    virtual void SelectionChanged(uint32_t /*SiteId*/) {}
    virtual void ComponentChanged(TGraphicalComponent* /*Component*/) {}
    virtual void ConnectionChanged(TGraphicalConnection* /*Connection*/) {}
    // The picture of another site's diagram (the overview's site symbols show it).
    virtual QImage SitePicture(uint32_t /*SiteId*/) { return QImage(); }

    // --- the user's commands ----------------------------------------------------------------
    // A new item of the unit type (DataType: its kind) with its component at Position.
    virtual void AddNewData(TGraphicalUnitType /*UnitType*/, uint32_t /*SiteId*/, QPoint& /*Position*/,
                            int32_t /*DataType*/) {}
    // False: the component stays (the window takes its focus away).
    virtual bool DeleteComponent(TGraphicalComponent* /*Component*/) { return false; }
    virtual void SyncComponentToReference(TGraphicalComponent* /*Component*/) {}
    virtual void DesyncComponentFromReference(TGraphicalComponent* /*Component*/) {}
    virtual void OpenComponentData(TGraphicalComponent* /*Component*/) {}
    virtual void OpenSiteComponentData(TGraphicalComponent* /*Component*/) {}
    virtual void OpenConnectionData(uint32_t /*SiteId*/, TGraphicalConnection* /*Connection*/) {}
    virtual void RedrawComponent(TGraphicalComponent* /*Component*/) {}
    virtual void ComponentAppearanceChanged(TGraphicalComponent* /*Component*/) {}
    virtual void LoadComponent(TGraphicalUnitType /*UnitType*/, uint32_t /*SiteId*/) {}
    virtual void SaveComponent(uint32_t /*SiteId*/, TGraphicalComponent* /*Component*/) {}
    virtual void CopyComponent(uint32_t /*SiteId*/, TGraphicalComponent* /*Component*/) {}
    // A key pressed in the diagram reaches the main window's key handler.
    virtual void ForwardKeyDown(QObject* /*Sender*/, QKeyEvent* /*Event*/) {}
    virtual TPopupMenuButtons GetPopupMenuButtons(TGraphicalComponent* /*Component*/) { return {}; }
    virtual void AddNewTransmission(uint32_t /*SiteId*/) {}
    // Whether a transmission can be added here (the transmission editor is there).
    virtual bool CanAddNewTransmission() { return false; }
    virtual void RenameComponent(TGraphicalComponent* /*Component*/, const QString& /*NewName*/) {}
    virtual void ShowGraphicalPage(bool /*ForceOverview*/) {}
    virtual bool FillEconomyMenu(TGraphicalComponent* /*Component*/, uint32_t /*SiteId*/,
                                 std::vector<TEcoMenuEntry>& /*Owner*/) { return false; }
    virtual bool FillEnvironmentMenu(TGraphicalComponent* /*Component*/, uint32_t /*SiteId*/,
                                     std::vector<TEcoMenuEntry>& /*Owner*/) { return false; }
    virtual void ShowEcoData(uint32_t /*UID*/) {}
    // False when an overview grid of the data window was open (it is being closed).
    virtual bool CloseOverview() { return true; }
};

// What the diagram commands need of the windows (data forms, the main window, the unit
// editors); filled by the windows side, every member may stay empty (headless).
struct TDiagramCommandHooks {
    // The main window closes an overview grid of the data area; false when it stays.
    std::function<bool()> TryToCloseOverview;
    // The data window is showing an overview grid: it is asked to close it (true).
    std::function<bool()> CloseShownOverview;
    // The data form of FormClass (made on first use) shows Node and runs its menu entry
    // Command (an object name: "Synchronizetoreference1", "SaveItem", ...); false when
    // there is no such form or entry.
    std::function<bool(TKVSubData* Node, const QString& FormClass, const QString& Command)> RunDataFormCommand;
    // Whether a data form of that class is registered.
    std::function<bool(const QString& FormClass)> HasDataForm;
    std::function<void(TKVMain& Alt, int32_t BaseID)> LoadBasedOnBaseID;
    std::function<void(TKVMain& Alt, TKVSubData* Node)> DeleteBasedOnData;
    std::function<void(QObject* Sender, QKeyEvent* Event)> MainFormKeyDown;
    // The editor class of a production-unit type and the presets of a new unit of it.
    std::function<QString(int32_t Type)> UnitTypeToFormClassName;
    std::function<void(TKVBaseData* Item, TKVSubData* Node, int32_t Type)> SetupNewProductionUnit;
    // The transmission editor adds a transmission of the carrier between no preset
    // sites; the new transmission's node (nullptr: none made).
    std::function<TKVSubData*(TKVMain& Alt, uint32_t Carrier)> NewTransmission;
    // The diagram toolbar of the site window that shows the diagram takes its zoom,
    // labels and enabled buttons again.
    std::function<void(TKVMain& Alt, uint32_t SiteId)> RefreshToolbar;
};
TDiagramCommandHooks& DiagramCommandHooks();

// The carrier the user picks ("Please select a resource:"), from the carriers with
// restricted transmission only when asked; empty when cancelled or none exists.
QString AskForCarrier(bool RestrictedOnly, uint32_t* CarrierId = nullptr);

// The arrangement of a diagram's components in columns (see ArrangeComponents).
enum TArrangementType { atSimple, atByFuelInput, atByFuelOutput, atCustom };
struct TArrangementParams {
    int32_t ColumnWidth = 250;
    int32_t MargX = 20;
    int32_t MargY = 20;
    int32_t PaddingY = 20;
    // The column (0 to 4) of each unit type, by TGraphicalUnitType.
    std::array<int32_t, 8> CatagoryNumber{4, 2, 1, 3, 0, 3, 3, 4};
};

// The diagram of one site (0: the overview) as the controller sees it: the components
// and connections shown, zoom, labels and pictures. This base keeps the lists and
// draws nothing; the diagram window derives from it and draws.
class TGraphicalPresenter : public TDiagramSiteView,
                            public IGraphicalComponentRegistrator,
                            public IGraphicalConnectionRegistrator {
public:
    TGraphicalPresenter(IGraphicalListener* Listener, uint32_t SiteId, bool ShowCompLabels, bool ShowConLabels,
                        int32_t StartZoom);
    ~TGraphicalPresenter() override;
    TGraphicalPresenter(const TGraphicalPresenter&) = delete;
    TGraphicalPresenter& operator=(const TGraphicalPresenter&) = delete;

    uint32_t SiteID() const override { return fSiteId; }
    int32_t ZoomInPercent() const override { return fCurZoomInPercent; }
    int32_t ZoomInPercent() override { return fCurZoomInPercent; }
    bool IsSiteOverView() const { return fSiteId == 0; }
    IGraphicalListener* GraphicalListener() const { return fListener; }
    // The name of the site shown, for messages.
    QString PresenterFormName;

    void AddComponent(TGraphicalComponent* Component, bool NewComponent);
    void AddConnection(TGraphicalConnection* Connection, bool NewConnection);
    void RemoveComponent(TGraphicalComponent* Component);
    void RedrawComponents(bool FullRedraw);
    TGraphicalComponent* GetComponentWithData(const TKVBaseData* Data) const;
    const QList<TGraphicalComponent*>& Components() const { return fComponentList; }
    const QList<TGraphicalConnection*>& ConnectionList() const { return fConnectionList; }
    int32_t GetNumberOfComponents() const { return int32_t(fComponentList.size()); }
    int32_t GetNumberOfConnections() const { return int32_t(fConnectionList.size()); }

    // 40 to 400 percent; anything else is ignored (false).
    virtual bool SetZoom(int32_t Percent);
    int32_t GridSize() const { return fGridSize; }
    bool ShowConnectionLabels() const { return fShowConnectionLabels; }
    bool ShowComponentLabels() const { return fShowComponentLabels; }
    bool ShowLabels() const { return fShowComponentLabels; }
    void SetShowConnectionLabels(bool Value);
    void SetShowComponentLabels(bool Value);
    void SetShowLabels(bool Value);
    const QImage& BackgroundImage() const { return fBackgroundImage; }
    void SetBackgroundImage(const QImage& Value);

    // The drawn positions into the stored components and connections.
    virtual void ReadBackAll();
    // The height a component takes on the diagram, in pixels at its zoom, from the top of
    // its symbol to the bottom of what is drawn with it (its label below); the arrangement
    // stacks by it. The base draws no labels: the symbol's height.
    virtual int32_t DrawnHeight(const TGraphicalComponent& Component) const;
    virtual void ClearAllObjectFocuses() {}
    virtual bool IsFocused(const TGraphicalComponent* /*Component*/) const { return false; }
    virtual void AfterLoad() {}
    virtual void BeforeSave() {}
    virtual void AfterSave() {}
    virtual void UpdatePicConsumers() {}
    // Pictures of the whole diagram; null (empty) without drawing objects.
    virtual QImage GetAsBitmap() { return QImage(); }
    virtual QByteArray GetAsPNG() { return QByteArray(); }

    // --- registrators: every shown component and connection registers here ------------
    void RegisterComponent(TGraphicalComponent* Component) override;
    void UnRegisterComponent(TGraphicalComponent* Component, bool BeingDeleted) override;
    void RedrawComponent(TGraphicalComponent* Component, bool FullRedraw) override;
    void ReadBackComponent(TGraphicalComponent* Component) override;
    void RegisterConnection(TGraphicalConnection* Connection) override;
    void UnRegisterConnection(TGraphicalConnection* Connection, bool BeingDeleted) override;
    void RedrawConnection(TGraphicalConnection* Connection) override;
    void ReadBackConnection(TGraphicalConnection* Connection) override;

protected:
    // The drawing side of the registrators; the base draws nothing.
    virtual void DrawComponent(TGraphicalComponent*) {}
    virtual void EraseComponent(TGraphicalComponent*) {}
    virtual void RedrawDrawnComponent(TGraphicalComponent*, bool) {}
    virtual void ReadBackDrawnComponent(TGraphicalComponent*) {}
    virtual void DrawConnection(TGraphicalConnection*) {}
    virtual void EraseConnection(TGraphicalConnection*) {}
    virtual void RedrawDrawnConnection(TGraphicalConnection*) {}
    virtual void ReadBackDrawnConnection(TGraphicalConnection*) {}
    virtual void LabelsChanged() {}
    virtual void BackgroundImageChanged() {}
    // Detaches every shown component and connection (the window's destructor runs it
    // first, while its drawing side still exists).
    void DetachAll();

    IGraphicalListener* fListener;
    uint32_t fSiteId;
    int32_t fCurZoomInPercent;
    int32_t fGridSize;
    bool fShowConnectionLabels, fShowComponentLabels;
    QImage fBackgroundImage;
    QList<TGraphicalComponent*> fComponentList;
    QList<TGraphicalConnection*> fConnectionList;
};

// Column arrangement, grouped by resource or not, of a diagram's components (stored
// coordinates); afterwards the buses are placed when the project uses them.
void ArrangeComponents(TGraphicalPresenter& Form, TArrangementType Type, const TArrangementParams& Params);
// Where a new component of Form not placed by a click goes (stored position, at 100 %):
// in its kind's column of the simple arrangement, below every other component that
// reaches into that column, so it covers none of them.
QPoint FreePlace(const TGraphicalPresenter& Form, const TGraphicalComponent& Component);
enum TAlignSide { alLeftSide, alRightSide, alTopSide, alBottomSide };
// Aligns the given components with each other.
void AlignComponents(const QList<TGraphicalComponent*>& Components, TAlignSide Side);

class TGraphicalController;
// Makes the diagram window of a site (nullptr SiteItem: none known).
using TPresenterFactory = std::function<std::unique_ptr<TGraphicalPresenter>(
    TGraphicalController& Controller, uint32_t SiteId, bool ShowCompLabels, bool ShowConLabels, int32_t StartZoom)>;
// The windows side installs its factory; without one the controller keeps headless
// presenters.
void SetPresenterFactory(TPresenterFactory Factory);

class TGraphicalController : public IGraphicalListener, public IGraphicalController {
public:
    explicit TGraphicalController(TKVMain& Main);
    ~TGraphicalController() override;
    TGraphicalController(const TGraphicalController&) = delete;
    TGraphicalController& operator=(const TGraphicalController&) = delete;

    TKVMain& KVMain() const { return fKVMain; }
    IDataToGraphicalInterface* DataToGraphicalInterface() override { return &fKXDataToGraphical; }
    TKXDataToGraphicalController& Mapping() { return fKXDataToGraphical; }

    // --- windows ------------------------------------------------------------------------
    TGraphicalPresenter* GetPresenterFormBySiteId(uint32_t SiteId) const;
    int32_t PresenterCount() const { return int32_t(fGraphicalFormsList.size()); }
    TGraphicalPresenter* Presenter(int32_t Ndx) const { return fGraphicalFormsList[size_t(Ndx)].Form.get(); }
    void EnsurePresenterForm(uint32_t SiteId, const TKVBaseData* SiteItem);
    // Tells every window to send its picture again (the overview's site miniatures).
    void UpdatePicConsumers();

    // --- load and save -------------------------------------------------------------------
    void BeforeLoad();
    void AfterLoad();
    bool LoadingProject() const { return fLoadingProject; }
    // Since BeforeLoad only new components were made (a new project, not a file).
    bool OnlyNewComponentsSinceLoad() const { return fMadeSinceLoad > 0 && fLoadedSinceLoad == 0; }
    bool NoComponentsSinceLoad() const { return fMadeSinceLoad == 0 && fLoadedSinceLoad == 0; }
    void BeforeSave();
    void AfterSave();
    // Creation over the whole tree with line updates held, then every node's lines.
    void CreateDiagram();
    // Every root node forgets its diagram data; then the diagram is made anew.
    void ResetGraphical();

    // --- components -----------------------------------------------------------------------
    void CreateAndAddGraphicalComponents(TKVSubData* SD, bool BlockConnectionUpdates);
    // The node and every node below it.
    void CreateAndAddGraphicalComponentsTree(TKVSubData* SD, bool BlockConnectionUpdates);
    void DeleteGraphicalComponents(TKVSubData* SD);
    void ComponentSiteChanged(TKVGraphComponent& Link, uint32_t OldSite, uint32_t NewSite);
    void SetSiteIdToUseOnNextAdd(uint32_t SiteId) { fSiteIdToUseOnNextAdd = SiteId; }
    uint32_t SiteIdToUseOnNextAdd() const { return fSiteIdToUseOnNextAdd; }
    // The place of the components made next (a click's); without one they take a free
    // place in the column the arrangement gives their kind (FreePlace).
    void SetInitialPositionCoords(QPoint P)
    {
        fInitialPositionCoords = P;
        fPlaceAtInitialPosition = true;
    }
    void RedrawGraphicalComponents(bool FullRedraw);
    void AutoArrangeAllForms();

    // --- connections -----------------------------------------------------------------------
    void UpdateComponentConnections(TKVGraphComponentCollection& Components);
    void UpdateComponentConnections(uint32_t SiteId, TGraphicalComponent* Component);
    void UpdateSiteOverviewConnections(uint32_t SiteId, TGraphicalComponent* Component);
    // Every node's lines, in tree order.
    void UpdateGraphicalConnections();
    void UpdateNodeConnections(TKVSubData& SD);
    void DeleteComponentConnections(TGraphicalComponent* Component) override;
    std::vector<TKVBaseData*> CollectProducers(uint32_t Carrier, uint32_t SiteId, bool IgnoreBus);
    std::vector<TKVBaseData*> CollectConsumers(uint32_t Carrier, uint32_t SiteId, bool IgnoreBus);

    // --- validation --------------------------------------------------------------------------
    void ValidateGraphicalComponents(TKVSubData* SD);
    // Every node of the alternative.
    void ValidateAll();

    // --- log -----------------------------------------------------------------------------------
    void AddToGraphicalLog(const QString& Text);
    const QStringList& GraphicalLog() const { return fGraphicalLog; }

    // --- IGraphicalListener --------------------------------------------------------------------
    void ZoomChanged(uint32_t SiteId, int32_t Percent) override;
    void ShowConnectionLabelsChanged(uint32_t SiteId, bool Value) override;
    void ShowComponentLabelsChanged(uint32_t SiteId, bool Value) override;
    void BackgroundColorChanged(uint32_t SiteId, int32_t Color) override;
    QImage GetBackgroundImage(uint32_t SiteId) override;
    void SetBackgroundImage(uint32_t SiteId, const QImage& Picture) override;
    void ContentChanged(uint32_t SiteId) override;
    QImage SitePicture(uint32_t SiteId) override;
    void SelectionChanged(uint32_t SiteId) override;
    void ComponentChanged(TGraphicalComponent* Component) override;
    void ConnectionChanged(TGraphicalConnection* Connection) override;
    void AddNewData(TGraphicalUnitType UnitType, uint32_t SiteId, QPoint& Position, int32_t DataType) override;
    bool DeleteComponent(TGraphicalComponent* Component) override;
    void SyncComponentToReference(TGraphicalComponent* Component) override;
    void DesyncComponentFromReference(TGraphicalComponent* Component) override;
    void OpenComponentData(TGraphicalComponent* Component) override;
    void OpenSiteComponentData(TGraphicalComponent* Component) override;
    void OpenConnectionData(uint32_t SiteId, TGraphicalConnection* Connection) override;
    void RedrawComponent(TGraphicalComponent* Component) override;
    void ComponentAppearanceChanged(TGraphicalComponent* Component) override;
    void LoadComponent(TGraphicalUnitType UnitType, uint32_t SiteId) override;
    void SaveComponent(uint32_t SiteId, TGraphicalComponent* Component) override;
    void CopyComponent(uint32_t SiteId, TGraphicalComponent* Component) override;
    void ForwardKeyDown(QObject* Sender, QKeyEvent* Event) override;
    TPopupMenuButtons GetPopupMenuButtons(TGraphicalComponent* Component) override;
    void AddNewTransmission(uint32_t SiteId) override;
    bool CanAddNewTransmission() override;
    void RenameComponent(TGraphicalComponent* Component, const QString& NewName) override;
    void ShowGraphicalPage(bool ForceOverview) override;
    bool FillEconomyMenu(TGraphicalComponent* Component, uint32_t SiteId, std::vector<TEcoMenuEntry>& Owner) override;
    bool FillEnvironmentMenu(TGraphicalComponent* Component, uint32_t SiteId,
                             std::vector<TEcoMenuEntry>& Owner) override;
    void ShowEcoData(uint32_t UID) override;
    bool CloseOverview() override;
    // The stored look of Data's first component onto Node's item's first component.
    void UpdateComponentImage(TKVSubData* Node, const TKVBaseData* Data);
    // A new item's components drawn at their diagram's zoom, their places kept.
    static void ScaleNewComponentsToZoom(TKVBaseData* Item);

    // The site items in site order.
    std::vector<TSitedata*> Sites() const;
    TSitedata* SiteByUid(uint32_t Uid) const;
    // The item that keeps a diagram's view settings: the site, or for the overview the
    // sites group.
    TSitedata* ViewSettingsItem(uint32_t SiteId) const;

private:
    struct TFormEntry {
        std::unique_ptr<TGraphicalPresenter> Form;
        uint32_t SiteId = 0;
    };
    std::vector<TFormEntry> fGraphicalFormsList;
    bool fLoadingProject = false;
    uint32_t fSiteIdToUseOnNextAdd = 0;
    TKVMain& fKVMain;
    TKXDataToGraphicalController fKXDataToGraphical;
    QStringList fGraphicalLog;
    QPoint fInitialPositionCoords{0, 0};
    bool fPlaceAtInitialPosition = false;
    bool fNewComponentAdded = false;
    // Components made anew since BeforeLoad, and components placed from the file.
    int32_t fMadeSinceLoad = 0, fLoadedSinceLoad = 0;

    std::unique_ptr<TGraphicalPresenter> MakePresenter(uint32_t SiteId, const TKVBaseData* SiteItem);
    TGraphicalComponent* CreateGraphicalComponent(uint32_t SiteId, TGraphicalUnitType UnitType);
    void AddComponentForData(TKVBaseData* Item, uint32_t SiteId, TGraphicalUnitType UnitType,
                             bool BlockConnectionUpdates);
    void AddSitedItemComponent(TKVSubData& SD, uint32_t SiteId, bool Block);
    void AddComponentsOnAllSites(TKVSubData& SD, TGraphicalUnitType UnitType, bool Block);
    void AddMarketComponents(TKVSubData& SD, bool Block);
    void AddSiteComponents(TKVSubData& SD, bool Block);
    void AddTransmissionComponents(TKVSubData& SD, bool Block);
    void UpdateFuelBuses(TKVSubData& SD, bool Block);

    TKVConnection* CreateOrAttachConnection(uint32_t SiteId, TKVBaseData* Owner, TKVBaseData* StartItem,
                                            TKVBaseData* EndItem, uint32_t Carrier);
    // Frees a line with the stored connection that keeps it.
    void FreeLine(TGraphicalConnection* Line);
    void RemoveDisallowedConnections(uint32_t SiteId, TGraphicalComponent* Component, bool Inputs);
    bool UnitLineForbidden(TKVBaseData* Unit, TKVBaseData* End, uint32_t Carrier, uint32_t SiteId);
    bool HasBusOnSite(uint32_t Carrier, uint32_t SiteId) const;
    bool SiteHasStore(uint32_t SiteId, uint32_t Carrier) const;
    std::vector<TKVBaseData*> CollectTransmissionSites(uint32_t Carrier, uint32_t SiteId, bool Consumers) const;

    void KeepComponentInBounds(TKVBaseData* Item, TKVGraphComponent& Link);
    void FixComponentCanvases(TKVBaseData* Item);
    void RemoveStaleSiteComponents(TSitedata* Site);
    void ValidateMarketComponents(TKVSubData& SD);
    void RemoveSurplusComponents(TKVBaseData* Item);
};

// The unit type of a node's component by its category.
TGraphicalUnitType SubDataToGraphicalUnitType(const TKVSubData& SD);

// --- the controller registry: one controller per alternative ------------------------------
TGraphicalController& AddGraphicalController(TKVMain& Main);
void RemoveGraphicalController(TKVMain& Main);
// nullptr Main: the current alternative; nullptr when it has no controller.
TGraphicalController* GetGraphicalController(TKVMain* Main = nullptr);
// Every controller goes (program end).
void ClearGraphicalControllers();

}  // namespace kx
