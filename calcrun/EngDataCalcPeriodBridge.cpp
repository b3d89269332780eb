#include "calcrun/EngDataCalcPeriodBridge.h"

#include "bridge/EngDataCalc.h"
#include "document/KVMain.h"
#include "solvers/rOziDSolver.h"

namespace kx {

TEngDataCalcPeriodBridge::TEngDataCalcPeriodBridge(TKVMain* Alternative, TEngBridgeSources* Sources)
    : FAlternative(Alternative), FSources(Sources)
{
}

TEngDataCalcPeriodBridge::~TEngDataCalcPeriodBridge()
{
    // A period that failed or stopped before its collation still frees its model. A
    // model the market module keeps must not call back into this object once it is gone.
    if (FBridge) try {
            if (TeEngCalculation* Engine = FBridge->Context()->FCalc.get())
                Engine->SetDataUpdatedCB({});
            FBridge->Dispose();
        } catch (...) {
        }
    FSpentReads.reset();
    FSpentExpressions.reset();
    FSpentSolver.reset();
    FSpentModel.reset();
}

TeEngDataCalc& TEngDataCalcPeriodBridge::Bridge(TeEngDataCalcContext& Context)
{
    if (!FBridge || FBridge->Context() != &Context) {
        if (!Context.FSources) Context.FSources = FSources;
        if (!Context.FKVMain) Context.FKVMain = FAlternative;
        FBridge = std::make_unique<TeEngDataCalc>(&Context);
    }
    return *FBridge;
}

// Each phase runs with the period's alternative bound to its thread (the model build reads
// the current alternative per payment evaluation).
void TEngDataCalcPeriodBridge::BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context)
{
    TeEngDataCalc& B = Bridge(Context);
    const TThreadKVMainBinding bound(Context.FKVMain);
    B.BuildModel(Period.AStartDt, Period.AEndDt, Period.AFirstRun, Period.ALastRun, Period.AMonth);
    // A run in turn solves on the run's thread, with no one waiting beside it: the
    // engine's progress callback (the solver runner's idle call on the mixed-integer
    // path) lets the run look at its stop requests first, so the bridge hands a stop to
    // the engine at once. The first call of a solve always looks, however short it is.
    if (Period.InTurnPoll && Context.FCalc)
        Context.FCalc->SetDataUpdatedCB([&B, Poll = Period.InTurnPoll, First = true](int32_t Level) mutable {
            Poll(First);
            First = false;
            B.EngineDataUpdated(Level);
        });
}

TCalculationStatus TEngDataCalcPeriodBridge::Solve(const TEngCalcData&, TeEngDataCalcContext& Context)
{
    TeEngDataCalc& B = Bridge(Context);
    const TThreadKVMainBinding bound(Context.FKVMain);
    return B.Solve();
}

void TEngDataCalcPeriodBridge::PrepareCollation(const TEngCalcData& Period, TeEngDataCalcContext& Context)
{
    TeEngDataCalc& B = Bridge(Context);
    const TThreadKVMainBinding bound(Context.FKVMain);
    B.PrepareCollation(Period.AStartDt, Period.AEndDt, Period.ALastRun);
}

void TEngDataCalcPeriodBridge::Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context)
{
    TeEngDataCalc& B = Bridge(Context);
    const TThreadKVMainBinding bound(Context.FKVMain);
    B.Collate(Period.AStartDt, Period.AEndDt, Period.ALastRun);
    B.Dispose(FSpentModel, FSpentSolver, &FSpentExpressions, &FSpentReads);
}

TCalcPeriodBridgeFactory MakeEngDataCalcBridgeFactory(TKVMain* Alternative, TEngBridgeSources* Sources)
{
    return [Alternative, Sources](const TEngCalcData&) -> std::unique_ptr<TCalcPeriodBridge> {
        return std::make_unique<TEngDataCalcPeriodBridge>(Alternative, Sources);
    };
}

}  // namespace kx
