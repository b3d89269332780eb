// The project identification item of every alternative's data tree: texts, the
// calculation module and its options, calculation step and optimisation period,
// the calculation method with solver and limits, warning and display options, the
// last calculation's log and success, and the project meta information.
#pragma once

#include "document/KVBaseData.h"
#include "document/ProjectMetaInformation.h"

#include <functional>

namespace kx {

KX_ENUM(TOptimizationPeriodLength, oplMonth, oplYear)
// The solver of the mixed-integer method (the solvers subsystem names them).
KX_ENUM(TKxSolverEngine, solvEngCbc, solvEngGurobiLocal, solvEngGurobiSpool, solvEngCplex, solvEngHiGHS, solvEngExternal)
KX_ENUM(TProjectOptions, poEnergyConversionInput, poUseElecDemand, poDependendPowerCurve)
using TProjectOptionsSet = TSet<TProjectOptions>;

// The calculation steps (minutes) a calculation accepts.
bool IsValidCalcPeriodLength(int32_t Minutes);

#define KX_PID_PLAIN(Type, Name)                   \
    Type Name() const { return F##Name; }          \
    void Set##Name(Type Value) { F##Name = Value; }
#define KX_PID_CALC(Type, Name)                    \
    Type Name() const { return F##Name; }          \
    void Set##Name(Type Value) { SetCalcField(F##Name, Value); }

class TProjectID : public TKVBaseData {
    KX_STREAMED_CLASS(TProjectID)
public:
    TProjectID();
    ~TProjectID() override;

    QString GetDataName() const override;
    bool IsVisible() const override;
    void PreSetData() override;
    void PostSetData() override;
    // The base check, and a calculation step that no calculation accepts.
    TStatus GetStatus() override;

    // --- the four modules exclude each other ----------------------------------------
    bool DesignModuleSelected() const { return FDesignModuleSelected; }
    void SetDesignModuleSelected(bool Value);
    bool InvestModuleSelected() const { return FInvestModuleSelected; }
    void SetInvestModuleSelected(bool Value);
    bool OperationModuleSelected() const { return FOperationModuleSelected; }
    void SetOperationModuleSelected(bool Value);
    bool BudgetModuleSelected() const { return FBudgetModuleSelected; }
    void SetBudgetModuleSelected(bool Value);
    bool NetworkModuleSelected() const { return FNetworkModuleSelected; }
    // Stores True whatever the value: every project has the network module.
    void SetNetworkModuleSelected(bool) { FNetworkModuleSelected = true; }

    KX_PID_CALC(bool, ProcessModuleSelected)
    KX_PID_CALC(bool, StartingUPSelected)
    KX_PID_CALC(bool, FuelProducingUnitsSelected)
    KX_PID_CALC(bool, WarnHeatDemand)
    KX_PID_CALC(bool, WarnFuelDemand)
    KX_PID_CALC(bool, WarnProcHeatDemand)
    KX_PID_CALC(bool, WarnCoolingDemand)
    KX_PID_CALC(bool, WarnElectricityDemand)
    KX_PID_CALC(TOptimizationPeriodLength, OptimizationPeriodLength)
    KX_PID_CALC(bool, WarnTimeStepResolution)
    KX_PID_CALC(bool, MarketModuleSelected)
    KX_PID_CALC(bool, UseMilpSolver)
    KX_PID_CALC(double, MilpCbcRatio)
    KX_PID_CALC(int32_t, MilpMaxSec)
    KX_PID_CALC(bool, ProjectUsesFuelBusLines)
    KX_PID_CALC(bool, UseZeroSumValuesInReports)
    KX_PID_CALC(bool, AllowPrioritizingOfElecDemand)
    KX_PID_CALC(bool, AllowOperationInFixedPeriods)
    KX_PID_CALC(int32_t, ExtendTSDays)
    KX_PID_CALC(bool, TransferInMonthCalc)
    KX_PID_CALC(bool, PrivateWireOperationEnabled)
    KX_PID_CALC(bool, IncludeTransmissionConstraints)
    KX_PID_CALC(TKxSolverEngine, SolverEngine)
    KX_PID_PLAIN(bool, MilpIgnoreMaxRunTimeExceed)
    KX_PID_PLAIN(bool, GraphCoolingVisible)
    KX_PID_PLAIN(bool, GraphElectricityVisible)
    KX_PID_PLAIN(bool, GraphPriorityVisible)
    KX_PID_PLAIN(bool, GraphHeatVisible)
    KX_PID_PLAIN(bool, GraphProcHeatVisible)
    KX_PID_PLAIN(bool, GraphShowChargeDischarge)
    KX_PID_PLAIN(bool, GraphShowImbalances)
    KX_PID_PLAIN(bool, GraphShowImportExport)
    KX_PID_PLAIN(QString, CSVDumpPath)
    KX_PID_PLAIN(bool, CsvDumpEnabled)
    KX_PID_PLAIN(TProjectOptionsSet, ProjectOptions)
    KX_PID_PLAIN(bool, CalcDone)
    KX_PID_PLAIN(int32_t, LastDaysNotShown)
    KX_PID_PLAIN(bool, ShowCalcTime)
    KX_PID_PLAIN(int32_t, SolverEngineExternalHandle)
    KX_PID_PLAIN(double, OptiAnnuityInterestRate)
    KX_PID_PLAIN(int32_t, OptiYearNdx)

    // The step as stored (any integer a file held).
    int32_t CalcPeriodLengthMinutes() const { return FCalcPeriodLengthMinutes; }
    void SetCalcPeriodLengthMinutes(int32_t Value);
    // The step the calculation works with: the stored one when it is one of the
    // accepted steps, else 60 (the item then reports an error, see GetStatus).
    int32_t CalcPeriodLengthForCalculation() const;

    const QString& DashboardLayout() const { return FDashboardLayout; }
    void SetDashboardLayout(const QString& Value);

    const QStringList& ID() const { return FID; }
    void SetID(const QStringList& Value) { SetTextList(FID, Value); }
    const QStringList& ExtRem() const { return FExtRem; }
    void SetExtRem(const QStringList& Value) { SetTextList(FExtRem, Value); }
    const QStringList& IntRem() const { return FIntRem; }
    void SetIntRem(const QStringList& Value) { SetTextList(FIntRem, Value); }
    QStringList& CalcLogSLGeneral() { return FCalcLogSLGeneral; }
    QStringList& CalcLogSLMilp() { return FCalcLogSLMilp; }
    QStringList& CalcLogSLWarnings() { return FCalcLogSLWarnings; }

    TProjMetaInformation& ProjMetaInfo() { return FProjMetaInfo; }
    void SetProjMetaInfo(const TProjMetaInformation& Value) { FProjMetaInfo.Assign(Value); }

    void SetDefaultDemandWarnings();

    // Public, never streamed.
    bool StoreProjMetaInfo = true;
    bool DoCalcOneYear = false;
    bool CalcDoneOneYear = false;
    QString QTDemandNotMetWarningStr;
    // The warning lines the last calculation's summary added: the next calculation's
    // summary replaces them, so the list tells of the last calculation only.
    QStringList CalcSummaryWarnings;
    // Whether that calculation used the mixed-integer solver: its warnings tell of that
    // method's results, not of a run by the other.
    bool CalcSummaryMilp = false;
    bool CalculationInProgress = false;
    QString LastCalculatiedInOptiStr;

private:
    template <class V>
    void SetCalcField(V& Field, V Value)
    {
        if (Field == Value) return;
        Field = Value;
        SetCalcChanged(true);
    }
    void SetTextList(QStringList& List, const QStringList& Value);
    void SetModule(bool TProjectID::*Field, bool Value);
    bool IsProjMetaInfoStored() const { return StoreProjMetaInfo; }

    TProjMetaInformation FProjMetaInfo;
    QStringList FID, FExtRem, FIntRem;
    bool FDesignModuleSelected = false, FInvestModuleSelected = false, FOperationModuleSelected = false,
         FBudgetModuleSelected = true, FProcessModuleSelected = true, FNetworkModuleSelected = true,
         FStartingUPSelected = false, FFuelProducingUnitsSelected = true;
    bool FWarnHeatDemand = true, FWarnFuelDemand = true, FWarnProcHeatDemand = true, FWarnCoolingDemand = true,
         FWarnElectricityDemand = false;
    int32_t FCalcPeriodLengthMinutes = 60;
    QString FCSVDumpPath;
    bool FCsvDumpEnabled = false;
    QString FDashboardLayout;
    TOptimizationPeriodLength FOptimizationPeriodLength = oplMonth;
    bool FWarnTimeStepResolution = true, FMarketModuleSelected = false, FUseMilpSolver = false;
    double FMilpCbcRatio = 0.01;
    int32_t FMilpMaxSec = 120;
    bool FMilpIgnoreMaxRunTimeExceed = false, FProjectUsesFuelBusLines = false, FUseZeroSumValuesInReports = false;
    TProjectOptionsSet FProjectOptions;
    bool FAllowPrioritizingOfElecDemand = false, FAllowOperationInFixedPeriods = false;
    int32_t FExtendTSDays = 0;
    bool FTransferInMonthCalc = true, FCalcDone = false, FGraphShowChargeDischarge = true;
    bool FGraphCoolingVisible = false, FGraphElectricityVisible = false, FGraphHeatVisible = false,
         FGraphPriorityVisible = true, FGraphProcHeatVisible = false, FGraphShowImbalances = true,
         FGraphShowImportExport = true;
    int32_t FLastDaysNotShown = 0;
    bool FPrivateWireOperationEnabled = true, FShowCalcTime = false, FIncludeTransmissionConstraints = false;
    TKxSolverEngine FSolverEngine = solvEngHiGHS;
    int32_t FSolverEngineExternalHandle = 0;
    double FOptiAnnuityInterestRate = 0;
    int32_t FOptiYearNdx = 0;
    QStringList FCalcLogSLGeneral, FCalcLogSLMilp, FCalcLogSLWarnings;
};

#undef KX_PID_PLAIN
#undef KX_PID_CALC

// Installed by the project-identification window at its first creation.
extern std::function<void(TProjectID&)> OnProjectIDPreSetData;
extern std::function<void(TProjectID&)> OnProjectIDPostSetData;
// The current alternative's flag that every time series is updated (the project
// list sets it); called when the calculation step changes.
extern std::function<void()> OnSetFullTimeseriesUpdate;

}  // namespace kx

namespace kx {
// Makes the project identification's classes known to object streaming.
void RegisterProjectIDDataUnit();
}  // namespace kx
