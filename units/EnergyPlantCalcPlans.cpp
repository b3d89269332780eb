// Production plans, balance prices and the formula symbols of the units' calculation
// object.
#include <algorithm>
#include <cmath>

#include <QtCore/QLocale>

#include "document/KVMain.h"
#include "document/Setting.h"
#include "formula/FormulaCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlantCalc.h"
#include "units/EnergyPlantCalcSupport.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/UnitsServices.h"

namespace kx {

// --- production plans ---------------------------------------------------------------------------------------

const TProdPlanAr& TEnergyPlantCalc::GetProdPlan(int32_t ProdUnit) const
{
    // A function-local static, so the reference handed back for an unknown unit index stays valid
    // after the call. The reference for a known unit points into the unit itself and shows later
    // changes to its plan.
    static const TProdPlanAr empty;
    const TEnergyPlant* u = GetProdUnit(ProdUnit);
    return u ? u->ProdPlan : empty;
}

// Unlike GetProdPlan this hands out the unit's own plan for editing, and signals an unknown index
// with nullptr instead of an empty plan, so callers have to test the result.
TProdPlanAr* TEnergyPlantCalc::ProdPlan(int32_t ProdUnit) const
{
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    return u ? &u->ProdPlan : nullptr;
}

// The plan is taken by value and moved into the unit, so the caller decides whether to copy or
// give up its own. An unknown unit index drops the plan without a message.
void TEnergyPlantCalc::SetProdPlan(int32_t ProdUnit, TProdPlanAr Value)
{
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) u->ProdPlan = std::move(Value);
}

// With Full the plans go entirely. Otherwise the locked entries stay, in their old order, and
// these are the only entries ProdPlanStatus looks at.
void TEnergyPlantCalc::ClearProdPlan(bool Full)
{
    for (TEnergyPlant* u : FProdUnits) {
        if (Full)
            u->ProdPlan.clear();
        else
            std::erase_if(u->ProdPlan, [](const TProdPlan& p) { return !p.Locked; });
    }
}

// Rebuilds each non-empty plan so that idle time becomes explicit kProdPlanNoProduction intervals
// between First and Last. With a shut-down of 2 hours, a plan of 8-10 and 14-16 in a day 0-24
// becomes none 0-8, 8-10, none 12-14, 14-16, none 18-24. The hours 10-12 and 16-18 stay uncovered,
// because the unit is still ramping down then. The gap search compares each entry with the next
// one, so the plan has to be in time order.
void TEnergyPlantCalc::FillNoProduction(TDateTime First, TDateTime Last, bool)
{
    for (int32_t ndx = 0; ndx < ProductionUnitCount(); ++ndx) {
        TEnergyPlant& u = *FProdUnits[size_t(ndx)];
        const TProdPlanAr& p = u.ProdPlan;
        // A unit without a plan stays without one; it does not get a single idle interval over the
        // whole period. The test also protects the front() and back() calls below.
        if (p.empty()) continue;
        // Hours become days here, the unit in which TDateTime counts, so d can be added to a stop
        // time directly.
        const double d = ShutDownTime(ndx, eptProdUnit) / 24.0;
        TProdPlanAr n;
        // Room for the worst case: the entries themselves, one gap after each of them and one
        // leading interval, 2 * size + 1 in all.
        n.reserve(p.size() * 2 + 2);
        if (IsDateTimeBefore(First, p.front().StartTime))
            n.push_back({First, p.front().StartTime, kProdPlanNoProduction, false});
        for (size_t j = 0; j + 1 < p.size(); ++j) {
            n.push_back(p[j]);
            // The gap runs from the end of the shut-down to the next start; a next start
            // at or before that end leaves no gap (never an interval that ends before it
            // begins).
            if (IsDateTimeBefore(p[j].StopTime + d, p[j + 1].StartTime))
                n.push_back({p[j].StopTime + d, p[j + 1].StartTime, kProdPlanNoProduction, false});
        }
        // The loop above stops one short because it needs a successor; the last entry is added
        // here and its gap is measured against Last instead.
        n.push_back(p.back());
        if (IsDateTimeBefore(p.back().StopTime + d, Last))
            n.push_back({p.back().StopTime + d, Last, kProdPlanNoProduction, false});
        // Empty intervals go, except the last one.
        for (size_t j = 0; j + 1 < n.size();) {
            // After an erase j stays put, since the next interval has moved into this place and
            // needs the same test.
            if (IsSameDateTime(n[j].StartTime, n[j].StopTime))
                n.erase(n.begin() + std::ptrdiff_t(j));
            else
                ++j;
        }
        // Neighbours with the same load become one.
        for (size_t j = 0; j + 1 < n.size();) {
            // This pass has to follow the removal of empty intervals, as an empty one between two
            // equal loads would keep them from being neighbours. Again j stays after a merge, so a
            // run of three equal loads collapses into one interval.
            if (n[j]._Load == n[j + 1]._Load) {
                n[j].StopTime = n[j + 1].StopTime;
                // The joined interval is locked as soon as one of its parts was, so that
                // ClearProdPlan without Full does not throw away a locked part.
                n[j].Locked = n[j].Locked || n[j + 1].Locked;
                n.erase(n.begin() + std::ptrdiff_t(j + 1));
            } else {
                ++j;
            }
        }
        // The new list replaces the plan only now, because p refers to u.ProdPlan and is read up
        // to this point.
        u.ProdPlan = std::move(n);
    }
}

// Tells in which phase of a locked plan entry the step from lStartTime to lEndTime lies, and the
// load at both ends of the step. Only the start of the step selects the entry and the phase.
// DeltaPrimo and DeltaUltimo are written only when an entry matches, so they mean nothing while
// Status is ppsNone. The search does not stop at a match: if two entries cover the start, the
// later one in the plan decides.
void TEnergyPlantCalc::ProdPlanStatus(int32_t ProdUnit, TDateTime lStartTime, TDateTime lEndTime,
                                      TProdPlanStatus& Status, float& DeltaPrimo, float& DeltaUltimo) const
{
    Status = ppsNone;
    const TEnergyPlant& u = ProdAt(ProdUnit);
    const double s = StartUpTime(ProdUnit, eptProdUnit) / 24.0;
    const double d = ShutDownTime(ProdUnit, eptProdUnit) / 24.0;
    for (const TProdPlan& p : u.ProdPlan) {
        if (!p.Locked) continue;
        const double load = p._Load;
        // Negative loads are markers rather than amounts, so they have no ramps: the marker is
        // handed on unchanged in both outputs, and the interval ends at StopTime without a
        // shut-down tail.
        if (load < 0) {
            if (IsDateTimeAtOrAfter(lStartTime, p.StartTime) && IsDateTimeBefore(lStartTime, p.StopTime)) {
                Status = ppsRun;
                DeltaPrimo = DeltaUltimo = p._Load;
            }
            continue;
        }
        // The entry stays relevant for the shut-down time after StopTime, since the unit still
        // delivers on the way down.
        if (!IsDateTimeAtOrAfter(lStartTime, p.StartTime) || !IsDateTimeBefore(lStartTime, p.StopTime + d)) continue;
        if (IsDateTimeBefore(lStartTime, p.StartTime + s)) {
            Status = ppsStartup;
            // Linear ramp from 0 to the load. With a start-up of 2 hours, a load of 10 and a step
            // from 0.5 to 1.5 hours after StartTime, the outputs are 2.5 and 7.5. A start-up time
            // of zero leaves this branch no room, which also keeps the division from meeting a
            // zero.
            DeltaPrimo = float((lStartTime - p.StartTime) / s * load);
            DeltaUltimo = float((lEndTime - p.StartTime) / s * load);
        } else if (IsDateTimeBefore(lStartTime, p.StopTime)) {
            Status = ppsRun;
            DeltaPrimo = DeltaUltimo = p._Load;
        } else {
            Status = ppsShutdown;
            // The mirrored ramp, counted from StopTime: with a shut-down of 2 hours and a load of
            // 10, a step from 0.5 to 1.5 hours after the stop gives 7.5 and 2.5. As for the
            // start-up, a zero shut-down time never gets here.
            DeltaPrimo = float(load - (lStartTime - p.StopTime) / d * load);
            DeltaUltimo = float(load - (lEndTime - p.StopTime) / d * load);
        }
    }
}

// --- balance prices -------------------------------------------------------------------------------------------

namespace {
bool EpcHeatProducer(const TEnergyPlant& U)
{
    return U.Heatproduction() || U.ProcHeatproduction();
}
bool EpcSameWithin(double A, double B, double Tol)
{
    return std::fabs(A - B) <= Tol;
}
void EpcSortPrices(TBalPriceAr& L)
{
    // Ascending by price; the stable sort leaves pairs with equal prices in the order of the
    // production units, so the result is the same on each run.
    std::stable_sort(L.begin(), L.end(),
                     [](const TBalPriceIntervalRec& A, const TBalPriceIntervalRec& B) { return A.Value < B.Value; });
}
}  // namespace

// Finds, for each unit with calculated priority, the prices at which its cost line crosses those
// of the other heat producers. The lists of all production units are cleared first, including
// BalPriceAr of the chillers that CalculateBalancePricesCooling fills, so running this one after
// the cooling one wipes those results.
void TEnergyPlantCalc::CalculateBalancePrices(int32_t AMonthNdx, int32_t AMarketNdx, bool ACoveringOwnDemand)
{
    // The coefficients are calculated before any EcoCoeffAx or EcoCoeffB is read below. This
    // markets variable ends with the if statement; the one declared after it is a different
    // object.
    if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc())
        markets->CalcLineCoefficients(AMonthNdx, ectNPO, ACoveringOwnDemand);
    const IMarketsCalc* markets = GetMarketsCalc();
    const uint32_t marketId = markets ? markets->IndexToUId(AMarketNdx) : 0u;
    for (TEnergyPlant* u : FProdUnits) {
        u->BalPriceAr.clear();
        // The clearing stands before this test, so a unit that is passed over ends with an empty
        // list rather than with prices from an earlier run.
        if (u->AutoPrioType() != aptCalc || EpcSameWithin(u->EcoCoeffAx, 0, 1e-12) || !EpcHeatProducer(*u)) continue;
        TBalPriceAr l;
        for (const TEnergyPlant* v : FProdUnits) {
            if (v == u || v->AutoPrioType() != aptCalc || !EpcHeatProducer(*v)) continue;
            // A unit without a market (id 0) is compared in any case. One with a market takes part
            // only if it is the market asked for, and not at all when that market could not be
            // resolved.
            if (v->ElectricityMarketID() != 0 && (marketId == 0 || v->ElectricityMarketID() != marketId)) continue;
            // Nearly parallel lines have no usable crossing, and the slope difference is the
            // divisor below.
            if (EpcSameWithin(u->EcoCoeffAx, v->EcoCoeffAx, 1e-4)) continue;
            // The price is the x at which both lines y = EcoCoeffAx * x + EcoCoeffB meet. With u
            // at slope 2 and offset 10, and v at slope 5 and offset 4, it is (4 - 10) / (2 - 5) =
            // 2, where both lines give 14.
            l.push_back({v->GetDataName() + QLatin1Char('/') + u->GetDataName(),
                         (v->EcoCoeffB - u->EcoCoeffB) / (u->EcoCoeffAx - v->EcoCoeffAx), v->GetDataName(),
                         u->GetDataName()});
        }
        EpcSortPrices(l);
        // Absorption chillers keep the empty list here; their BalPriceAr is written by
        // CalculateBalancePricesCooling.
        if (u->PUType() != puAbsorpCool) u->BalPriceAr = std::move(l);
    }
}

// The cooling counterpart of CalculateBalancePrices. Heat producers and electrical chillers are
// compared by what the cooling costs, with heat converted through the absorption chiller a.
// Without an absorption chiller that has a power curve in state 0, no price list is changed.
void TEnergyPlantCalc::CalculateBalancePricesCooling(int32_t AMonthNdx, int32_t, bool ACoveringOwnDemand)
{
    if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc())
        markets->CalcLineCoefficients(AMonthNdx, ectNPOCool, ACoveringOwnDemand);
    // The name of the electrical chiller last met names the pairs of other units too.
    QString third;
    for (TEnergyPlant* a : FProdUnits) {
        if (!a->State0() || a->PUType() != puAbsorpCool || a->State0()->PowerCurve().Count() == 0) continue;
        const TPowerCurve& pc = a->State0()->PowerCurve().Items(0);
        const double coolProd = pc.ColumnValue(pvCoolProd);
        // Heat needed per unit of cooling, from the first point of the power curve: 14 of heat for
        // 10 of cooling gives 1.4. A chiller without cooling output gets 0 instead of a division
        // by zero.
        const double r = coolProd != 0 ? pc.ColumnValue(pvHeatCon) / coolProd : 0.0;
        // The cooling cost line of a unit: an electrical chiller's own, else that of the
        // heat it gives the absorption chiller.
        auto line = [&](const TEnergyPlant& x, double& Slope, double& Offset) {
            if (x.PUType() == puElectricalCool) {
                Slope = x.EcoCoolCoeffAx;
                Offset = x.EcoCoolCoeffB;
            } else {
                // With r = 1.4, a heat slope of 3 becomes a cooling slope of 4.2. The offset is
                // the chiller's own plus the scaled one of the heat producer, so 5 and 20 give 5 +
                // 28 = 33.
                Slope = x.EcoCoeffAx * r;
                Offset = a->EcoCoolCoeffB + x.EcoCoeffB * r;
            }
        };
        for (const TEnergyPlant* u : FProdUnits) {
            if (u->AutoPrioType() != aptCalc || u->PUType() == puAbsorpCool) continue;
            double su = 0, ou = 0;
            line(*u, su, ou);
            TBalPriceAr l;
            for (const TEnergyPlant* v : FProdUnits) {
                if (v == a || v->AutoPrioType() != aptCalc) continue;
                double sv = 0, ov = 0;
                line(*v, sv, ov);
                // Besides near-parallel lines this drops v when it is u itself, whose slope is the
                // same; no separate test for that pair exists.
                if (EpcSameWithin(su, sv, 1e-4)) continue;
                if (v->PUType() == puElectricalCool) third = v->GetDataName();
                l.push_back({v->GetDataName() + QLatin1Char('/') + a->GetDataName() + QStringLiteral(" = ") + third,
                             (ov - ou) / (su - sv), v->GetDataName(), a->GetDataName()});
            }
            EpcSortPrices(l);
            a->BalPriceCoolAr = l;
            a->BalPriceAr = l;
            for (TEnergyPlant* e : FProdUnits)
                if (e->PUType() == puElectricalCool) e->BalPriceAr = l;
        }
    }
}

// --- formula symbols ------------------------------------------------------------------------------------------

namespace {

// The unit a power-curve formula belongs to: its data object, or the unit of the data
// object's unique id in the current alternative.
TEnergyPlant* EpcUnitOfExpr(TKXArtExpression* E)
{
    // Two ways lead to a unit: the data object may be one already, or it may be other data that
    // carries the unique id of a unit, which is then searched among the units of the current
    // calculation object. Callers get nullptr for anything else and answer with 0.
    if (!E || !E->DataObj()) return nullptr;
    if (auto* u = dynamic_cast<TEnergyPlant*>(E->DataObj())) return u;
    auto* d = dynamic_cast<TKVBaseData*>(E->DataObj());
    const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    if (!d || !calc) return nullptr;
    for (int32_t i = 0; i < calc->GetDataCount(); ++i)
        if (calc->GetData(i)->UniqueID() == d->UniqueID()) return calc->GetData(i);
    return nullptr;
}

int32_t EpcStepMinutes()
{
    const TProjectID* p = EpcProjectID();
    // One hour is assumed when there is no project to ask for the step length.
    return p ? p->CalcPeriodLengthMinutes() : 60;
}

// Common core of the solar symbols. IsCollector chooses heat or electricity, InclAggregatedLosses
// tells xyzSolarElecProd from PVdc. The time comes from the expression, so the value follows the
// step being evaluated.
double EpcSolarShade(TKXArtExpression* E, bool IsCollector, bool InclAggregatedLosses)
{
    TEnergyPlant* u = EpcUnitOfExpr(E);
    if (!u) return 0;
    return u->SolarUnit().CalcValues(E->EvalTime(), EpcStepMinutes(), IsCollector, InclAggregatedLosses).ProductionShade;
}

void EpcPrepareHeatPumpExpr(TKXArtExpression* E)
{
    // Hands the calculation type of the outer expression to the nested one. It has to happen
    // before the heat pump receives DataExpr, or the nested formula would be evaluated with
    // whatever type it had before.
    if (E && E->DataExpr()) E->DataExpr()->SetecoCalcType(E->ecoCalcType());
}

int32_t EpcRoundedIndex(double V)
{
    // Formula arguments are floating point. Rounding to the nearest keeps 0.9999999 at index 1,
    // where a plain cast would give 0.
    return int32_t(std::lround(V));
}

// Registers a function unless the formula already knows the name.
void EpcAddKept(TKXArtExpression& E, const char* Name, int Params, pformulafunction Fn)
{
    try {
        E.AddUserFunction(QString::fromLatin1(Name), Params, std::move(Fn));
    } catch (const FormulaException&) {
        // an existing function of that name stays
    }
}

}  // namespace

// Adds the production symbols to a power-curve formula. The callbacks hold no unit: each one finds
// its unit through the running expression at evaluation. Names that are already taken are kept by
// EpcAddKept, so setting up the same expression again does no harm to these symbols.
void TEnergyPlantCalc::SetUpFunctionsToPowerCurve(TKXArtExpression& AArtFormula)
{
    EpcAddKept(AArtFormula, "xyzSolarHeatProd", 0, [](TFormulaCalc& c) {
        return NumberItem(EpcSolarShade(TKXArtExpression::Of(c), true, true));
    });
    EpcAddKept(AArtFormula, "xyzSolarElecProd", 0, [](TFormulaCalc& c) {
        return NumberItem(EpcSolarShade(TKXArtExpression::Of(c), false, true));
    });
    EpcAddKept(AArtFormula, "xyzWindPowerProdNow", 0, [](TFormulaCalc& c) {
        TKXArtExpression* e = TKXArtExpression::Of(c);
        TEnergyPlant* u = EpcUnitOfExpr(e);
        return NumberItem(u ? u->WindFarm().CalcValues(e->EvalTime()) : 0.0);
    });
    EpcAddKept(AArtFormula, "xyzElHeatPumpProd", 1, [](TFormulaCalc& c) {
        TKXArtExpression* e = TKXArtExpression::Of(c);
        // Here the data object has to be the unit itself; the search by unique id of EpcUnitOfExpr
        // is not used, so another data object yields 0.
        auto* u = e ? dynamic_cast<TEnergyPlant*>(e->DataObj()) : nullptr;
        if (!u) return NumberItem(0);
        EpcPrepareHeatPumpExpr(e);
        return NumberItem(u->HeatPump().CalcValues(e->EvalTime(), EpcRoundedIndex(c.ItemN(0)), false, e->DataExpr()));
    });
    EpcAddKept(AArtFormula, "xyzElHeatPumpCon", 1, [](TFormulaCalc& c) {
        TKXArtExpression* e = TKXArtExpression::Of(c);
        auto* u = e ? dynamic_cast<TEnergyPlant*>(e->DataObj()) : nullptr;
        if (!u) return NumberItem(0);
        EpcPrepareHeatPumpExpr(e);
        return NumberItem(u->HeatPump().ElConsumption(e->EvalTime(), EpcRoundedIndex(c.ItemN(0)), e->DataExpr()));
    });
    // PMax is offered only when the formula belongs to an electrolyzer at the time of set-up;
    // formulas of other units do not get the symbol from here.
    auto* u = dynamic_cast<TEnergyPlant*>(AArtFormula.DataObj());
    if (u && u->PUType() == puElectrolyzer) SetupFormularsElectrolyzerPowerCurve(AArtFormula);
}

// PMax gives the electric capacity of the electrolyzer, converted from the unit of its power curve
// to the electricity unit of the settings. It is registered directly, so unlike with EpcAddKept a
// FormulaException would reach the caller.
void TEnergyPlantCalc::SetupFormularsElectrolyzerPowerCurve(TKXArtExpression& AExpr)
{
    AExpr.AddUserFunction(
        QStringLiteral("PMax"), 0,
        [](TFormulaCalc& c) {
            TKXArtExpression* e = TKXArtExpression::Of(c);
            auto* u = e ? dynamic_cast<TEnergyPlant*>(e->DataObj()) : nullptr;
            if (!u || !u->State0() || u->State0()->PowerCurve().Count() == 0) return NumberItem(0);
            QString text = u->Electrolyzer().ElectricCapacity();
            // The capacity text holds a tab where the decimal separator belongs. It is replaced
            // before parsing, so "1", tab, "5" is read as 1.5 under any number format. Text that
            // is still no number makes the symbol 0.
            text.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
            double v = 0;
            if (!TryStrToFloat(text.trimmed(), v)) return NumberItem(0);
            const TSettings* s = Settings();
            const TConvType from = u->State0()->PowerCurve().Items(0).ColumnConvType(pvElCon);
            const TConvType to = s ? KXConvType(s->puElectricityStr) : CIllegalConvType;
            return NumberItem(v * EpcConversionFactor(from, to));
        },
        nullptr, false, true);
}

const QStringList& TEnergyPlantCalc::PlannedProductionFunctions()
{
    // The list is static because a reference is returned; it stays empty.
    static const QStringList none;
    return none;
}

void TEnergyPlantCalc::SetUpFunctionsToSolarLosses(TKXArtExpression& AArtFormula)
{
    // The same quantity as xyzSolarElecProd, but without the aggregated losses, for the formulas
    // that describe those losses.
    AArtFormula.AddUserFunction(QStringLiteral("PVdc"), 0, [](TFormulaCalc& c) {
        return NumberItem(EpcSolarShade(TKXArtExpression::Of(c), false, false));
    });
}

// Makes each unit name, in upper case, a constant that holds the unit's unique id as text, so
// economy formulas can name a unit. The try block sits inside the loop: a name the formula refuses
// is noted on its unit and the remaining units are still added.
void TEnergyPlantCalc::SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const
{
    for (const auto& r : FEnergyPlantRes) {
        TEnergyPlant* u = r->InData();
        try {
            AArtFormula.AddUserConstant(u->GetDataName().toUpper(), QString::number(u->UniqueID()));
        } catch (const Exception& e) {
            // Formula set-up runs in calculations too: the failure goes to the event log.
            u->NameOrSymbolError = e.Message();
            // The error text on the unit is set in either case; a silent expression only spares
            // the event log.
            if (!AArtFormula.Silent()) ReportEventMessage(e.Message(), etError);
        }
    }
}

// --- symbol use in power-curve formulas -------------------------------------------------------------------------

namespace {

// Text (lower case) calls the symbol (lower case): "symbol(" not preceded by a letter,
// digit or underscore, so that "t(" is not found inside "sqrt(".
bool EpcCallsSymbol(const QString& Text, const QString& Symbol)
{
    if (Symbol.isEmpty()) return false;
    const QString needle = Symbol + QLatin1Char('(');
    // A rejected hit does not end the search. In "sqrt(x)+t(y)" the symbol "t" is first met inside
    // "sqrt(", preceded by a letter, and then found after the plus sign.
    for (qsizetype at = Text.indexOf(needle); at >= 0; at = Text.indexOf(needle, at + 1)) {
        if (at == 0) return true;
        const QChar before = Text.at(at - 1);
        if (!before.isLetterOrNumber() && before != QLatin1Char('_')) return true;
    }
    return false;
}

// The formulas of power-curve point 0 of state 0 of the units whose state 0 enables
// formulas, in lower case.
QStringList EpcFormulaTexts(const std::vector<TEnergyPlant*>& Units)
{
    QStringList l;
    for (const TEnergyPlant* u : Units) {
        const TOperState* st = u->State0();
        if (!st || !st->EnableFormulars() || st->PowerCurve().Count() == 0) continue;
        const TEnergyTypesColl& et = st->PowerCurve().Items(0).energyTypes();
        for (int32_t i = 0; i < et.Count(); ++i) {
            const TenergyType& e = et.Items(i);
            // Elements that do not use their expression hold plain numbers and cannot call a
            // symbol, so they are left out.
            if (e.Input().UseEX()) l << QLocale().toLower(e.Input().GetValueEx());
            if (e.Output().UseEX()) l << QLocale().toLower(e.Output().GetValueEx());
        }
    }
    return l;
}

bool EpcAnyCalls(const QStringList& Texts, const QStringList& Symbols)
{
    for (const QString& s : Symbols) {
        // Symbols are lowered with the same locale rules as the formula texts; both sides have to
        // be treated alike, or letters with special case rules would no longer match.
        const QString sym = QLocale().toLower(s);
        for (const QString& t : Texts)
            if (EpcCallsSymbol(t, sym)) return true;
    }
    return false;
}

QStringList EpcWeatherSymbols(const QString& Prefix)
{
    QStringList l;
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) l << Prefix + ext->GetWeatherSymbol(i);
    return l;
}

}  // namespace

// True if a power-curve formula calls the symbol of a demand of one of the four demand types. The
// texts are collected first, so that without formulas the demands are not searched.
bool TEnergyPlantCalc::HDInPowerCurves() const
{
    const QStringList texts = EpcFormulaTexts(FProdUnits);
    if (texts.isEmpty()) return false;
    QStringList symbols;
    if (const TDemandCalc* demands = GetDemandCalc())
        for (TDemandType dt : {dtHeat, dtElectricity, dtCooling, dtProcHeat}) {
            const uint32_t fuel = DemandTypeToFuelId(int32_t(dt));
            for (int32_t i = 0; i < demands->GetDemandCount(fuel); ++i)
                if (const TDemandData* d = demands->GetData(fuel, i)) symbols << d->Symbol();
        }
    return EpcAnyCalls(texts, symbols);
}

bool TEnergyPlantCalc::MeanTSinPowerCurves() const
{
    const QStringList texts = EpcFormulaTexts(FProdUnits);
    // A weather symbol "T" is looked up as "meant(" here and as "t(" in TSInPowerCurves. The
    // letter test in EpcCallsSymbol keeps the two apart: "meant(" does not count as a call of
    // "t(".
    return !texts.isEmpty() && EpcAnyCalls(texts, EpcWeatherSymbols(QStringLiteral("Mean")));
}

bool TEnergyPlantCalc::TSInPowerCurves() const
{
    const QStringList texts = EpcFormulaTexts(FProdUnits);
    return !texts.isEmpty() && EpcAnyCalls(texts, EpcWeatherSymbols(QString()));
}

// Searches the time series used by one unit, or by all of them when AProdNdx is -1. The comparison
// respects upper and lower case, unlike the text search of the methods above. Entries that are
// null or no weather series fall out through the cast.
bool TEnergyPlantCalc::AnyPowerCurveWithTimeseriesSymbol(int32_t AProdNdx, const QString& ASymbol) const
{
    for (int32_t i = 0; i < ProductionUnitCount(); ++i) {
        if (AProdNdx != -1 && i != AProdNdx) continue;
        TEnergyPlant& u = *FProdUnits[size_t(i)];
        u.GetMyUsedTSList(true);
        for (TKVBaseData* d : u.MyUsedTSList())
            if (auto* w = dynamic_cast<TExtCondWeather*>(d); w && w->Symbol() == ASymbol) return true;
    }
    return false;
}

// With an id, asks whether the unit uses that time series; ProdUnit -1 stands for all units. With
// TSID 0 the question becomes whether any unit uses any weather series, and that works only
// together with ProdUnit -1: for a single unit the answer is then false.
bool TEnergyPlantCalc::IsTSInMyTSList(uint32_t TSID, int32_t ProdUnit) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    for (int32_t i = 0; i < ProductionUnitCount(); ++i) {
        if (ProdUnit != -1 && i != ProdUnit) continue;
        TEnergyPlant& u = *FProdUnits[size_t(i)];
        // The list is requested before MyUsedTSList is read, in the same order as in
        // AnyPowerCurveWithTimeseriesSymbol.
        u.GetMyUsedTSList(true);
        for (TKVBaseData* d : u.MyUsedTSList()) {
            if (!d) continue;
            if (TSID != 0 && d->UniqueID() == TSID) return true;
            if (TSID == 0 && ProdUnit == -1 && ext)
                for (int32_t w = 0; w < ext->GetWeatherCount(); ++w)
                    if (ext->GetWeather(w) && ext->GetWeather(w)->UniqueID() == d->UniqueID()) return true;
        }
    }
    return false;
}

}  // namespace kx
