// The site nodes' demands and dumps, the units' load lines, solver costs and
// dependencies, the market units and the power curve at an operating point, built
// through the period driver from a two-site fixture.
#include "BridgeModelDataFixture.h"

#include "platform/rtl/DateUtils.h"
#include "sites/DemandData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {

namespace {

using test::MakeFixturePlant;
using test::TFakeModelData;
using test::TFixtureCurvePoint;
using test::TFixtureSources;
using test::TSwitchableBridge;


// One day at hourly steps (25 steps): index i starts at 1 March 2024 + (i - 1) hours.
struct SiteUnitsFixture : ::testing::Test {
    TFixtureSources Src;
    TFakeModelData Data;
    TeEngDataCalcContext Ctx;
    std::unique_ptr<TSwitchableBridge> Bridge;
    TDateTime Start = EncodeDate(2024, 3, 1);
    std::unique_ptr<TEnergyPlant> Boiler, Chp, FormulaUnit;
    std::unique_ptr<TPriorityPeriods> Market;

    void SetUp() override
    {
        Src.FuelList.push_back(TBridgeFuel{500, "Gas", "Gas"});
        Src.SiteList = {{1, "Site A", nullptr}, {2, "Site B", nullptr}};
        for (const TBridgeFuel& f : Src.FuelList) Data.AddFuel(f.UID, f.DataName);
        SitesServices().MarketEnergyType = [](uint32_t) { return QStringLiteral("Electricity"); };
        Boiler = MakeFixturePlant(10, "Boiler", {{{"Gas", 10, 0}, {"Heat", 0, 9}}});
        Chp = MakeFixturePlant(11, "CHP",
                                 {{{"Gas", 25, 0}, {"Heat", 0, 10}, {"Electricity", 0, 8}},
                                  {{"Gas", 18, 0}, {"Heat", 0, 7}, {"Electricity", 0, 5}},
                                  {{"Gas", 12, 0}, {"Heat", 0, 5}, {"Electricity", 0, 3}}});
        FormulaUnit = MakeFixturePlant(12, "Formula unit", {{{"Heat", 0, 1}}});
        TPowerCurveElement& f = *FormulaUnit->State0()->PowerCurve().Items(0).energyTypes().getOutputelementByType("Heat");
        f.SetUseEX(true);
        f.SetValueEx(QStringLiteral("3+4"));
        test::AddFixtureUnit(Src, Data, *Boiler, 1, {0}, {4});
        test::AddFixtureUnit(Src, Data, *Chp, 1, {0, 3}, {4});
        test::AddFixtureUnit(Src, Data, *FormulaUnit, 2, {0}, {});
        Ctx.FSources = &Src;
        Ctx.FModelData = &Data;
    }
    void TearDown() override { SitesServices().MarketEnergyType = nullptr; }

    void AddMarket()
    {
        Market = std::make_unique<TPriorityPeriods>();
        Market->SetUniqueID(70);
        Market->SetDataName(QStringLiteral("Grid"));
        Market->SetMarketType(mtFixedTariffsAuto);
        Market->SetPreventSimultaneousOperation(true);
        // Tariff period 0 until 06:00, then 1.
        Market->PriorityGroupNdxTV().InsertTimeValue(Start - 1, 0);
        Market->PriorityGroupNdxTV().InsertTimeValue(Start + 0.25, 1);
        Data.Markets = {Market.get()};
        Src.Markets = {TBridgeMarket{70, 103, false, false, QStringLiteral("0"), QStringLiteral("0")}};
    }
    void Build()
    {
        Bridge = std::make_unique<TSwitchableBridge>(&Ctx);
        Bridge->BuildModel(Start, Start + 1, true, true, 0);
    }
    TeEngCalculation& Calc() { return *Ctx.FCalc; }
    int32_t N() { return Calc().NumberOfPeriods(); }
    TeEngEnergyType* Type(const QString& Name) { return Calc().EnergyTypes().Items(Bridge->GetETypeNdx(Name)); }
    TeEngNodeEnergyTypeSpecific* Balance(int32_t Node, const QString& Name)
    {
        return Calc().Nodes().Items(Node)->EnergyTypes().GetItemByEnergyType(Type(Name));
    }
    TeEngEnergyConversionUnit* Unit(int32_t Node, int32_t i)
    {
        return Calc().Nodes().Items(Node)->EnergyConversionUnits().Items(i);
    }
    TeEngECUEnergyTypeSpecific* Entry(TeEngEnergyConversionUnit* U, const QString& Name)
    {
        return U->EnergyTypes().GetItemByEnergyTypeNoAdd(Type(Name));
    }
    std::vector<double> Row(TeEngBaseDataLoads* L, int32_t k)
    {
        auto r = L->StoredRow(k);
        return {r.begin(), r.end()};
    }
    TeEngEnergyConversionUnit* UnitNamed(const QString& Name)
    {
        for (int32_t n = 0; n < Calc().Nodes().Count(); ++n)
            for (int32_t u = 0; u < Calc().Nodes().Items(n)->EnergyConversionUnits().Count(); ++u)
                if (Unit(n, u)->Name() == Name) return Unit(n, u);
        return nullptr;
    }
};

}  // namespace

TEST_F(SiteUnitsFixture, DemandsSumTheCarrierAtTheSiteOneStepAheadAndEndInZero)
{
    Data.DemandCounts[{0, 100}] = 2;
    Data.Demand = [this](uint32_t Fuel, TDateTime T, uint32_t Site) {
        return Fuel == 100 && Site == 1 ? 5 + std::round((T - Start) * 24) : 0.0;
    };
    Build();
    TeEngDemand* heat = Balance(0, "Heat")->Demand();
    ASSERT_NE(heat, nullptr);
    EXPECT_FALSE(heat->InfiniteInAllPeriods());
    EXPECT_DOUBLE_EQ(heat->GetDE(0), 4);  // one step before the start
    EXPECT_DOUBLE_EQ(heat->GetDE(1), 5);
    EXPECT_DOUBLE_EQ(heat->GetDE(N() - 1), 5 + N() - 2);
    EXPECT_DOUBLE_EQ(heat->GetDE(N()), 0);
    // No demand object for a carrier without demands, nor at the other site.
    EXPECT_TRUE(!Balance(0, "Electricity") || !Balance(0, "Electricity")->Demand());
    EXPECT_TRUE(!Balance(1, "Heat") || !Balance(1, "Heat")->Demand());
}

TEST_F(SiteUnitsFixture, BlowOffDumpsHoldTheCapacityPerStepAndTheRejectionCostOnlyOnTheMilpPath)
{
    Data.BlowOff[{100, 2}] = true;
    Data.BlowOffCap = [this](uint32_t, int32_t Site, TDateTime T) {
        return Site == 1 ? 20 + std::round((T - Start) * 24) : -1.0;
    };
    Data.RejectionCost = 3.5;
    Build();
    TeEngDump* dump = Balance(1, "Heat")->Dump();
    ASSERT_NE(dump, nullptr);
    EXPECT_DOUBLE_EQ(dump->GetDUmax(0), 0);
    EXPECT_DOUBLE_EQ(dump->GetDUmax(1), 20);
    EXPECT_DOUBLE_EQ(dump->GetDUmax(N()), 20 + N() - 1);
    EXPECT_TRUE(!Balance(0, "Heat")->Dump());
    EXPECT_DOUBLE_EQ(dump->GetCost(5), 0);

    TeEngDataCalcContext milp;
    milp.FSources = &Src;
    milp.FModelData = &Data;
    Src.F.UseMilpSolver = true;
    Src.Costs[ectSolverRejectionCosts] = 1;
    TSwitchableBridge b(&milp);
    b.BuildModel(Start, Start + 1, true, true, 0);
    TeEngDump* d = milp.FCalc->Nodes().Items(1)->EnergyTypes().GetItemByEnergyType(
                              milp.FCalc->EnergyTypes().Items(b.GetETypeNdx("Heat")))->Dump();
    EXPECT_DOUBLE_EQ(d->GetCost(0), 0);
    EXPECT_DOUBLE_EQ(d->GetCost(1), 3.5);
    EXPECT_DOUBLE_EQ(d->GetCost(N() - 1), 3.5);
}

TEST(SiteUnitsNames, DemandTypeTextIsTheBuiltInCarriersName)
{
    EXPECT_EQ(TeEngDataCalc::GetDemTypeAsTxt(dtCooling), DemandTypeToText(dtCooling));
    EXPECT_EQ(TeEngDataCalc::GetDemTypeAsTxt(TDemandType(17)), QString());
}

TEST_F(SiteUnitsFixture, LoadLinesOnePerCurvePlusZeroLineAndMinusOneWhereTheUnitIsOut)
{
    // The CHP (unit index 1) is out of operation from 05:00 to 07:00.
    Data.Operational = [this](int32_t U, TDateTime From) {
        const double h = std::round((From - Start) * 24);
        return !(U == 1 && h >= 5 && h < 7);
    };
    Build();
    TeEngEnergyConversionUnit* chp = UnitNamed("CHP");
    ASSERT_NE(chp, nullptr);
    TeEngBaseDataLoads* heat = Entry(chp, "Heat")->Output();
    TeEngBaseDataLoads* gas = Entry(chp, "Gas")->Input();
    ASSERT_TRUE(heat && gas);
    EXPECT_EQ(heat->NumberOfLoads(), 4);
    EXPECT_EQ(Row(heat, 2), std::vector<double>({10, 7, 5, 0}));
    EXPECT_EQ(Row(gas, 2), std::vector<double>({25, 18, 12, 0}));
    // Index 6 is the step 05:00 - 06:00.
    EXPECT_EQ(Row(heat, 6), std::vector<double>({-1, -1, -1, -1}));
    EXPECT_EQ(Row(gas, 7), std::vector<double>({-1, -1, -1, -1}));
    EXPECT_DOUBLE_EQ(chp->GetDelta(6), -1);
    EXPECT_TRUE(chp->GetUserLocked(6));
    EXPECT_TRUE(chp->GetUserLocked(7));
    EXPECT_FALSE(chp->GetUserLocked(8));
    EXPECT_EQ(Row(heat, 8), std::vector<double>({10, 7, 5, 0}));
    // Electricity out: the CHP's largest load over steps and lines.
    EXPECT_DOUBLE_EQ(Bridge->MaxElecHypExport, 8);
    EXPECT_DOUBLE_EQ(Bridge->MaxElecHypImport, 0);
    // The boiler's single curve: two lines; outputs never ignored in the distribution.
    TeEngBaseDataLoads* boilerHeat = Entry(UnitNamed("Boiler"), "Heat")->Output();
    EXPECT_EQ(Row(boilerHeat, 3), std::vector<double>({9, 0}));
    EXPECT_FALSE(boilerHeat->IgnoreWhenDistributingEnergy());
}

// A unit's carriers share the period's step times and the unit's operational steps
// within one build. Two builds by one bridge, the second a day later with the outage
// moved, the demand changed and the boiler out too, must each see their own period.
TEST_F(SiteUnitsFixture, EachBuildReadsItsOwnStepsOutagesAndDemands)
{
    Data.DemandCounts[{0, 100}] = 1;
    TDateTime outFrom = Start + 5.0 / 24, outTo = Start + 7.0 / 24;
    bool boilerOut = false;
    double demandBase = 5;
    Data.Operational = [&](int32_t U, TDateTime From) {
        if (U == 0) return !boilerOut;
        return !(U == 1 && From >= outFrom - 1e-9 && From < outTo - 1e-9);
    };
    Data.Demand = [&](uint32_t Fuel, TDateTime T, uint32_t Site) {
        return Fuel == 100 && Site == 1 ? demandBase + std::round((T - Start) * 24) : 0.0;
    };
    Bridge = std::make_unique<TSwitchableBridge>(&Ctx);
    TSwitchableBridge& bridge = *Bridge;
    const auto rowOf = [&](const QString& Name, const QString& Carrier, bool Input, int32_t k) {
        TeEngECUEnergyTypeSpecific* e = Entry(UnitNamed(Name), Carrier);
        TeEngBaseDataLoads* L = Input ? static_cast<TeEngBaseDataLoads*>(e->Input()) : e->Output();
        return Row(L, k);
    };
    const std::vector<double> chpOut{-1, -1, -1, -1}, chpHeat{10, 7, 5, 0}, chpGas{25, 18, 12, 0};

    bridge.BuildModel(Start, Start + 1, true, true, 0);
    // Index k is the step starting k - 1 hours after the start: 05:00 is index 6.
    for (const auto& [k, out] : {std::pair{5, false}, {6, true}, {7, true}, {8, false}, {12, false}}) {
        EXPECT_EQ(rowOf("CHP", "Heat", false, k), out ? chpOut : chpHeat) << k;
        EXPECT_EQ(rowOf("CHP", "Gas", true, k), out ? chpOut : chpGas) << k;
        EXPECT_EQ(rowOf("Boiler", "Heat", false, k), std::vector<double>({9, 0})) << k;
    }
    EXPECT_DOUBLE_EQ(Balance(0, "Heat")->Demand()->GetDE(1), 5);
    bridge.Dispose();

    // The next day: the CHP out from 10:00 to 11:00 of that day, the boiler all day.
    const TDateTime next = Start + 1;
    outFrom = next + 10.0 / 24;
    outTo = next + 11.0 / 24;
    boilerOut = true;
    demandBase = 100;
    bridge.BuildModel(next, next + 1, false, true, 0);
    ASSERT_DOUBLE_EQ(Calc().CalcStartTime(), next);
    for (const auto& [k, out] : {std::pair{6, false}, {7, false}, {10, false}, {11, true}, {12, false}}) {
        EXPECT_EQ(rowOf("CHP", "Heat", false, k), out ? chpOut : chpHeat) << k;
        EXPECT_EQ(rowOf("CHP", "Gas", true, k), out ? chpOut : chpGas) << k;
        EXPECT_EQ(rowOf("Boiler", "Heat", false, k), std::vector<double>({-1, -1})) << k;
    }
    // Step 1 starts at the period's start: the demand of hour 24 after the first start.
    EXPECT_DOUBLE_EQ(Balance(0, "Heat")->Demand()->GetDE(1), 124);
    EXPECT_DOUBLE_EQ(Balance(0, "Heat")->Demand()->GetDE(0), 123);
    bridge.Dispose();
}

// A unit's electricity leaves the node's balance on the priority path while an open
// market takes it; without a market, in island operation and on the solver path (with
// its market units) the node must place it.
TEST_F(SiteUnitsFixture, ElectricityForAnOpenMarketIsLeftOutOfThePriorityPathsBalance)
{
    struct {
        bool WithMarket;
        TBridgeIslandMode Island;
        bool Milp;
        bool Ignored;
    } const cases[] = {
        {true, biomNone, false, true},
        {false, biomNone, false, false},
        {true, biomPure, false, false},
        {true, biomNeededExchange, false, false},
        {true, biomNone, true, false},
    };
    for (const auto& c : cases) {
        if (c.WithMarket) {
            AddMarket();
        } else {
            Data.Markets.clear();
            Src.Markets.clear();
        }
        Src.F.IslandOperMode = c.Island;
        Src.F.UseMilpSolver = c.Milp;
        Build();
        TeEngECUEnergyTypeSpecific* elec = Entry(UnitNamed("CHP"), "Electricity");
        ASSERT_TRUE(elec && elec->Output());
        EXPECT_EQ(elec->Output()->IgnoreWhenDistributingEnergy(), c.Ignored)
            << c.WithMarket << int(c.Island) << c.Milp;
        // Heat always stays in the balance; gas bought without restriction never does,
        // also on the solver path (which has no source for it).
        EXPECT_FALSE(Entry(UnitNamed("CHP"), "Heat")->Output()->IgnoreWhenDistributingEnergy());
        EXPECT_TRUE(Entry(UnitNamed("CHP"), "Gas")->Input()->IgnoreWhenDistributingEnergy()) << c.Milp;
        Bridge->Dispose();
    }
}

// A market's electricity that a unit reaches only over lines stays in the nodes' balances
// on the priority path, the market's supply and sink at its own site's node alone (site
// A's for a market without a site), where no stand-in books site A's demand as not met:
// the carrier restricted to its lines, or a CHP unit away from the market whose power may
// not leave its site. Power that may go, or a market at the unit's site, keeps the free
// exchange.
TEST_F(SiteUnitsFixture, AMarketReachedOnlyOverLinesBuysAndSellsAtItsSitesNode)
{
    struct {
        const char* Name;
        uint32_t FarSite;
        bool Transmit, Restricted, AtItsSite;
    } const cases[] = {
        {"power that may go", 2, true, false, false},
        {"unticked at the market's site", 1, false, false, false},
        {"unticked away from the market", 2, false, false, true},
        {"a restricted carrier", 2, true, true, true},
    };
    AddMarket();
    Data.DemandCounts[{0, 103}] = 1;
    Data.Demand = [](uint32_t Fuel, TDateTime, uint32_t Site) { return Fuel == 103 && Site == 1 ? 2.0 : 0.0; };
    TFuels& elec = Data.AddFuel(103, QStringLiteral("Electricity"));
    auto far = MakeFixturePlant(14, "Far CHP", {{{"Gas", 25, 0}, {"Heat", 0, 10}, {"Electricity", 0, 8}}});
    test::AddFixtureUnit(Src, Data, *far, 2, {0, 3}, {4});
    for (const auto& c : cases) {
        far->SetSiteID(c.FarSite);
        Src.UnitList.back()->SiteUID = c.FarSite;
        Data.PlantSites.back() = c.FarSite;
        far->State0()->SetAllowedTransmit(103, c.Transmit);
        elec.SetRestrictedTransmission(c.Restricted);
        Build();
        EXPECT_EQ(Type("Electricity")->IgnoreWhenDistributingEnergy(), !c.AtItsSite) << c.Name;
        if (c.AtItsSite) {
            const TeEngNodeEnergyTypeSpecific* a = Balance(0, "Electricity");
            const TeEngNodeEnergyTypeSpecific* b = Balance(1, "Electricity");
            ASSERT_TRUE(a && a->Supply() && a->Dump()) << c.Name;
            EXPECT_TRUE(a->Supply()->InfiniteInAllPeriods() && a->Dump()->InfiniteInAllPeriods()) << c.Name;
            EXPECT_TRUE(!b || (!b->Supply() && !b->Dump())) << c.Name;
            ASSERT_EQ(Bridge->Solve(), TCalculationStatus::csOK) << c.Name << ": " << Ctx.FCalcErrMsg;
            for (int32_t u = 0; u < Calc().Nodes().Items(0)->EnergyConversionUnits().Count(); ++u)
                EXPECT_NE(Unit(0, u)->Name(), "InternalMissDemand_Electricity") << c.Name;
        }
        Bridge->Dispose();
    }
}

TEST_F(SiteUnitsFixture, FormulaElementsAreEvaluatedPerStepAlsoWithoutTheirCompiledObject)
{
    Build();
    TeEngBaseDataLoads* heat = Entry(UnitNamed("Formula unit"), "Heat")->Output();
    EXPECT_EQ(Row(heat, 1), std::vector<double>({7, 0}));
    EXPECT_EQ(Row(heat, N() - 1), std::vector<double>({7, 0}));
}

TEST_F(SiteUnitsFixture, OptimisedUnitHasTwoLinesScaledByItsFactor)
{
    Src.F.OptiCalculationInProgress = true;
    Chp->SetOptiUsed(true);
    Chp->SetOptiUpperValue(20);
    Chp->optiMaxVal = 10;  // factor 2
    Build();
    TeEngBaseDataLoads* heat = Entry(UnitNamed("CHP"), "Heat")->Output();
    EXPECT_EQ(heat->NumberOfLoads(), 2);
    EXPECT_EQ(Row(heat, 4), std::vector<double>({20, 0}));
}

TEST_F(SiteUnitsFixture, StartUpLinesOnlyWhenTheProjectModelsThem)
{
    Boiler->SetStartUpPeriod(90);
    Build();
    EXPECT_EQ(Entry(UnitNamed("Boiler"), "Heat")->Output()->StartupLoads(), nullptr);

    TeEngDataCalcContext ctx2;
    ctx2.FSources = &Src;
    ctx2.FModelData = &Data;
    Data.StartingUp = true;
    TSwitchableBridge b(&ctx2);
    b.BuildModel(Start, Start + 1, true, true, 0);
    TeEngEnergyConversionUnit* boiler = ctx2.FCalc->Nodes().Items(0)->EnergyConversionUnits().Items(0);
    TeEngBaseDataLoads* heat =
        boiler->EnergyTypes().GetItemByEnergyTypeNoAdd(ctx2.FCalc->EnergyTypes().Items(b.GetETypeNdx("Heat")))->Output();
    ASSERT_NE(heat->StartupLoads(), nullptr);
    EXPECT_DOUBLE_EQ(heat->StartupLoads()->Period(), 1.5);
}

TEST_F(SiteUnitsFixture, ElementUnitsScaleTheLinesAndAFailedConversionIsLoggedAsZero)
{
    QStringList log;
    SitesServices().CalcLogWarning = [&log](const QString& W, bool) { log << W; };
    TPowerCurve& pc = Boiler->State0()->PowerCurve().Items(0);
    pc.energyTypes().getOutputelementByType("Heat")->SetpuAsString(QStringLiteral("kW"));
    Build();
    const std::vector<double> kw = Row(Entry(UnitNamed("Boiler"), "Heat")->Output(), 2);
    EXPECT_DOUBLE_EQ(kw[0], 0.009);
    EXPECT_EQ(kw[1], 0);
    EXPECT_TRUE(log.isEmpty());

    pc.energyTypes().getOutputelementByType("Heat")->SetpuAsString(QStringLiteral("m"));
    TeEngDataCalcContext ctx2;
    ctx2.FSources = &Src;
    ctx2.FModelData = &Data;
    TSwitchableBridge b(&ctx2);
    b.BuildModel(Start, Start + 1, true, true, 0);
    TeEngBaseDataLoads* heat = ctx2.FCalc->Nodes().Items(0)->EnergyConversionUnits().Items(0)->EnergyTypes()
                                   .GetItemByEnergyTypeNoAdd(ctx2.FCalc->EnergyTypes().Items(b.GetETypeNdx("Heat")))
                                   ->Output();
    EXPECT_EQ(Row(heat, 2), std::vector<double>({0, 0}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Conversion error: ")));
    SitesServices().CalcLogWarning = nullptr;
}

}  // namespace kx

namespace kx {
namespace {

TEST_F(SiteUnitsFixture, HeatAUnitTakesInStaysInTheBalanceOnBothPaths)
{
    // An absorption chiller's heat comes from the site's boiler: taken for a fuel bought
    // freely, it took the carrier's heat out of the balance (the flag is the carrier's),
    // and the solver path met the heat demand with heat no unit made.
    auto chiller = MakeFixturePlant(13, "Chiller", {{{"Heat", 3, 0}, {"Cooling", 0, 2}}});
    test::AddFixtureUnit(Src, Data, *chiller, 1, {1}, {0});
    for (const bool milp : {false, true}) {
        Src.F.UseMilpSolver = milp;
        Build();
        TeEngECUEnergyTypeSpecific* heat = Entry(UnitNamed("Chiller"), "Heat");
        ASSERT_TRUE(heat && heat->Input()) << milp;
        EXPECT_FALSE(heat->Input()->IgnoreWhenDistributingEnergy()) << milp;
        EXPECT_FALSE(Entry(UnitNamed("Boiler"), "Heat")->Output()->IgnoreWhenDistributingEnergy()) << milp;
        // Left out, the period fails rather than give heat from nowhere.
        Type("Heat")->SetIgnoreWhenDistributingEnergy(true);
        EXPECT_EQ(Bridge->CheckCarriersBesideTheBalance(), TCalculationStatus::csFailed) << milp;
        EXPECT_EQ(Ctx.FCalcErrMsg,
                  "The energy balance does not close for Heat: it was left out of the sites' balances, so what the "
                  "units take of it comes from no unit");
        Ctx.FCalcErrMsg.clear();
        Bridge->Dispose();
    }
}

TEST_F(SiteUnitsFixture, ASiteElectricityDemandIsTheMarketsNeverAlsoNotMet)
{
    // Site A's electricity demand beside a market that exchanges electricity freely: the
    // carrier leaves the balance (also where no unit would take it out) and gets no
    // stand-in for missing production; a period that books the demand as not met anyway
    // fails, naming the step.
    AddMarket();
    Data.DemandCounts[{0, 103}] = 1;
    Data.DemandCounts[{0, 100}] = 1;
    Data.Demand = [](uint32_t Fuel, TDateTime, uint32_t Site) {
        return Site != 1 ? 0.0 : Fuel == 103 ? 2.0 : Fuel == 100 ? 4.0 : 0.0;
    };
    Build();
    EXPECT_TRUE(Type("Electricity")->IgnoreWhenDistributingEnergy());
    ASSERT_EQ(Bridge->Solve(), TCalculationStatus::csOK) << Ctx.FCalcErrMsg;
    EXPECT_EQ(UnitNamed("InternalMissDemand_Electricity"), nullptr);
    EXPECT_NE(UnitNamed("InternalMissDemand_Heat"), nullptr) << "other carriers keep their stand-in";

    TeEngEnergyConversionUnit* notMet = Calc().AddEnergyConversionUnit(0, "InternalMissDemand_Electricity", 0);
    notMet->AddOutput(Type("Electricity"), 2, {2, 0});
    notMet->SetDelta(5, 0.5);
    EXPECT_EQ(Bridge->CheckCarriersBesideTheBalance(), TCalculationStatus::csFailed);
    EXPECT_EQ(Ctx.FCalcErrMsg, "The demand for Electricity at Site A in the step from 2024-03-01 04:00 is booked as "
                               "demand not met (1.000 MW) while its market could still supply it");
    Bridge->Dispose();
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(SiteUnitsFixture, ASitesElectricityThatClosesAtNoMarketFailsThePeriod)
{
    // A generator locked on at 2 MW at Site B, with no demand and no line of electricity.
    // Where electricity moves between the sites only through lines and the market stands
    // at Site A, nothing takes its power: Site B's power balance does not close and the
    // period fails. Where the carrier moves freely, or the market stands at Site B, the
    // market takes it.
    struct TCase {
        bool Restricted;
        uint32_t MarketSite;
        bool Fails;
    };
    AddMarket();
    for (const TCase& c : {TCase{true, 1, true}, TCase{false, 1, false}, TCase{true, 2, false}}) {
        SCOPED_TRACE(testing::Message() << "restricted " << c.Restricted << ", market at site " << c.MarketSite);
        for (const auto& f : Data.FuelItems)
            if (f->UniqueID() == 103) f->SetRestrictedTransmission(c.Restricted);
        Market->SetSiteID(c.MarketSite);
        Build();
        ASSERT_TRUE(Type("Electricity")->IgnoreWhenDistributingEnergy());
        TeEngEnergyConversionUnit* generator = Calc().AddEnergyConversionUnit(1, "Generator", 0);
        generator->AddOutput(Type("Electricity"), 2, {2, 0});
        for (int32_t k = 0; k <= N(); ++k) {
            generator->SetDelta(k, 1);
            generator->SetUserLocked(k, true);
        }
        const TCalculationStatus status = Bridge->Solve();
        EXPECT_EQ(status, c.Fails ? TCalculationStatus::csFailed : TCalculationStatus::csOK) << Ctx.FCalcErrMsg;
        if (c.Fails) {
            EXPECT_EQ(Ctx.FCalcErrMsg, "The energy balance does not close at Site B for Electricity in the step from "
                                       "2024-03-01 00:00: 2.000 MW more comes in than goes out");
        }
        Ctx.FCalcErrMsg.clear();
        Bridge->Dispose();
    }
}

}  // namespace
}  // namespace kx
