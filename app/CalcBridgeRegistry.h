// The engine data bridge as the program's calculation run reaches it: the factory
// registered here, which the start-up sets to the real bridge (tests put a fake bridge
// in its place and set the real one back).
#pragma once

#include "calcrun/KVCalculation.h"

namespace kx {

void SetCalcPeriodBridgeFactory(TCalcPeriodBridgeFactory Factory);
const TCalcPeriodBridgeFactory& CalcPeriodBridgeFactory();
// The real engine data bridge over the alternative that is current when the run sets
// its periods up (the alternative being calculated).
TCalcPeriodBridgeFactory EngineDataBridgeFactory();

// The options of a run of the current alternative, as the run reads them at its start.
TCalcRunOptions ProgramCalcRunOptions();

}  // namespace kx
