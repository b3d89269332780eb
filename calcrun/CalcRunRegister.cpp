#include "calcrun/CalcRunRegister.h"

#include "calcrun/RunTimingLoggers.h"

namespace kx {

void RegisterCalcRunUnits() { RegisterTimingLogs(); }

void FinalizeCalcRunUnits() { FinalizeTimingLogs(); }

}  // namespace kx
