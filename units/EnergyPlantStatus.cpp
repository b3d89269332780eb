// Whether a unit is fit for calculation: the checks in their fixed order, each adding
// its line to the unit's error list (most stop at the first failure).
#include <QtCore/QCoreApplication>
#include <cmath>

#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/UnitFormulaRefresh.h"
#include "units/UnitsServices.h"

namespace kx {

namespace {
// Decides whether a unit can be calculated and writes the reasons to its error and warning lists.
// GetStatus runs the checks in order, from the base data through the formulas and project settings
// to the power curve and its references. Later checks lean on earlier ones, for instance on the
// curve being present and having points. Load change warnings are refreshed on the way but do not
// alter the status. At the end, the time stamps of the used series and demands decide whether the
// curve's maximum values are scanned again, and that scan can still turn the result into an error.
QString StatusText(const char* S)
{
    return QCoreApplication::translate("EnergyPlant", S);
}

// Gives null when there is no project calculation object. Callers test for it, and the checks that
// depend on project settings are then skipped.
TProjectID* StatusProjectID()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

// Greater by more than max(1e-7, 1e-7 x the smaller magnitude), in single precision.
bool SingleGreater(float A, float B)
{
    // For 50 against 49.9 the tolerance is about 5e-6, so the difference of 0.1 counts as greater.
    // Near zero the floor of 1e-7 applies.
    const float tol = std::max(1e-7f, 1e-7f * std::min(std::fabs(A), std::fabs(B)));
    return A - B > tol;
}

// Kinds whose energy comes from outside the plant's carriers (sun, wind) or whose
// carriers the user chooses freely, such as a source of surplus heat: a curve of outputs
// alone is their normal form.
bool MayProduceWithoutInput(TProductionUnitType T)
{
    return T == puWindfarm || T == puSolarCollector || T == puSolarPV || T == puTubeSolarCollector ||
           T == puUserDefined;
}

// The first point (0-based) that gives an output while taking no input, -1 when none:
// such a point would make energy from nothing, free of cost and fuel.
int32_t FirstPointWithOutputOnly(TOperState& St)
{
    for (int32_t i = 0; i < St.PowerCurve().Count(); ++i) {
        TEnergyTypesColl& et = St.PowerCurve().Items(i).energyTypes();
        bool output = false, input = false;
        for (int32_t e = 0; e < et.Count(); ++e) {
            const TenergyType& t = et.Items(e);
            if (!t.IsFuel()) continue;
            // The flags gather over the whole point, so input and output may sit on different
            // fuels: gas in and heat out passes, heat out alone does not. A point with no output
            // at all passes too.
            output = output || PowerCellCanBeUsed(t.Output().StoredValueEx(), t.Output().Value());
            input = input || PowerCellCanBeUsed(t.Input().StoredValueEx(), t.Input().Value());
        }
        if (output && !input) return i;
    }
    return -1;
}
}  // namespace

void TEnergyPlant::RefreshLoadChangeWarnings()
{
    // Both texts are built before any test, because the old lines must be removed even when the
    // early return below is taken. Otherwise a warning would stay after its cause was gone. The
    // same strings serve for removing and adding.
    const QString name = GetDataName();
    const QString w1 = name + QStringLiteral(": ") +
                       StatusText("Minimum load is higher than Maximum ramp up, %s will not be able to start")
                           .replace(QLatin1String("%s"), name);
    const QString w2 = name + QStringLiteral(": ") +
                       StatusText("Minimum load is higher than Maximum ramp down, %s will not be able to stop")
                           .replace(QLatin1String("%s"), name);
    RemoveWarningLines({w1, w2});
    TProjectID* pid = StatusProjectID();
    TOperState* st = State0();
    // The warnings apply only with the MILP solver, a ramp restriction per time step, partial load
    // allowed and at least two curve points.
    if (!pid || !pid->UseMilpSolver() || !st || !st->LoadChangeRestrictionChecked() ||
        st->LoadChangeRestriction() != pTimestep || !(st->ControlFlags() & kCtrlPartialLoad) ||
        st->PowerCurve().Count() < 2)
        return;
    // The last point of the curve is taken as the minimum load that the warnings speak of.
    TPowerCurve& last = st->PowerCurve().Items(st->PowerCurve().Count() - 1);
    const QString et = st->LoadChgEnergyType();
    // Both suffixes are 9 characters long, so "Gas_FuelCons" leaves "Gas". With neither suffix the
    // cell stays null and no warning is given.
    const QString base = et.left(et.size() - 9);
    TPowerCurveElement* cell = nullptr;
    if (et.endsWith(QLatin1String("_FuelCons"), Qt::CaseInsensitive))
        cell = last.energyTypes().getInputelementByType(base);
    else if (et.endsWith(QLatin1String("_FuelProd"), Qt::CaseInsensitive))
        cell = last.energyTypes().getOutputelementByType(base);
    if (!cell || cell->UseEX()) return;
    const float v = float(cell->Value());
    double r = 0;
    // A limit that is blank, not a number or not above zero counts as no limit. With a minimum
    // load of 5, a ramp up of 4 warns and a ramp up of 5 does not. Ramp down is judged separately,
    // so both warnings can appear.
    if (TryStrToFloat(st->LoadChgMaxRampUp().trimmed(), r) && r > 0 && SingleGreater(v, float(r))) WarninglistAdd(w1);
    if (TryStrToFloat(st->LoadChgMaxRampDown().trimmed(), r) && r > 0 && SingleGreater(v, float(r)))
        WarninglistAdd(w2);
}

TStatus TEnergyPlant::GetStatus()
{
    // Only an error from the base check is passed on; any other base result is dropped and the
    // status starts again from stOk.
    if (TPeriodRestrictedBaseData::GetStatus() == stError) return stError;
    const QString name = GetDataName();
    QString msg;
    // The registered service is preferred, and the direct compile is used when none is set. Either
    // way, any text left in msg means failure.
    if (const auto& f = UnitsServices().UpdatePowerUnitsInAllPowercurves)
        f(msg, this, false);
    else
        CompileUnitCurveFormulas(*this, msg, false);
    if (!msg.isEmpty()) {
        // Tabs in the message stand for the decimal separator and are replaced by the one in the
        // current format settings before the user sees it.
        msg.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
        ErrorlistAdd(name, StatusText("Error in powercurve") + QLatin1Char(' ') + msg);
        return stError;
    }
    TStatus status = stOk;
    if (!NameOrSymbolError.isEmpty()) {
        ErrorlistAdd(name, NameOrSymbolError);
        return stError;
    }
    TProjectID* pid = StatusProjectID();
    const auto& userDefined = UnitsServices().StrategyUserDefined;
    // An unset service counts as not user defined, so the market connection check below applies by
    // default.
    const bool minimizeNPC = !(userDefined && userDefined());
    if (minimizeNPC && pid && pid->MarketModuleSelected() && (Elproduction() || ElConsumption()) &&
        ConnectedMarketsEmpty()) {
        ErrorlistAdd(name, StatusText("Operation strategy. Check market connections"));
        return stError;
    }
    // A site ID of 0 means the unit belongs to no site, which is refused only when the network
    // module is selected.
    if (pid && pid->NetworkModuleSelected() && FSiteID == 0) {
        ErrorlistAdd(name, StatusText("Production unit has not been added to a Site"));
        return stError;
    }
    if (IsProdUnit()) {
        RefreshLoadChangeWarnings();
        TOperState* st = State0();
        if (pid && pid->AllowOperationInFixedPeriods() && FOperationInFixedPeriods) {
            const int64_t m = int64_t(std::nearbyint(double(FMinimumOperatingTime)));  // ties to even
            // With 60-minute calculation periods, a minimum of 4 gives 240 minutes, which divides
            // 1440 and passes. A minimum of 7 gives 420, which leaves 180 and is refused.
            const int64_t period = m * pid->CalcPeriodLengthMinutes();
            // A period that rounds to 0 divides nothing: the same error.
            if (period <= 0 || 1440 % period != 0) {
                ErrorlistAdd(name, StatusText("With \"Operation in fixed periods\" on, a 24 hour day must be divisible "
                                              "by the value entered for a min. operation period."));
                return stError;
            }
        }
        TFuelDataCalc* fuels = GetFuelDataCalc();
        if (st)
            for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
                TEnergyTypesColl& et = st->PowerCurve().Items(i).energyTypes();
                // Without fuel data, the first entry already counts as not found.
                for (int32_t e = 0; e < et.Count(); ++e)
                    if (!fuels || !fuels->DataNameToData(et.Items(e).eName())) {
                        ErrorlistAdd(name, StatusText("Fuel not found, error might indicate that fuel is deleted"));
                        return stError;
                    }
            }
        // A result other than stError is kept and becomes the final status unless the scan at the
        // end fails.
        status = PartStatus();
        if (status == stError) return stError;
        if (PUType() == puWindfarm) {
            const QString windMsg = WindFarmStatusMessage();
            if (!windMsg.isEmpty()) {
                ErrorlistAdd(name, windMsg);
                return stError;
            }
        }
        // From here on the state exists and has at least one point, which the checks below rely on
        // when they use st without testing it.
        if (!st || st->PowerCurve().Count() == 0) {
            // Refused for a reason the user must be told.
            ErrorlistAdd(name, StatusText("Power curve. No operating point. Please check"));
            return stError;
        }
        const bool milp = pid && pid->UseMilpSolver();
        if (milp && st->AnyPowercurvesWithPaP()) {
            ErrorlistAdd(name, StatusText("Using Productions Allready Planned functions in powercurves not possible "
                                          "when using MILP solver"));
            return stError;
        }
        for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
            TEnergyTypesColl& et = st->PowerCurve().Items(i).energyTypes();
            for (int32_t e = 0; e < et.Count(); ++e) {
                const TenergyType& t = et.Items(e);
                bool known = false;
                // The name must match one in the indexed fuel list exactly. The search ends at the
                // first match, and without fuel data nothing is known.
                for (int32_t j = 0; fuels && j < fuels->FuelCount() && !known; ++j)
                    known = fuels->IndexToDataName(j) == t.eName();
                if (!t.IsFuel() || !known) {
                    ErrorlistAdd(name, StatusText("Value in power curve not allowed when no fuel is selected"));
                    return stError;
                }
            }
        }
        // Units are checked for missing units of measure only when they have an index among the
        // production units. An entry usable as output is judged by its output cell, and the input
        // cell is looked at only otherwise.
        if (ProductionUnitIndex(UniqueID()) >= 0)
            for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
                TEnergyTypesColl& et = st->PowerCurve().Items(i).energyTypes();
                for (int32_t e = 0; e < et.Count(); ++e) {
                    const TenergyType& t = et.Items(e);
                    if (!t.IsFuel()) continue;
                    if (CanUseThisOutputEnergyType(t.eName())) {
                        if (t.Output().puAsString().isEmpty()) {
                            ErrorlistAdd(name, StatusText("Power curve. Illegal or mission unit. Please check"));
                            return stError;
                        }
                    } else if (CanUseThisInputEnergyType(t.eName()) && t.Input().puAsString().isEmpty()) {
                        ErrorlistAdd(name, StatusText("Power curve. Illegal or missing unit. Please check"));
                        return stError;
                    }
                }
            }
        if (!MayProduceWithoutInput(PUType())) {
            const int32_t point = FirstPointWithOutputOnly(*st);
            if (point >= 0) {
                // The index counts from 0 but the user counts from 1, so index 0 is reported as
                // point 1.
                ErrorlistAdd(name, StatusText("Power curve. Output without any input (point %1). Please check")
                                       .arg(point + 1));
                return stError;
            }
        }
        const bool prodDeps = IdListHoldsId(st->OperOnlyProdIDs());
        // The mutual dependency test is skipped under MILP, while the test for illegal references
        // below runs with either solver.
        if (!milp && prodDeps && st->MutualDependencyErrorCheck(UniqueID())) {
            ErrorlistAdd(name, StatusText("Mutual dependency conflict, due to selected \"dependent on other unit\""));
            return stError;
        }
        // Each listed ID must still resolve to a production unit; one that does not makes the
        // whole list invalid. An empty list passes.
        auto unitsValid = [&](const TLongintAr& L) {
            for (int32_t i = 0; i < L.Count(); ++i)
                if (ProductionUnitIndex(uint32_t(L[i])) < 0) return false;
            return true;
        };
        if ((prodDeps && !unitsValid(st->OperOnlyProdIDs())) ||
            (IdListHoldsId(st->OperOnlyNoProdIDs()) && !unitsValid(st->OperOnlyNoProdIDs()))) {
            ErrorlistAdd(name, StatusText("Operation dependent on other unit. Illegal reference. Please check"));
            return stError;
        }
        // The same idea for fuels: without fuel data, any listed ID is invalid.
        auto fuelsValid = [&](const TLongWordAr& L) {
            for (int32_t i = 0; i < L.Count(); ++i)
                if (!fuels || !fuels->GetDataUID(L[i])) return false;
            return true;
        };
        if (IdListHoldsId(st->FuelInputIDs()) && !fuelsValid(st->FuelInputIDs())) {
            ErrorlistAdd(name, StatusText("Fuel input. Illegal reference. Please check"));
            return stError;
        }
        if (IdListHoldsId(st->FuelOutputIDs()) && !fuelsValid(st->FuelOutputIDs())) {
            ErrorlistAdd(name, StatusText("Fuel output. Illegal reference. Please check"));
            return stError;
        }
    }
    // The maximum scan runs again only after a used series or demand changed.
    GetMyUsedTSList(true);
    GetMyUsedDemandList();
    // One used series or demand with a later stamp than the unit's own is enough to call for a new
    // scan.
    bool newer = false;
    for (const TKVBaseData* d : MyUsedTSList())
        if (d->ACalcTSLastUpdatedDt > ACalcTSLastUpdatedDt) newer = true;
    for (const TKVBaseData* d : MyUsedDemandList())
        if (d->ACalcTSLastUpdatedDt > ACalcTSLastUpdatedDt) newer = true;
    if (newer) {
        TExtCondCalc* ext = GetExtCondCalc();
        // Without an external conditions object, the scan is given 0 for both start and end.
        PowerCurveMaxValuesEX(ext ? ext->CalcStartTime() : 0, ext ? ext->CalcEndTime() : 0);
        if (!FLocErrorListPowerCurves.isEmpty()) {
            // After a failed scan the unit's stamp is left as it was, so the next call scans again
            // and reports the errors again.
            for (const QString& line : FLocErrorListPowerCurves) ErrorlistAdd(line);
            status = stError;
        } else {
            // Stamping only after a scan without errors lets later calls skip it until a used
            // series or demand gets a newer stamp.
            ACalcTSLastUpdatedDt = Now();
        }
    }
    return status;
}

}  // namespace kx
