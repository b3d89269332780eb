#include "bridge/EngDataCalc.h"

#include "bridge/MySemaphore.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/rOziDSolver.h"

#include <cmath>

namespace kx {

namespace {

// Raises the period's progress to Value under the run-wide guard (when there is one).
void SetChainProgress(TeEngDataCalcContext& Ctx, int64_t Value)
{
    TMySemaphoreLock Lock(Ctx.GlbMutex, Ctx.ChainHolder());
    Ctx.Prog.Raise(Value);
}

}  // namespace

TeEngDataCalc::TeEngDataCalc(TeEngDataCalcContext* lContext) : FContext(lContext)
{
    if (!FContext) throw Exception(QStringLiteral("The engine data bridge needs a period context."));
}

void TeEngDataCalc::DataToEngine(TDateTime AStartDt, TDateTime AEndDt, bool AFirstRun, bool ALastRun, int32_t AMonth,
                                 bool /*AVeryLastRun*/)
{
    TeEngDataCalcContext& Ctx = *FContext;
    const uintptr_t Me = Ctx.ChainHolder();
    Ctx.ResetStatus();
    if (Ctx.PrePrevSema) Ctx.PrePrevSema->Acquire(Me);
    struct TDisposeGuard {
        TeEngDataCalc* Self;
        ~TDisposeGuard() { Self->Dispose(); }
    } Disposal{this};
    {
        TMySemaphoreLock PreLock(Ctx.GlbPreMutex, Me);
        BuildModel(AStartDt, AEndDt, AFirstRun, ALastRun, AMonth);
    }
    Solve();
    SetChainProgress(Ctx, 95);
    if (!FFlags.TransferInMonthCalc && Ctx.MyPreSema) Ctx.MyPreSema->ReleaseIfHeldBy(Me);
    if (Ctx.PostPrevSema) Ctx.PostPrevSema->Acquire(Me);
    Collate(AStartDt, AEndDt, ALastRun);
    if (FFlags.TransferInMonthCalc && Ctx.MyPreSema) Ctx.MyPreSema->ReleaseIfHeldBy(Me);
    Dispose();
    if (Ctx.MyPostSema) {
        Ctx.MyPostSema->ReleaseIfHeldBy(Me);
        SetChainProgress(Ctx, 100);
    }
}

void TeEngDataCalc::BuildModel(TDateTime AStartDt, TDateTime AEndDt, bool AFirstRun, bool ALastRun, int32_t AMonth)
{
    (void)AStartDt;
    (void)AEndDt;
    (void)AFirstRun;
    (void)ALastRun;
    (void)AMonth;
}

TCalculationStatus TeEngDataCalc::Solve()
{
    return FContext->FCalcStatus.load();
}

void TeEngDataCalc::Collate(TDateTime AStartDt, TDateTime AEndDt, bool ALastRun)
{
    (void)AStartDt;
    (void)AEndDt;
    (void)ALastRun;
}

void TeEngDataCalc::Dispose()
{
    TeEngDataCalcContext& Ctx = *FContext;
    if (!Ctx.FCalc) return;
    Ctx.FSolverCalc.reset();
    Ctx.FCalc.reset();
}

}  // namespace kx
