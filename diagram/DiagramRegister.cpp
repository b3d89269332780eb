#include "diagram/DiagramRegister.h"

#include "app/Startup.h"
#include "diagram/KXSkinController.h"
#include "diagram/KXV5GraphicData.h"
#include "document/GraphicalComponent.h"
#include "timeseries/ExtCondServices.h"

#include <QtCore/QString>

#include <memory>

namespace kx {

namespace {
std::unique_ptr<TGraphicalBuildInIconsForm> store;
std::unique_ptr<TKXV5GraphicData> graphicData;
std::unique_ptr<TGraphicalGlobalDefaultSettings> defaultSettings;
std::unique_ptr<TKXSkinController> skinController;
}  // namespace

TKXV5GraphicData* GraphicData() { return graphicData.get(); }
TGraphicalBuildInIconsForm* GraphicalBuildInIconsForm() { return store.get(); }
TGraphicalGlobalDefaultSettings* GraphicalGlobalDefaultSettings() { return defaultSettings.get(); }
TKXSkinController* KXSkinController() { return skinController.get(); }

void RegisterDiagram(TUnitList& Units)
{
    UnregisterDiagram();
    store = std::make_unique<TGraphicalBuildInIconsForm>();
    graphicData = std::make_unique<TKXV5GraphicData>(*store);
    SetKXV5GraphicData(graphicData.get());
    // The colour choices of the data forms and items are the active colour list.
    ExtCondServices().DiagramPalette = [] { return graphicData ? graphicData->GetColors() : std::vector<int32_t>{}; };
    defaultSettings = std::make_unique<TGraphicalGlobalDefaultSettings>();
    RegisterKXSkin();
    skinController = std::make_unique<TKXSkinController>(graphicData.get());
    Units.Add(QStringLiteral("Diagram"), [] { UnregisterDiagram(); });
}

void UnregisterDiagram()
{
    skinController.reset();
    UnregisterSkin(QStringLiteral("KXSkin"));
    defaultSettings.reset();
    if (KXV5GraphicData() == graphicData.get()) SetKXV5GraphicData(nullptr);
    if (graphicData) ExtCondServices().DiagramPalette = nullptr;
    graphicData.reset();
    store.reset();
}

}  // namespace kx
