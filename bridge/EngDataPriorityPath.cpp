// The production units' priorities of a period on the priority path: every step gets
// the priority the operation strategy gives the unit there. A user-defined strategy
// takes the unit's priority of the step's tariff period; minimum net production cost
// takes the unit's fixed high or low priority, or its net production cost per unit of
// heat at full load with the step's electricity price.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataCalcContext.h"
#include "bridge/EngDataPaymentScope.h"
#include "bridge/EngDataUnitPriority.h"

#include "engine/EngCalculation.h"
#include "platform/rtl/DateUtils.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

#include <cmath>

namespace kx {

namespace {

void PriorityPathSet(TeEngEnergyConversionUnit& U, int32_t Step, double Value)
{
    for (int32_t s = 0; s < U.GetNumberOfPriorityStates(); ++s) U.SetPriority(s, Step, Value);
}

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
    bool Fill(TeEngEnergyConversionUnit& U, int32_t Step)
    {
        TEnergyTypesColl& types = FCurve.energyTypes();
        for (int32_t k = 0; k < types.Count(); ++k) {
            types.Items(k).Input().SetValue(0);
            types.Items(k).Output().SetValue(0);
        }
        TeEngECUEnergyTypeSpecificList& entries = U.EnergyTypes();
        for (int32_t k = 0; k < entries.Count(); ++k) {
            TeEngECUEnergyTypeSpecific* entry = entries.Items(k);
            const QString& name = entry->EnergyType()->Name();
            for (TeEngBaseDataLoads* loads : {static_cast<TeEngBaseDataLoads*>(entry->Output()),
                                              static_cast<TeEngBaseDataLoads*>(entry->Input())}) {
                if (!loads) continue;
                const double full = loads->GetValue(Step)[0];
                if (full < 0) return false;  // not available in the step
                const bool output = loads == static_cast<TeEngBaseDataLoads*>(entry->Output());
                if (TPowerCurveElement* e = output ? types.getOutputelementByType(name) : types.getInputelementByType(name))
                    e->SetValue(full);
            }
        }
        return true;
    }

private:
    TPowerCurve FCurve;
};

}  // namespace

const TTimeValue* TeEngDataCalc::UnitSpotPriceSeries(const TEnergyPlant& Plant) const
{
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TPriorityPeriods*> markets = data.WholesaleMarkets();
    const TPriorityPeriods* market = markets.empty() ? nullptr : markets.front();
    for (const TPriorityPeriods* m : markets)
        if (m->UniqueID() == Plant.ElectricityMarketID()) market = m;
    // The electricity price of a step on the unit's market: the spot series (its
    // prognosis where it has one); none on a market of fixed tariffs.
    if (!market || !IsSpotMarket(market->MarketType())) return nullptr;
    if (const uint32_t prognosis = data.PrognosisID(market->ExternID()))
        if (const TTimeValue* p = data.WeatherSeries(prognosis, FContext->fYearNdx)) return p;
    return data.WeatherSeries(market->ExternID(), FContext->fYearNdx);
}

double TeEngDataCalc::UnitNPCAt(TEnergyPlant& Plant, TPowerCurve& Point, TDateTime T, const TTimeValue* Spot,
                                double ResDemand, bool CoverOwnDemand, std::vector<double>& Scratch)
{
    TeEngDataCalcContext& Ctx = *FContext;
    std::vector<TKXArtExpression*> prices, amounts;
    for (const TFormulaObject& e : Ctx.fPayPriceArtExpr) prices.push_back(e.get());
    for (const TFormulaObject& e : Ctx.fPayAmountArtExpr) amounts.push_back(e.get());
    // The evaluation points the formulas at the load point; the collation finds each
    // payment through its price formula's data object afterwards.
    struct TRestore {
        std::vector<TKXArtExpression*>& List;
        std::vector<TPersistent*> Items;
        explicit TRestore(std::vector<TKXArtExpression*>& L) : List(L)
        {
            for (TKXArtExpression* e : L) Items.push_back(e ? e->DataObj() : nullptr);
        }
        ~TRestore()
        {
            for (size_t k = 0; k < List.size(); ++k)
                if (List[k]) {
                    List[k]->SetDataObj(Items[k]);
                    List[k]->SetUseNPOSpotPrice(false);
                }
        }
    } keepPrices(prices), keepAmounts(amounts);
    for (TKXArtExpression* p : prices)
        if (p) p->SetUseNPOSpotPrice(true);
    const int32_t month = std::max(Ctx.fMonthNdx, Ctx.fMonthNdx + (YearOf(T) - YearOf(cStartDT)) * 12 +
                                                      int32_t(MonthOf(T)) - int32_t(MonthOf(cStartDT)));
    const double price = Spot ? Spot->Value(T) : 0.0;
    return Plant.CalcNPCPriority(prices, amounts, month, T, price, &Point, Scratch, false, ResDemand, CoverOwnDemand);
}

void TeEngDataCalc::AddingPriorityPathPriorities()
{
    if (FFlags.UseMilpSolver || !FContext->FCalc) return;
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation& model = *Ctx.FCalc;
    const TEngBridgeModelData& data = ModelData();
    const std::vector<TPriorityPeriods*> markets = data.WholesaleMarkets();
    const bool userDefined = FFlags.StrategyMode == bsmUserDefined;
    const int32_t last = model.NumberOfPeriods();

    auto marketOf = [&](const TEnergyPlant& Plant) -> int32_t {
        for (size_t m = 0; m < markets.size(); ++m)
            if (markets[m]->UniqueID() == Plant.ElectricityMarketID()) return int32_t(m);
        return markets.empty() ? -1 : 0;
    };
    auto groupSeries = [&](int32_t M) -> const TTimeValue* {
        return M >= 0 && !IsSpotMarket(markets[size_t(M)]->MarketType()) ? &markets[size_t(M)]->PriorityGroupNdxTV()
                                                                          : nullptr;
    };

    TPaymentResetScope reset(*this);
    SetCalcTypePaymentFunctions(ectNPO, Ctx.fMonthNdx);
    bool anyPayment = false;
    for (const TFormulaObject& a : Ctx.fPayAmountArtExpr) anyPayment = anyPayment || (a && !a->NoEvaluation());
    TFullLoadPoint point(data.Carriers());
    std::vector<double> scratch;

    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        const int32_t count = std::min(data.ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
        for (int32_t k = 0; k < count; ++k) {
            TeEngEnergyConversionUnit& ecu = *node->EnergyConversionUnits().Items(k);
            auto* plant = dynamic_cast<TEnergyPlant*>(ecu.OwnerObject());
            if (!plant || !plant->State0()) continue;
            const int32_t market = marketOf(*plant);
            if (userDefined) {
                const TDoubleAr& table = plant->State0()->PrioritiesNew();
                const TTimeValue* groups = groupSeries(market);
                for (int32_t i = 0; i <= last; ++i) {
                    int32_t g = groups ? int32_t(std::lround(groups->Value(TimeOfStep(i)))) : 0;
                    g = std::clamp(g, 0, std::max(table.Count() - 1, 0));
                    PriorityPathSet(ecu, i, table.Count() > 0 ? table.GetItem(g) : 0.0);
                }
                continue;
            }
            const TAutoPrioType type = plant->AutoPrioType();
            if (type == aptHigh || type == aptLow || !anyPayment) {
                const double v = type == aptHigh || type == aptLow
                                     ? double(HighLowPrioValue(type, plant->PUType(), ProductionUnitIndexOf(plant->UniqueID())))
                                     : double(plant->GetPrioBand());
                for (int32_t i = 0; i <= last; ++i) PriorityPathSet(ecu, i, v);
                continue;
            }
            const TTimeValue* spot = UnitSpotPriceSeries(*plant);
            for (int32_t i = 1; i < last; ++i) {
                if (!point.Fill(ecu, i)) continue;
                PriorityPathSet(ecu, i, UnitNPCAt(*plant, point.Curve(), TimeOfStep(i), spot, EngNoLoad, false, scratch));
            }
        }
    }
}

}  // namespace kx
