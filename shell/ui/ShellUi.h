#pragma once

namespace kx {

// Fills the main window's hooks of the options window and the about box.
void RegisterShellUi();

}  // namespace kx
