// The markets container's net production costs per tariff element and their price
// lines over the electricity price.
#include <algorithm>
#include <memory>

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/UnitFormulaRefresh.h"
#include "units/UnitsServices.h"

namespace kx {

namespace {

constexpr double kNPCNoLimit = 2147483647.0;

bool IsNPCCoolingKind(TProductionUnitType T)
{
    return T == puAbsorpCool || T == puElectricalCool;
}

bool IsNPCHeatKind(TProductionUnitType T)
{
    switch (T) {
        case puCHP:
        case puBoiler:
        case puElecboiler:
        case puUserDefined:
        case puHeatExchanger:
        case puSolarCollector:
        case puTubeSolarCollector:
        case puElHeatPump: return true;
        default: return false;
    }
}

int32_t NPCItemCount(size_t Given)
{
    const auto& count = UnitsServices().NPCCount;
    return count ? std::max(count(), 0) : int32_t(Given);
}

// The payments are evaluated at the price expressions' own evaluation time.
void RunNPCPayments(std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts, int32_t AMonth,
                    int32_t EvalNo, TEcoCalcType Type, std::vector<double>& Result)
{
    const TDateTime at = Prices.empty() || !Prices[0] ? 0.0 : Prices[0]->EvalTime();
    if (const auto& calc = UnitsServices().CalcNPCPayments) calc(Prices, Amounts, AMonth, EvalNo, Type, Result, at);
}

// The first point of the unit's first power curve, which the net-production-cost
// payments price (as TEnergyPlant::CalcNPCPriority does); none without a curve.
TPowerCurve* NPCFullLoadPoint(TEnergyPlant& U)
{
    TOperState* s = U.State0();
    return s && s->PowerCurve().Count() > 0 ? &s->PowerCurve().Items(0) : nullptr;
}

double NPCSum(const std::vector<double>& A)
{
    double s = 0;
    for (double v : A) s += v;
    return s;
}

// A priority of unit U in group J; a priority array grows to the groups asked for.
double NPCPrio(TEnergyPlant& U, int32_t J)
{
    return U.State0() ? U.State0()->PrioritiesNew().GetItem(J) : 0.0;
}
void SetNPCPrio(TEnergyPlant& U, int32_t J, double V)
{
    if (TOperState* s = U.State0()) s->PrioritiesNew().SetItem(J, V);
}
void SetNPCMax(TEnergyPlant& U, int32_t J, double V)
{
    if (TOperState* s = U.State0()) s->MaxAllowedPrioNew().SetItem(J, V);
}
uint32_t NPCOperOnlyProdID(const TEnergyPlant& U)
{
    return U.State0() ? U.State0()->OperOnlyProdID() : 0u;
}

// Gives every unit that may run only while unit R produces a larger priority than R,
// down the chain; the visited marks end cycles.
void NPCChainStep(const std::vector<TEnergyPlant*>& Units, size_t R, std::vector<bool>& Visited, int32_t Groups)
{
    const uint32_t rid = Units[R]->UniqueID();
    for (size_t d = 0; d < Units.size(); ++d) {
        if (d == R || Visited[d] || NPCOperOnlyProdID(*Units[d]) != rid) continue;
        Visited[d] = true;
        for (int32_t j = 0; j < Groups; ++j)
            SetNPCPrio(*Units[d], j, std::max(NPCPrio(*Units[R], j) + 1, NPCPrio(*Units[d], j)));
        NPCChainStep(Units, d, Visited, Groups);
    }
}

// The best (lowest) net cooling production cost of the electrical chillers with a
// calculated priority in group J of the market's cost table; no limit without one. (Their
// priorities hold the defaults at this point, not their costs.)
double NPCBestChillerInPeriod(const std::vector<TEnergyPlant*>& Units, const std::vector<std::vector<double>>& Costs,
                              int32_t Groups, int32_t J)
{
    double best = kNPCNoLimit;
    for (size_t i = 0; i < Units.size(); ++i) {
        const size_t k = i * size_t(Groups) + size_t(J);
        if (Units[i]->PUType() == puElectricalCool && Units[i]->AutoPrioType() == aptCalc && k < Costs.size())
            best = std::min(best, NPCSum(Costs[k]));
    }
    return best;
}

bool NPCAutoElectricalChillerFound(const std::vector<TEnergyPlant*>& Units)
{
    for (const TEnergyPlant* u : Units)
        if (u->PUType() == puElectricalCool && u->AutoPrioType() == aptCalc) return true;
    return false;
}

// A column of the first load point in MW: the number, or the compiled formula's value
// at the calculation start (0 while it is not compiled).
double NPCPointValue(const TPowerCurve& P, TPowerValue PV)
{
    double v = P.ColumnValue(PV);
    if (P.UseFunctionInPowerCurve(PV)) {
        TKXArtExpression* e = P.ColumnExpr(PV);
        TExtCondCalc* ext = GetExtCondCalc();
        try {
            v = e ? e->ComputeN(ext ? ext->CalcStartTime() : 0) : 0.0;
        } catch (const std::exception&) {
            v = 0;
        }
    }
    try {
        return Convert(v, P.ColumnConvType(PV), KXConvType(QStringLiteral("MW")));
    } catch (const std::exception&) {
        return v;  // a column without a power unit counts as given
    }
}

}  // namespace

double TPriorityPeriodsCalc::CoolingRatio(const TEnergyPlant& Unit)
{
    const TOperState* s = Unit.State0();
    if (!s || s->PowerCurve().Count() == 0) return 0;
    const TPowerCurve& p = s->PowerCurve().Items(0);
    const double heat = NPCPointValue(p, pvHeatCon) + NPCPointValue(p, pvProcHeatCon);
    return heat != 0 ? NPCPointValue(p, pvCoolProd) / heat : 0.0;
}

void TPriorityPeriodsCalc::CalcLineCoefficients(int32_t AMonth, TEcoCalcType AEcoCalcType, bool ACoveringOwnDemand)
{
    TKVMain* alt = Owner();
    if (TRootBaseData* eco = alt ? alt->RootDataRegister().GetFromId(ridEconomyDataCalc) : nullptr)
        eco->UpdateInternalData(0, 0);
    const std::vector<TEnergyPlant*> units = ProductionUnitsOfCurrentAlternative();
    QString msg;
    if (const auto& update = UnitsServices().UpdatePowerUnitsInAllPowercurves)
        update(msg, nullptr, false);
    else
        for (TEnergyPlant* u : units) CompileUnitCurveFormulas(*u, msg, false);

    auto* pidCalc = alt ? dynamic_cast<TProjectIDCalc*>(alt->RootDataRegister().GetFromId(ridProjectIDCalc)) : nullptr;
    const TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    const TDateTime evalTime = pid && pid->MarketModuleSelected() ? 0.0 : 1.0;
    const int32_t n = NPCItemCount(0);
    std::vector<std::unique_ptr<TKXArtExpression>> ownPrices, ownAmounts;
    std::vector<TKXArtExpression*> prices, amounts;
    for (int32_t i = 0; i < n; ++i) {
        ownPrices.push_back(std::make_unique<TKXArtExpression>());
        ownAmounts.push_back(std::make_unique<TKXArtExpression>());
        TKXArtExpression& p = *ownPrices.back();
        TKXArtExpression& a = *ownAmounts.back();
        for (TKXArtExpression* e : {&p, &a}) {
            e->SetecoPrivateWire(ACoveringOwnDemand);
            e->SetecoCalcType(AEcoCalcType);
            e->SetEvalTime(evalTime);
        }
        a.SetYndx(0);
        a.SetNeedDoubleCalculation(true);
        p.SetUseNPOSpotPrice(true);
        if (const auto& prepare = MarketsCalcServices().PrepareNPCPayment) prepare(i, p, a);
        prices.push_back(&p);
        amounts.push_back(&a);
    }

    const size_t u = units.size();
    std::vector<std::vector<double>> results(2 * u, std::vector<double>(size_t(n), 0.0));
    int32_t k = -1;
    for (size_t i = 0; i < u; ++i) {
        // The unit's full-load point: the flow functions of the amounts read it.
        TPowerCurve* point = NPCFullLoadPoint(*units[i]);
        for (TKXArtExpression* a : amounts) {
            a->SetNPCProdUnitNdx(int32_t(i));
            a->SetProdUnitID(units[i]->UniqueID());
            a->SetNPCElecPeriodNdx(-1);
            a->SetDataObj(point);
        }
        for (const double price : {0.0, 100.0}) {
            for (TKXArtExpression* e : prices) e->SetNPOSpotPrice(price);
            for (TKXArtExpression* e : amounts) e->SetNPOSpotPrice(price);
            ++k;
            RunNPCPayments(prices, amounts, AMonth, k, AEcoCalcType, results[size_t(k)]);
        }
    }
    for (size_t i = 0; i < u; ++i) {
        const double c0 = NPCSum(results[2 * i]), c100 = NPCSum(results[2 * i + 1]);
        TEnergyPlant& unit = *units[i];
        if (AEcoCalcType == ectNPO) {
            unit.EcoCoeffAx = -(c0 - c100) / 100;
            unit.EcoCoeffB = c0;
        } else if (AEcoCalcType == ectNPOCool && IsNPCCoolingKind(unit.PUType())) {
            unit.EcoCoolCoeffAx = -(c0 - c100) / 100;
            unit.EcoCoolCoeffB = c0;
        }
    }
}

void TPriorityPeriodsCalc::CalcNPC(std::vector<TKXArtExpression*>& APayPriceArtEx,
                                   std::vector<TKXArtExpression*>& APayAmountArtEX, int32_t AMonth, TEcoCalcType,
                                   bool)
{
    const std::vector<TEnergyPlant*> units = ProductionUnitsOfCurrentAlternative();
    const size_t u = units.size();
    const int32_t n = NPCItemCount(APayPriceArtEx.size());
    const int32_t wholesale = GetMarketCount(mmtWholesale);
    const bool autoChiller = NPCAutoElectricalChillerFound(units);
    for (int32_t m = 0; m < std::max(1, wholesale); ++m) {
        TPriorityPeriods& market = wholesale > 0 ? Wholesale(m) : *FDummyMarketData;
        NPOMarketNdx = m;
        // A wholesale market without tariff elements prices its one group; the dummy
        // market has none to price.
        const int32_t p = wholesale > 0 ? market.ResultGroupCount() : market.PeriodNamesCount();
        market.NPCArray.assign(wholesale > 0 ? u * size_t(p) : u, std::vector<double>(size_t(n), 0.0));

        // Net production costs of each unit in each tariff element.
        int32_t k = -1;
        for (size_t i = 0; i < u; ++i)
            for (int32_t j = 0; j < p; ++j) {
                ++k;
                for (TKXArtExpression* a : APayAmountArtEX) {
                    a->SetNPCProdUnitNdx(int32_t(i));
                    a->SetNPCElecPeriodNdx(j);
                    a->SetProdUnitID(units[i]->UniqueID());
                    a->SetDataObj(NPCFullLoadPoint(*units[i]));
                }
                const TProductionUnitType kind = units[i]->PUType();
                if (IsNPCCoolingKind(kind))
                    RunNPCPayments(APayPriceArtEx, APayAmountArtEX, AMonth, k, ectNPOCool, market.NPCArray[size_t(k)]);
                else if (IsNPCHeatKind(kind))
                    RunNPCPayments(APayPriceArtEx, APayAmountArtEX, AMonth, k, ectNPO, market.NPCArray[size_t(k)]);
            }

        // Default priorities, then the units that wait for another unit's production
        // after it.
        const int32_t groups = PriorityGroupCount(m);
        for (size_t i = 0; i < u; ++i)
            for (int32_t j = 0; j < groups; ++j)
                SetNPCPrio(*units[i], j, HighLowPrioValue(units[i]->AutoPrioType(), units[i]->PUType(), int32_t(i)));
        std::vector<bool> visited(u);
        for (size_t a = 0; a < u; ++a) {
            std::fill(visited.begin(), visited.end(), false);
            if (NPCOperOnlyProdID(*units[a]) == 0) NPCChainStep(units, a, visited, groups);
        }

        // Absorption chillers rank against the best electrical chiller.
        for (TEnergyPlant* unit : units) {
            if (unit->PUType() != puAbsorpCool) continue;
            for (int32_t j = 0; j < p; ++j) {
                if (unit->AutoPrioType() == aptHigh || unit->AutoPrioType() == aptLow) {
                    SetNPCMax(*unit, j, kNPCNoLimit);
                } else if (autoChiller) {
                    if (j == 0) {
                        if (n < 1) {
                            unit->EcoCoolCoeffB = 0;
                            unit->EcoCoolCoeffAx = 0;
                        } else {
                            const bool own = !APayAmountArtEX.empty() && APayAmountArtEX[0]->ecoPrivateWire();
                            CalcLineCoefficients(AMonth, ectNPOCool, own);
                        }
                    }
                    const double best = NPCBestChillerInPeriod(units, market.NPCArray, p, j);
                    const double v = std::min(kNPCNoLimit, best - unit->EcoCoolCoeffB) * CoolingRatio(*unit);
                    SetNPCPrio(*unit, j, -v);
                    SetNPCMax(*unit, j, v);
                } else {
                    SetNPCPrio(*unit, j, j);
                    SetNPCMax(*unit, j, kNPCNoLimit);
                }
            }
        }
    }
}

}  // namespace kx
