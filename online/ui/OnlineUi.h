#pragma once

namespace kx {

// Puts the online-data client's settings into the options window and the online
// weather-data import into the external conditions and the main window.
void RegisterOnlineUi();
void UnregisterOnlineUi();

}  // namespace kx
