// The engine data bridge as the program's calculation run reaches it: the bridge
// registers its factory at start-up; a build without one refuses to calculate with a
// clear message instead of reporting an empty calculation as done.
#pragma once

#include "calcrun/KVCalculation.h"

namespace kx {

void SetCalcPeriodBridgeFactory(TCalcPeriodBridgeFactory Factory);
const TCalcPeriodBridgeFactory& CalcPeriodBridgeFactory();

inline constexpr const char* NoEngineBridgeMsg =
    "This build of the program has no engine data bridge: the project cannot be calculated";

// The options of a run of the current alternative, as the run reads them at its start.
TCalcRunOptions ProgramCalcRunOptions();

}  // namespace kx
