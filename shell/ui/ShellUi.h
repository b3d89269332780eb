#pragma once

namespace kx {

// Fills the main window's hooks of the options window, the about box, the quick guide
// and the palette editor.
void RegisterShellUi();

}  // namespace kx
