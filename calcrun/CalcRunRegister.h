// The calculation run's place in the start-up order.
#pragma once

namespace kx {

// Reads the timing-log switch (writing its default when missing) and installs the time
// series' timing hook.
void RegisterCalcRunUnits();
// Frees the timing holder at program end.
void FinalizeCalcRunUnits();

}  // namespace kx
