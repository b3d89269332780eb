// The economy's formula functions of electricity markets, peaks, capacities, the
// private wire of units and the composite premiums ("FlexPr", "MarktWert", "QI").
#include "economy/EcoFunctionSupport.h"
#include "economy/EcoMarketChoice.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

namespace kx {
namespace ecofn {

namespace {
const char* const kAllMarketsText = "'All markets' not allowed as parameter in peak functions";

// The text is looked up at run time in the "EcoMarketFunctions" context, so it must match the
// translation key letter for letter; without a translation it is shown as it stands. Since the
// call does not return, callers need no return after it.
[[noreturn]] void RaiseFunctionError(const char* Text)
{
    throw EEcoFunctionError(QCoreApplication::translate("EcoMarketFunctions", Text));
}

// FnQI counts every carrier outside the range from kHeatCarrier to kElectricityCarrier as fuel, so
// these four ids must stay consecutive and in this order.
constexpr uint32_t kHeatCarrier = 100;
constexpr uint32_t kProcessHeatCarrier = 101;
constexpr uint32_t kCoolingCarrier = 102;
constexpr uint32_t kElectricityCarrier = 103;

// Values of the second formula argument that select a time span. FnExchangeAcc takes the annual
// and the planning period code, FnExchangePeak the monthly and the annual one; any other code
// gives 0 there.
constexpr int32_t kCodeMonthly = 888;
constexpr int32_t kCodeAnnual = 999;
constexpr int32_t kCodePlanningPeriod = 777;

// Period -1 stands for a call that names no price period and so matches whichever one is being
// priced.
bool PeriodMatches(int32_t Period, const TKXArtExpression& X) { return Period == -1 || Period == X.NPCElecPeriodNdx(); }

// The last month of a calculation year, evaluated at its start.
bool AtStartOfYearEndMonth(const TKXArtExpression& X, bool OrLastMonthOfCalculation)
{
    const int32_t m = X.Mndx();
    const bool yearEnd = (m + 1) % 12 == 0 || (OrLastMonthOfCalculation && m == EcoMonthsInCalculation() - 1);
    // The test for m >= 0 is needed because month -1 also passes the modulo test: (-1 + 1) % 12 is
    // 0. In a calculation of 30 months, months 11 and 23 qualify, and month 29 only when the last
    // month is asked for too.
    return m >= 0 && yearEnd && SameStepTime(X.EvalTime(), EcoMonthNdxToTime(m));
}

// The flag is set on the calculation itself through the environment, hence the cast: evaluating
// one of the functions that call this leaves a lasting mark beyond its result.
void MarkExceedingMonths(const TEnv& E) { const_cast<TEconomyDataCalc*>(E.Eco)->SetExceedMonthFlag(true); }
}  // namespace

// --- markets ------------------------------------------------------------------------------------------------

double FnExport(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Export)
{
    // The first argument names the market, the optional second one a price period of that market.
    // Any other number of arguments gives 0.
    const int32_t n = VarCount(C);
    if (n != 1 && n != 2) return 0;
    const uint32_t m = IdArg(VarArg(C, 0));
    int32_t ndx = MarketNdx(E, m);
    if (ndx < 0) {
        if (Export) RaiseFunctionError(kAllMarketsText);
        // An import from a market that is none is taken from the first market.
        if (!E.Src.Markets || E.Src.Markets->MarketCount() == 0) return 0;
        ndx = 0;
    }
    const uint32_t marketId = E.Src.Markets->IndexToUid(ndx);
    // A period is passed as the market's id plus 1 plus the period's index: for market 5000, the
    // argument 5003 means period 2. Without a second argument p is -1, which stands for all
    // periods. The id is the one of the market found above, so it must be read after the fallback
    // to the first market.
    const int32_t p = n == 1 ? -1 : int32_t(RoundSaturating<int64_t>(VarArg(C, 1)) - int64_t(marketId) - 1);
    const TEcoCalcType kind = X.ecoCalcType();
    const double toEnergy = FacPowerToEnergy(E, E.Src.Markets->FuelId(ndx));
    const TInletOutletCostConcernType concern = E.Eco->InletOutletCostConcernType();
    switch (kind) {
    case ectEconomy: {
        // An argument below the market's own id names no period. It has to be dropped here, before
        // the sum over all periods that -1 leads to.
        if (p < -1) return 0;
        if (p >= 0) return At(E.Src.Markets->ExchangeSeries(ndx, p, X.Yndx(), Export), X.EvalTime());
        double sum = 0;
        for (int32_t k = 0; k < E.Src.Markets->PeriodCount(ndx); ++k)
            sum += At(E.Src.Markets->ExchangeSeries(ndx, k, X.Yndx(), Export), X.EvalTime());
        return sum;
    }
    case ectInletOutletStorage: {
        if (Export) return concern == hctProfit && PeriodMatches(p, X) ? toEnergy : 0.0;
        uint32_t fuel = 0;
        bool fuelStorage = false;
        if (concern != hctCost || !PeriodMatches(p, X) || !E.Src.Storages ||
            !E.Src.Storages->Storage(X.ProdUnitID(), fuel, fuelStorage) || !fuelStorage)
            return 0;
        // What is bought has to cover the losses of charging and discharging. With 90 % and 80 %
        // the product is 0.72, so each unit delivered needs 1 / 0.72 = 1.39 units bought. An
        // efficiency of 0 gives 0 instead of a division by zero.
        const double eff = E.Src.Storages->InletEfficiency(X.ProdUnitID()) / 100 *
                           E.Src.Storages->OutletEfficiency(X.ProdUnitID()) / 100;
        return eff != 0 ? toEnergy / eff : 0.0;
    }
    // The period has to be equal here; unlike in PeriodMatches, -1 is no wildcard for a period
    // being priced.
    case ectGetFixedTariff:
        return p == X.NPCElecPeriodNdx() && concern == (Export ? hctProfit : hctCost) ? toEnergy : 0.0;
    case ectKeyFigures: return E.Src.Markets->AElec(X.Yndx(), p, ndx, Export);
    case ectExported:
        if (!Export) return 0;
        // With the MILP solver an export counts only for the market being priced; otherwise each
        // market named in the formula counts. Imports are tied to the priced market in both cases.
        if (UseMilpSolver()) return m == X.ElecMarketID() && PeriodMatches(p, X) ? toEnergy : 0.0;
        return PeriodMatches(p, X) ? toEnergy : 0.0;
    case ectImported:
        if (Export) return 0;
        return m == X.ElecMarketID() && PeriodMatches(p, X) ? toEnergy : 0.0;
    // In this kind the result is the unit handed to X, and the returned 0 carries no meaning. The
    // other functions answer it the same way.
    case ectUnitConvert: X.SetConvertUnit(ConvTypeOf(ElectricityEnergyUnit())); return 0;
    case ectNPO:
    case ectNPOCool: {
        // The priced unit's own flow of the market's carrier, where it trades with this
        // market: its purchase (Import) or sale (Export) priced as its input or output.
        const int32_t u = X.NPCProdUnitNdx();
        if (!PeriodMatches(p, X) || u < 0 || !E.Src.Units || !E.Src.Fuels) return 0;
        const uint32_t fuel = E.Src.Markets->FuelId(ndx);
        // The step's market where the priority path chose one, else the fixed rule's.
        const int32_t chosen = TEcoNPCMarketChoice::MarketOf(fuel != 0 ? fuel : kElectricityCarrier, Export);
        // Only the one market the unit trades with yields its flow, so a formula that adds up
        // several markets of a carrier counts that flow once.
        if ((chosen >= 0 ? chosen : TradingMarketOfUnit(E, u, fuel)) != ndx) return 0;
        return NPCPointFlowOf(E, X, fuel, Export, kind == ectNPOCool);
    }
    default: return 0;
    }
}

int32_t TradingMarketOfUnit(const TEnv& E, int32_t Unit, uint32_t Fuel)
{
    const IEcoMarketSource* markets = E.Src.Markets;
    if (!markets || !E.Src.Units || Fuel == 0) return -1;
    // The unit's own market wins only if it trades this carrier; otherwise the search below
    // decides.
    const int32_t own = markets->UidToIndex(E.Src.Units->MarketID(Unit));
    if (own >= 0 && markets->FuelId(own) == Fuel) return own;
    const uint32_t site = E.Src.Units->SiteID(Unit);
    int32_t siteLess = -1, any = -1;
    for (int32_t m = 0; m < markets->MarketCount(); ++m) {
        if (markets->FuelId(m) != Fuel) continue;
        const uint32_t s = markets->SiteID(m);
        // A site match ends the search at once, while the two fallbacks keep only the first market
        // found. Take markets at site 7, without a site, and at site 3: a unit at site 3 gets the
        // third, a unit at site 9 the second, and if no market were without a site, the first. The
        // test s != 0 keeps a unit without a site from matching a market without one here.
        if (s != 0 && s == site) return m;
        if (s == 0 && siteLess < 0) siteLess = m;
        if (any < 0) any = m;
    }
    return siteLess >= 0 ? siteLess : any;
}

double FnExchangeAcc(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Export)
{
    MarkExceedingMonths(E);
    if (X.ecoCalcType() == ectUnitConvert) {
        X.SetConvertUnit(ConvTypeOf(ElectricityEnergyUnit()));
        return 0;
    }
    const int32_t ndx = MarketNdx(E, IdArg(Arg(C, 2, 0)));
    const int64_t code = RoundSaturating<int64_t>(Arg(C, 2, 1));
    if (ndx < 0) return 0;
    int32_t first = 0;
    // The sum runs up to and including the current month. In month 17 the annual code starts at
    // (17 / 12) * 12 = 12 and adds months 12 to 17, while the planning period code adds months 0
    // to 17.
    if (code == kCodePlanningPeriod)
        first = 0;
    else if (code == kCodeAnnual)
        first = (X.Mndx() / 12) * 12;
    else
        return 0;
    double sum = 0;
    for (int32_t k = first; k <= X.Mndx(); ++k) sum += E.Src.Markets->MElec(k, -1, ndx, Export);
    return sum;
}

double FnExchangePeak(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Export)
{
    const uint32_t m = IdArg(Arg(C, 2, 0));
    // Raised before the calculation kind is looked at, so a test evaluation reports it too.
    if (m == 0) RaiseFunctionError(kAllMarketsText);
    const TEcoCalcType kind = X.ecoCalcType();
    // In these kinds the function is a coefficient: 1 for the priced market in the matching
    // direction, else 0.
    if (kind == ectPeakExported || kind == ectPeakImported)
        return (kind == ectPeakExported) == Export && m == X.ElecMarketID() ? 1.0 : 0.0;
    if (kind == ectUnitConvert) {
        X.SetConvertUnit(ConvTypeOf(ElectricityPowerUnit()));
        return 0;
    }
    const int32_t ndx = MarketNdx(E, m);
    if (ndx < 0) return 0;
    if (kind == ectKeyFigures) return E.Src.Markets->AElecPeak(X.Yndx(), -1, ndx, Export);
    if (kind != ectEconomy) return 0;
    const int64_t code = RoundSaturating<int64_t>(Arg(C, 2, 1));
    if (code != kCodeMonthly && code != kCodeAnnual) return 0;
    bool any = false;
    TTimeValueRec best;
    for (int32_t p = 0; p < E.Src.Markets->PeriodCount(ndx); ++p) {
        if (!E.Src.Markets->ExchangeSeries(ndx, p, X.Yndx(), Export)) continue;
        TTimeValueRec peak;
        const bool annual = code == kCodeAnnual;
        // The index counts years for the annual peak and months for the monthly one, so it has to
        // change together with the flag after it.
        if (!E.Src.Markets->Peak(ndx, p, annual ? X.Yndx() : X.Mndx(), annual, Export, peak)) continue;
        if (!any || peak.Value >= best.Value) best = peak;  // a later period wins ties
        any = true;
    }
    // The peak is returned only at the step where it occurs and 0 at the others, so adding up the
    // steps counts it once. The factor turns energy per step into power: with 4 steps an hour, 2.5
    // in a step is a peak of 10.
    return any && SameStepTime(best.Time, X.EvalTime()) ? best.Value * StepsPerHour() : 0.0;
}

// --- private wire -----------------------------------------------------------------------------------------

namespace {
// The unit counts for the private-wire price only in the economy evaluation or when it
// is the unit priced, in the kinds that price private wire, and not when it consumes
// the carrier without paying the levy.
bool PrivateWireCounts(const TEnv& E, const TKXArtExpression& X, int32_t Unit, uint32_t UnitId, uint32_t Carrier)
{
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind != ectEconomy && UnitId != X.ProdUnitID()) return false;
    if (kind != ectEconomy && kind != ectSolver && kind != ectSolverPWExportCosts &&
        kind != ectSolverPWCoverOwnDemandsCosts)
        return false;
    return !(E.Src.Units->CanUse(Unit, Carrier, false) && E.Src.Units->LevyNone(Unit));
}
}  // namespace

double FnPrivateWire(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, TEcoPrivateWire Kind)
{
    MarkExceedingMonths(E);
    // The second argument is a market for Exported and a carrier for CoveringOwnDemand and
    // UsedOwnProduction; Imported does not use it.
    const uint32_t unitId = IdArg(Arg(C, 2, 0));
    const uint32_t second = IdArg(Arg(C, 2, 1));
    const int32_t u = UnitNdx(E, unitId);
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == ectTest) {
        // An unknown unit is an error for the other kinds, but for CoveringOwnDemand it passes the
        // test and later evaluates to 0.
        if (u < 0 && Kind != TEcoPrivateWire::CoveringOwnDemand)
            RaiseFunctionError("Energy conversion unit not found");
        return 1;
    }
    if (u < 0) return 0;
    // Call this only after the check of u above, since it uses the unit index unchecked.
    const auto series = [&] { return At(E.Src.Units->PrivateWireSeries(u, Kind, X.Yndx()), X.EvalTime()); };
    switch (Kind) {
    case TEcoPrivateWire::Exported: {
        const int32_t market = MarketNdx(E, second);
        const uint32_t carrier = market >= 0 ? E.Src.Markets->FuelId(market) : 0;
        if (!PrivateWireCounts(E, X, u, unitId, carrier)) return 0;
        if (kind == ectEconomy) return series();
        if (kind == ectSolverPWExportCosts) return second == X.ElecMarketID() && unitId == X.ProdUnitID() ? 1.0 : 0.0;
        return 0;
    }
    case TEcoPrivateWire::CoveringOwnDemand:
        if (kind == ectEconomy) return series();
        // Besides being the priced unit and carrier, the unit needs an output capacity of that
        // carrier, as it could not cover any demand of its own without one.
        if (kind == ectSolverPWCoverOwnDemandsCosts && PrivateWireCounts(E, X, u, unitId, second))
            return second == X.FuelID() && NominalCapacityOf(E, u, second, true) > 0 && unitId == X.ProdUnitID() ? 1.0
                                                                                                              : 0.0;
        return 0;
    case TEcoPrivateWire::Imported:
        if (kind == ectEconomy) return series();
        if (kind == ectSolverPWImportCosts) return unitId == X.ProdUnitID() ? 1.0 : 0.0;
        return 0;
    case TEcoPrivateWire::UsedOwnProduction:
        if (kind == ectEconomy) return series();
        if (kind == ectSolverPWUseOwnProductionCosts)
            return second == X.FuelID() && unitId == X.ProdUnitID() ? 1.0 : 0.0;
        return 0;
    }
    return 0;
}

// --- capacities and demand peaks -----------------------------------------------------------------------------

double FnCapacity(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Output)
{
    // Set before any check, so the request stands even when the unit is unknown and the result is
    // 0.
    X.SetNeedDoubleCalculation(true);
    const int32_t u = UnitNdx(E, IdArg(Arg(C, 2, 0)));
    const uint32_t fuel = IdArg(Arg(C, 2, 1));
    if (u < 0) return 0;
    switch (X.ecoCalcType()) {
    case ectEconomy: return PeakAtEvalTime(E.Src.Units->CapacitySeries(u, fuel, X.Yndx(), Output), X);
    // Key figures know only the input side here; a negative capacity is raised to 0.
    case ectKeyFigures: return Output ? 0.0 : std::max(0.0, E.Src.Units->AFuelConsumptionCap(u, fuel, X.Yndx()));
    case ectNPO:
    case ectNone:
    case ectNPOCool:
    case ectSolver:
    case ectSolverPWCoverOwnDemandsCosts:
    case ectTest: return NominalCapacityOf(E, u, fuel, Output);
    case ectUnitConvert: X.SetConvertUnit(ConvTypeOf(ReportPowerUnitOf(E, fuel))); return 0;
    default: return 0;
    }
}

double FnDemandPeak(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C)
{
    if (X.ecoCalcType() == ectUnitConvert) {
        X.SetConvertUnit(ConvTypeOf(ElectricityPowerUnit()));
        return 0;
    }
    if (X.ecoCalcType() != ectEconomy || !E.Src.Demands) return 0;
    return PeakAtEvalTime(E.Src.Demands->CalcDemandSeries(IdArg(C.ItemN(0)), X.Yndx()), X);
}

// --- premiums ---------------------------------------------------------------------------------------------

double FnFlexPr(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C)
{
    // The flag is set before the kind is examined, so a mere test evaluation of the formula
    // already records it. FnMarktWert does the same.
    TMiscFlags flags = X.MiscFlags();
    flags.Include(mfGermanCHPLaw);
    X.SetMiscFlags(flags);
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == ectTest) return 1;
    if ((kind != ectEconomy && kind != ectSolver) || !E.Src.Units) return 0;
    const uint32_t a = IdArg(Arg(C, 5, 0));
    const uint32_t b = IdArg(Arg(C, 5, 1));
    const double kk = Arg(C, 5, 2);
    const double k = Arg(C, 5, 3);
    const double w = Arg(C, 5, 4);
    const IEcoUnitSource& units = *E.Src.Units;
    const int32_t priced = UnitNdx(E, X.ProdUnitID());
    if (kind == ectSolver && (b != X.FuelID() || priced < 0 || !units.CanUse(priced, a, false) || !units.CanUse(priced, b, true)))
        return 0;
    // The installed capacity is that of all units turning carrier a into b, not just the priced
    // one, added up in kW. Units without a nominal capacity add nothing.
    double pInst = 0;
    for (int32_t u = 0; u < units.ProductionUnitCount(); ++u) {
        if (!units.CanUse(u, a, false) || !units.CanUse(u, b, true)) continue;
        double value = 0;
        QString unit;
        if (units.NominalCapacity(u, b, true, value, unit)) pInst += ConvertUnits(value, unit, QStringLiteral("kW"));
    }
    // The yearly quantity w spread over the 8760 hours of a year, times 1000: w = 4380 gives 500.
    const double pBem = w / 8760 * 1000;
    if (pBem < 0.2 * pInst) return 0;
    // At most half the installed capacity counts. With pInst = 1000, pBem = 500 and k = 1.1 it is
    // min(500, 1000 - 550) = 450; with pBem = 300 the limit applies and it is 500.
    const double pAdd = std::min(0.5 * pInst, pInst - k * pBem);
    // pBem can still be 0 here: with w = 0 and no installed capacity, the comparison 0 < 0 above
    // lets it through.
    if (kind == ectSolver) return pBem != 0 ? pAdd * kk * 100 / (pBem * 8760) * 1000 / 876000 : 0.0;
    // The economy books the whole year's premium at a single step, so the sum over the year holds
    // it once.
    if (!AtStartOfYearEndMonth(X, false)) return 0;
    double f = 0;
    for (int32_t u = 0; u < units.ProductionUnitCount(); ++u) {
        double value = 0;
        QString unit;
        if (!units.NominalCapacity(u, b, true, value, unit) || !units.CanUse(u, a, false)) continue;
        f += units.AFuel(u, 0, X.Yndx(), TEcoFlowKind::All, false);
    }
    f = ConvertUnits(f, ElectricityEnergyUnit(), QStringLiteral("kWh"));
    const double p = f / 8760;
    // Without any consumption of the matching units there is no premium.
    if (p == 0) return 0;
    // As p * 8760 equals f, the consumption cancels out and the result is pAdd * kk: 450 and 130
    // give 58500. Consumption therefore decides only whether there is a premium, not how high it
    // is.
    return ConvertUnits(pAdd * kk * 100 / (p * 8760) * 1000 / 100 * f, QStringLiteral("kWh"), QStringLiteral("MWh"));
}

double FnMarktWert(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C)
{
    TMiscFlags flags = X.MiscFlags();
    flags.Include(mfGermanCHPLaw);
    X.SetMiscFlags(flags);
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == ectTest) return 1;
    if (kind != ectEconomy && kind != ectSolverPWExportCosts) return 0;
    const uint32_t unitId = IdArg(Arg(C, 4, 0));
    const uint32_t marketId = IdArg(Arg(C, 4, 1));
    const double r = Arg(C, 4, 2);
    const double v = Arg(C, 4, 3);
    const int32_t u = UnitNdx(E, unitId);
    const int32_t market = MarketNdx(E, marketId);
    // The index checks come first because the sources are used without a test of their own after
    // them.
    if (u < 0 || market < 0 || !E.Src.Units->CanUse(u, E.Src.Markets->FuelId(market), true)) return 0;
    const uint32_t extern_ = E.Src.Markets->ExternID(market);
    if (extern_ < 1) RaiseFunctionError("Error Message");
    // "PrivateWire_Exported"(u, m) of the same evaluation.
    double exported = 0;
    // This repeats the Exported case of FnPrivateWire for the two kinds admitted above; a change
    // to one has to be made in the other, or the premium is paid on a different quantity than the
    // private wire itself.
    if (PrivateWireCounts(E, X, u, unitId, E.Src.Markets->FuelId(market))) {
        if (kind == ectEconomy)
            exported = At(E.Src.Units->PrivateWireSeries(u, TEcoPrivateWire::Exported, X.Yndx()), X.EvalTime());
        else
            exported = marketId == X.ElecMarketID() && unitId == X.ProdUnitID() ? 1.0 : 0.0;
    }
    MarkExceedingMonths(E);
    const double e = ConvertUnits(exported, ElectricityEnergyUnit(), QStringLiteral("MWh"));
    const double rr = ConvertUnits(r, QStringLiteral("MWh"), ElectricityEnergyUnit());
    const double mean = MonthMeanOf(E, X, extern_);
    // With MWh as the electricity unit, v = 80, r = 1, a month mean of 50 and e = 2 give (80 - 50)
    // * 2 = 60. With a mean of 90 the result would be -20 and becomes 0, so a high market price
    // ends the premium but charges nothing.
    return std::max((v - rr * mean) * e, 0.0);
}

double FnQI(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C)
{
    const int32_t n = VarCount(C);
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == ectTest) {
        // The first two arguments are the weights of electricity and heat; units follow from the
        // third on. Unknown units are reported only in this test and are skipped in the evaluation
        // below.
        for (int32_t k = 2; k < n; ++k)
            if (UnitNdx(E, IdArg(VarArg(C, k))) < 0) RaiseFunctionError("Illegal energy/rejection unit");
        return 0;
    }
    if (n < 2 || (kind != ectEconomy && kind != ectKeyFigures) || !E.Src.Units) return 0;
    // The last month of the calculation counts as a year end too, so an incomplete last year still
    // gets its value.
    if (kind == ectEconomy && !AtStartOfYearEndMonth(X, true)) return 0;
    const IEcoUnitSource& units = *E.Src.Units;
    const int32_t y = X.Yndx();
    // Rejected heat is summed over all sites, whether or not the formula lists particular units.
    double rejected = 0;
    for (int32_t s = 0; s < (E.Src.Sites ? E.Src.Sites->SiteCount() : 0); ++s)
        rejected += units.ABlowOff(kHeatCarrier, y, s) + units.ABlowOff(kProcessHeatCarrier, y, s);
    const std::vector<uint32_t> fuels = E.Src.Fuels ? E.Src.Fuels->FuelIds() : std::vector<uint32_t>{};
    double el = 0, heat = 0, fuel = 0;
    auto count = [&](int32_t u) {
        el += units.AFuel(u, kElectricityCarrier, y, TEcoFlowKind::All, true);
        heat += units.AFuel(u, kHeatCarrier, y, TEcoFlowKind::All, true) +
                units.AFuel(u, kProcessHeatCarrier, y, TEcoFlowKind::All, true);
        for (uint32_t f : fuels)
            if (f < kHeatCarrier || f > kElectricityCarrier) fuel += units.AFuel(u, f, y, TEcoFlowKind::All, false);
    };
    if (n > 2) {
        for (int32_t k = 2; k < n; ++k)
            if (const int32_t u = UnitNdx(E, IdArg(VarArg(C, k))); u >= 0) count(u);
    } else {
        // Without listed units, all production units count.
        for (int32_t u = 0; u < units.ProductionUnitCount(); ++u) count(u);
    }
    static_assert(kCoolingCarrier == 102, "the built-in carriers are 100 to 103");
    // Without fuel use there is no indicator.
    if (fuel == 0) return 0;
    // Weights of 1.5 and 1, electricity 40, heat 50, rejected heat 5 and fuel 100 give 1.5 * 0.4 +
    // 1 * 0.45 = 1.05.
    const double qi = VarArg(C, 0) * el / fuel + VarArg(C, 1) * (heat - rejected) / fuel;
    // The key figure is the plain ratio; the economy evaluation scales it by the steps per hour,
    // as FnExchangePeak does with its peak.
    return kind == ectEconomy ? qi * StepsPerHour() : qi;
}

}  // namespace ecofn
}  // namespace kx
