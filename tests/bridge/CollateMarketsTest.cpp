// The market steps of the collation on a one-day model: sale and purchase per priority
// group from the external market units, simultaneous import and export, CO2, the
// month's import peak, and the market balance of the priority path with the units'
// own electricity.
#include "tests/bridge/CollateFixture.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class CollateMarkets : public ::testing::Test {
protected:
    void SetUp() override
    {
        eng.SetNumberOfPeriods(25);
        eng.SetPeriodLength(1.0);
        eng.SetCalcStartTime(Mar);
        el = eng.AddEnergyType(QStringLiteral("Electricity"));
        eng.AddNode(QStringLiteral("Site"));
        T.Model = &eng;
        T.Fuels = {{103, QStringLiteral("Electricity")}};
        T.Cal.CalcStart = EncodeDate(2025, 1, 1);
        T.Cal.CalcEnd = EncodeDate(2026, 1, 1);
        T.FakeMarkets = {{2, false, 103, 2.0, 0.5}};
        ctx.fMonthNdx = 2;
        ctx.fExternalElectricityMapping = std::make_unique<TExternalElectricityMapping>();
    }
    TeEngEnergyConversionUnit* Unit(const char* Name, bool Output, double Load)
    {
        TeEngEnergyConversionUnit* u = eng.AddEnergyConversionUnit(0, QString::fromLatin1(Name), 0);
        Output ? (void)u->AddOutput(eng.EnergyTypes().Items(el), 2, {Load, 0})
               : (void)u->AddInput(eng.EnergyTypes().Items(el), 2, {Load, 0});
        return u;
    }
    TeEngDataCollate Collation() { return TeEngDataCollate(eng, ctx, T, lOperation0); }
    double Monthly(int32_t g, bool Export) { return T.MarketM[{2, g, 0, Export}]; }
    double Peak(int32_t g, bool Export) { return T.MarketPeakM[{2, g, 0, Export}]; }

    static constexpr TDateTime Mar = 45717;  // 2025-03-01
    TeEngCalculation eng;
    int32_t el = 0;
    TeEngDataCalcContext ctx;
    TCollateFakeTargets T;
    std::vector<bool> lOperation0;
};

TEST_F(CollateMarkets, ExchangeOfTheExternalUnitsPerGroup)
{
    ASSERT_EQ(EncodeDate(2025, 3, 1), Mar);
    TeEngEnergyConversionUnit* exp = Unit("Export", false, 8);
    TeEngEnergyConversionUnit* imp = Unit("Import", true, 5);
    for (int32_t k : {1, 2, 3, 4}) exp->SetDelta(k, 1);
    for (int32_t k : {2, 6}) imp->SetDelta(k, 1);
    ctx.fExternalElectricityMapping->ExportECUList.insert(0, exp);
    ctx.fExternalElectricityMapping->ImportECUList.insert(0, imp);
    T.F.UseMilpSolver = true;
    TeEngDataCollate c = Collation();
    c.CollateMonthlyValues(Mar, Mar + 1);

    // Hour h lies in group h mod 2: steps 1 and 3 sell 8 in group 0; step 2 nets 8 - 5,
    // step 4 sells 8 and step 6 buys 5 in group 1. Step 2 books its net only: no
    // simultaneous import and export is booked, and none is counted.
    EXPECT_DOUBLE_EQ(Monthly(0, true), 16);
    EXPECT_DOUBLE_EQ(Monthly(1, true), 11);
    EXPECT_DOUBLE_EQ(Monthly(0, false), 0);
    EXPECT_DOUBLE_EQ(Monthly(1, false), 5);
    EXPECT_DOUBLE_EQ((T.MarketCO2M[{2, 0, true}]), 5 * 2.0);
    EXPECT_DOUBLE_EQ((T.MarketCO2M[{2, 0, false}]), 27 * 0.5);
    ASSERT_EQ(ctx.fSimulMarketSteps.size(), 1u);
    EXPECT_EQ(ctx.fSimulMarketSteps[0], 0);
    EXPECT_DOUBLE_EQ(Peak(0, true), 8);
    EXPECT_DOUBLE_EQ(Peak(1, false), 5);
    const TTimeValueRec peak = T.MonthPeaks[{0, 1, 2, false}];
    EXPECT_DOUBLE_EQ(peak.Value, 5);
    EXPECT_NEAR(peak.Time, Mar + 5.0 / 24, 1e-9);
    // The year's series of a group hold zeros outside it.
    const TTimeValue* ex1 = T.MarketSeries(0, 1, 0, true, false);
    ASSERT_NE(ex1, nullptr);
    EXPECT_DOUBLE_EQ(ex1->Value(Mar + 1.0 / 24), 3);
    EXPECT_DOUBLE_EQ(ex1->Value(Mar + 2.0 / 24), 0);
}

TEST_F(CollateMarkets, PriorityPathBalanceCountsTheUnitsAndStopsInPureIslandOperation)
{
    TeEngEnergyConversionUnit* chp = Unit("CHP", true, 10);
    TeEngEnergyConversionUnit* pump = Unit("Heat pump", false, 3);
    T.Units = 2;
    for (int32_t k = 1; k <= 24; ++k) chp->SetDelta(k, 1);
    pump->SetDelta(5, 1);
    T.ElecDemand = 4;
    Collation().CollateMarketPeaks(Mar, Mar + 1);
    // 10 made, 4 demanded: 6 sold; with the pump running 3 is sold in that step.
    EXPECT_DOUBLE_EQ(Peak(0, true), 6);
    EXPECT_DOUBLE_EQ(Peak(1, true), 6);
    EXPECT_DOUBLE_EQ(Peak(0, false), 0);

    T.F.IslandPure = true;
    T.MarketPeakM.clear();
    Collation().CollateMarketPeaks(Mar, Mar + 1);
    EXPECT_EQ(Peak(0, true), 0);
    EXPECT_EQ(Peak(1, true), 0);
}

TEST_F(CollateMarkets, PrivateWireSharesOfSelfUseTypes)
{
    TeEngEnergyConversionUnit* pv = Unit("PV", true, 10);
    TeEngEnergyConversionUnit* pump = Unit("Pump", false, 2);
    T.Units = 2;
    eng.EnergyTypes().Items(el)->SetIsSelfUseType(true);
    TeEngBaseDataLoads* out = pv->EnergyTypes().Items(0)->GetLoads();
    TeEngBaseDataLoads* in = pump->EnergyTypes().Items(0)->GetLoads();
    for (int32_t k = 1; k <= 24; ++k) {
        out->SetMarketLoad(k, k == 12 ? 7 : 1);
        out->SetSelfUseLoad(k, 2);
        in->SetMarketLoad(k, 0.5);
        in->SetSelfUseLoad(k, 1.5);
    }
    T.F.UseMilpSolver = true;
    Collation().CollateMonthlyValues(Mar, Mar + 1);
    auto m = [&](int32_t U, TCollPrivateWire K) { return T.WireM[{U, int(K), 2}]; };
    EXPECT_DOUBLE_EQ(m(0, TCollPrivateWire::Export), 7);  // the largest step
    EXPECT_NEAR(m(0, TCollPrivateWire::CoveringOwnDemand), 2 * 24, 1e-9);
    EXPECT_DOUBLE_EQ(m(1, TCollPrivateWire::Import), 0.5);
    EXPECT_NEAR(m(1, TCollPrivateWire::UsedOwnProduction), 1.5 * 24, 1e-9);
    EXPECT_EQ(m(1, TCollPrivateWire::Export), 0);  // an input gives no export
}

TEST_F(CollateMarkets, ProductionCostsDivideTheFullLoadCostByEachOutput)
{
    const int32_t heat = eng.AddEnergyType(QStringLiteral("Heat"));
    const int32_t gas = eng.AddEnergyType(QStringLiteral("Gas"));
    T.Fuels = {{103, QStringLiteral("Electricity")}, {100, QStringLiteral("Heat")}, {7, QStringLiteral("Gas")}};
    TeEngEnergyConversionUnit* chp = eng.AddEnergyConversionUnit(0, QStringLiteral("CHP"), 0);
    TeEngOutput* h = chp->AddOutput(eng.EnergyTypes().Items(heat), 2, {10, 0});
    chp->AddOutput(eng.EnergyTypes().Items(el), 2, {5, 0});
    TeEngInput* g = chp->AddInput(eng.EnergyTypes().Items(gas), 2, {20, 0});
    g->SetStaticCost(3);
    const double noHeat[] = {0, 0};
    h->SetValue(3, noHeat);
    // Electricity is sold through the market's export unit at -8 per unit.
    TeEngEnergyConversionUnit* exp = Unit("Export", false, 100);
    exp->EnergyTypes().Items(0)->GetLoads()->SetStaticCost(-8);
    ctx.fExternalElectricityMapping->ExportECUList.insert(0, exp);
    T.FuelMarket[0] = 0;
    T.Units = 1;
    TeEngDataCollate c = Collation();
    c.CollateUnitCostSeries();
    // Per step: 20 gas x 3 - 5 electricity x 8 = 20; heat 20 / 10, electricity 20 / 5.
    const TTimeValue* hc = T.UnitCostSeries(0, 1, 0, false);
    const TTimeValue* ec = T.UnitCostSeries(0, 0, 0, false);
    ASSERT_NE(hc, nullptr);
    ASSERT_NE(ec, nullptr);
    EXPECT_EQ(ec->Count(), 25);  // steps 0 .. N - 1, step 0 one step before the start
    EXPECT_NEAR(ec->At(0).Time, Mar - 1.0 / 24, 1e-9);
    EXPECT_DOUBLE_EQ(hc->Value(Mar), 2);
    EXPECT_DOUBLE_EQ(ec->Value(Mar), 4);
    // No full-load heat at step 3: that step has no heat cost point.
    EXPECT_EQ(hc->Count(), 24);
    EXPECT_FALSE(hc->IsTimeValueFound(Mar + 2.0 / 24));
    EXPECT_DOUBLE_EQ(ec->Value(Mar + 2.0 / 24), (60 - 40) / 5.0);

    T.FixedPriority[0] = true;
    T.CostTs.clear();
    c.CollateUnitCostSeries();
    EXPECT_EQ(T.UnitCostSeries(0, 1, 0, false)->MaxValue(0, 0), 0);
}

TEST_F(CollateMarkets, LevyAllocationInPriorityOrder)
{
    T.FakeMarkets = {{1, true, 103, 0, 0}};  // an automatic spot market
    Unit("A", true, 10);
    Unit("B", true, 10);
    T.Units = 2;
    T.EEGPriority = {{0, 2}, {1, 1}};  // B covers the demand first
    T.SpotPrice[0] = 5;                // B's market has no price series
    T.Demands = {{103, 0, 6}};
    T.ElecLevyClass = 1;  // the demand bears the reduced levy
    for (int32_t u : {0, 1}) {
        T.UnitFlowSeries(u, TCollUnitFlow::PowerOut, 0, 0, true)->InsertTimeValue(Mar, u == 0 ? 5 : 4);
        T.UnitFlowSeries(u, TCollUnitFlow::CapOut, 0, 0, true)->InsertTimeValue(Mar, 10);
    }
    auto m = [&](int32_t U, TCollPrivateWire K) { return T.WireM[{U, int(K), 2}]; };
    Collation().CollateEEG(Mar, Mar + 1);
    // B: 4 of the reduced demand; A: the remaining 2, exports 3 (0.3 full-load hours a step).
    EXPECT_DOUBLE_EQ(m(1, TCollPrivateWire::Net), 4);
    EXPECT_DOUBLE_EQ(m(0, TCollPrivateWire::Net), 2);
    EXPECT_EQ(m(0, TCollPrivateWire::Full), 0);  // no full levy while reduced demand remains
    EXPECT_NEAR(m(0, TCollPrivateWire::Export2018), 3 * 24, 1e-9);
    EXPECT_NEAR(m(0, TCollPrivateWire::FullLoad), 0.3 * 24, 1e-9);
    EXPECT_NEAR(m(0, TCollPrivateWire::FullLoadSpot), 0.3 * 24, 1e-9);
    EXPECT_EQ(m(1, TCollPrivateWire::FullLoad), 0);

    // The next days continue the running hours; a non-positive price stops the priced ones.
    T.SpotPrice[0] = -3;
    Collation().CollateEEG(Mar + 1, Mar + 2);
    EXPECT_NEAR(m(0, TCollPrivateWire::FullLoad), 0.3 * 48, 1e-9);
    EXPECT_NEAR(m(0, TCollPrivateWire::FullLoadSpot), 0.3 * 24, 1e-9);
    EXPECT_EQ(m(0, TCollPrivateWire::Net), 0);

    // A heat store drawn to the market gives heat: it covers none of the power demand.
    TCollateFakeStore tank;
    tank.ElectricityMarketID = 1;
    tank.ElecEnergyType = QStringLiteral("Heat");
    tank.Series(TCollStoreSeries::Output, 0, true)->InsertTimeValue(Mar, 5);
    T.IOStores = {&tank};
    T.WireTs.clear();
    T.WireM.clear();
    Collation().CollateEEG(Mar, Mar + 1);
    EXPECT_DOUBLE_EQ(m(1, TCollPrivateWire::Net), 4);
    EXPECT_EQ(T.StorageProdM[2], 0);
    T.IOStores.clear();

    // A demand bearing the full levy: B covers 4 of it, A the remaining 2 and exports 3.
    T.ElecLevyClass = 0;
    T.SpotPrice[0] = 5;
    T.WireTs.clear();
    Collation().CollateEEG(Mar, Mar + 1);
    EXPECT_DOUBLE_EQ(m(1, TCollPrivateWire::Full), 4);
    EXPECT_DOUBLE_EQ(m(0, TCollPrivateWire::Full), 2);
    EXPECT_NEAR(m(0, TCollPrivateWire::FullLoad), 0.5 * 24, 1e-9);
    EXPECT_NEAR(m(1, TCollPrivateWire::FullLoad), 0.4 * 24, 1e-9);

    // Without an automatic spot market nothing is allocated.
    T.FakeMarkets[0].Spot = false;
    T.WireTs.clear();
    T.WireM.clear();
    Collation().CollateEEG(Mar, Mar + 1);
    EXPECT_EQ(m(0, TCollPrivateWire::FullLoad), 0);
    EXPECT_EQ(m(1, TCollPrivateWire::Net), 0);
}

TEST_F(CollateMarkets, TradeRecordsGiveTheLastTradedTimeAndTheBiddingSeries)
{
    Unit("A", true, 1);
    Unit("B", true, 1);
    T.Units = 2;
    TeEngDataCollate c = Collation();
    EXPECT_EQ(c.LastTradedDtFromPlannedElecProd(), T.Cal.CalcStart);  // no records
    const TDateTime t1 = Mar + 1.0 / 24, t2 = Mar + 2.0 / 24, t3 = Mar + 3.0 / 24;
    // The last counted record in unit order, not the latest time; unplanned records and
    // user-defined bids do not count.
    T.Trades[0] = {{t3, 4, false, 10}, {t2, -1, false, 11}};
    T.Trades[1] = {{t1, 2, false, 12}, {t2, 3, true, 13}};
    EXPECT_EQ(c.LastTradedDtFromPlannedElecProd(), t1);
    T.HasMainMarket[0] = true;
    T.F.MarketModuleSelected = true;
    ctx.fCalcModeType = cmtFinal;
    Collation().CollateMonthlyValues(Mar, Mar + 1);
    EXPECT_EQ(ctx.fLastTradedDt, t1);
    ASSERT_NE(T.BidTs[0], nullptr);
    EXPECT_EQ(T.BidTs[0]->Count(), 2);
    EXPECT_EQ(T.BidTs[0]->Value(t3), 10);
    EXPECT_EQ(T.BidTs.count(1), 0u);  // no main connected market: no series
}

TEST_F(CollateMarkets, OptimisedSizesGoToUnitsAndMarketsOfTheirDirection)
{
    T.FakeMarkets = {{1, false, 103, 0, 0}, {1, false, 103, 0, 0}};
    TeEngEnergyConversionUnit* chp = Unit("CHP", true, 10);
    chp->SetOptimalCapacityDelta(0.75);
    TeEngEnergyConversionUnit* exp = Unit("Export", false, 10);
    exp->SetOptimalCapacityDelta(2);
    T.Units = 1;
    ctx.fExternalElectricityMapping->ExportECUList.insert(0, exp);
    ctx.fExternalElectricityMapping->ExportECUList.insert(1, exp);
    T.MarketExportDir[1] = false;  // market 1 sizes its import, which has no unit
    Collation().CollateOptimizedSizes();
    EXPECT_EQ(T.OptiDelta[0], 0.75);
    EXPECT_EQ(T.MarketOpti[0], 2);
    EXPECT_EQ(T.MarketOpti.count(1), 0u);
}

TEST_F(CollateMarkets, WithoutMarketsNothingIsWritten)
{
    T.FakeMarkets.clear();
    Collation().CollateMonthlyValues(Mar, Mar + 1);
    EXPECT_TRUE(T.MarketM.empty());
    EXPECT_TRUE(T.MarketPeakM.empty());
    EXPECT_EQ(ctx.fSimulMarketSteps.size(), 1u);  // one market slot for sizing
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// The priority path's exchange of every market kind: what the units (and an inlet/outlet
// store) take of and give in a market's carrier is its import and export.
struct TMarketFlowCase {
    const char* Name;
    std::vector<TCollateFakeTargets::TFakeMarket> Markets;
    std::map<int, int> UnitMarket;  // unit -> its own market
    // Per market: the day's export and import (all groups).
    std::vector<std::pair<double, double>> Expected;
    // Per market where the markets' step costs are known: the cost of a purchase in the
    // day's first and last twelve hours and of a sale ({} where the market is none to
    // choose).
    std::vector<std::vector<double>> StepCosts = {};
};

class PriorityPathMarketFlows : public ::testing::TestWithParam<TMarketFlowCase> {};

TEST_P(PriorityPathMarketFlows, EachMarketTradesWhatItsUnitsTakeAndGive)
{
    const TMarketFlowCase& c = GetParam();
    constexpr TDateTime Mar = 45717;  // 2025-03-01
    TeEngCalculation eng;
    eng.SetNumberOfPeriods(25);
    eng.SetPeriodLength(1.0);
    eng.SetCalcStartTime(Mar);
    TeEngEnergyType* el = eng.EnergyTypes().Items(eng.AddEnergyType(QStringLiteral("Electricity")));
    TeEngEnergyType* gas = eng.EnergyTypes().Items(eng.AddEnergyType(QStringLiteral("Gas")));
    TeEngEnergyType* heat = eng.EnergyTypes().Items(eng.AddEnergyType(QStringLiteral("Heat")));
    eng.AddNode(QStringLiteral("Site"));
    TeEngDataCalcContext ctx;
    ctx.fMonthNdx = 2;
    ctx.fInletOutLetMapping = std::make_unique<TInletOutletMapping>();
    TCollateFakeTargets T;
    T.Model = &eng;
    T.Fuels = {{103, QStringLiteral("Electricity")}, {7, QStringLiteral("Gas")}, {100, QStringLiteral("Heat")}};
    T.Cal.CalcStart = EncodeDate(2025, 1, 1);
    T.Cal.CalcEnd = EncodeDate(2026, 1, 1);
    T.FakeMarkets = c.Markets;
    T.UnitMarket = c.UnitMarket;
    T.ElecDemand = 1;
    // A CHP unit (20 gas -> 8 power + 10 heat), a heat pump (3 power -> 9 heat) and a gas
    // boiler (11 gas -> 10 heat), all running every hour.
    TeEngEnergyConversionUnit* chp = eng.AddEnergyConversionUnit(0, QStringLiteral("CHP"), 0);
    chp->AddInput(gas, 2, {20, 0});
    chp->AddOutput(el, 2, {8, 0});
    chp->AddOutput(heat, 2, {10, 0});
    TeEngEnergyConversionUnit* pump = eng.AddEnergyConversionUnit(0, QStringLiteral("Heat pump"), 0);
    pump->AddInput(el, 2, {3, 0});
    pump->AddOutput(heat, 2, {9, 0});
    TeEngEnergyConversionUnit* boiler = eng.AddEnergyConversionUnit(0, QStringLiteral("Boiler"), 0);
    boiler->AddInput(gas, 2, {11, 0});
    boiler->AddOutput(heat, 2, {10, 0});
    T.Units = 3;
    // A heat store charged from the site's heat, drawn to the first market as a new store
    // is: 4 in, 2 out every hour.
    TCollateFakeStore tank;
    tank.UID = 50;
    tank.EnergyTypeStr = QStringLiteral("Heat");
    tank.ElecEnergyType = QStringLiteral("Heat");
    tank.ElectricityMarketID = 1;
    TeEngEnergyConversionUnit* in = eng.AddEnergyConversionUnit(0, QStringLiteral("Inlet"), 0);
    in->AddInput(heat, 2, {4, 0});
    TeEngEnergyConversionUnit* out = eng.AddEnergyConversionUnit(0, QStringLiteral("Outlet"), 0);
    out->AddOutput(heat, 2, {2, 0});
    ctx.fInletOutLetMapping->InletECUList.insert(50, in);
    ctx.fInletOutLetMapping->OutletECUList.insert(50, out);
    T.IOStores = {&tank};
    for (TeEngEnergyConversionUnit* u : {chp, pump, boiler, in, out})
        for (int32_t k = 1; k <= 24; ++k) u->SetDelta(k, 1);
    for (size_t m = 0; m < c.StepCosts.size(); ++m) {
        TPriorityPathMarket& x = ctx.fPriorityPathMarkets.emplace_back();
        x.Fuel = c.Markets[m].Fuel;
        x.Site = c.Markets[m].Site;
        if (c.StepCosts[m].empty()) continue;
        for (int32_t k = 0; k <= 24; ++k) {
            x.Cost[0].push_back(k <= 12 ? c.StepCosts[m][0] : c.StepCosts[m][1]);
            x.Cost[1].push_back(c.StepCosts[m][2]);
        }
    }
    std::vector<bool> op;
    TeEngDataCollate(eng, ctx, T, op).CollateMarketExchange(Mar, Mar + 1);
    ASSERT_EQ(c.Expected.size(), c.Markets.size());
    for (size_t m = 0; m < c.Markets.size(); ++m) {
        double sale = 0, purchase = 0;
        for (int32_t g = 0; g < c.Markets[m].Groups; ++g) {
            sale += T.MarketM[{2, g, int(m), true}];
            purchase += T.MarketM[{2, g, int(m), false}];
        }
        EXPECT_NEAR(sale, c.Expected[m].first, 1e-9) << c.Name << ", market " << m;
        EXPECT_NEAR(purchase, c.Expected[m].second, 1e-9) << c.Name << ", market " << m;
    }
    // The import series of the gas market holds the hour's gas.
    for (size_t m = 0; m < c.Markets.size(); ++m)
        if (c.Markets[m].Fuel == 7 && c.Expected[m].second > 0) {
            const TTimeValue* ts = T.MarketSeries(int32_t(m), 0, 0, false, false);
            ASSERT_NE(ts, nullptr);
            EXPECT_NEAR(ts->Value(Mar + 3.0 / 24), c.Expected[m].second / 24, 1e-9) << c.Name;
        }
}

// Per hour: power 8 made, 3 + 1 (demand) used; gas 31 burnt. The heat store's heat never
// appears on a market.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PriorityPathMarketFlows,
    ::testing::Values(
        TMarketFlowCase{"spot and fuel market", {{1, true, 103}, {1, false, 7}}, {{0, 0}}, {{4 * 24, 0}, {0, 31 * 24}}},
        // The gas market first: the units' power still goes to the electricity market.
        TMarketFlowCase{"fuel market first", {{1, false, 7}, {1, true, 103}}, {}, {{0, 31 * 24}, {4 * 24, 0}}},
        // A day/night tariff the heat pump buys on while the CHP sells on the spot market:
        // the demand counts once, on the first electricity market.
        TMarketFlowCase{"fixed tariff and spot",
                        {{1, true, 103}, {2, false, 103}, {1, false, 7}},
                        {{0, 0}, {1, 1}},
                        {{7 * 24, 0}, {0, 3 * 24}, {0, 31 * 24}}},
        // Two gas markets: the one at the units' site takes their gas.
        TMarketFlowCase{"fuel market of the site",
                        {{1, true, 103}, {1, false, 7, 0, 0, 1}, {1, false, 7, 0, 0, 0}},
                        {},
                        {{4 * 24, 0}, {0, 0}, {0, 31 * 24}}},
        // The CHP unit's own market is the gas market: its power goes to the spot market.
        TMarketFlowCase{"own market of another carrier", {{1, false, 7}, {1, true, 103}}, {{0, 0}}, {{0, 31 * 24}, {4 * 24, 0}}},
        // The heat pump on the tariff (30 a MWh) buys where the step is cheaper: on the
        // tariff while spot power costs 50, on the spot market once it costs 20; the CHP
        // sells on the spot market, which pays more. The demand stays on the first.
        TMarketFlowCase{"the cheaper market of each step",
                        {{1, true, 103}, {2, false, 103}, {1, false, 7}},
                        {{0, 0}, {1, 1}},
                        {{12 * 7 + 12 * 4, 0}, {0, 12 * 3}, {0, 31 * 24}},
                        {{50, 20, -40}, {30, 30, -10}, {}}},
        // The same markets at another site than the units' (and a gas market at theirs):
        // each unit keeps the market the fixed rule gives it.
        TMarketFlowCase{"markets of another site are not reached",
                        {{1, true, 103, 0, 0, 1}, {2, false, 103, 0, 0, 1}, {1, false, 7, 0, 0, 0}},
                        {{0, 0}, {1, 1}},
                        {{7 * 24, 0}, {0, 3 * 24}, {0, 31 * 24}},
                        {{50, 20, -40}, {30, 30, -10}, {}}},
        // Costs known for one power market only (the other's exchange is limited): no
        // choice.
        TMarketFlowCase{"a limited market is no alternative",
                        {{1, true, 103}, {2, false, 103}, {1, false, 7}},
                        {{0, 0}, {1, 1}},
                        {{7 * 24, 0}, {0, 3 * 24}, {0, 31 * 24}},
                        {{50, 20, -40}, {}, {}}}),
    [](const auto& i) {
        std::string n = i.param.Name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace kx::test
