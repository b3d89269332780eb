// The program entry's windows: the units of the windows layer (added after the core's
// start-up), and the main loop that creates the main window, shows it and runs the
// message loop until it closes.
#pragma once

namespace kx {

class TStartup;

// The windows behind the core's hooks (the unknown-data-fields list); finalised before
// the core's units.
void RegisterAppUi(TStartup& Startup);

// Creates and shows the main window and runs the message loop; the exit code of the
// program. A test calculation closes the window during its first showing and ends
// without a message loop.
int RunMainWindow(TStartup& Startup);

}  // namespace kx
