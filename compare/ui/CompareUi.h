// The comparison windows, registered at start-up.
#pragma once

namespace kx {

void RegisterCompareUi();
void UnregisterCompareUi();

}  // namespace kx
