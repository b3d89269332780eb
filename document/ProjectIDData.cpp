/*
 * Implements the project settings item: it binds its fields to named persistent properties, checks
 * the calculation step and decides which edits count as a change to the calculation. Many
 * properties are written through the public setters, so loading a value that differs from the
 * current one has the same effects as an edit; the rest go straight into their fields. The step is
 * stored as given, reported by GetStatus when unsupported, and replaced only in
 * CalcPeriodLengthForCalculation. Three global callbacks let other code react without this unit
 * depending on it.
 */
#include "document/ProjectIDData.h"

#include "document/Setting.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QCoreApplication>

namespace kx {

// All three callbacks start out empty, and calling an empty std::function throws, so each call
// tests it first.
std::function<void(TProjectID&)> OnProjectIDPreSetData;
std::function<void(TProjectID&)> OnProjectIDPostSetData;
std::function<void()> OnSetFullTimeseriesUpdate;

// The accepted steps are exactly the divisors of 60, so a whole number of steps fills an hour: 12
// gives 5 steps, while 7 would not fit. The error text in GetStatus repeats this list and has to
// change with it.
bool IsValidCalcPeriodLength(int32_t Minutes)
{
    switch (Minutes) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 10: case 12: case 15: case 20: case 30: case 60:
            return true;
        default:
            return false;
    }
}

KX_DEFINE_PERSISTENT_CLASS(TProjectID, TKVBaseData)

namespace {
// A property with a field read and the item's setter write.
template <class V>
auto Setter(void (TProjectID::*set)(V))
{
    // The member pointer is captured by value because the lambda outlives this call.
    return [set](TProjectID& o, V v) { (o.*set)(v); };
}
}  // namespace

void TProjectID::DeclareProperties(TPropertyDecl<TProjectID>& p)
{
    using T = TProjectID;
    // Hands out the address of the embedded object, which this item keeps owning. The public flag
    // StoreProjMetaInfo decides whether it is stored.
    p.Object("ProjMetaInfo", [](T& o) { return &o.FProjMetaInfo; }).Stored(&T::IsProjMetaInfoStored);
    p.Prop("ID", &T::FID);
    p.Prop("ExtRem", &T::FExtRem);
    p.Prop("IntRem", &T::FIntRem);
    // These four writes go through SetModule, where True clears the other three. If the data holds
    // True for two of them, the one written last wins.
    p.Prop("DesignModuleSelected", &T::FDesignModuleSelected, Setter(&T::SetDesignModuleSelected));
    p.Prop("InvestModuleSelected", &T::FInvestModuleSelected, Setter(&T::SetInvestModuleSelected));
    p.Prop("OperationModuleSelected", &T::FOperationModuleSelected, Setter(&T::SetOperationModuleSelected));
    p.Prop("BudgetModuleSelected", &T::FBudgetModuleSelected, Setter(&T::SetBudgetModuleSelected));
    p.Prop("ProcessModuleSelected", &T::FProcessModuleSelected, Setter(&T::SetProcessModuleSelected));
    // The setter ignores its argument, so a stored False still ends up as True.
    p.Prop("NetworkModuleSelected", &T::FNetworkModuleSelected, Setter(&T::SetNetworkModuleSelected));
    p.Prop("StartingUPSelected", &T::FStartingUPSelected, Setter(&T::SetStartingUPSelected));
    p.Prop("FuelProducingUnitsSelected", &T::FFuelProducingUnitsSelected, Setter(&T::SetFuelProducingUnitsSelected));
    p.Prop("WarnHeatDemand", &T::FWarnHeatDemand, Setter(&T::SetWarnHeatDemand));
    p.Prop("WarnFuelDemand", &T::FWarnFuelDemand, Setter(&T::SetWarnFuelDemand));
    p.Prop("WarnProcHeatDemand", &T::FWarnProcHeatDemand, Setter(&T::SetWarnProcHeatDemand));
    p.Prop("WarnCoolingDemand", &T::FWarnCoolingDemand, Setter(&T::SetWarnCoolingDemand));
    p.Prop("WarnElectricityDemand", &T::FWarnElectricityDemand, Setter(&T::SetWarnElectricityDemand));
    p.Prop("CalcPeriodLengthMinutes", &T::FCalcPeriodLengthMinutes, Setter(&T::SetCalcPeriodLengthMinutes));
    p.Prop("CSVDumpPath", &T::FCSVDumpPath);
    p.Prop("CsvDumpEnabled", &T::FCsvDumpEnabled);
    p.Prop("DashboardLayout", &T::FDashboardLayout, [](T& o, const QString& v) { o.SetDashboardLayout(v); });
    p.Prop("OptimizationPeriodLength", &T::FOptimizationPeriodLength, Setter(&T::SetOptimizationPeriodLength));
    p.Prop("WarnTimeStepResolution", &T::FWarnTimeStepResolution, Setter(&T::SetWarnTimeStepResolution));
    p.Prop("MarketModuleSelected", &T::FMarketModuleSelected, Setter(&T::SetMarketModuleSelected));
    p.Prop("UseMilpSolver", &T::FUseMilpSolver, Setter(&T::SetUseMilpSolver));
    p.Prop("MilpCbcRatio", &T::FMilpCbcRatio, Setter(&T::SetMilpCbcRatio));
    p.Prop("MilpMaxSec", &T::FMilpMaxSec, Setter(&T::SetMilpMaxSec));
    // Written directly to the field, so unlike its two neighbours above a new value does not mark
    // the calculation as changed.
    p.Prop("MilpIgnoreMaxRunTimeExceed", &T::FMilpIgnoreMaxRunTimeExceed);
    p.Prop("ProjectUsesFuelBusLines", &T::FProjectUsesFuelBusLines, Setter(&T::SetProjectUsesFuelBusLines));
    p.Prop("UseZeroSumValuesInReports", &T::FUseZeroSumValuesInReports, Setter(&T::SetUseZeroSumValuesInReports));
    p.Prop("ProjectOptions", &T::FProjectOptions).Stored(false);
    p.Prop("AllowPrioritizingOfElecDemand", &T::FAllowPrioritizingOfElecDemand, Setter(&T::SetAllowPrioritizingOfElecDemand));
    p.Prop("AllowOperationInFixedPeriods", &T::FAllowOperationInFixedPeriods, Setter(&T::SetAllowOperationInFixedPeriods));
    p.Prop("ExtendTSDays", &T::FExtendTSDays, Setter(&T::SetExtendTSDays));
    p.Prop("TransferInMonthCalc", &T::FTransferInMonthCalc, Setter(&T::SetTransferInMonthCalc));
    p.Prop("CalcDone", &T::FCalcDone);
    p.Prop("GraphShowChargeDischarge", &T::FGraphShowChargeDischarge);
    p.Prop("GraphCoolingVisible", &T::FGraphCoolingVisible).Stored(false);
    p.Prop("GraphElectricityVisible", &T::FGraphElectricityVisible).Stored(false);
    p.Prop("GraphHeatVisible", &T::FGraphHeatVisible).Stored(false);
    p.Prop("GraphPriorityVisible", &T::FGraphPriorityVisible);
    p.Prop("GraphProcHeatVisible", &T::FGraphProcHeatVisible).Stored(false);
    p.Prop("GraphShowImbalances", &T::FGraphShowImbalances);
    p.Prop("GraphShowImportExport", &T::FGraphShowImportExport);
    p.Prop("LastDaysNotShown", &T::FLastDaysNotShown);
    p.Prop("PrivateWireOperationEnabled", &T::FPrivateWireOperationEnabled, Setter(&T::SetPrivateWireOperationEnabled));
    p.Prop("ShowCalcTime", &T::FShowCalcTime);
    p.Prop("IncludeTransmissionConstraints", &T::FIncludeTransmissionConstraints, Setter(&T::SetIncludeTransmissionConstraints));
    p.Prop("SolverEngine", &T::FSolverEngine, Setter(&T::SetSolverEngine));
    p.Prop("SolverEngineExternalHandle", &T::FSolverEngineExternalHandle);
    p.Prop("OptiAnnuityInterestRate", &T::FOptiAnnuityInterestRate);
    p.Prop("OptiYearNdx", &T::FOptiYearNdx);
    p.Prop("CalcLogSLGeneral", &T::FCalcLogSLGeneral);
    p.Prop("CalcLogSLMilp", &T::FCalcLogSLMilp);
    p.Prop("CalcLogSLWarnings", &T::FCalcLogSLWarnings);
}

TProjectID::TProjectID()
{
    // The list has four entries from the start, whereas both remark lists begin empty.
    FID = QStringList(4, QString());
    // This value stays when there is no registry object, and it is also the default passed to the
    // registry read. The range test below relies on solvEngCbc and solvEngExternal being the first
    // and last enumerators.
    int32_t solver = solvEngHiGHS;
    if (TQELVerReg* reg = QELVerRegOrNil())
        solver = reg->AXReadInteger(QStringLiteral("Solver"), QStringLiteral("DefaultSolver"), solvEngHiGHS, true);
    // A stored number that names no solver keeps the default.
    FSolverEngine = solver >= solvEngCbc && solver <= solvEngExternal ? TKxSolverEngine(solver) : solvEngHiGHS;
}

TProjectID::~TProjectID() = default;

QString TProjectID::GetDataName() const { return QCoreApplication::translate("ProjectIDData", "Project identification"); }

bool TProjectID::IsVisible() const
{
    // Without a settings object the item counts as hidden.
    const TSettings* s = Settings();
    return s && !s->NewUICMD;
}

void TProjectID::PreSetData()
{
    if (OnProjectIDPreSetData) OnProjectIDPreSetData(*this);
}

void TProjectID::PostSetData()
{
    if (OnProjectIDPostSetData) OnProjectIDPostSetData(*this);
}

TStatus TProjectID::GetStatus()
{
    // A problem found by the base class is returned first, so the step is checked only once the
    // base reports stOk.
    const TStatus base = TKVBaseData::GetStatus();
    if (base != stOk) return base;
    if (!IsValidCalcPeriodLength(FCalcPeriodLengthMinutes)) {
        ErrorlistAdd(GetDataName(), QStringLiteral("The calculation step of %1 minutes is not supported; choose one of "
                                                   "1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30 or 60 minutes.")
                                        .arg(FCalcPeriodLengthMinutes));
        return stError;
    }
    return stOk;
}

// Selecting one module deselects the others, but deselecting selects nothing in its place. From
// the initial state with Budget on, setting Design to True turns Budget off; setting Design back
// to False then leaves all four off. No change flag is set here.
void TProjectID::SetModule(bool TProjectID::*Field, bool Value)
{
    this->*Field = Value;
    if (!Value) return;
    // A further module that excludes these has to be added to this list, otherwise it stays
    // selected beside them.
    for (bool TProjectID::*f : {&TProjectID::FDesignModuleSelected, &TProjectID::FInvestModuleSelected,
                                &TProjectID::FOperationModuleSelected, &TProjectID::FBudgetModuleSelected})
        if (f != Field) this->*f = false;
}

void TProjectID::SetDesignModuleSelected(bool Value) { SetModule(&TProjectID::FDesignModuleSelected, Value); }
void TProjectID::SetInvestModuleSelected(bool Value) { SetModule(&TProjectID::FInvestModuleSelected, Value); }
void TProjectID::SetOperationModuleSelected(bool Value) { SetModule(&TProjectID::FOperationModuleSelected, Value); }
void TProjectID::SetBudgetModuleSelected(bool Value) { SetModule(&TProjectID::FBudgetModuleSelected, Value); }

void TProjectID::SetCalcPeriodLengthMinutes(int32_t Value)
{
    // Writing the same step again must not flag the calculation or trigger a full time series
    // update.
    if (Value == FCalcPeriodLengthMinutes) return;
    // Stored before the callback runs, so code called from there already reads the new step.
    // Unsupported values are accepted too.
    FCalcPeriodLengthMinutes = Value;
    SetCalcChanged(true);
    SetUpdateTimeseries(true);
    if (OnSetFullTimeseriesUpdate) OnSetFullTimeseriesUpdate();
}

// Leaves the stored step untouched: with 7 stored this returns 60, while CalcPeriodLengthMinutes
// still returns 7 and GetStatus reports the error.
int32_t TProjectID::CalcPeriodLengthForCalculation() const
{
    return IsValidCalcPeriodLength(FCalcPeriodLengthMinutes) ? FCalcPeriodLengthMinutes : 60;
}

void TProjectID::SetDashboardLayout(const QString& Value)
{
    if (Value == FDashboardLayout) return;
    FDashboardLayout = Value;
    // The layout does not affect results, so only the general change flag is set and the
    // calculation stays current.
    SetChanged(true);
}

void TProjectID::SetTextList(QStringList& List, const QStringList& Value)
{
    // Differing sizes settle the matter without comparing texts. With equal sizes the texts are
    // compared only while the item is still unchanged, since a flag already set needs no second
    // reason.
    if (List.size() != Value.size())
        SetChanged(true);
    else if (!GetChanged() && List != Value)
        SetChanged(true);
    List = Value;
}

// Restores the initial warning choices, with only electricity off. It writes the fields directly,
// so unlike the single setters it does not mark the calculation as changed.
void TProjectID::SetDefaultDemandWarnings()
{
    FWarnHeatDemand = true;
    FWarnProcHeatDemand = true;
    FWarnCoolingDemand = true;
    FWarnFuelDemand = true;
    FWarnElectricityDemand = false;
}

}  // namespace kx

namespace kx {
void RegisterProjectIDDataUnit()
{
    // The meta information is a streamed object of its own class inside TProjectID, so both
    // classes are registered.
    RegisterClass(TProjMetaInformation::StaticClassInfo());
    RegisterClass(TProjectID::StaticClassInfo());
}
}  // namespace kx
