// What the result views add to the program at start-up: their report windows in the
// report windows' factory, under the class names that the report register lists.
#pragma once

namespace kx {

void RegisterResultsUnits();
void FinalizeResultsUnits();

}  // namespace kx
