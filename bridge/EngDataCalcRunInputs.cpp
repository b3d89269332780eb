#include "bridge/EngDataCalcRunInputs.h"

#include <algorithm>

#include "document/Calculation.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "platform/rtl/SysUtils.h"
#include "economy/EcoDataCalc.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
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

void PrepareBridgeRun(TKVMain& Alt, int Months, bool FullPeriod)
{
    Months = std::max(Months, 1);
    auto* Units = RunInputsRootData<TEnergyPlantCalc>(Alt, ridEnergyPlantCalc);
    auto* Ext = RunInputsRootData<TExtCondCalc>(Alt, ridExtCondCalc);
    auto* Sto = RunInputsRootData<TStorageDataCalc>(Alt, ridStorageDataCalc);
    auto* Markets = RunInputsRootData<TPriorityPeriodsCalc>(Alt, ridPriorityPeriodsCalc);
    auto* Trans = RunInputsRootData<TTransmissionCalc>(Alt, ridTransmissionCalc);
    auto* Fuels = RunInputsRootData<TFuelDataCalc>(Alt, ridFuelDataCalc);
    auto* Demands = RunInputsRootData<TDemandCalc>(Alt, ridDemandCalc);
    auto* Eco = RunInputsRootData<TEconomyDataCalc>(Alt, ridEconomyDataCalc);
    auto* Sites = RunInputsRootData<TSitesDataCalc>(Alt, ridSitesDataCalc);
    if (Units) {
        Units->UpdatePowerUnitsInAllPowercurves(nullptr, false);
        if (Ext)
            for (int32_t i = 0; i < Units->ProductionUnitCount(); ++i)
                if (TEnergyPlant* U = Units->GetProdUnit(i))
                    U->PowerCurveMaxValuesEX(Ext->CalcStartTime(), Ext->CalcEndTime());
    }
    if (Sto)
        for (int32_t i = 0; i < Sto->GetNumberOfInletOutletStores(-1); ++i)
            if (IStStorageInletOutletData* S = Sto->GetInletOutletStore(-1, i)) S->CalcMaxInletAndOutLet();
    if (Units) Units->SetReverseChronoFlag();
    if (Eco) Eco->ClearAndUpdateCalcCache();
    if (Markets) {
        // Sizing the arrays refreshes the markets; their CO2 series are made by the run's
        // first window, which follows before any period reads them.
        Markets->SetKeepCO2Series(true);
        const TFinally Reset([Markets] { Markets->SetKeepCO2Series(false); });
        Markets->InitializeResultArrays(Months);
    }
    if (Units) Units->InitializeResultArrays(Months);
    if (Trans) Trans->InitializeResultArrays(Months);
    if (Fuels) Fuels->InitializeResultArrays(Months);
    if (Demands) Demands->InitializeResultArrays(Months);
    if (Sto) Sto->InitializeResultArrays(Months);
    if (Eco) Eco->InitializeResultArrays(Months);
    if (Sites) Sites->InitializeResultTimeSeries(Months);
    if (Units) {
        Units->ClearProdPlan(false);
        Units->SetFullPeriodCalculated(FullPeriod);
    }
    if (Demands) Demands->SetFullPeriodCalculated(FullPeriod);
    if (Fuels) Fuels->SetFullPeriodCalculated(FullPeriod);
    if (Markets) Markets->SetFullPeriodCalculated(FullPeriod);
}

void RefreshBridgeRunWindow(TKVMain& Alt, TDateTime Start, TDateTime WindowEnd, bool FirstWindow)
{
    // The markets' CO2 factor series cover the whole calculation: the run's first window
    // makes them, the later ones keep them (nothing runs between the windows' refreshes).
    // Made at every window, they would cost the square of the years.
    auto* Markets = RunInputsRootData<TPriorityPeriodsCalc>(Alt, ridPriorityPeriodsCalc);
    if (Markets) Markets->SetKeepCO2Series(!FirstWindow);
    const TFinally Reset([Markets] {
        if (Markets) Markets->SetKeepCO2Series(false);
    });
    Alt.RootDataRegister().UpdateInternalData(Start, WindowEnd);
    if (auto* Units = RunInputsRootData<TEnergyPlantCalc>(Alt, ridEnergyPlantCalc))
        Units->UpdateInternalData(Start, WindowEnd);
}

}  // namespace kx
