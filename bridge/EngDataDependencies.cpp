// Operation dependencies between production units and between markets, and the two
// series lookups of a market (spot price, tariff period).
#include "bridge/EngDataCalc.h"

#include "engine/EngCalculation.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"

#include <cmath>

namespace kx {

namespace {

// Every engine unit of the model named so, nodes and units in order.
template <class F>
void ForEachEngineUnitNamed(TeEngCalculation& Model, const QString& Name, F&& Visit)
{
    for (int32_t n = 0; n < Model.Nodes().Count(); ++n) {
        TeEngEnergyConversionUnitList& units = Model.Nodes().Items(n)->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count(); ++u)
            if (units.Items(u)->Name() == Name) Visit(*units.Items(u));
    }
}

// Stops at the first match, node by node, so a name found at nodes 1 and 3 gives the unit at node
// 1. It returns null when no unit carries the name, and the callers have to test for that.
TeEngEnergyConversionUnit* FirstEngineUnitNamed(TeEngCalculation& Model, const QString& Name)
{
    for (int32_t n = 0; n < Model.Nodes().Count(); ++n) {
        TeEngEnergyConversionUnitList& units = Model.Nodes().Items(n)->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count(); ++u)
            if (units.Items(u)->Name() == Name) return units.Items(u);
    }
    return nullptr;
}

}  // namespace

// Turns the two ID lists of a plant's state into engine dependencies, -1 towards units it may not
// run with and +1 towards units it needs. Plants and engine units meet by data name only, and a
// name may match several engine units, so each pair of matches gets its own dependency. The
// engine's nodes and units must exist before the call, because a name that matches none adds
// nothing and reports nothing.
void TeEngDataCalc::AddingECUDependencies()
{
    TeEngCalculation& model = *FContext->FCalc;
    const int32_t n = model.NumberOfPeriods();
    const bool followPriorities = FFlags.StrategyMode == bsmMinimizeNPC;
    const std::vector<TEnergyPlant*> plants = ModelData().ProductionUnits();
    auto plantByUID = [&plants](uint32_t UID) -> const TEnergyPlant* {
        // Zero stands for no plant. An ID that no plant has ends in null too, and the loops below
        // then skip the entry.
        if (UID == 0) return nullptr;
        for (const TEnergyPlant* p : plants)
            if (p->UniqueID() == UID) return p;
        return nullptr;
    };
    for (TEnergyPlant* plant : plants) {
        TOperState* state = plant ? plant->State0() : nullptr;
        // A plant is passed over only when neither list holds an ID; one filled list is enough to
        // go on.
        if (!state || (!IdListHoldsId(state->OperOnlyNoProdIDs()) && !IdListHoldsId(state->OperOnlyProdIDs())))
            continue;
        ForEachEngineUnitNamed(model, plant->GetDataName(), [&](TeEngEnergyConversionUnit& e) {
            const TLongintAr& noProd = state->OperOnlyNoProdIDs();
            for (int32_t i = 0; i < noProd.Count(); ++i) {
                // The cast makes an ID above 2147483647, which a signed list holds as a negative
                // number, equal to the unsigned UniqueID again: -1 becomes 4294967295.
                const TEnergyPlant* other = plantByUID(uint32_t(noProd.GetItem(i)));
                if (!other) continue;
                ForEachEngineUnitNamed(model, other->GetDataName(), [&](TeEngEnergyConversionUnit& e2) {
                    e.AddECUDependency(&e2, -1, true, 0.0);
                });
            }
            const TLongintAr& prod = state->OperOnlyProdIDs();
            for (int32_t i = 0; i < prod.Count(); ++i) {
                const TEnergyPlant* other = plantByUID(uint32_t(prod.GetItem(i)));
                if (!other) continue;
                ForEachEngineUnitNamed(model, other->GetDataName(), [&](TeEngEnergyConversionUnit& e2) {
                    e.AddECUDependency(&e2, +1, true, 0.0);
                    // A high-priority unit that needs the other running follows its
                    // priorities, one behind.
                    if (!followPriorities || plant->AutoPrioType() != aptHigh || e2.GetNumberOfPriorityStates() == 0)
                        return;
                    // The loop below writes to state 0, so a unit without priority states is given
                    // one first.
                    if (e.GetNumberOfPriorityStates() == 0) e.SetNumberOfPriorityStates(1);
                    for (int32_t x = 0; x < n; ++x) {
                        // With 4.5 for the needed unit in step x, this unit gets 5.5 in the
                        // engine, while the plant's own series receives the whole part, 5.
                        const double v = e2.GetPriority(0, x) + 1;
                        e.SetPriority(0, x, v);
                        state->PrioritiesNew().SetItem(x, std::trunc(v));
                    }
                });
            }
        });
    }
}

// Import and export of a market are separate engine units, each with its own list of excluded
// markets. A listed market is excluded in both directions: if the import list of A names B, A's
// import unit gets -1 towards B's import unit and another towards B's export unit.
void TeEngDataCalc::AddingMarketDependencies()
{
    const std::vector<TPriorityPeriods*> markets = ModelData().WholesaleMarkets();
    auto marketByUID = [&markets](uint32_t UID) -> const TPriorityPeriods* {
        for (const TPriorityPeriods* m : markets)
            if (m->UniqueID() == UID) return m;
        return nullptr;
    };
    TeEngCalculation& model = *FContext->FCalc;
    auto addExclusions = [&](TeEngEnergyConversionUnit* Own, const TLongWordAr& Ids) {
        if (!Own) return;
        for (int32_t i = 0; i < Ids.Count(); ++i) {
            const uint32_t id = Ids.GetItem(i);
            if (id == 0) continue;
            const TPriorityPeriods* other = marketByUID(id);
            if (!other) continue;
            // The two directions are looked up separately, so a market with just one engine unit
            // still adds the dependency for that one.
            if (TeEngEnergyConversionUnit* u = FirstEngineUnitNamed(model, other->getImportName()))
                Own->AddECUDependency(u, -1, true, 0.0);
            if (TeEngEnergyConversionUnit* u = FirstEngineUnitNamed(model, other->getExportName()))
                Own->AddECUDependency(u, -1, true, 0.0);
        }
    };
    for (const TPriorityPeriods* market : markets) {
        // With this switch off the market's lists have no effect, even when they are filled.
        if (!market->GetOperationDependencies()) continue;
        addExclusions(FirstEngineUnitNamed(model, market->getImportName()), market->ImportDependsOnMarkets());
        addExclusions(FirstEngineUnitNamed(model, market->getExportName()), market->ExportDependsOnMarkets());
    }
}

TTimeValue* TeEngDataCalc::MarketSpotPriceSeries(int32_t Ndx) const
{
    // Here -1 means no market and gives no series, whereas MarketPeriodSeries reads the same value
    // as the first market.
    if (Ndx == -1) return nullptr;
    const std::vector<TPriorityPeriods*> markets = ModelData().WholesaleMarkets();
    // The range tests must come before the market type is read, as the index is used in that last
    // test. With two markets, index 2 stops at the size test.
    if (Ndx < 0 || size_t(Ndx) >= markets.size() || !IsSpotMarket(markets[size_t(Ndx)]->MarketType())) return nullptr;
    return ModelData().WeatherSeries(markets[size_t(Ndx)]->ExternID(), FContext->fYearNdx);
}

TTimeValue* TeEngDataCalc::MarketPeriodSeries(int32_t Ndx) const
{
    const std::vector<TPriorityPeriods*> markets = ModelData().WholesaleMarkets();
    // With no markets at all the index becomes 0, and the next test still returns null because 0
    // is not below a size of 0.
    if (Ndx == -1) Ndx = 0;
    if (Ndx < 0 || size_t(Ndx) >= markets.size()) return nullptr;
    TPriorityPeriods* market = markets[size_t(Ndx)];
    // Outside spot markets the tariff periods are the market's own, and the caller gets the
    // address of that object without owning it. The calculation year plays no part here, unlike
    // for the series below.
    if (!IsSpotMarket(market->MarketType())) return &market->PriorityGroupNdxTV();
    // A spot market takes its periods from the prognosis tied to its external series; an ID of 0
    // means there is none, and the result is null.
    const uint32_t prognosis = ModelData().PrognosisID(market->ExternID());
    return prognosis ? ModelData().WeatherSeries(prognosis, FContext->fYearNdx) : nullptr;
}

}  // namespace kx
