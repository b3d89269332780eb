// The windows of the foundation library, installed behind the core's hooks
// and factories: the message form behind the dialog service, file, input
// and colour dialogs, the status window, the screen cursor, the clipboard,
// "one of our windows is in front", the tool-tip timings and the styles
// module. The program calls RegisterFoundationUi at start-up when it runs
// with windows; without it the core stays headless.
#pragma once

namespace kx {

// Needs a QApplication. Safe to call twice.
void RegisterFoundationUi();
// Puts every hook back to its headless default and frees the windows of
// the layer (the status service with its window, the styles module).
void UnregisterFoundationUi();
bool FoundationUiRegistered();

}  // namespace kx
