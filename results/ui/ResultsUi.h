// The windows of subsystem 12 at start-up: the data forms' graph hook opens the graph
// window of an item, and a released data-tree node closes the windows of its items.
#pragma once

namespace kx {

void RegisterResultsUi();

}  // namespace kx
