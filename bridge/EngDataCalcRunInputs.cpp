#include "bridge/EngDataCalcRunInputs.h"

#include "document/Calculation.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "sites/StrategyData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

template <class T>
T* RunInputsRootData(TKVMain& Alt, int32_t Id)
{
    return dynamic_cast<T*>(Alt.RootDataRegister().GetFromId(Id));
}

}  // namespace

TBridgeRunInputs ReadBridgeRunInputs(TKVMain& Alt)
{
    TBridgeRunInputs R;
    if (auto* Ext = RunInputsRootData<TExtCondCalc>(Alt, ridExtCondCalc)) {
        R.CalcStart = Ext->CalcStartTime();
        R.CalcEnd = Ext->CalcEndTime();
    }
    auto* IdCalc = RunInputsRootData<TProjectIDCalc>(Alt, ridProjectIDCalc);
    if (TProjectID* Id = IdCalc ? IdCalc->GetData() : nullptr) {
        R.MarketModule = Id->MarketModuleSelected();
        R.DoCalcOneYear = Id->DoCalcOneYear;
        R.OptPeriodYear = Id->OptimizationPeriodLength() == oplYear;
        R.TransferInMonthCalc = Id->TransferInMonthCalc();
        R.ShowCalcTime = Id->ShowCalcTime();
    }
    if (const TSettings* S = Settings()) {
        R.ExtraDays = S->NumExtraDaysInMonthCalc;
        R.MainAppMarkt = S->MainApplication == maKaloriMARKT;
        R.Threading = S->Threading;
        R.TestCalcCMD = S->TestCalcCMD();
        R.IsCalcAutoTest = S->IsCalcAutoTest();
    }
    R.OptiRunning = IsCapacityOptimiserCalculating && IsCapacityOptimiserCalculating();
    if (auto* St = RunInputsRootData<TStrategyDataCalc>(Alt, ridStrategyDataCalc)) {
        R.CalcMonthly = St->CalcMonthly();
        if (TStrategyData* D = St->GetData()) R.StrategyMinimizeNPC = D->StrategyMode() == smMinimizeNPC;
    }
    if (auto* Eco = RunInputsRootData<TEconomyDataCalc>(Alt, ridEconomyDataCalc))
        R.HasCrossMonthImpact = Eco->HasCrossMonthImpact();
    if (auto* Sto = RunInputsRootData<TStorageDataCalc>(Alt, ridStorageDataCalc))
        R.AnyStorageHasCycleFormula = Sto->AnyStorageHasCycleFormula();
    return R;
}

void SetBridgeExtraDays(int Days)
{
    if (TSettings* S = Settings()) S->NumExtraDaysInMonthCalc = Days;
}

}  // namespace kx
