// The production units' priorities of a period on the priority path: every step gets
// the priority the operation strategy gives the unit there. A user-defined strategy
// takes the unit's priority of the step's tariff period, or, on a spot market or
// without market, the value of the unit's priority function at the step; minimum net
// production cost takes the unit's fixed high or low priority, or its net production
// cost per unit of heat at full load with the step's electricity price. A user-defined
// maximum-allowed function limits, step by step, the priority of the units a unit may
// consume from.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataCalcContext.h"
#include "bridge/EngDataCalcSources.h"
#include "bridge/EngDataMarketChoice.h"
#include "bridge/EngDataPaymentScope.h"
#include "bridge/EngDataUnitPriority.h"

#include "document/KVBaseData.h"
#include "economy/EcoMarketChoice.h"
#include "economy/EcoStepLookups.h"
#include "engine/EngCalculation.h"
#include "formula/FormulaCalc.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantNPC.h"
#include "units/PowerCurveData.h"
#include "units/StrategyPriorities.h"
#include "units/UnitsServices.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

namespace {

// A unit's load point at full load in a step, one element per carrier in the carrier's
// own unit (the engine's load lines); false when the unit is not available there.
class TFullLoadPoint {
public:
    explicit TFullLoadPoint(const std::vector<TFuels*>& Carriers)
    {
        for (const TFuels* f : Carriers) {
            TenergyType& item = FCurve.energyTypes().Add();
            item.SeteName(f->GetDataName());
            item.Input().SetUsepuAsString(false);
            item.Output().SetUsepuAsString(false);
        }
    }
    TPowerCurve& Curve() { return FCurve; }
    // The unit's load lines, each with the point's element of its carrier (none: the
    // carrier is not in the point), in the order Fill reads them; found once per unit.
    void Bind(TeEngEnergyConversionUnit& U)
    {
        FLines.clear();
        FZeroed = false;
        ++FGeneration;
        TEnergyTypesColl& types = FCurve.energyTypes();
        TeEngECUEnergyTypeSpecificList& entries = U.EnergyTypes();
        for (int32_t k = 0; k < entries.Count(); ++k) {
            TeEngECUEnergyTypeSpecific* entry = entries.Items(k);
            const QString& name = entry->EnergyType()->Name();
            if (TeEngBaseDataLoads* out = entry->Output()) FLines.push_back({out, types.getOutputelementByType(name)});
            if (TeEngBaseDataLoads* in = entry->Input()) FLines.push_back({in, types.getInputelementByType(name)});
        }
    }
    // The bound unit's full load in the step; false when it is not available there.
    bool Fill(int32_t Step)
    {
        // The elements no line writes are 0 from the first fill on; a fill writes every
        // line's element (one that stops early is not evaluated, the next writes them all).
        if (!FZeroed) {
            TEnergyTypesColl& types = FCurve.energyTypes();
            for (int32_t k = 0; k < types.Count(); ++k) {
                types.Items(k).Input().SetValue(0);
                types.Items(k).Output().SetValue(0);
            }
            FZeroed = true;
            ++FGeneration;
        }
        bool changed = false;
        for (TLine& line : FLines) {
            const double full = line.Loads->GetValue(Step)[0];
            if (full < 0) {
                if (changed) ++FGeneration;
                return false;  // not available in the step
            }
            if (line.Element) {
                // SetValue's own test, without its call where the value stays.
                if (!(line.Element->Value() == full)) line.Element->SetValue(full);
                changed = changed || std::bit_cast<uint64_t>(full) != std::bit_cast<uint64_t>(line.Last);
                line.Last = full;
            }
        }
        if (changed) ++FGeneration;
        return true;
    }
    // The same number as long as the elements hold the same values (another from Bind on,
    // and wherever a fill writes another value to an element).
    uint64_t Generation() const { return FGeneration; }

private:
    struct TLine {
        TeEngBaseDataLoads* Loads;
        TPowerCurveElement* Element;
        // What the line wrote last: 0 before (the first fill after Bind zeroes the elements).
        double Last = 0;
    };
    TPowerCurve FCurve;
    std::vector<TLine> FLines;
    bool FZeroed = false;
    uint64_t FGeneration = 1;
};

// The unit's electricity market: the market it names, else the first wholesale market.
const TPriorityPeriods* MarketOfUnit(const std::vector<TPriorityPeriods*>& Markets, const TEnergyPlant& Plant)
{
    for (const TPriorityPeriods* m : Markets)
        if (m->UniqueID() == Plant.ElectricityMarketID()) return m;
    return Markets.empty() ? nullptr : Markets.front();
}

// The payment formulas as a net-production-cost evaluation uses them: pointed at the
// load point and the given spot price while the scope lasts, the price formulas keeping
// whether they price by a spot market (neither payments nor markets change meanwhile).
// The collation finds each payment through its price formula's data object, so those
// are put back at its end.
class TNPCFormulas {
public:
    explicit TNPCFormulas(TeEngDataCalcContext& Ctx)
    {
        for (const TFormulaObject& e : Ctx.fPayPriceArtExpr) Prices.push_back(e.get());
        for (const TFormulaObject& e : Ctx.fPayAmountArtExpr) Amounts.push_back(e.get());
        for (const std::vector<TKXArtExpression*>* list : {&Prices, &Amounts})
            for (TKXArtExpression* e : *list) FItems.push_back(e ? e->DataObj() : nullptr);
        for (TKXArtExpression* p : Prices)
            if (p) {
                p->SetUseNPOSpotPrice(true);
                p->RememberSpotPriceFormula(true);
            }
    }
    ~TNPCFormulas()
    {
        size_t k = 0;
        for (const std::vector<TKXArtExpression*>* list : {&Prices, &Amounts})
            for (TKXArtExpression* e : *list) {
                if (e) {
                    e->SetDataObj(FItems[k]);
                    e->SetUseNPOSpotPrice(false);
                    e->RememberSpotPriceFormula(false);
                }
                ++k;
            }
    }
    TNPCFormulas(const TNPCFormulas&) = delete;
    TNPCFormulas& operator=(const TNPCFormulas&) = delete;

    std::vector<TKXArtExpression*> Prices, Amounts;

private:
    std::vector<TPersistent*> FItems;
};


// A stored priority or maximum-allowed function that is a formula: not empty, no number
// and neither "High" nor "Low". The store writes numbers and those words into the
// priority table too, which the dispatch keeps reading for them.
bool IsStrategyFormula(const QString& Stored)
{
    const QString t = Stored.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("High"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("Low"), Qt::CaseInsensitive) == 0)
        return false;
    QString local = t;
    local.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
    double v = 0;
    return !TryStrToFloat(local, v, FormatSettings()) && !TryStrToFloat(local, v, TFormatSettings::Invariant());
}

bool UsesReqPriority(const QString& Formula)
{
    static const QRegularExpression re(QStringLiteral("(^|[^A-Za-z0-9_])REQPRIORITY($|[^A-Za-z0-9_(])"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(Formula).hasMatch();
}

// A unit's strategy function compiled once with the external conditions' symbols and
// "ReqPriority", evaluated at the start of a step. A formula that does not compile or
// cannot be evaluated stops the calculation naming the unit and the formula.
class TStrategyFunction {
public:
    TStrategyFunction(const TEngBridgeSources& Src, const QString& Unit, const QString& What, const QString& Stored)
        : FUnit(Unit), FWhat(What), FText(Stored)
    {
        Src.AddExternCondSymbols(FExpr);
        auto* req = &FReqPriority;
        FExpr.AddUserFunction(QStringLiteral("ReqPriority"), 0, [req](TFormulaCalc&) { return NumberItem(*req); });
        Guard([&] { FExpr.Compile(FText); });
    }
    double At(TDateTime T, double ReqPriority = 1)
    {
        FReqPriority = ReqPriority;
        double v = 0;
        Guard([&] { v = FExpr.ComputeN(T); });
        return v;
    }

private:
    template <class F>
    void Guard(F&& Run)
    {
        try {
            Run();
        } catch (const std::exception& E) {
            QString shown = FText;
            shown.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
            throw Exception(QStringLiteral("%1: the %2 \"%3\" cannot be calculated: %4")
                                .arg(FUnit, FWhat, shown, QString::fromUtf8(E.what())));
        }
    }
    TKXArtExpression FExpr;
    QString FUnit, FWhat, FText;
    double FReqPriority = 1;
};

// The net-production-cost payments whose amount is a market's import, quoted.
QStringList ImportPaymentNames(const TEngBridgeSources& Src)
{
    QStringList names;
    for (const TBridgePayment& p : Src.Payments(true)) {
        if (!IsImportPaymentFormula(p.PaymentSelectFormular)) continue;
        const auto* item = dynamic_cast<const TKVBaseData*>(p.Item);
        names << QStringLiteral("\"%1\"").arg(item ? item->GetDataName() : p.PaymentSelectFormular);
    }
    return names;
}

// Said once per run, in lines the calculation log's page holds.
void NoteImportPricesLeftOut(const std::vector<const TEnergyPlant*>& Units, const QStringList& ImportPayments)
{
    QStringList names;
    for (const TEnergyPlant* u : Units) names << u->GetDataName();
    for (const QString& line : ImportPricesLeftOutNote(names, ImportPayments)) SitesCalcLogWarningOnce(line);
}

// A carrier a unit buys (Export false) or sells on more than one market it reaches.
struct TUnitMarketReach {
    uint32_t Fuel = 0;
    bool Export = false;
    std::vector<int32_t> Reach;  // the fixed rule's market first
};

// The unit's carriers that more than one market it reaches trades, as its first load
// curve takes and gives them; the market of the fixed rule (its own of the carrier,
// else the carrier's at its site, else the first without a site, else the first) first.
std::vector<TUnitMarketReach> UnitMarketReaches(const std::vector<TPriorityPathMarket>& Markets,
                                                const std::vector<TFuels*>& Carriers, const TEnergyPlant& Plant,
                                                int32_t Site)
{
    std::vector<TUnitMarketReach> out;
    const TOperState* s0 = Plant.State0();
    if (Markets.empty() || !s0 || s0->PowerCurve().Count() == 0) return out;
    const TPowerCurve& curve = s0->PowerCurve().Items(0);
    int32_t own = -1;
    for (size_t m = 0; m < Markets.size() && own < 0; ++m)
        if (Markets[m].Uid == Plant.ElectricityMarketID() && Plant.ElectricityMarketID() != 0) own = int32_t(m);
    for (const TFuels* f : Carriers) {
        const uint32_t fuel = f->UniqueID();
        const int32_t d = DefaultMarketOf(Markets, own, fuel, Site);
        if (d < 0) continue;
        std::vector<int32_t> reach = ReachableMarkets(Markets, d, Site);
        if (reach.size() < 2) continue;
        for (const bool output : {false, true})
            if (output ? curve.CanUseThisOutputType(f->GetDataName()) : curve.CanUseThisInputType(f->GetDataName()))
                out.push_back({fuel, output, reach});
    }
    return out;
}

}  // namespace

const TTimeValue* TeEngDataCalc::UnitSpotPriceSeries(const TEnergyPlant& Plant) const
{
    const TEngBridgeModelData& data = ModelData();
    const TPriorityPeriods* market = MarketOfUnit(data.WholesaleMarkets(), Plant);
    // The electricity price of a step on the unit's market: the spot series (its
    // prognosis where it has one); none on a market of fixed tariffs.
    if (!market || !IsSpotMarket(market->MarketType())) return nullptr;
    return SpotPrognosisSeries(*market, true);
}

const TTimeValue* TeEngDataCalc::SpotPrognosisSeries(const TPriorityPeriods& Market, bool OrSpot) const
{
    const TEngBridgeModelData& data = ModelData();
    if (const uint32_t prognosis = data.PrognosisID(Market.ExternID()))
        if (const TTimeValue* p = data.WeatherSeries(prognosis, FContext->fYearNdx)) return p;
    return OrSpot ? data.WeatherSeries(Market.ExternID(), FContext->fYearNdx) : nullptr;
}

namespace {
// The payments' month index of a step's time: the period's first month or a later one.
// StartYear and StartMonth are the calculation start's.
int32_t NPCMonthIndex(int32_t First, int StartYear, int StartMonth, TDateTime T)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(T, y, m, d);
    return std::max(First, First + (int(y) - StartYear) * 12 + int32_t(m) - int32_t(StartMonth));
}
int32_t NPCMonthIndex(int32_t First, TDateTime Start, TDateTime T)
{
    return NPCMonthIndex(First, YearOf(Start), MonthOf(Start), T);
}
// Whether some payment prices anything (set for the net production costs).
bool AnyPaymentEvaluated(const TeEngDataCalcContext& Ctx)
{
    for (const TFormulaObject& a : Ctx.fPayAmountArtExpr)
        if (a && !a->NoEvaluation()) return true;
    return false;
}
}  // namespace

std::optional<double> TeEngDataCalc::UnpricedPriority(const TEnergyPlant& Plant, bool AnyPayment) const
{
    const TAutoPrioType type = Plant.AutoPrioType();
    if (type == aptHigh || type == aptLow)
        return double(HighLowPrioValue(type, Plant.PUType(), ProductionUnitIndexOf(Plant.UniqueID())));
    if (!AnyPayment) return double(Plant.GetPrioBand());
    return std::nullopt;
}

double TeEngDataCalc::NPCWithFormulas(std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts,
                                      TEnergyPlant& Plant, TPowerCurve& Point, TDateTime T, const TTimeValue* Spot,
                                      double ResDemand, bool CoverOwnDemand, std::vector<double>& Scratch) const
{
    const int32_t month = NPCMonthIndex(FContext->fMonthNdx, cStartDT, T);
    const double price = Spot ? Spot->Value(T) : 0.0;
    return Plant.CalcNPCPriority(Prices, Amounts, month, T, price, &Point, Scratch, false, ResDemand, CoverOwnDemand);
}

double TeEngDataCalc::UnitNPCAt(TEnergyPlant& Plant, TPowerCurve& Point, TDateTime T, const TTimeValue* Spot,
                                double ResDemand, bool CoverOwnDemand, std::vector<double>& Scratch)
{
    TNPCFormulas formulas(*FContext);
    return NPCWithFormulas(formulas.Prices, formulas.Amounts, Plant, Point, T, Spot, ResDemand, CoverOwnDemand,
                           Scratch);
}

double TeEngDataCalc::UnitNPCAtStep(TEnergyPlant& Plant, TeEngEnergyConversionUnit& E, int32_t Step, TDateTime T,
                                    double ResDemand, std::vector<double>& Scratch)
{
    TOperState* s0 = Plant.State0();
    if (!s0 || s0->PowerCurve().Count() == 0) return 0.0;
    TPowerCurve& first = s0->PowerCurve().Items(0);
    // A cell given as a formula holds its value only in the engine's load lines: the
    // point is then read from them at the step, as the priority path prices it.
    bool formula = false;
    const TEnergyTypesColl& types = first.energyTypes();
    for (int32_t i = 0; i < types.Count() && !formula; ++i)
        formula = types.Items(i).Input().UseEX() || types.Items(i).Output().UseEX();
    if (formula) {
        TFullLoadPoint point(ModelData().Carriers());
        point.Bind(E);
        if (point.Fill(Step)) return UnitNPCAt(Plant, point.Curve(), T, nullptr, ResDemand, false, Scratch);
    }
    return UnitNPCAt(Plant, first, T, nullptr, ResDemand, false, Scratch);
}

void TeEngDataCalc::AddingPriorityPathPriorities()
{
    FContext->fCoolingRankedByCost = false;
    if (FFlags.UseMilpSolver || !FContext->FCalc) return;
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation& model = *Ctx.FCalc;
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TPriorityPeriods*> markets = data.WholesaleMarkets();
    const bool userDefined = FFlags.StrategyMode == bsmUserDefined;
    const int32_t last = model.NumberOfPeriods();

    // The tariff period of a step on a unit's market; none (group 0) on a spot market.
    auto groupSeries = [&](const TEnergyPlant& Plant) -> const TTimeValue* {
        const TPriorityPeriods* m = MarketOfUnit(markets, Plant);
        return m && !IsSpotMarket(m->MarketType()) ? &m->PriorityGroupNdxTV() : nullptr;
    };

    // The markets' step costs, which the units reaching several markets of a carrier
    // compare (and the collation of the period's market flows after them).
    PriorityPathMarketCosts();
    const std::vector<TPriorityPathMarket>& reachable = Ctx.fPriorityPathMarkets;
    const std::vector<TFuels*> carriers = data.Carriers();

    TPaymentResetScope reset(*this);
    SetCalcTypePaymentFunctions(ectNPO, Ctx.fMonthNdx);
    const bool anyPayment = AnyPaymentEvaluated(Ctx);
    TFullLoadPoint point(data.Carriers());
    std::vector<double> scratch;
    TNPCFormulas formulas(Ctx);
    // The full-load point keeps its elements and the carriers their data for the period.
    TEcoStepLookupScope lookups;
    // Each step's time and payment month, the same for every unit: made at the first
    // unit priced by its payments.
    std::vector<TDateTime> stepTimes;
    std::vector<int32_t> stepMonths;
    std::vector<std::pair<const TTimeValue*, std::vector<double>>> spotPrices;
    // The payments' prices at each step, asked by every unit priced on one market.
    TNPCPriceMemo priceMemo(formulas.Prices.size(), last);
    std::vector<const TEnergyPlant*> unpriced;
    auto stepsOnce = [&] {
        if (!stepTimes.empty() || last < 2) return;
        stepTimes.assign(size_t(last), 0.0);
        stepMonths.assign(size_t(last), 0);
        const int startYear = YearOf(cStartDT), startMonth = MonthOf(cStartDT);
        // A step well inside the month of the step before has its month: decoded only
        // where it may not (a new month, near its end, before 1900).
        TDateTime from = 0, to = 0;
        int32_t month = 0;
        for (int32_t i = 1; i < last; ++i) {
            const TDateTime t = TimeOfStep(i);
            stepTimes[size_t(i)] = t;
            if (!(t >= from && t < to)) {
                month = NPCMonthIndex(Ctx.fMonthNdx, startYear, startMonth, t);
                uint16_t y = 0, m = 0, d = 0;
                DecodeDate(t, y, m, d);
                from = to = 0;
                TDateTime first = 0, next = 0;
                if (y >= 1900 && y < 9999 && TryEncodeDate(y, m, 1, first) &&
                    TryEncodeDate(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1, next)) {
                    from = first;
                    to = next - 1.0 / 86400.0;  // a second short: the decoding rounds to milliseconds
                }
            }
            stepMonths[size_t(i)] = month;
        }
    };

    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        const int32_t count = std::min(data.ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
        for (int32_t k = 0; k < count; ++k) {
            TeEngEnergyConversionUnit& ecu = *node->EnergyConversionUnits().Items(k);
            auto* plant = dynamic_cast<TEnergyPlant*>(ecu.OwnerObject());
            if (!plant || !plant->State0()) continue;
            if (userDefined) {
                TOperState& s0 = *plant->State0();
                const TPriorityPeriods* m = MarketOfUnit(markets, *plant);
                const TMarketType type = m ? m->MarketType() : mtNone;
                // On a spot market and without market the functions are the strategy.
                const bool functions = type == mtNone || type == mtSpotMarketUserDef;
                if (functions && IsStrategyFormula(s0.PriorityFunc())) {
                    TStrategyFunction f(Sources(), plant->GetDataName(), QStringLiteral("priority function"),
                                        s0.PriorityFunc());
                    for (int32_t i = 0; i <= last; ++i) ecu.SetPriorityOfAllStates(i, f.At(TimeOfStep(i)));
                } else {
                    const TDoubleAr& table = s0.PrioritiesNew();
                    const TTimeValue* groups = groupSeries(*plant);
                    TTimeValue::TValueWalk walk;
                    for (int32_t i = 0; i <= last; ++i) {
                        int32_t g = groups ? int32_t(std::lround(walk.Value(*groups, TimeOfStep(i)))) : 0;
                        g = std::clamp(g, 0, std::max(table.Count() - 1, 0));
                        ecu.SetPriorityOfAllStates(i, table.Count() > 0 ? table.GetItem(g) : 0.0);
                    }
                }
                // The absorption chillers' functions set their own priorities (below).
                if (functions && plant->PUType() != puAbsorpCool && IsStrategyFormula(s0.MaxAllowedFunc()))
                    SetMaxAllowedFunction(ecu, *plant);
                continue;
            }
            if (const std::optional<double> v = UnpricedPriority(*plant, anyPayment)) {
                for (int32_t i = 0; i <= last; ++i) ecu.SetPriorityOfAllStates(i, *v);
                continue;
            }
            const TTimeValue* spot = UnitSpotPriceSeries(*plant);
            stepsOnce();
            // The electricity price of each step, read once per series for the units on it.
            const std::vector<double>* prices = nullptr;
            if (spot) {
                auto known = std::find_if(spotPrices.begin(), spotPrices.end(),
                                          [spot](const auto& e) { return e.first == spot; });
                if (known == spotPrices.end()) {
                    std::vector<double> values(size_t(std::max(last, 0)), 0.0);
                    TTimeValue::TValueWalk walk;
                    for (int32_t i = 1; i < last; ++i) values[size_t(i)] = walk.Value(*spot, stepTimes[size_t(i)]);
                    spotPrices.emplace_back(spot, std::move(values));
                    known = std::prev(spotPrices.end());
                }
                prices = &known->second;
            }
            point.Bind(ecu);
            // What stays for the unit is bound at its first available step (where the
            // general path would first evaluate). The units making cooling are ranked by
            // their cost of cooling, not in the chillers' bands: an electrical chiller by
            // its electricity, an absorption chiller by its heat (its chain, below).
            std::optional<TNPCPass> pass;
            const double band = 0;
            bool priced = false, evaluated = false;
            // On a market of fixed tariffs a payment on one tariff element's import or
            // export prices the steps of that element.
            const TTimeValue* tariff = groupSeries(*plant);
            // The unit's carriers traded on more than one market it reaches: each step
            // buys and sells them at that step's best market.
            const std::vector<TUnitMarketReach> reaches = UnitMarketReaches(reachable, carriers, *plant, n);
            TEcoNPCMarketChoice choice;
            std::vector<int32_t> periodsBefore;
            if (tariff || !reaches.empty())
                for (TKXArtExpression* a : formulas.Amounts) periodsBefore.push_back(a ? a->NPCElecPeriodNdx() : 0);
            for (int32_t i = 1; i < last; ++i) {
                if (!point.Fill(i)) continue;
                // As NPCWithFormulas, with the step's time and month made once.
                const TDateTime t = stepTimes[size_t(i)];
                double price = prices ? (*prices)[size_t(i)] : 0.0;
                const TTimeValue* group = tariff;
                // The markets of the step; a chosen spot market gives the step's price
                // (an output's before an input's), a chosen tariff market its element.
                for (const bool output : {false, true})
                    for (const TUnitMarketReach& r : reaches) {
                        if (r.Export != output) continue;
                        const int32_t m = MarketAtStep(reachable, r.Reach, i, r.Export);
                        choice.Set(r.Fuel, r.Export, m);
                        if (m < 0) continue;
                        const TPriorityPathMarket& x = reachable[size_t(m)];
                        if (x.Spot && x.Prognosis) price = x.Prognosis->Value(t);
                        if (x.Tariff) group = x.Tariff;
                    }
                if (group) {
                    const int32_t g = int32_t(std::lround(group->Value(t)));
                    for (TKXArtExpression* a : formulas.Amounts)
                        if (a) a->SetNPCElecPeriodNdx(g);
                }
                if (!pass) pass.emplace(*plant, formulas.Prices, formulas.Amounts, &point.Curve(), &priceMemo, false);
                const double v = pass->At(stepMonths[size_t(i)], t, price, scratch, i, point.Generation());
                ecu.SetPriorityOfAllStates(i, v);
                evaluated = true;
                priced = priced || std::fabs(v - band) > 1e-9;
            }
            for (size_t a = 0; a < periodsBefore.size(); ++a)
                if (formulas.Amounts[a]) formulas.Amounts[a]->SetNPCElecPeriodNdx(periodsBefore[a]);
            if (evaluated && !priced && (plant->ElConsumption() || plant->FuelConsumption())) unpriced.push_back(plant);
        }
    }
    // Named once the chains are priced: a unit taking only other units' output (an
    // absorption chiller on the boiler's heat) has its energy priced by its chain.
    auto noteUnpriced = [&] {
        if (!unpriced.empty())
            if (const QStringList payments = ImportPaymentNames(Sources()); !payments.isEmpty())
                NoteImportPricesLeftOut(unpriced, payments);
    };
    Ctx.fCoolingRankedByCost = !userDefined && anyPayment;
    if (userDefined || !anyPayment) {
        noteUnpriced();
        return;
    }
    // A unit taking another unit's output is ranked by the cost of its chain.
    TEngChainSources chain;
    for (int32_t n = 0; n < model.Nodes().Count(); ++n) chain.ProductionUnits.push_back(data.ProductionUnitSiteCount(n));
    for (const TFuels* f : carriers) {
        if (!f) continue;
        const uint32_t id = f->UniqueID();
        if (id != kHeatFuelID && id != kProcHeatFuelID && id != kElectricityFuelID) continue;
        const int32_t t = GetETypeNdx(f->GetDataName());
        if (t < 0 || t >= model.EnergyTypes().Count()) continue;
        (id == kElectricityFuelID ? chain.Priced : chain.Products).push_back(model.EnergyTypes().Items(t));
    }
    for (const TFuels* f : carriers)
        if (f && f->UniqueID() == kCoolingFuelID)
            if (const int32_t t = GetETypeNdx(f->GetDataName()); t >= 0 && t < model.EnergyTypes().Count())
                chain.Cooling = model.EnergyTypes().Items(t);
    auto plantOf = [](const TeEngEnergyConversionUnit& E) { return dynamic_cast<const TEnergyPlant*>(E.OwnerObject()); };
    chain.Chained = [&](const TeEngEnergyConversionUnit& E) {
        const TEnergyPlant* p = plantOf(E);
        return p && p->AutoPrioType() == aptCalc;
    };
    chain.Supplier = [&](const TeEngEnergyConversionUnit& E) { return plantOf(E) != nullptr; };
    chain.PerCooling = [&](const TeEngEnergyConversionUnit& E) {
        const TEnergyPlant* p = plantOf(E);
        return p && p->NPCPerCooling();
    };
    chain.TakesFromAny = chain.PerCooling;
    chain.HeatAndCooling = [&](const TeEngEnergyConversionUnit& E) {
        const TEnergyPlant* p = plantOf(E);
        return p && p->AutoPrioType() == aptCalc && !p->NPCPerCooling() && p->CoolProduction();
    };
    chain.RejectsBelowZero = [&](const TeEngEnergyConversionUnit& E, const TeEngEnergyType* T) {
        const TEnergyPlant* p = plantOf(E);
        const TeEngNodeEnergyTypeSpecific* bal = E.Node() ? E.Node()->EnergyTypes().GetItemByEnergyType(T) : nullptr;
        if (!p || !T || !bal || !bal->Dump()) return false;
        for (const TFuels* f : carriers)
            if (f && f->GetDataName() == T->Name()) {
                if (f->UniqueID() == kHeatFuelID) return p->HeatBlowOffStrategy() != bosNone;
                if (f->UniqueID() == kProcHeatFuelID) return p->ProcHeatBlowOffStrategy() != bosNone;
            }
        return false;
    };
    const std::vector<const TeEngEnergyConversionUnit*> chained = EngChainInputPriorities(model, chain);
    std::erase_if(unpriced, [&](const TEnergyPlant* p) {
        return !p->ElConsumption() && std::any_of(chained.begin(), chained.end(),
                                                  [&](const TeEngEnergyConversionUnit* u) { return plantOf(*u) == p; });
    });
    noteUnpriced();
}

void TeEngDataCalc::SetMaxAllowedFunction(TeEngEnergyConversionUnit& ECU, const TEnergyPlant& Plant)
{
    TeEngCalculation& model = *FContext->FCalc;
    auto f = std::make_shared<TStrategyFunction>(Sources(), Plant.GetDataName(), QStringLiteral("maximum-allowed function"),
                                                 Plant.State0()->MaxAllowedFunc());
    const int32_t last = model.NumberOfPeriods();
    if (!UsesReqPriority(Plant.State0()->MaxAllowedFunc())) {
        // Known before the solve: one value per step, read on the solving thread.
        auto limits = std::make_shared<std::vector<double>>();
        for (int32_t i = 0; i <= last; ++i) limits->push_back(f->At(TimeOfStep(i)));
        ECU.SetEngMaxAllowedPriorityProvider([limits](TeEngEnergyConversionUnit*, TeEngEnergyConversionUnit*,
                                                      TPriorityType, int32_t ReqStep, int32_t) {
            return (*limits)[size_t(std::clamp(ReqStep, 0, int32_t(limits->size()) - 1))];
        });
        return;
    }
    // With the requesting unit's priority the function is evaluated when the engine asks;
    // the formula object is the unit's own.
    const TeEngCalculation* calc = &model;
    ECU.SetEngMaxAllowedPriorityProvider([f, calc](TeEngEnergyConversionUnit*, TeEngEnergyConversionUnit*,
                                                   TPriorityType Req, int32_t ReqStep, int32_t) {
        return f->At(kx::TimeOfStep(*calc, ReqStep), Req);
    });
}

std::vector<double> TeEngDataCalc::UnitFullLoadNPCRow(TeEngEnergyConversionUnit& E, TEnergyPlant& Plant)
{
    TeEngDataCalcContext& Ctx = *FContext;
    const int32_t last = Ctx.FCalc ? Ctx.FCalc->NumberOfPeriods() : 0;
    std::vector<double> row(size_t(std::max(last, 0)) + 1, 0.0);
    if (!Plant.State0() || last < 1) return row;
    TPaymentResetScope reset(*this);
    SetCalcTypePaymentFunctions(ectNPO, Ctx.fMonthNdx);
    const bool anyPayment = AnyPaymentEvaluated(Ctx);
    // As AddingPriorityPathPriorities prices the unit.
    if (const std::optional<double> v = UnpricedPriority(Plant, anyPayment)) {
        std::fill(row.begin() + 1, row.end(), *v);
        return row;
    }
    const TTimeValue* spot = UnitSpotPriceSeries(Plant);
    const TPriorityPeriods* market = MarketOfUnit(ModelData().WholesaleMarkets(), Plant);
    const TTimeValue* tariff = market && !IsSpotMarket(market->MarketType()) ? &market->PriorityGroupNdxTV() : nullptr;
    TNPCFormulas formulas(Ctx);
    TEcoStepLookupScope lookups;
    TFullLoadPoint point(ModelData().Carriers());
    point.Bind(E);
    std::vector<int32_t> periodsBefore;
    if (tariff)
        for (TKXArtExpression* a : formulas.Amounts) periodsBefore.push_back(a ? a->NPCElecPeriodNdx() : 0);
    std::optional<TNPCPass> pass;
    std::vector<double> scratch;
    TTimeValue::TValueWalk walk;
    for (int32_t i = 1; i <= last; ++i) {
        if (!point.Fill(i)) continue;
        const TDateTime t = TimeOfStep(i);
        if (tariff) {
            const int32_t g = int32_t(std::lround(tariff->Value(t)));
            for (TKXArtExpression* a : formulas.Amounts)
                if (a) a->SetNPCElecPeriodNdx(g);
        }
        if (!pass) pass.emplace(Plant, formulas.Prices, formulas.Amounts, &point.Curve(), nullptr, false);
        row[size_t(i)] = pass->At(NPCMonthIndex(Ctx.fMonthNdx, cStartDT, t), t, spot ? walk.Value(*spot, t) : 0.0,
                                  scratch, i, point.Generation());
    }
    for (size_t a = 0; a < periodsBefore.size(); ++a)
        if (formulas.Amounts[a]) formulas.Amounts[a]->SetNPCElecPeriodNdx(periodsBefore[a]);
    return row;
}

}  // namespace kx
