// The diagram folder's windows side: the skin controller applied to the program's
// look (palette and a small style sheet) behind the main window's skin hooks.
#pragma once

#include <QtCore/QString>
#include <QtGui/QPalette>

#include <cstdint>

namespace kx {

class TKXSkinController;
class TStartup;

// The application palette of the skin's active palette.
QPalette SkinPalette(const TKXSkinController& Skin);
// The style sheet of the main window in the skin's active palette.
QString SkinStyleSheet(const TKXSkinController& Skin);

// The plant-diagram windows: the presenter factory, the site windows and the main
// window's diagram members (prepare, create, arrange, reset, show, fuel buses).
void RegisterDiagramWindows();
void UnregisterDiagramWindows();

// The diagram of the site at SiteNdx (the sites object's order) in its site window, as
// selecting its node does; an index outside the sites changes nothing.
void ChangeSiteGraphical(int32_t SiteNdx);

// Fills MainFormServices().LoadSkin, SkinColor and SkinChanged, and the diagram windows.
void RegisterDiagramUi(TStartup& Startup);

}  // namespace kx
