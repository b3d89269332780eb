// The engine data bridge as the program's calculation run reaches it: the real bridge
// over the alternative being calculated, unless a factory is registered here (tests
// put a fake bridge in its place).
#pragma once

#include "calcrun/KVCalculation.h"

namespace kx {

void SetCalcPeriodBridgeFactory(TCalcPeriodBridgeFactory Factory);
const TCalcPeriodBridgeFactory& CalcPeriodBridgeFactory();

// The options of a run of the current alternative, as the run reads them at its start.
TCalcRunOptions ProgramCalcRunOptions();

}  // namespace kx
