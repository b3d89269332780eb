#pragma once

namespace kx {

// Fills the main window's hooks of the options window, the about box and the quick guide.
void RegisterShellUi();

}  // namespace kx
