// The calculation run's place in the start-up order.
#pragma once

namespace kx {

// Reads the timing-log switch (writing its default when missing), installs the time
// series' timing hook and points the calculation notes of the sites, the series and
// the payments at the run's calculation log.
void RegisterCalcRunUnits();
// Frees the timing holder at program end and takes the notes' hooks back.
void FinalizeCalcRunUnits();

}  // namespace kx
