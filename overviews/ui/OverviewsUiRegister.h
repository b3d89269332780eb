// Start-up registration of the data view's windows: fills the main window's hooks
// for the data main window, the error list and the export dialog.
#pragma once

namespace kx {

class TStartup;

void RegisterOverviewsUi(TStartup& Startup);

}  // namespace kx
