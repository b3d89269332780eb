// What the energy result reports add to the program at start-up: their report windows
// in the report windows' factory, under the class names the report register lists.
#pragma once

namespace kx {

void RegisterReportsResultsUnits();
void FinalizeReportsResultsUnits();

}  // namespace kx
