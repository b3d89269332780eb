// The factory entry of the catalogue of technical assumptions, made at start-up.
#pragma once

namespace kx {

void RegisterReportsAssumptionsUnits();
void FinalizeReportsAssumptionsUnits();

}  // namespace kx
