/*
 * Checks what the bridge makes of the project sources: carriers, stores, production units and
 * their costs, dummy units and the formula objects. Most tests fill Src, call Build and read the
 * engine model through Calc(); some then add demands or units straight to that model before asking
 * the bridge for dummy units or a solution. The sources must be filled before Build, since
 * BuildModel reads them there. The formula tests work on a context alone, without a bridge, and
 * follow who owns the objects as they are created, freed or handed over.
 */
#include "BridgeFixture.h"

#include "bridge/EngDataCommit.h"
#include "bridge/TradeState.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

#include <gtest/gtest.h>

#include <utility>

namespace kx {

namespace {

using test::TFixtureSources;
using test::TFixtureStorage;
using test::TFixtureUnit;

// One day at 60-minute steps; the sources are filled by each test before Build.
struct ModelFixture : ::testing::Test {
    TFixtureSources Src;
    TeEngDataCalcContext Ctx;
    // Destroyed before the context and the sources, which are declared above it, because it works
    // through a pointer to the context.
    std::unique_ptr<TeEngDataCalc> Bridge;
    TDateTime Start = EncodeDate(2024, 3, 1);

    // Month is the index of the month being calculated, and FirstRun is false when an earlier
    // month has already run. Calling it again puts a new bridge on the same context, so state kept
    // in the context carries over.
    void Build(bool FirstRun = true, int32_t Month = 0)
    {
        Ctx.FSources = &Src;
        Bridge = std::make_unique<TeEngDataCalc>(&Ctx);
        Bridge->BuildModel(Start, Start + 1, FirstRun, true, Month);
    }
    TeEngCalculation& Calc() { return *Ctx.FCalc; }
    QStringList TypeNames()
    {
        QStringList R;
        for (int32_t i = 0; i < Calc().EnergyTypes().Count(); ++i) R << Calc().EnergyTypes().Items(i)->Name();
        return R;
    }
    // Node is the site's index and Type the carrier's index, with Heat 0, Electricity 1, Cooling 2
    // and ProcessHeat 3. A null result means either that the site has no balance for the carrier
    // or that the balance has no store, so it can't tell the two apart.
    TeEngStorage* StorageOf(int32_t Node, int32_t Type)
    {
        TeEngNodeEnergyTypeSpecific* B =
            Calc().Nodes().Items(Node)->EnergyTypes().GetItemByEnergyType(Calc().EnergyTypes().Items(Type));
        return B ? B->Storage() : nullptr;
    }
    TeEngEnergyConversionUnit* Unit(int32_t Node, int32_t i)
    {
        return Calc().Nodes().Items(Node)->EnergyConversionUnits().Items(i);
    }
};

}  // namespace

TEST_F(ModelFixture, EnergyTypesBuiltInCarriersFirstThenFuelsThenInletOutletStores)
{
    Build();
    EXPECT_EQ(TypeNames(), QStringList({"Heat", "Electricity", "Cooling", "ProcessHeat"}));

    TeEngDataCalcContext Ctx2;
    // Gas goes to the front of the fuel list and still comes out after the four built-in carriers.
    // The engine's carrier takes the fuel's third field, "Natural gas", as its name, not the
    // second.
    Src.FuelList.insert(Src.FuelList.begin(), TBridgeFuel{500, "Gas", "Natural gas"});
    TFixtureStorage& Io = Src.AddStorage(60, 1, "Hydrogen store");
    Io.UsesInletOutlet = true;
    // A second context and bridge read the same sources, so the model built above stays as it was.
    Ctx2.FSources = &Src;
    TeEngDataCalc B(&Ctx2);
    B.BuildModel(Start, Start + 1, true, true, 0);
    QStringList Names;
    for (int32_t i = 0; i < Ctx2.FCalc->EnergyTypes().Count(); ++i) Names << Ctx2.FCalc->EnergyTypes().Items(i)->Name();
    EXPECT_EQ(Names, QStringList({"Heat", "Electricity", "Cooling", "ProcessHeat", "Natural gas", "Hydrogen store"}));
}

TEST_F(ModelFixture, FuelStoresOfTheSiteOnly)
{
    Src.SiteList.push_back({2, "Site B", nullptr});
    Src.AddStorage(10, 1, "Heat");
    Src.AddStorage(11, 2, "Cooling");  // the other site
    // A store with inlet and outlet is a carrier of its own, so it must not appear as the store of
    // the site's electricity balance.
    Src.AddStorage(12, 1, "Electricity").UsesInletOutlet = true;
    Src.AddStorage(13, 1, "ProcessHeat").IsFuelStorage = false;
    Build();
    EXPECT_NE(StorageOf(0, 0), nullptr);
    EXPECT_EQ(StorageOf(0, 2), nullptr);
    EXPECT_NE(StorageOf(1, 2), nullptr);
    EXPECT_EQ(StorageOf(0, 1), nullptr);
    EXPECT_EQ(StorageOf(0, 3), nullptr);
}

TEST_F(ModelFixture, FuelStoreContentsCapacitiesAndLosses)
{
    TFixtureStorage& Vol = Src.AddStorage(10, 1, "Heat");
    Vol.IsVolume = true;
    Vol.Unused = 5;
    Vol.IncludeLoss = true;
    Vol.LossFullValue = 2;
    Vol.LossEmptyValue = 1;
    // A local copy, because the lambdas capture it by value and a member can't be captured by name
    // alone.
    const TDateTime Start_ = Start;
    // Out of operation from 10:00 to before 12:00; capacity below the unused part at 20:00.
    Vol.InOp = [Start_](TDateTime T) { return !(T >= Start_ + 10.0 / 24 - 1e-9 && T < Start_ + 12.0 / 24 - 1e-9); };
    Vol.Capacity = [Start_](TDateTime T) { return std::abs(T - (Start_ + 20.0 / 24)) < 1e-6 ? 3.0 : 100.0; };
    TFixtureStorage& Plain = Src.AddStorage(11, 1, "Cooling");
    Plain.Unused = 5;
    Plain.Capacity = Vol.Capacity;
    Build();
    TeEngStorage* V = StorageOf(0, 0);
    TeEngStorage* P = StorageOf(0, 2);
    ASSERT_TRUE(V && P);
    EXPECT_EQ(V->GetSTu(0), 5);  // primo 10 - unused 5
    // Capacity 100 less the unused 5. Index 0, the state before the first step, gets the same
    // limit as step 1.
    EXPECT_EQ(V->GetGivenSTmax(1), 95);
    EXPECT_EQ(V->GetGivenSTmax(0), V->GetGivenSTmax(1));
    // Step j is at TimeOfStep(j) for the operation test: j = 11 starts at 10:00.
    EXPECT_EQ(V->GetGivenSTmax(11), 0);
    // While the store is out of operation its loss is zero as well as its capacity.
    EXPECT_EQ(V->GetLossFullStorage(11), 0);
    EXPECT_EQ(V->GetLossFullStorage(5), 2);
    // The loss rises by 2 - 1 = 1 from empty to full over a usable content of 95, which gives 1 /
    // 95.
    EXPECT_NEAR(V->GetRatio(5), 1.0 / 95, 1e-12);
    EXPECT_TRUE(V->LossDefined());
    // The capacity of step j is read at its end, unlike the operation test: step 20 starts at
    // 19:00 and ends at 20:00, where the capacity is 3.
    EXPECT_EQ(V->GetGivenSTmax(20), 0);   // 3 - 5 clamped for a volume store
    EXPECT_EQ(P->GetGivenSTmax(20), -2);  // kept for a non-volume store
    EXPECT_EQ(V->UltimoMaxDesired(), 15);
    // The context keeps the same value in a map keyed by the engine store's pointer.
    EXPECT_EQ(Ctx.fUltimoMaxstorage->value(V), 15);
}

TEST_F(ModelFixture, SecondMonthStartsFromTheStoredContentWithoutClamping)
{
    Src.F.TransferInMonthCalc = true;
    TFixtureStorage& S = Src.AddStorage(10, 1, "Heat");
    S.Unused = 5;
    // The content left by month index 2, which the run for index 3 takes over when transfer
    // between months is on. 3 less the unused 5 gives the expected -2.
    S.Last[2] = 3;
    Build(false, 3);
    EXPECT_EQ(StorageOf(0, 0)->GetSTu(0), -2);
}

TEST_F(ModelFixture, DummyUnitsForDemandsAndMustRunProducers)
{
    Src.SiteList.push_back({2, "Site B", nullptr});
    Build();
    TeEngCalculation& C = Calc();
    // The dummy units depend on the demands and must-run units in the engine model, so these are
    // added after Build and before AddDummyMissDemandUnits.
    C.AddDemand(0, 0, true, false, 5.0);
    // A must-run heat producer at the second site, which also has heat.
    TeEngEnergyConversionUnit* MustRun = C.AddEnergyConversionUnit(1, "Boiler", 0);
    MustRun->AddOutput(C.EnergyTypes().Items(0), 2, {1, 0});
    MustRun->SetMustRunAllPeriods(true);
    Bridge->AddDummyMissDemandUnits();
    EXPECT_TRUE(Ctx.DummyUnitsAdded);
    const auto Names = [&](int32_t n) {
        QStringList R;
        for (int32_t i = 0; i < C.Nodes().Items(n)->EnergyConversionUnits().Count(); ++i) R << Unit(n, i)->Name();
        return R;
    };
    // A site with demand needs both ways out: a unit that takes surplus and one that supplies what
    // is missing. The second site has only a must-run producer, so surplus is its only problem and
    // it gets no unit for missing demand.
    EXPECT_EQ(Names(0), QStringList({"InternalProdNotPossible_Heat", "InternalMissDemand_Heat"}));
    EXPECT_EQ(Names(1), QStringList({"Boiler", "InternalProdNotPossible_Heat"}));
    // A model solved again (the market module keeps one between a step's runs) keeps
    // the dummy units it has.
    Bridge->AddDummyMissDemandUnits();
    EXPECT_EQ(Names(0), QStringList({"InternalProdNotPossible_Heat", "InternalMissDemand_Heat"}));
    EXPECT_EQ(Names(1), QStringList({"Boiler", "InternalProdNotPossible_Heat"}));
    TeEngEnergyConversionUnit* Miss = Unit(0, 1);
    // Last after every unit: the cooling units' bands and fixed low priority, the stores'
    // re-priced rows.
    EXPECT_GT(Miss->GetPriority(0, C.NumberOfPeriods()), 2 * EngInletOutletPrioOffset);
    EXPECT_GT(Miss->GetPriority(0, C.NumberOfPeriods()), 2.0 * HighLowPrioValue(aptLow, puElectricalCool, 0));
    TeEngOutput* Out = Miss->EnergyTypes().Items(0)->Output();
    ASSERT_NE(Out, nullptr);
    // The high cost makes the unit a last resort. It may send to other sites but not fill a store,
    // which would otherwise hold energy that nothing produced.
    EXPECT_EQ(Out->StaticCost(), 100000000.0);
    EXPECT_FALSE(Out->ProductionToStoreAllowed());
    EXPECT_TRUE(Out->TransmitToOthersAllowed());
    EXPECT_EQ(Unit(0, 0)->EnergyTypes().Items(0)->Input()->StaticCost(), 100000000.0);
}

TEST_F(ModelFixture, NoDummyUnitsWithoutDemandOrMustRun)
{
    Build();
    Calc().AddStorage(0, 0, false, false, 0);  // a balance without demand or loss
    Bridge->AddDummyMissDemandUnits();
    EXPECT_FALSE(Ctx.DummyUnitsAdded);
    EXPECT_EQ(Calc().Nodes().Items(0)->EnergyConversionUnits().Count(), 0);
}

TEST_F(ModelFixture, ProductionUnitsMinimumLoadAndSiteCounters)
{
    // Three points with partial load give a minimum of 1/3, but a single point gives 0 rather than
    // 1/1. Without partial load the minimum is 1, so the unit runs at full load or not at all.
    struct {
        bool Partial;
        int32_t Points;
        double MinDelta;
    } const Cases[] = {{true, 3, 1.0 / 3}, {true, 1, 0.0}, {false, 3, 1.0}};
    Src.SiteList.push_back({2, "Site B", nullptr});
    uint32_t Id = 1;
    for (const auto& C : Cases) {
        // The second unit goes to the other site, so the counter within a site and the overall
        // order index drift apart.
        TFixtureUnit& U = Src.AddUnit(Id, QStringLiteral("U%1").arg(Id), Id == 2 ? 2 : 1);
        U.PartialLoad = C.Partial;
        U.PowerCurvePoints = C.Points;
        ++Id;
    }
    // Gives the second site two units as well, so that its counter has to reach 1; its minimum
    // load is not checked.
    Src.AddUnit(Id, "U4", 2);
    Build();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(static_cast<TeEngEnergyConversionUnit*>(Src.UnitList[i]->Engine)->GetMinDelta(1),
                         Cases[i].MinDelta)
            << i;
    // Site A: U1, U3 (puNdx 0, 1); site B: U2, U4 (puNdx 0, 1); order index = overall index.
    const std::vector<std::pair<int32_t, int32_t>> Connect{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Src.UnitList[i]->ConnectNode, Connect[i].first) << i;
        EXPECT_EQ(Src.UnitList[i]->ConnectPu, Connect[i].second) << i;
        EXPECT_EQ(static_cast<TeEngEnergyConversionUnit*>(Src.UnitList[i]->Engine)->OrderIndex(), int32_t(i));
    }
    EXPECT_EQ(Unit(0, 1)->Name(), "U3");
}

TEST_F(ModelFixture, ProductionUnitOutsideTheMilpPathHasNoCostSeries)
{
    TFixtureUnit& U = Src.AddUnit(1, "Boiler", 1);
    // Must-run, the load change frequency and the solver's costs are all set here, and the checks
    // below expect each of them to be ignored without the MILP solver.
    U.MustRunUnit = true;
    U.LoadChangeFrequency = 4;
    U.MinimumOperatingTime = 2.4;
    U.OperFromStart = true;
    Src.Costs = {{ectStartCost, 50}, {ectSolverStartCosts, 7}, {ectSolverOperHoursCosts, 3}};
    Src.Pays = {{nullptr, false, "", 2.0, "1"}};
    Build();
    auto* E = static_cast<TeEngEnergyConversionUnit*>(U.Engine);
    // OperFromStart shows as full load at index 0, the state before the first step.
    EXPECT_EQ(E->GetDelta(0), 1.0);
    EXPECT_FALSE(E->MustRunInAnyPeriod());
    EXPECT_EQ(E->UnitChangeFrequency(), 0);
    for (int32_t k = 0; k < Calc().NumberOfPeriods(); ++k) {
        EXPECT_EQ(E->GetStartCost(k), 0);
        EXPECT_EQ(E->GetOnCost(k), 0);
    }
    // The minimum operating time of 2.4 hours becomes a group of 2 whole steps of 60 minutes.
    EXPECT_EQ(E->StartGroupLengths(), std::vector<int32_t>({2}));
    // Outside the MILP path the start cost of 50 acts through the unit's priority and not through
    // a cost per step.
    EXPECT_DOUBLE_EQ(E->PriorityReduction(), -50.0);
    EXPECT_EQ(E->MinTimeBetweenStarts(), 1);
}

TEST_F(ModelFixture, ProductionUnitMilpCostsMustRunFromWeatherAndStartGroups)
{
    Src.F.UseMilpSolver = true;
    TFixtureUnit& U = Src.AddUnit(1, "CHP", 1);
    U.MinimumOperatingTime = 1;
    U.MinimumNonOperatingTime = 2;
    U.LoadChangeFrequency = 3;
    // Must-run comes from the weather series with this id, not from the MustRunUnit flag: the unit
    // has to run where the series is 1.
    U.MustRunUnitTSUID = 77;
    const TDateTime Day = Start;
    Src.Weather[77] = [Day](TDateTime T) {
        const double H = (T - Day) * 24;
        // The margin of 0.01 hour lets 08:00 count as on and 20:00 as off even if the time is off
        // by a rounding error.
        return H >= 7.99 && H < 19.99 ? 1.0 : 0.0;
    };
    Src.Costs = {{ectSolverStartCosts, 7}, {ectSolverStopCosts, 8}, {ectSolverLoadChange, 9},
                 {ectSolverOperHoursCosts, 3}};
    Src.Pays = {{nullptr, false, "", 2.0, "1"}};
    Build();
    auto* E = static_cast<TeEngEnergyConversionUnit*>(U.Engine);
    const int32_t N = Calc().NumberOfPeriods();
    for (int32_t k = 0; k < N; ++k) {
        EXPECT_EQ(E->GetStartCost(k), 7);
        EXPECT_EQ(E->GetStopCost(k), 8);
        EXPECT_EQ(E->GetUnitChangeCost(k), 9);
        EXPECT_EQ(E->GetOnCost(k), 3);
    }
    // Flag k is priced at TimeOfStep(k): k = 9 is 08:00, k = 20 is 19:00.
    EXPECT_FALSE(E->GetMustRun(8));
    EXPECT_TRUE(E->GetMustRun(9));
    EXPECT_TRUE(E->GetMustRun(20));
    EXPECT_FALSE(E->GetMustRun(21));
    EXPECT_EQ(E->UnitChangeFrequency(), 3);
    EXPECT_EQ(E->StartGroupLengths(), std::vector<int32_t>({3}));  // raised to the change frequency
    EXPECT_EQ(E->MinTimeBetweenStarts(), 3);
}

TEST_F(ModelFixture, MoreStartBlocksDoubleTheLengthsAndRaiseTheSetting)
{
    Src.F.MoreStartBlocksCMD = true;
    TFixtureUnit& U = Src.AddUnit(1, "Engine", 1);
    U.MinimumOperatingTime = 2;
    Src.Costs = {{ectStartCost, 50}};
    Src.Pays = {{nullptr, false, "", 2.0, "1"}};
    Build();
    auto* E = static_cast<TeEngEnergyConversionUnit*>(U.Engine);
    // Each length doubles the one before, starting from the minimum operating time of 2, so the
    // nth length is 2 to the power n and the ninth is 512.
    EXPECT_EQ(E->StartGroupLengths(), std::vector<int32_t>({2, 4, 8, 16, 32, 64, 128, 256, 512}));
    // The build writes the number of lengths back to the sources' settings, so a later reader
    // finds 9 there.
    EXPECT_EQ(Src.Beta["MoreStartBlocksCount"], 9);
    EXPECT_FALSE(E->UseReducedStorage());

    Src.Beta["MoreStartBlocksCount"] = 40;
    // Doubling from 2, the 31st length would be 2147483648, one more than a 32-bit signed integer
    // holds. A count of 40 must therefore raise an error instead of wrapping round.
    EXPECT_THROW(Bridge->MoreStartBlocksLengths(2), EIntOverflow);
}

}  // namespace kx

namespace kx {

TEST(BridgeExpressions, CreatedPerCountAndFreedWhole)
{
    test::TFixtureSources Src;
    TeEngDataCalcContext Ctx;
    Ctx.FSources = &Src;
    // With no payments, environment items, stores or markets the arrays are empty, yet the single
    // shared objects are still made.
    Ctx.CreateExpressions();
    EXPECT_TRUE(Ctx.fPayPriceArtExpr.empty());
    EXPECT_TRUE(Ctx.fLossFullArtExpr.empty());
    EXPECT_TRUE(Ctx.fExternalMarketImport.empty());
    EXPECT_TRUE(Ctx.fArtExpr && Ctx.fPCurveArtExpr && Ctx.fOperstateArtExpr && Ctx.fPowercurve);
    Ctx.FreeExpressions();

    Src.AddStorage(10, 1, "Heat");
    Src.Markets = {{900, 103, false, false, "0.4", "0.3"}};
    // The first payment is priced by a series, so its text is used and the amount ignored; the
    // second has no series, so 2.5 is turned into text. The last field is the formula for the
    // amount.
    Src.Pays = {{nullptr, true, "2*3", 0, "1"}, {nullptr, false, "", 2.5, "4"}};
    Src.Envs = {{nullptr, false, "", 1, "1"}};
    Ctx.CreateExpressions();
    ASSERT_EQ(Ctx.fPayPriceArtExpr.size(), 2u);
    EXPECT_EQ(Ctx.fPayPriceArtExpr[0]->EvalStr(), "2*3");  // the series text
    EXPECT_EQ(Ctx.fPayPriceArtExpr[1]->EvalStr(), "2.5");  // the amount as a number
    EXPECT_EQ(Ctx.fPayAmountArtExpr[1]->ConstantPartValue(), 4);
    // An amount formula gets its data through a plain pointer to the shared power curve formula,
    // which in turn points to its own data object. The targets must therefore live as long as the
    // formulas that use them.
    EXPECT_EQ(Ctx.fPayAmountArtExpr[1]->DataExpr(), Ctx.fPCurveArtExpr.get());
    EXPECT_EQ(Ctx.fPayAmountArtExpr[0]->ecoCalcType(), ectNPO);
    EXPECT_EQ(Ctx.fEnvPriceArtExpr.size(), 1u);
    EXPECT_EQ(Ctx.fLossFullArtExpr.size(), 1u);
    EXPECT_EQ(Ctx.fExternalMarketCO2Import[0]->EvalStr(), "0.4");
    EXPECT_EQ(Ctx.fPCurveArtExpr->DataExpr(), Ctx.fPCurveDataExpr.get());
    Ctx.FreeExpressions();
    // Freeing empties the slots but does not shrink the arrays, so code that looks up an index
    // finds a null pointer and not a missing element.
    EXPECT_EQ(Ctx.fPayPriceArtExpr.size(), 2u);  // the arrays keep their length
    for (const auto* Arr : {&Ctx.fPayPriceArtExpr, &Ctx.fPayAmountArtExpr, &Ctx.fEnvPriceArtExpr, &Ctx.fLossFullArtExpr,
                            &Ctx.fExternalMarketCO2Export})
        for (const TFormulaObject& E : *Arr) EXPECT_EQ(E, nullptr);
    EXPECT_FALSE(Ctx.fPCurveArtExpr || Ctx.fPCurveDataExpr || Ctx.fArtExpr || Ctx.fPowercurve);
}

// Taking the formula objects out leaves the context as freeing them does; the holder has
// every object in its place, still working (an amount's data object is among them) until
// it goes.
TEST(BridgeExpressions, TakenOutTheyLiveOnWithTheHolder)
{
    test::TFixtureSources Src;
    Src.AddStorage(10, 1, "Heat");
    Src.Markets = {{900, 103, false, false, "0.4", "0.3"}};
    Src.Pays = {{nullptr, true, "2*3", 0, "1"}, {nullptr, false, "", 2.5, "4"}};
    Src.Envs = {{nullptr, false, "", 1, "1"}};
    TeEngDataCalcContext Ctx;
    Ctx.FSources = &Src;
    Ctx.CreateExpressions();
    // These addresses are noted before the handover, because the context's own pointers are null
    // afterwards. Finding them again in the holder shows that the objects were moved and not made
    // anew.
    const TKXArtExpression* amount = Ctx.fPayAmountArtExpr[1].get();
    const TKXArtExpression* curve = Ctx.fPCurveArtExpr.get();
    const TKXArtExpression* market = Ctx.fExternalMarketCO2Import[0].get();
    std::unique_ptr<TSpentExpressions> spent = Ctx.TakeExpressions();
    EXPECT_EQ(Ctx.fPayPriceArtExpr.size(), 2u);
    for (const auto* Arr : {&Ctx.fPayPriceArtExpr, &Ctx.fPayAmountArtExpr, &Ctx.fEnvPriceArtExpr, &Ctx.fLossFullArtExpr,
                            &Ctx.fExternalMarketCO2Import, &Ctx.fExternalMarketCO2Export})
        for (const TFormulaObject& E : *Arr) EXPECT_EQ(E, nullptr);
    EXPECT_FALSE(Ctx.fPCurveArtExpr || Ctx.fPCurveDataExpr || Ctx.fArtExpr || Ctx.fPowercurve || Ctx.fOperstateArtExpr);
    ASSERT_TRUE(spent);
    // FreeExpressions' order: payments' prices and amounts, environment items', losses,
    // then the markets' four.
    EXPECT_EQ(spent->Arrays[1][1].get(), amount);
    EXPECT_EQ(spent->Arrays[8][0].get(), market);
    EXPECT_EQ(spent->fPCurveArtExpr.get(), curve);
    EXPECT_TRUE(spent->fArtExpr && spent->fPCurveDataExpr && spent->fPowercurve && spent->fOperstateArtExpr);
    // The link between formulas is a raw pointer, so it stays valid only because the amount and
    // the curve move into the same holder.
    EXPECT_EQ(spent->Arrays[1][1]->DataExpr(), curve);
    EXPECT_EQ(spent->Arrays[1][1]->ConstantPartValue(), 4);
    EXPECT_EQ(spent->Arrays[8][0]->EvalStr(), "0.4");
    // Taking again finds nothing; the context makes new objects as before.
    EXPECT_FALSE(Ctx.TakeExpressions()->fArtExpr);
    // The old objects go before the new ones are created; the amounts made next must point to the
    // context's new curve formula and not to the old one.
    spent.reset();
    Ctx.CreateExpressions();
    EXPECT_EQ(Ctx.fPayAmountArtExpr[1]->DataExpr(), Ctx.fPCurveArtExpr.get());
}

}  // namespace kx

namespace kx {
namespace {

TEST_F(ModelFixture, APeriodWhoseBalanceBreaksIsACalculationError)
{
    // A boiler held at full load in every step beside a smaller heat demand: nothing
    // takes the rest (no dump, no store), so the period must fail, naming the step, the
    // site, the carrier and the amount, instead of giving a result without that heat.
    // The market module's runs are checked like any other.
    for (const auto& [market, locked] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(market ? "market module" : "planning");
        Src.F.MarketModuleSelected = market;
        // Each case on a model of its own (a kept one would still hold the last case's
        // boiler).
        FreeKeptMarketModel(Ctx);
        Build();
        TeEngCalculation& C = Calc();
        C.AddDemand(0, 0, true, false, 5.0);
        TeEngEnergyConversionUnit* Boiler = C.AddEnergyConversionUnit(0, "Boiler", 0);
        // Two points, 12 MW at full load and 0 at none. Against the demand of 5 this leaves 7 MW
        // over when the boiler is held at full load.
        Boiler->AddOutput(C.EnergyTypes().Items(0), 2, {12, 0});
        if (locked)
            for (int32_t k = 0; k <= C.NumberOfPeriods(); ++k) {
                // The loop includes index 0, the state before the first step, as well as the last
                // step. The lock is what keeps the solver from lowering the load; without it the
                // same model solves.
                Boiler->SetDelta(k, 1);
                Boiler->SetUserLocked(k, true);
            }
        // Cleared so that any text found below comes from this solve.
        Ctx.FCalcErrMsg.clear();
        const TCalculationStatus S = Bridge->Solve();
        if (!locked) {
            EXPECT_EQ(S, TCalculationStatus::csOK) << Ctx.FCalcErrMsg;
            EXPECT_TRUE(Ctx.FCalcErrMsg.empty()) << Ctx.FCalcErrMsg;
            continue;
        }
        EXPECT_EQ(S, TCalculationStatus::csFailed);
        // At least the 7 MW the demand leaves (the dispatch may cover the demand beside
        // the held boiler as well).
        const QString Msg = QString::fromStdString(Ctx.FCalcErrMsg);
        // The first step, index 1, is the one reported, named by its start at midnight.
        const QString Lead = QStringLiteral("The energy balance does not close at Site A for Heat in the step from "
                                            "2024-03-01 00:00: ");
        ASSERT_TRUE(Msg.startsWith(Lead) && Msg.endsWith(QLatin1String(" MW more comes in than goes out")))
            << Ctx.FCalcErrMsg;
        // Cuts the lead off and takes the text up to the next space, which is the amount in MW.
        EXPECT_GE(Msg.mid(Lead.size()).section(QLatin1Char(' '), 0, 0).toDouble(), 7.0) << Ctx.FCalcErrMsg;
    }
}

}  // namespace
}  // namespace kx
