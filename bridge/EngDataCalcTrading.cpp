// The trading module's steps around the solve. The trading module is not part of the
// program: in the market module the bridge solves the period as it stands.
#include "bridge/EngDataCalc.h"

namespace kx {

void TeEngDataCalc::BeforeSolveSpotTradeStep(bool& ALastRun)
{
    if (FContext->fCalcModeType == cmtFinal) ALastRun = true;
}

void TeEngDataCalc::AfterSolveSpotTradeStep(bool& /*ALastRun*/)
{
    lFinalTradeCalc = false;
}

}  // namespace kx
