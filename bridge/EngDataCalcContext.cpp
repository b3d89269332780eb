#include "bridge/EngDataCalcContext.h"

#include "bridge/EngDataCalcSources.h"
#include "bridge/MySemaphore.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/rOziDSolver.h"
#include "units/PowerCurveData.h"

namespace kx {

void TCalcProgress::Raise(int64_t Value) noexcept
{
    int64_t Current = FValue.load(std::memory_order_relaxed);
    while (Current < Value && !FValue.compare_exchange_weak(Current, Value, std::memory_order_acq_rel)) {
    }
}

TeEngDataCalcContext::TeEngDataCalcContext() = default;
TeEngDataCalcContext::~TeEngDataCalcContext()
{
    FreeExpressions();
}

void TeEngDataCalcContext::ResetStatus()
{
    FCalcStatus.store(TCalculationStatus::csOK);
    FCalcErrMsg.clear();
    FMilpStoppedOnTimeLimit = false;
    FMilpResultGap = 0;
}

TEngBridgeSources& TeEngDataCalcContext::Sources()
{
    if (FSources) return *FSources;
    throw Exception(QStringLiteral("The engine data bridge has no project to calculate."));
}

void TeEngDataCalcContext::CreateExpressions() {}

void TeEngDataCalcContext::FreeExpressions()
{
    fArtExpr.reset();
}

}  // namespace kx
