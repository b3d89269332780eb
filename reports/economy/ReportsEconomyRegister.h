// What the economy side's printed reports add to the program at start-up: their report
// windows in the report windows' factory and the conditions under which the report
// tree offers them.
#pragma once

namespace kx {

void RegisterReportsEconomyUnits();
void FinalizeReportsEconomyUnits();

}  // namespace kx
