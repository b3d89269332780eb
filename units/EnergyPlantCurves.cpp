// The unit's look at its power-curve formulas as a whole: the formula check of the
// editor, the maximum scan over a period, the fuel dictionaries, the symbol search,
// the compilation of the curves and the wind-farm scaling.
#include <QtCore/QCoreApplication>
#include <cmath>
#include <limits>

#include "document/KVMain.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/UnitFormulaRefresh.h"
#include "units/UnitsServices.h"
#include "units/WindFarmModifier.h"

namespace kx {

namespace {
QString CurveText(const char* S)
{
    return QCoreApplication::translate("EnergyPlant", S);
}

// The order is paired by index with kLabels in FormularsInPowerCurvesOK: index 3, for example, is
// pvElCon here and "Elec. consump." there. A column added or moved here needs the same change
// there, and in the loop bound of 7. The symbol search and the compilation walk this list too, so
// a column missing here is neither searched nor compiled.
constexpr TPowerValue kFixedCurveColumns[7] = {pvHeatProd, pvProcHeatProd, pvElProd,     pvElCon,
                                               pvHeatCon,  pvProcHeatCon,  pvCoolProd};

// An installed service takes over completely and receives Unit as it is, nullptr included. Without
// one, a given unit is compiled alone, and nullptr means the production units of the current
// alternative. The collected messages end with this function, so callers get no sign of a formula
// that failed to compile.
void RefreshUnitCurves(TEnergyPlant* Unit)
{
    QString msg;
    if (const auto& f = UnitsServices().UpdatePowerUnitsInAllPowercurves) {
        f(msg, Unit, false);
        return;
    }
    if (Unit) {
        CompileUnitCurveFormulas(*Unit, msg, false);
        return;
    }
    for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative()) CompileUnitCurveFormulas(*u, msg, false);
}
}  // namespace

// --- the formula check of the editor ---------------------------------------------------------------

bool TEnergyPlant::FormularsInPowerCurvesOK(bool ASilent)
{
    TKVMain* m = CurrentKVMain();
    // With automatic updating off, the check answers true without testing a cell or refreshing the
    // curves. Without a main object the check does run.
    if (m && !m->FUpdateAutomatic) return true;
    TOperState* st = State0();
    // Tests one cell and logs the first failure under Label. A cell without an expression object
    // passes unchecked. A formula is judged by a test run, a plain number only by its sign.
    auto checkCell = [&](bool Use, const QString& Text, double Number, const QString& Label,
                         TKXArtExpression* Expr) -> bool {
        if (!Expr) return true;
        Expr->SetSilent(ASilent);
        if (Use) {
            // The flag belongs to the expression object, which outlives this check, so it is saved
            // here and put back after the test. It is lifted only for texts containing "pap",
            // matched case-sensitively.
            const bool saved = Expr->PositiveValuesOnly();
            if (Text.contains(QLatin1String("pap"))) Expr->SetPositiveValuesOnly(false);
            Expr->SetecoCalcType(ectTest);
            bool ok = false;
            try {
                // An exception counts as a failed test. It is caught here so that the restore of
                // the flag below is reached on that path too.
                ok = Expr->Test(Text);
            } catch (const std::exception&) {
                ok = false;
            }
            Expr->SetPositiveValuesOnly(saved);
            if (!ok) {
                ErrorlistAdd(GetDataName(), CurveText("Error found in powercurve function"), Label);
                return false;
            }
            return true;
        }
        // Zero passes; only a number below zero is refused.
        if (Number < 0) {
            ErrorlistAdd(GetDataName(), CurveText("Error in Power curve: Negative value or division by zero"), Label);
            return false;
        }
        return true;
    };
    if (st) {
        static const char* const kLabels[7] = {"Heat production", "Process heat production", "Electricity production",
                                               "Elec. consump.",  "Heat Consump.",           "Proc. Heat Consump.",
                                               "Cooling"};
        for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
            TPowerCurve& pc = st->PowerCurve().Items(i);
            for (int32_t e = 0; e < pc.energyTypes().Count(); ++e) {
                TenergyType& et = pc.energyTypes().Items(e);
                if (!et.IsFuel()) continue;
                for (TPowerCurveElement* c : {&et.Input(), &et.Output()})
                    if (!checkCell(c->UseEX(), c->StoredValueEx(), c->Value(),
                                   CurveText(c == &et.Input() ? "Fuel input" : "Fuel output"), c->PCElemExpr.get()))
                        return false;
            }
            for (int32_t k = 0; k < 7; ++k) {
                const TPowerValue pv = kFixedCurveColumns[k];
                if (!checkCell(pc.UseFunctionInPowerCurve(pv), pc.ColumnEx(pv), pc.ColumnValue(pv),
                               CurveText(kLabels[k]), pc.ColumnExpr(pv)))
                    return false;
            }
        }
    }
    // Reached when no checked cell failed, or when there is no state. A failing cell returns
    // earlier, so the curves are then not refreshed by this call.
    RefreshUnitCurves(this);
    return true;
}

// --- the maximum scan ----------------------------------------------------------------------------

bool TEnergyPlant::PowerCurveMaxValuesEX(TDateTime dt, TDateTime dtEnd)
{
    // nullptr refreshes more than this unit. It comes before the scan because the scan evaluates
    // the expressions held in the cells and skips cells that have none.
    RefreshUnitCurves(nullptr);
    // Negative values make the result false but leave this flag true; a NaN or infinite value
    // clears it.
    CanShowPowercurves = true;
    bool result = true;
    FLocErrorListPowerCurves.clear();
    // Shared by the cells of the whole scan: once a problem is logged, later negative or infinite
    // values add no further line. The NaN branch does not look at it and logs every time.
    bool reported = false;
    TDateTime firstNegTime = 0;
    bool firstNegRemembered = false;
    TOperState* st = State0();
    if (!st) return result;
    const QString name = GetDataName();
    const QString negText = CurveText("Function defining %s in powercurve returns negative value(s)");
    const QString infText = CurveText("Function defining %s in powercurve returns infinite value(s)");

    auto scanCell = [&](TPowerCurve& PC, TPowerCurveElement& Cell, TPowerValue PV, TTimeValueRec& Rec) {
        // A constant needs no scan: its maximum is its own value, dated at the start of the
        // period.
        if (!Cell.UseEX()) {
            Rec.Time = dt;
            Rec.Value = Cell.Value();
            if (Cell.Value() < 0 && !reported) {
                reported = true;
                FLocErrorListPowerCurves << name + QStringLiteral(": ") +
                                                QString(negText).replace(QLatin1String("%s"),
                                                                         FloatToStr(Cell.Value()) + QLatin1Char(' ') +
                                                                             TPowerCurve::PowerCurveAsText(PV, false));
                result = false;
            }
            return;
        }
        const QString f = Cell.GetValueEx();
        if (f.isEmpty() || f == QLatin1String("0")) {
            Rec.Value = 0;
            return;
        }
        // A start value far below ordinary results lets the first sample replace it, so a curve
        // that stays negative still gets its true, negative maximum.
        Rec.Value = -2147483647.0;
        double cellFirstNeg = 0;
        // An end of 0 means one month from dt. The lambda holds dtEnd by reference, so the end
        // worked out for the first formula cell also serves the later ones.
        if (dtEnd == 0) dtEnd = IncMonth(dt, 1);
        TKXArtExpression* expr = Cell.PCElemExpr.get();
        expr->SetProdUnitID(UniqueID());
        // Hourly samples with the end included: with dtEnd = dt + 1, k runs from 0 to 24, which is
        // 25 evaluations. The time is worked out from k each round rather than summed up, so
        // rounding errors do not accumulate over a long period.
        for (int64_t k = 0;; ++k) {
            const TDateTime t = dt + double(k) / 24.0;
            if (t > dtEnd) break;
            double v;
            try {
                v = PC.GetPowerValue(Cell, t, expr);
            } catch (const std::exception&) {
                v = std::numeric_limits<double>::quiet_NaN();  // an evaluation error: no value
            }
            // This must come before the comparisons below, since any comparison with NaN is false
            // and the value would slip through. One such sample ends the scan of the cell, and the
            // message quotes the formula itself instead of the column name.
            if (std::isnan(v)) {
                CanShowPowercurves = false;
                reported = true;
                FLocErrorListPowerCurves << name + QStringLiteral(": ") + QString(infText).replace(QLatin1String("%s"), f);
                StatusSpecial = stError;
                result = false;
                return;
            }
            if (v > Rec.Value) {
                Rec.Time = t;
                Rec.Value = v;
            }
            // The test looks at the running maximum, not at v. Samples of -5, -2 and 3 remember -5
            // with its time, and the cell is reported although its maximum ends at 3.
            if (Rec.Value < 0 && !firstNegRemembered) {
                cellFirstNeg = v;
                firstNegTime = t;
                firstNegRemembered = true;
            }
        }
        if (cellFirstNeg < 0 && !reported) {
            reported = true;
            FLocErrorListPowerCurves << name + QStringLiteral(": ") +
                                            QString(negText).replace(QLatin1String("%s"),
                                                                     TPowerCurve::PowerCurveAsText(PV, false)) +
                                            QLatin1Char(' ') + DateToStr(firstNegTime) + QStringLiteral(": ") +
                                            FloatToStr(cellFirstNeg);
            result = false;
        }
        // Infinity is not NaN, so it passes the check in the loop and stays as the maximum until
        // it is caught here.
        if (std::isinf(Rec.Value) && !reported) {
            CanShowPowercurves = false;
            ErrorlistAdd(CurveText("Error in formula"));
            reported = true;
            FLocErrorListPowerCurves << name + QStringLiteral(": ") +
                                            QString(infText).replace(QLatin1String("%s"),
                                                                     TPowerCurve::PowerCurveAsText(PV, false));
            StatusSpecial = stError;
            result = false;
        }
    };

    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
        // Without a start time nothing is scanned and the result is still true.
        if (dt == 0) return result;
        TPowerCurve& pc = st->PowerCurve().Items(i);
        for (int32_t e = 0; e < pc.energyTypes().Count(); ++e) {
            TenergyType& et = pc.energyTypes().Items(e);
            if (!et.IsFuel()) continue;
            // The presence of an expression decides whether a cell is scanned, even for a
            // constant; otherwise its maximum record keeps its former content.
            if (et.Input().PCElemExpr) scanCell(pc, et.Input(), pvFuel, et.MaxConsRec);
            if (et.Output().PCElemExpr) scanCell(pc, et.Output(), pvFuelProd, et.MaxProdRec);
        }
    }
    return result;
}

// --- fuel dictionaries and symbols ------------------------------------------------------------------

void TEnergyPlant::UpdateEnergyTypeFuelDic(bool AIsLoading)
{
    TOperState* st = State0();
    if (!st) return;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const int32_t nf = fuels ? fuels->FuelCount() : 0;
    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
        TPowerCurve& pc = st->PowerCurve().Items(i);
        // Emptied first because the inserts below never replace an entry. Without a fuels object
        // both dictionaries therefore end up empty.
        pc.energyTypeFuelInputDic.clear();
        pc.energyTypeFuelOutputDic.clear();
        for (int32_t e = 0; e < pc.energyTypes().Count(); ++e) {
            const TenergyType& et = pc.energyTypes().Items(e);
            for (int32_t j = 0; j < nf; ++j) {
                // Names are compared without regard to case. When several fuels match, the
                // contains tests keep the lowest index: matches at 2 and 5 store 2. The stored
                // number is a position in the fuel list, so it holds only while that list keeps
                // its order.
                if (!AIsLoading && et.eName().compare(fuels->IndexToDataName(j), Qt::CaseInsensitive) != 0) continue;
                if (PowerCellCanBeUsed(et.Input().StoredValueEx(), et.Input().Value()) &&
                    !pc.energyTypeFuelInputDic.contains(et.eName()))
                    pc.energyTypeFuelInputDic.insert(et.eName(), j);
                if (PowerCellCanBeUsed(et.Output().StoredValueEx(), et.Output().Value()) &&
                    !pc.energyTypeFuelOutputDic.contains(et.eName()))
                    pc.energyTypeFuelOutputDic.insert(et.eName(), j);
            }
        }
    }
}

// Looks only at cells that use a formula and stops at the first hit. For the unit types in the
// switch the answer is false without a look at their curves.
bool TEnergyPlant::IsSymbolUsedInPowerCurve(const QString& S) const
{
    const TOperState* st = State0();
    if (!st) return false;
    switch (st->ProductionUnitType()) {
        case puWindfarm:
        case puSolarCollector:
        case puSolarPV:
        case puTubeSolarCollector:
        case puElHeatPump: return false;
        default: break;
    }
    TFuelDataCalc* fuels = GetFuelDataCalc();
    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
        auto& pc = const_cast<TPowerCurve&>(st->PowerCurve().Items(i));
        // Without a fuels object the fuel cells are passed over and just the fixed columns are
        // searched.
        for (int32_t j = 0; fuels && j < fuels->FuelCount(); ++j) {
            const TenergyType* e = pc.energyTypes().getItemByTypeName(fuels->IndexToDataName(j));
            if (!e) continue;
            if (e->Input().UseEX() && FormulaUsesSymbol(e->Input().StoredValueEx(), S)) return true;
            if (e->Output().UseEX() && FormulaUsesSymbol(e->Output().StoredValueEx(), S)) return true;
        }
        for (TPowerValue pv : kFixedCurveColumns)
            if (pc.UseFunctionInPowerCurve(pv) && FormulaUsesSymbol(pc.ColumnEx(pv), S)) return true;
    }
    return false;
}

// --- compilation of the curves --------------------------------------------------------------------------

namespace {
// Sets up the data object and the symbols before any text is compiled, because a formula can only
// use names its expression already knows. The weather service, when installed, replaces the setup
// through the weather object; the demand and power-curve functions are added on top.
std::unique_ptr<TKXArtExpression> NewCurveExpression(TEnergyPlant& Unit)
{
    auto e = std::make_unique<TKXArtExpression>();
    e->SetDataObj(&Unit);
    e->SetecoCalcType(ectNPO);
    if (const auto& f = SitesServices().CreateVariableListExternCond)
        f(*e);
    else if (TExtCondCalc* ext = GetExtCondCalc())
        ext->SetupFormularsWeather2(*e);
    if (const auto& f = UnitsServices().SetupDemandFormulas) f(*e);
    if (const auto& f = UnitsServices().SetUpFunctionsToPowerCurve) f(*e);
    return e;
}

// Compiles Text into Slot (made when missing); a failing formula goes into Msg.
void CompileCurveCell(TEnergyPlant& Unit, std::unique_ptr<TKXArtExpression>& Slot, const QString& Text, QString& Msg,
                      bool FreeFirst)
{
    if (FreeFirst) Slot.reset();
    const bool existed = Slot != nullptr;
    if (!Slot) Slot = NewCurveExpression(Unit);
    try {
        try {
            Slot->Compile(Text);
        } catch (const std::exception&) {
            // An expression made in this very call already has the current symbols, so a second
            // try would fail the same way; the error goes on to the outer handler.
            if (!existed) throw;
            // Symbols added since the expression was made (a new series or demand)
            // need a fresh symbol table.
            Slot = NewCurveExpression(Unit);
            Slot->Compile(Text);
        }
    } catch (const std::exception& e) {
        // One line per failing formula. Slot stays filled after a failure, so a non-null slot does
        // not prove that its formula compiled.
        if (!Msg.isEmpty()) Msg += QLatin1Char('\n');
        Msg += Text + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}
}  // namespace

// A failing cell does not stop the run: the rest are still compiled and Msg gathers the errors,
// appended to whatever it held before. Without a state Msg is left untouched.
void UpdatePowerUnitsInPowercurves(TEnergyPlant& Unit, QString& Msg, bool FreeFirst)
{
    TOperState* st = Unit.State0();
    if (!st) return;
    Unit.UpdateEnergyTypeFuelDic(false);
    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
        TPowerCurve& pc = st->PowerCurve().Items(i);
        pc.UpDateGetpuUnits();
        for (int32_t e = 0; e < pc.energyTypes().Count(); ++e) {
            TenergyType& et = pc.energyTypes().Items(e);
            // Fuel cells are compiled whether or not they are set to use a formula, while the
            // fixed columns below are compiled only when they are.
            if (pc.CanUseThisInputType(et.eName()))
                CompileCurveCell(Unit, et.Input().PCElemExpr, et.Input().GetValueEx(), Msg, FreeFirst);
            if (pc.CanUseThisOutputType(et.eName()))
                CompileCurveCell(Unit, et.Output().PCElemExpr, et.Output().GetValueEx(), Msg, FreeFirst);
        }
        for (TPowerValue pv : kFixedCurveColumns) {
            // The slot itself is passed, not the expression, because the compilation may create or
            // replace the object in it.
            if (pc.UseFunctionInPowerCurve(pv))
                CompileCurveCell(Unit, pc.ColumnExprSlot(pv), pc.ColumnEx(pv), Msg, FreeFirst);
        }
    }
}

// --- the wind-farm scaling ------------------------------------------------------------------------------

double TEnergyPlant::CalcWindFarmModifier(double AProd)
{
    // The result is 0 when the inputs cannot be gathered or there is no weather object.
    TWindFarmInputs w;
    if (!WindFarmInputs(w)) return 0;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 0;
    // A negative index means the wind series was not found. The speed function then yields 0 for
    // every time, and the modifier is still calculated from that.
    const int32_t ndx = ext->UIDToNdxWeather(w.WindTSID);
    const TTimeValue* speeds = ndx >= 0 ? ext->GetACalcWeatherData(0, ndx) : nullptr;
    const auto speed = [speeds](TDateTime t) { return speeds ? speeds->Value(t) : 0.0; };
    return WindFarmModifier(w, speed, ext->CalcStartTime(), AProd);
}

}  // namespace kx
