/*
 * Connects the plant diagram to the rest of the program and disconnects it again. RegisterDiagram
 * creates the four shared objects and fills the hook tables of the document, its neighbour
 * services and the sites with functions that forward to the graphical controllers. Most hooks
 * create the controller of an alternative at its first use. UnregisterDiagram empties the hooks
 * before it frees the objects they rely on.
 */
#include "diagram/DiagramRegister.h"

#include "app/Startup.h"
#include "diagram/GraphicalController.h"
#include "diagram/KXSkinController.h"
#include "diagram/KXV5GraphicData.h"
#include "document/GraphicalComponent.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondServices.h"

#include <QtCore/QString>

#include <memory>

namespace kx {

namespace {
// Declared in order of dependence: graphicData refers to store, and skinController to graphicData.
// Static objects are destroyed in reverse, so users go before what they use.
std::unique_ptr<TGraphicalBuildInIconsForm> store;
std::unique_ptr<TKXV5GraphicData> graphicData;
std::unique_ptr<TGraphicalGlobalDefaultSettings> defaultSettings;
std::unique_ptr<TKXSkinController> skinController;
}  // namespace

// This and the next three accessors return null before RegisterDiagram and after
// UnregisterDiagram.
TKXV5GraphicData* GraphicData() { return graphicData.get(); }
TGraphicalBuildInIconsForm* GraphicalBuildInIconsForm() { return store.get(); }
TGraphicalGlobalDefaultSettings* GraphicalGlobalDefaultSettings() { return defaultSettings.get(); }
TKXSkinController* KXSkinController() { return skinController.get(); }

namespace {
// The controller of an alternative, made at its first use.
TGraphicalController& ControllerOf(TKVMain& Alt) { return AddGraphicalController(Alt); }
// Null only when no alternative is current; otherwise a missing controller is created.
TGraphicalController* CurrentController()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? &ControllerOf(*alt) : nullptr;
}

void RegisterControllerHooks()
{
    // The lookup only finds a controller, whereas the hooks that use ControllerOf also create one.
    SetGraphicalControllerLookup([]() -> IGraphicalController* { return GetGraphicalController(); });
    TKVMainHooks& h = KVMainHooks();
    h.AlternativeDestroyed = [](TKVMain& Alt) { RemoveGraphicalController(Alt); };
    h.CreateAndAddGraphicalComponents = [](TKVSubData* SD, bool Hold) {
        if (TGraphicalController* gc = CurrentController()) gc->CreateAndAddGraphicalComponentsTree(SD, Hold);
    };
    h.DeleteGraphicalComponents = [](TKVSubData* SD) {
        if (TGraphicalController* gc = CurrentController()) gc->DeleteGraphicalComponents(SD);
    };
    h.DropLinesOfDeleted = [](TKVMain& Alt) {
        // A line whose item is gone has lost that end: the update frees it.
        TGraphicalController& gc = ControllerOf(Alt);
        gc.UpdateGraphicalConnections();
        gc.RedrawGraphicalComponents(false);
    };
    h.ValidateGraphicalComponents = [](TKVMain& Alt) { ControllerOf(Alt).ValidateAll(); };
    h.ValidateNodeGraphicalComponents = [](TKVSubData* SD) {
        TGraphicalController* gc = CurrentController();
        if (!gc || !SD) return;
        gc->ValidateGraphicalComponents(SD);
        // An item moved to another site gets its component there.
        gc->CreateAndAddGraphicalComponentsTree(SD, false);
        // Lines are updated after the components, because the call above may just have created the
        // one that a line ends at.
        gc->UpdateNodeConnections(*SD);
        gc->RedrawGraphicalComponents(false);
    };
    h.UpdateGraphical = [](TKVMain& Alt) {
        TGraphicalController& gc = ControllerOf(Alt);
        // Goes through the top-level items of the document; validation, lines and a single redraw
        // follow once all components are there.
        for (int32_t i = 0; i < Alt.Root().Count(); ++i) gc.CreateAndAddGraphicalComponentsTree(&Alt.Root().Items(i), true);
        gc.ValidateAll();
        gc.UpdateGraphicalConnections();
        gc.RedrawGraphicalComponents(false);
    };
    TNeighbourServices& ns = NeighbourServices();
    ns.SetSiteIdToUseOnNextAdd = [](TKVMain& Alt, uint32_t SiteId) {
        // Makes sure that Alt has a controller. Other alternatives receive the site only if they
        // already have one.
        ControllerOf(Alt);
        // Every alternative puts its next item on that site.
        for (int32_t i = 0; i < KVMainList().Count(); ++i)
            if (TGraphicalController* gc = GetGraphicalController(KVMainList().Items(i))) gc->SetSiteIdToUseOnNextAdd(SiteId);
        // Covers an Alt that is not in the list; for a listed one it sets the same value again.
        if (TGraphicalController* gc = GetGraphicalController(&Alt)) gc->SetSiteIdToUseOnNextAdd(SiteId);
    };
    ns.GraphicalBeforeSave = [](TKVMain& Alt) { ControllerOf(Alt).BeforeSave(); };
    ns.GraphicalAfterSave = [](TKVMain& Alt) { ControllerOf(Alt).AfterSave(); };
    ns.RedrawGraphicalComponents = [](bool Forced) {
        if (TGraphicalController* gc = CurrentController()) gc->RedrawGraphicalComponents(Forced);
    };
    ns.ClearMainDiagramFocuses = [] {
        TGraphicalController* gc = CurrentController();
        if (TGraphicalPresenter* f = gc ? gc->GetPresenterFormBySiteId(0) : nullptr) {
            f->ClearAllObjectFocuses();
            f->RedrawComponents(false);
        }
    };
    OnSetDiagramFuelBus = [](bool Value) {
        if (graphicData) graphicData->SetUseFuelBusInCurrentProject(Value);
    };
    // Creates nothing: without a controller or a presenter for the site the picture is an empty
    // byte array.
    SitesServices().SiteDiagramPng = [](TKVMain& Alt, uint32_t SiteId) {
        TGraphicalController* gc = GetGraphicalController(&Alt);
        TGraphicalPresenter* f = gc ? gc->GetPresenterFormBySiteId(SiteId) : nullptr;
        return f ? f->GetAsPNG() : QByteArray();
    };
}

// Counterpart of RegisterControllerHooks: a hook added there needs its line here, or it would be
// called after the diagram's objects are freed.
void UnregisterControllerHooks()
{
    TKVMainHooks& h = KVMainHooks();
    h.AlternativeDestroyed = nullptr;
    h.CreateAndAddGraphicalComponents = nullptr;
    h.DeleteGraphicalComponents = nullptr;
    h.DropLinesOfDeleted = nullptr;
    h.ValidateGraphicalComponents = nullptr;
    h.ValidateNodeGraphicalComponents = nullptr;
    h.UpdateGraphical = nullptr;
    TNeighbourServices& ns = NeighbourServices();
    ns.SetSiteIdToUseOnNextAdd = nullptr;
    ns.GraphicalBeforeSave = nullptr;
    ns.GraphicalAfterSave = nullptr;
    ns.RedrawGraphicalComponents = nullptr;
    ns.ClearMainDiagramFocuses = nullptr;
    OnSetDiagramFuelBus = nullptr;
    SitesServices().SiteDiagramPng = nullptr;
    // Comes after the hooks are emptied, so none of them can create a controller again while the
    // controllers are cleared. The lookup is taken away last.
    ClearGraphicalControllers();
    SetGraphicalControllerLookup(nullptr);
}
}  // namespace

void RegisterDiagram(TUnitList& Units)
{
    // Makes a repeated registration start from an empty state instead of replacing objects still
    // in use.
    UnregisterDiagram();
    store = std::make_unique<TGraphicalBuildInIconsForm>();
    graphicData = std::make_unique<TKXV5GraphicData>(*store);
    SetKXV5GraphicData(graphicData.get());
    // The colour choices of the data forms and items are the active colour list.
    ExtCondServices().DiagramPalette = [] { return graphicData ? graphicData->GetColors() : std::vector<int32_t>{}; };
    defaultSettings = std::make_unique<TGraphicalGlobalDefaultSettings>();
    RegisterKXSkin();
    skinController = std::make_unique<TKXSkinController>(graphicData.get());
    RegisterControllerHooks();
    Units.Add(QStringLiteral("Diagram"), [] { UnregisterDiagram(); });
}

void UnregisterDiagram()
{
    // graphicData marks whether the diagram is registered, so it has to be tested before its reset
    // below. On the first registration the hooks are left alone.
    if (graphicData) UnregisterControllerHooks();
    skinController.reset();
    UnregisterSkin(QStringLiteral("KXSkin"));
    defaultSettings.reset();
    // The shared pointer is cleared only if it still points to this object.
    if (KXV5GraphicData() == graphicData.get()) SetKXV5GraphicData(nullptr);
    if (graphicData) ExtCondServices().DiagramPalette = nullptr;
    graphicData.reset();
    // Freed last, because graphicData was built on a reference to it.
    store.reset();
}

}  // namespace kx
