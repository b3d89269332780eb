// The windows of a report run, installed behind ReportWindowHooks() at start-up: the
// status window, the output set-up, the render set-up, the preview and printing.
// Unregister closes the open previews and empties the hooks.
#pragma once

namespace kx {

void RegisterReportsUi();
void UnregisterReportsUi();

}  // namespace kx
