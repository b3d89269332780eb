// The bridge's collation steps: the solved period goes back into the alternative's
// calculation-side objects through the context's collation targets.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataCollate.h"
#include "bridge/EngDataCollateAlternative.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TEngCollateTargets* TeEngDataCalcContext::CollateTargets()
{
    if (FCollateTargets) return FCollateTargets;
    if (!FOwnCollateTargets && FKVMain)
        FOwnCollateTargets = std::make_unique<TEngCollateAlternativeTargets>(*FKVMain, Sources());
    return FOwnCollateTargets.get();
}

void TeEngDataCalc::CollateMonthlyValues(TDateTime AFromDt, TDateTime AToDt)
{
    TEngCollateTargets* targets = FContext->CollateTargets();
    if (!Calc() || !targets) return;
    TeEngDataCollate c(*Calc(), *FContext, *targets, lOperation0);
    c.UseModelReads(FCollateReads.get());
    c.CollateMonthlyValues(AFromDt, AToDt);
    // Set aside for Dispose, which frees them or hands them over.
    FSpentCollateReads = std::move(FCollateReads);
}

void TeEngDataCalc::PrepareCollation(TDateTime AStartDt, TDateTime AEndDt, bool ALastRun)
{
    FCollateReads.reset();
    FCollateReadsSeconds = 0;
    FMonthEndHandedOn = false;
    TeEngDataCalcContext& Ctx = *FContext;
    // The market module's trading step runs before its collation and changes its window.
    if (Ctx.FCalcStatus.load() != TCalculationStatus::csOK || Ctx.StopRequested() || !Calc() ||
        FFlags.MarketModuleSelected)
        return;
    TEngCollateTargets* targets = FContext->CollateTargets();
    if (!targets) return;
    // With contents passed on, the month's end state is the next month's start: handed
    // on now, so that the next month need not wait for this month's turn to collate
    // (only that month reads it, and only after this).
    if (FFlags.TransferInMonthCalc && !ALastRun) {
        StoreMonthEndState(AStartDt, IncDay(AEndDt, -FFlags.NumExtraDaysInMonthCalc));
        FMonthEndHandedOn = true;
    }
    QElapsedTimer watch;
    watch.start();
    auto reads = std::make_shared<TCollateModelReads>();
    try {
        TeEngDataCollate c(*Calc(), Ctx, *targets, lOperation0);
        c.ReadSolvedModel(AStartDt, ALastRun ? AEndDt : IncDay(AEndDt, -FFlags.NumExtraDaysInMonthCalc), *reads);
    } catch (...) {
        // The collation reads the model itself in its turn and reports the fault there.
        return;
    }
    FCollateReads = std::move(reads);
    FCollateReadsSeconds = double(watch.nsecsElapsed()) * 1e-9;
}

void TeEngDataCalc::StoreMonthEndState(TDateTime AStartDt, TDateTime ADt)
{
    TEngCollateTargets* targets = FContext->CollateTargets();
    if (!Calc() || !targets) return;
    TeEngDataCollate c(*Calc(), *FContext, *targets, lOperation0);
    c.StoreMonthEndState(AStartDt, ADt);
}

}  // namespace kx
