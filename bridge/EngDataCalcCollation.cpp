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
    c.CollateMonthlyValues(AFromDt, AToDt);
}

void TeEngDataCalc::StoreMonthEndState(TDateTime ADt)
{
    TEngCollateTargets* targets = FContext->CollateTargets();
    if (!Calc() || !targets) return;
    TeEngDataCollate c(*Calc(), *FContext, *targets, lOperation0);
    c.StoreMonthEndState(ADt);
}

}  // namespace kx
