// The project set-up items of the main window's ribbon (module, calculation method,
// time, advanced features, synchronisation, external conditions, economy and
// financing) and the services through which the main window hands them to the ribbon
// tabs and has the tabs refresh them.
#pragma once

namespace kx {

class TKXMainForm;
class TKXRibbon;
class TStartup;

// Lays the items out in their groups of the "Project Setup" tab (the main window's
// construction); the module box's change is the window's bcbCalcModuleChange.
void LayOutProjectSetupRibbon(TKXMainForm& Form, TKXRibbon& Ribbon);
// The main window's change of the module box.
void bcbCalcModuleChange(TKXMainForm& Form);
// Fills the ribbon-tab members of MainFormServices() and the inflation-index refresh.
void RegisterRibbonTabs(TStartup& Startup);

}  // namespace kx
