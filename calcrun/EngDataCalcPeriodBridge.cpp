#include "calcrun/EngDataCalcPeriodBridge.h"

#include "bridge/EngDataCalc.h"

namespace kx {

TEngDataCalcPeriodBridge::~TEngDataCalcPeriodBridge()
{
    // A period that failed or stopped before its collation still frees its model.
    if (FBridge) try {
            FBridge->Dispose();
        } catch (...) {
        }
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

void TEngDataCalcPeriodBridge::BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context)
{
    Bridge(Context).BuildModel(Period.AStartDt, Period.AEndDt, Period.AFirstRun, Period.ALastRun, Period.AMonth);
}

TCalculationStatus TEngDataCalcPeriodBridge::Solve(const TEngCalcData&, TeEngDataCalcContext& Context)
{
    return Bridge(Context).Solve();
}

void TEngDataCalcPeriodBridge::Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context)
{
    TeEngDataCalc& B = Bridge(Context);
    B.Collate(Period.AStartDt, Period.AEndDt, Period.ALastRun);
    B.Dispose();
}

TCalcPeriodBridgeFactory MakeEngDataCalcBridgeFactory(TKVMain* Alternative, TEngBridgeSources* Sources)
{
    return [Alternative, Sources](const TEngCalcData&) -> std::unique_ptr<TCalcPeriodBridge> {
        return std::make_unique<TEngDataCalcPeriodBridge>(Alternative, Sources);
    };
}

}  // namespace kx
