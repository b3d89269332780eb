#pragma once

namespace kx {

// Puts the online-data client's settings into the options window.
void RegisterOnlineUi();
void UnregisterOnlineUi();

}  // namespace kx
