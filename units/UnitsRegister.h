// The start-up's entry for the energy conversion units and storages: the stream
// classes of the folder, the factories of its calculation-side objects and the hooks
// it answers for earlier subsystems.
#pragma once

namespace kx {

// Call once at start-up, after the sites and before the economy.
void RegisterUnitsUnits();
// The end of the program: the hooks this folder set are emptied.
void FinalizeUnitsUnits();

}  // namespace kx
