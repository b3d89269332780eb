// The units' solver costs and load-change limits, operation dependencies, market
// import and export units, the power curve at an operating point, the payment reset
// and the distribution flag, and the rejection and transmission costs.
#include "BridgeModelDataFixture.h"

#include "document/ProjectIDData.h"
#include "platform/rtl/DateUtils.h"
#include "tests/support/ProjectServices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {

namespace {

using test::MakeFixturePlant;
using test::TFakeModelData;
using test::TFixtureCurvePoint;
using test::TFixtureSources;
using test::TSwitchableBridge;


// The two-site project: boiler and CHP at site A, the formula unit at site B; one day of
// hourly steps; one payment, so the context holds one pair of payment formulas.
struct CostsFixture : ::testing::Test {
    // Src and Data are declared before Ctx and Bridge, so they are destroyed after them; the
    // context holds plain pointers to both.
    TFixtureSources Src;
    TFakeModelData Data;
    TeEngDataCalcContext Ctx;
    std::unique_ptr<TSwitchableBridge> Bridge;
    TDateTime Start = EncodeDate(2024, 3, 1);
    std::unique_ptr<TEnergyPlant> Boiler, Chp, FormulaUnit;
    std::unique_ptr<TPriorityPeriods> Market;

    // Prepares the input of a build without building, so that each test can still change flags,
    // plants or markets before it calls Build().
    void SetUp() override
    {
        Src.FuelList.push_back(TBridgeFuel{500, "Gas", "Gas"});
        Src.SiteList = {{1, "Site A", nullptr}, {2, "Site B", nullptr}};
        // With a single payment, index 0 addresses the only price and amount formula the context
        // holds after a build; tests that dirty a formula rely on that.
        Src.Pays = {TBridgePayment{nullptr, false, QString(), 1.0, QStringLiteral("1")}};
        // Gives the model data the same carrier ids and names as the sources. It has to run after
        // Gas was pushed, or the model data would miss carrier 500.
        for (const TBridgeFuel& f : Src.FuelList) Data.AddFuel(f.UID, f.DataName);
        // The service is shared beyond this fixture, so TearDown() takes it back. It answers the
        // same carrier for whatever market id is passed.
        SitesServices().MarketEnergyType = [](uint32_t) { return QStringLiteral("Electricity"); };
        Boiler = MakeFixturePlant(10, "Boiler", {{{"Gas", 10, 0}, {"Heat", 0, 9}}});
        // The CHP's points run from full load down: gas 25, 18, 12 for heat 10, 7, 5 and
        // electricity 8, 5, 3. The full-load figures return in the expected capacities and costs
        // of the tests below.
        Chp = MakeFixturePlant(11, "CHP",
                             {{{"Gas", 25, 0}, {"Heat", 0, 10}, {"Electricity", 0, 8}},
                              {{"Gas", 18, 0}, {"Heat", 0, 7}, {"Electricity", 0, 5}},
                              {{"Gas", 12, 0}, {"Heat", 0, 5}, {"Electricity", 0, 3}}});
        FormulaUnit = MakeFixturePlant(12, "Formula unit", {{{"Heat", 0, 4}}});
        test::AddFixtureUnit(Src, Data, *Boiler, 1, {0}, {4});
        test::AddFixtureUnit(Src, Data, *Chp, 1, {0, 3}, {4});
        test::AddFixtureUnit(Src, Data, *FormulaUnit, 2, {0}, {});
        // The context keeps addresses, not copies, so changes made to Src and Data after this
        // point still reach the bridge.
        Ctx.FSources = &Src;
        Ctx.FModelData = &Data;
    }
    void TearDown() override { SitesServices().MarketEnergyType = nullptr; }

    // Call it before Build(), which reads the market lists. The market goes into both Data.Markets
    // and Src.Markets, and the two must stay in the same order because units and lookups address a
    // market by its index. A second call replaces the market and both lists.
    TPriorityPeriods& AddMarket()
    {
        Market = std::make_unique<TPriorityPeriods>();
        Market->SetUniqueID(70);
        Market->SetDataName(QStringLiteral("Grid"));
        Market->SetMarketType(mtFixedTariffsAuto);
        // Makes the import unit depend on the export unit not running, provided both can trade;
        // the market tests check when this exclusion appears and when it does not.
        Market->SetPreventSimultaneousOperation(true);
        // Tariff period 0 until 06:00, then 1.
        Market->PriorityGroupNdxTV().InsertTimeValue(Start - 1, 0);
        // 0.25 of a day is 06:00. The earlier entry lies a day before Start, so the interval
        // before the calculation's start has a tariff period as well.
        Market->PriorityGroupNdxTV().InsertTimeValue(Start + 0.25, 1);
        Data.Markets = {Market.get()};
        Src.Markets = {TBridgeMarket{70, 103, false, false, QStringLiteral("0"), QStringLiteral("0")}};
        // Someone consumes electricity: a demand at site A.
        Data.DemandCounts[{0, 103}] = 1;
        return *Market;
    }
    // Calc(), N(), Type() and the unit lookups work on the model this creates, so none of them may
    // be used before it. The new bridge is made on the same context.
    void Build()
    {
        Bridge = std::make_unique<TSwitchableBridge>(&Ctx);
        Bridge->BuildModel(Start, Start + 1, true, true, 0);
    }
    TeEngCalculation& Calc() { return *Ctx.FCalc; }
    // Counts the interval before the start too: index 0 lies before Start and step k begins k - 1
    // hours after it, so the last valid step is N() - 1.
    int32_t N() { return Calc().NumberOfPeriods(); }
    TeEngEnergyType* Type(const QString& Name) { return Calc().EnergyTypes().Items(Bridge->GetETypeNdx(Name)); }
    // Searches the nodes in order and returns the first match, or null when no unit has the name.
    // Market import and export units are found the same way, which is why tests with several
    // markets need distinct names.
    TeEngEnergyConversionUnit* UnitNamed(const QString& Name)
    {
        for (int32_t n = 0; n < Calc().Nodes().Count(); ++n) {
            auto& units = Calc().Nodes().Items(n)->EnergyConversionUnits();
            for (int32_t u = 0; u < units.Count(); ++u)
                if (units.Items(u)->Name() == Name) return units.Items(u);
        }
        return nullptr;
    }
    // Dereferences the unit, and callers dereference the result at once, so both the unit and its
    // entry for the carrier have to exist.
    TeEngECUEnergyTypeSpecific* Entry(TeEngEnergyConversionUnit* U, const QString& Name)
    {
        return U->EnergyTypes().GetItemByEnergyTypeNoAdd(Type(Name));
    }
    // Checks that pricing left no trace in the payment formulas: a unit, market or spot price that
    // stayed behind would enter the next evaluation. The calculation type and the month are left
    // out, as the reset keeps them.
    void ExpectPaymentsNeutral()
    {
        // Without this the loops would pass on empty arrays. The assertion leaves this helper, not
        // the calling test.
        ASSERT_FALSE(Ctx.fPayAmountArtExpr.empty());
        for (const auto* arr : {&Ctx.fPayPriceArtExpr, &Ctx.fPayAmountArtExpr})
            for (const TFormulaObject& e : *arr) {
                EXPECT_FALSE(e->NoEvaluation());
                EXPECT_EQ(e->FuelID(), 0u);
                EXPECT_EQ(e->ProdUnitID(), 0u);
                EXPECT_EQ(e->ElecMarketID(), 0u);
                EXPECT_EQ(e->NPOSpotPrice(), 0.0);
                EXPECT_EQ(e->NPCProdUnitNdx(), -1);
                EXPECT_EQ(e->NPCElecPeriodNdx(), 0);
            }
    }
};

}  // namespace

// High and low automatic priority replace the economy by fixed costs of minus and plus 10000000,
// on inputs and outputs alike. The CHP has neither, so it is priced per carrier: gas as an input
// costs its id, 500, and heat as an output 100 + 0.5 = 100.5.
TEST_F(CostsFixture, UnitCostsFixedForHighAndLowPriorityElsePerEntryFromTheEconomy)
{
    Src.F.UseMilpSolver = true;
    Boiler->SetAutoPrioType(aptHigh);
    FormulaUnit->SetAutoPrioType(aptLow);
    Build();
    struct TCostCase {
        const char* Unit;
        const char* Fuel;
        bool Input;
        double Cost;
    };
    // The fixture's economy: the carrier's id, plus 0.5 when priced as an output.
    const TCostCase cases[] = {
        {"Boiler", "Heat", false, -10000000.0}, {"Boiler", "Gas", true, -10000000.0},
        {"Formula unit", "Heat", false, 10000000.0}, {"CHP", "Gas", true, 500.0},
        {"CHP", "Heat", false, 100.5},          {"CHP", "Electricity", false, 103.5},
    };
    for (const TCostCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.Unit, c.Fuel).toStdString());
        TeEngECUEnergyTypeSpecific* e = Entry(UnitNamed(c.Unit), c.Fuel);
        // The cast gives the conditional a common base type, so one pointer can stand for either
        // side of the entry.
        TeEngBaseDataLoads* loads = c.Input ? static_cast<TeEngBaseDataLoads*>(e->Input()) : e->Output();
        // Step 0 lies before the calculation's start and carries no cost; costs begin at step 1
        // and reach the last step.
        EXPECT_EQ(loads->GetCost(0), 0.0);
        EXPECT_EQ(loads->GetCost(1), c.Cost);
        EXPECT_EQ(loads->GetCost(N() - 1), c.Cost);
    }
    ExpectPaymentsNeutral();
}

// The Boiler's high priority would give a fixed cost on the mixed-integer path; with UseMilpSolver
// left as the fixture has it, neither that nor the economy's price may appear.
TEST_F(CostsFixture, NoUnitCostsOutsideTheMilpPath)
{
    Boiler->SetAutoPrioType(aptHigh);
    Build();
    EXPECT_EQ(Entry(UnitNamed("Boiler"), "Heat")->Output()->GetCost(3), 0.0);
    EXPECT_EQ(Entry(UnitNamed("CHP"), "Gas")->Input()->GetCost(3), 0.0);
}

TEST_F(CostsFixture, InputCostOfAnEntryWithAnOutputIsPricedPerUnitOfOutputAtFullLoad)
{
    // A heat exchanger takes 12 of heat and gives 10 of heat: one entry with both.
    Src.F.UseMilpSolver = true;
    Build();
    TeEngEnergyConversionUnit* chp = UnitNamed("CHP");
    TeEngECUEnergyTypeSpecific* heat = Entry(chp, "Heat");
    // The values are load lines with full load first, so 12 is the heat taken at full load,
    // matching the 10 given there.
    heat->DefineInput(chp, {12, 0, 0, 0}, 4, N(), {});
    // The plant's curve has to list heat as an input too, or the entry would have an input in the
    // model that the plant does not know of.
    Chp->State0()->PowerCurve().Items(0).energyTypeFuelInputDic.insert("Heat", 0);
    // Prices the already built unit a second time, now that its heat entry has both sides.
    Bridge->AddingSolverCostOnProductionUnits(*chp, 1, false, 0);
    // Output 100.5 + input 100 x 12 / 10; heat is found as an input first.
    EXPECT_DOUBLE_EQ(heat->Output()->GetCost(2), 100.5 + 100 * 12.0 / 10.0);
    // The input's cost of 120 per unit of output has moved to the output, giving 220.5; leaving it
    // on the input as well would count it twice.
    EXPECT_EQ(heat->Input()->GetCost(2), 0.0);
}

// Two ways of limiting load changes are built from the same plant: a limit per time step on the
// named carrier, then ramp times per load line. The second build uses its own context, so the
// first model stays as it was checked.
TEST_F(CostsFixture, LoadChangeLimitsPerStepOrRampTimesPerLoadLineOnce)
{
    Src.F.UseMilpSolver = true;
    TOperState& st = *Chp->State0();
    st.SetLoadChangeRestrictionChecked(true);
    st.SetLoadChangeRestriction(pTimestep);
    st.SetLoadChgEnergyType(QStringLiteral("heat_PROD"));  // letter case does not matter
    st.SetLoadChgMaxRampUp(QStringLiteral("4"));
    st.SetLoadChgMaxRampDown(QStringLiteral("2"));
    Build();
    TeEngBaseDataLoads* heat = Entry(UnitNamed("CHP"), "Heat")->Output();
    EXPECT_DOUBLE_EQ(heat->GetMaxLoadChangeUp(3), 4);
    EXPECT_DOUBLE_EQ(heat->GetMaxLoadChangeDown(3), 2);
    // The limit belongs to the carrier named in the restriction, so electricity, produced by the
    // same unit, keeps 0.
    EXPECT_DOUBLE_EQ(Entry(UnitNamed("CHP"), "Electricity")->Output()->GetMaxLoadChangeUp(3), 0);

    TeEngDataCalcContext ctx2;
    ctx2.FSources = &Src;
    ctx2.FModelData = &Data;
    st.SetLoadChangeRestriction(pLoadLineTime);
    // Each curve point gets its own values: up 10, 20, 30 and down 1, 2, 3. Distinct numbers show
    // which point ends up on which line.
    for (int32_t i = 0; i < 3; ++i) {
        st.PowerCurve().Items(i).SetLoadChgMaxUp(QString::number(10 * (i + 1)));
        st.PowerCurve().Items(i).SetLoadChgMaxDown(QString::number(i + 1));
    }
    TSwitchableBridge b(&ctx2);
    b.BuildModel(Start, Start + 1, true, true, 0);
    // Node 0 is site A and unit 1 the CHP, because the fixture adds the Boiler to that site first.
    TeEngEnergyConversionUnit* chp = ctx2.FCalc->Nodes().Items(0)->EnergyConversionUnits().Items(1);
    // Entry() and Type() read the fixture's own context, so the second model needs a lookup
    // through ctx2 and b.
    auto loadsOf = [&](const char* Name) {
        return chp->EnergyTypes().GetItemByEnergyTypeNoAdd(ctx2.FCalc->EnergyTypes().Items(b.GetETypeNdx(Name)))->GetLoads();
    };
    // Curve i goes to line P - 1 - i; only the first entry (heat) gets ramp times.
    EXPECT_DOUBLE_EQ(loadsOf("Heat")->GetRampTimeMinutesUp(2, 2), 10);
    EXPECT_DOUBLE_EQ(loadsOf("Heat")->GetRampTimeMinutesUp(2, 0), 30);
    EXPECT_DOUBLE_EQ(loadsOf("Heat")->GetRampTimeMinutesDown(2, 1), 2);
    // Marks the unit as having its ramp times, which goes with the electricity entry staying at 0
    // below.
    EXPECT_TRUE(chp->RampTimesAdded());
    EXPECT_DOUBLE_EQ(loadsOf("Electricity")->GetRampTimeMinutesUp(2, 2), 0);
}

// Starts from a model without dependencies, fills the plants' lists and then runs the dependency
// step alone. Relationship 1 means running only while the other unit produces, -1 only while it
// does not.
TEST_F(CostsFixture, DependenciesOnProducingAndNotProducingUnitsAndFollowedPriorities)
{
    Build();
    TeEngEnergyConversionUnit* boiler = UnitNamed("Boiler");
    TeEngEnergyConversionUnit* chp = UnitNamed("CHP");
    TeEngEnergyConversionUnit* formula = UnitNamed("Formula unit");
    EXPECT_EQ(chp->DependencyList().Count(), 0);
    boiler->SetNumberOfPriorityStates(1);
    // Gives the Boiler a different priority at each step, so a CHP that copied one value for all
    // steps would fail.
    for (int32_t x = 0; x <= N(); ++x) boiler->SetPriority(0, x, 100 + x + 0.5);
    Chp->State0()->OperOnlyProdIDs().SetItem(0, 10);
    Chp->State0()->OperOnlyProdIDs().SetItem(1, 999);  // no such unit: no dependency
    // The automatic priority is set after the build, so it acts on the dependency step and not on
    // the model already made.
    Chp->SetAutoPrioType(aptHigh);
    FormulaUnit->State0()->OperOnlyNoProdIDs().SetItem(0, 11);
    Bridge->AddingECUDependencies();

    ASSERT_EQ(chp->DependencyList().Count(), 1);
    EXPECT_EQ(chp->DependencyList().Items(0)->DependencyECU(), boiler);
    EXPECT_EQ(chp->DependencyList().Items(0)->RelationShip(), 1);
    ASSERT_EQ(formula->DependencyList().Count(), 1);
    EXPECT_EQ(formula->DependencyList().Items(0)->DependencyECU(), chp);
    EXPECT_EQ(formula->DependencyList().Items(0)->RelationShip(), -1);
    for (int32_t x : {0, 5, N() - 1}) {
        // The CHP follows one above the Boiler. At step 5 the Boiler has 105.5, the CHP gets
        // 106.5, and the plant's own table holds the whole number 106.
        EXPECT_DOUBLE_EQ(chp->GetPriority(0, x), 100 + x + 1.5);
        EXPECT_DOUBLE_EQ(Chp->State0()->PrioritiesNew().GetItem(x), 100 + x + 1);
    }
}

// Under the user-defined strategy without market the units' functions are the strategy:
// a priority function gives every step its value at the step's start, a number keeps the
// table's priority, and a maximum-allowed function limits, step by step, the priority of
// the units a unit may consume from ("ReqPriority" is the asking unit's priority).
TEST_F(CostsFixture, UserDefinedPriorityAndMaximumAllowedFunctionsPerStep)
{
    Src.F.StrategyMode = bsmUserDefined;
    // Until 06:00 of the day, then after.
    const QString six = QString::number(Start + 0.25, 'f', 2).replace(QLatin1Char('.'), QLatin1Char('\t'));
    // The variable six is the day number of 06:00 with two decimals, enough for .25, and a tab
    // where the decimal point was. The underscore stands for the step's start, so the result is 1
    // before 06:00 and 3 from 06:00 on.
    Boiler->State0()->SetPriorityFunc("IF(_<" + six + ";1;3)");
    // The function is the plain number 7 while the table says 4; the different values show that
    // the table wins.
    Chp->State0()->SetPriorityFunc(QStringLiteral("7"));
    Chp->State0()->PrioritiesNew().SetItem(0, 4);
    FormulaUnit->State0()->SetPriorityFunc(QStringLiteral("2147483647"));
    // The largest 32-bit signed value has to pass through the table and the model's floating-point
    // priority unchanged.
    FormulaUnit->State0()->PrioritiesNew().SetItem(0, 2147483647);
    Boiler->State0()->SetMaxAllowedFunc("IF(_<" + six + ";8;9)");
    FormulaUnit->State0()->SetMaxAllowedFunc("ReqPriority*2+IF(_<" + six + ";0;100)");
    Build();
    TeEngEnergyConversionUnit* boiler = UnitNamed("Boiler");
    TeEngEnergyConversionUnit* chp = UnitNamed("CHP");
    TeEngEnergyConversionUnit* formula = UnitNamed("Formula unit");
    ASSERT_TRUE(boiler && chp && formula);
    // Step k starts at (k - 1) hours: steps 1 to 6 lie before 06:00.
    for (int32_t k = 1; k < N(); ++k) {
        // Step 6 starts at 05:00 and still gets 1; step 7 starts at 06:00 exactly, where the
        // comparison is no longer true, and gets 3.
        EXPECT_EQ(boiler->GetPriority(0, k), k <= 6 ? 1.0 : 3.0) << "step " << k;
        EXPECT_EQ(chp->GetPriority(0, k), 4.0) << "a number keeps the table, step " << k;
        EXPECT_EQ(formula->GetPriority(0, k), 2147483647.0) << "step " << k;
    }
    EXPECT_FALSE(chp->EngMaxAllowedPriorityProvider()) << "\"0\" is no function";
    // The checks below call both providers, and calling an empty function object would throw, so
    // the test stops here if one is unset.
    ASSERT_TRUE(boiler->EngMaxAllowedPriorityProvider());
    ASSERT_TRUE(formula->EngMaxAllowedPriorityProvider());
    const auto& b = boiler->EngMaxAllowedPriorityProvider();
    const auto& f = formula->EngMaxAllowedPriorityProvider();
    EXPECT_EQ(b(boiler, chp, 1, 3, 3), 8.0);
    EXPECT_EQ(b(boiler, chp, 1, 10, 3), 9.0) << "the asking unit's step counts";
    // The third argument is ReqPriority and the fourth the asking unit's step. Step 3 starts at
    // 02:00, giving 5 * 2 + 0 = 10; in the next check step 10 starts at 09:00, giving 2.5 * 2 +
    // 100 = 105.
    EXPECT_EQ(f(formula, chp, 5, 3, 3), 10.0);
    EXPECT_EQ(f(formula, chp, 2.5, 10, 10), 105.0);
}

TEST_F(CostsFixture, APriorityFunctionThatCannotBeCalculatedStopsTheBuildNamingTheUnit)
{
    Src.F.StrategyMode = bsmUserDefined;
    Boiler->State0()->SetPriorityFunc(QStringLiteral("1+"));
    try {
        Build();
        // Without this line a build that accepts the broken formula would let the test pass, since
        // the checks sit in the handler.
        ADD_FAILURE() << "the build went on";
    } catch (const Exception& E) {
        // Compares the beginning only, so the text after it can give the calculator's own reason.
        EXPECT_TRUE(E.Message().startsWith("Boiler: the priority function \"1+\" cannot be calculated"))
            << E.Message().toStdString();
    }
}

TEST_F(CostsFixture, MarketUnitsCapacitiesCostsPeakCostAndExclusion)
{
    Src.F.UseMilpSolver = true;
    // Turns on a payment for the imported peak; there is none for an exported peak, so the export
    // unit's peak cost stays 0.
    Src.Costs[ectPeakImported] = 1;
    AddMarket();
    // The economy reads the tariff period and the market off the amount formula.
    Data.Gpepcu = [](TDateTime, const TKXArtExpression* A) {
        // Encodes what the formula held at the time of the call: market 70 gives 7 in tariff
        // period 0 and 10 + 7 = 17 in period 1. The model stores these with the sign reversed, as
        // -7 and -17.
        return A ? A->NPCElecPeriodNdx() * 10 + A->ElecMarketID() / 10.0 : -1.0;
    };
    Build();
    // The mapping is keyed by the market's index, and value() yields null for a missing key, which
    // the assertion below catches.
    TeEngEnergyConversionUnit* imp = Ctx.fExternalElectricityMapping->ImportECUList.value(0);
    TeEngEnergyConversionUnit* exp = Ctx.fExternalElectricityMapping->ExportECUList.value(0);
    ASSERT_TRUE(imp && exp);
    EXPECT_EQ(imp->Name(), Market->getImportName());
    EXPECT_EQ(imp->OwnerObject(), Market.get());
    EXPECT_TRUE(imp->IsMarket());
    EXPECT_FALSE(imp->UseReverseChronological());
    EXPECT_TRUE(exp->UseReverseChronological());
    EXPECT_TRUE(exp->AllowPartialLoad());
    // Neither direction is being sized by an optimisation, so the capacity cost is infinite.
    EXPECT_EQ(imp->CapacityCostAtDeltaEquals1(), EngInfinite);
    EXPECT_EQ(exp->CapacityCostAtDeltaEquals1(), EngInfinite);
    // Depending on the export unit keeps the import unit from being treated as an independent one.
    EXPECT_FALSE(imp->IsSpecialSingleInputOutputUnit());
    // Nobody takes electricity from a unit: 2 x 0 + 100; the CHP gives 8: 2 x 8 + 100.
    TeEngBaseDataLoads* in = Entry(imp, "Electricity")->Output();
    // The import unit delivers electricity, so its capacity is an output; the export unit takes it
    // from the units, so its capacity is an input.
    TeEngBaseDataLoads* out = Entry(exp, "Electricity")->Input();
    // Copies one step's load lines into a vector, full load first, so that a whole row compares at
    // once.
    auto row = [](TeEngBaseDataLoads* L, int32_t k) {
        auto r = L->GetValue(k);
        return std::vector<double>(r.begin(), r.end());
    };
    EXPECT_EQ(row(in, 3), std::vector<double>({100, 0}));
    EXPECT_EQ(row(out, 3), std::vector<double>({116, 0}));
    // Costs per step: interval 0 lies before the start (period 0); 07:00 is period 1.
    struct TStepCost {
        int32_t Step;
        double Cost;
    };
    for (const TStepCost& c : {TStepCost{0, -7}, TStepCost{1, -7}, TStepCost{6, -7}, TStepCost{8, -17}}) {
        EXPECT_DOUBLE_EQ(in->GetCost(c.Step), c.Cost) << c.Step;
        EXPECT_DOUBLE_EQ(out->GetCost(c.Step), c.Cost) << c.Step;
    }
    // Priced in tariff period 0: 0 * 10 + 70 / 10 = 7, with the sign reversed.
    EXPECT_DOUBLE_EQ(imp->PeakCost(), -7);
    EXPECT_DOUBLE_EQ(exp->PeakCost(), 0);
    // Buying only while not selling.
    ASSERT_EQ(imp->DependencyList().Count(), 1);
    EXPECT_EQ(imp->DependencyList().Items(0)->DependencyECU(), exp);
    EXPECT_EQ(imp->DependencyList().Items(0)->RelationShip(), -1);
    // The exclusion is entered on the import side alone; that already rules out both running
    // together.
    EXPECT_EQ(exp->DependencyList().Count(), 0);
    ExpectPaymentsNeutral();
}

// A plain "0" closes the import, while an expression is calculated step by step through the
// capacity provider. Both must replace the capacity otherwise derived from demand and production.
TEST_F(CostsFixture, MarketCapacityRestrictionsZeroConstantAndFormula)
{
    Src.F.UseMilpSolver = true;
    TPriorityPeriods& m = AddMarket();
    m.SetIsMarketRestrictionsPresent(true);
    m.SetMaxImportCapacityEX(QStringLiteral("0"));
    m.SetMaxExportCapacityEX(QStringLiteral("2*3"));
    Build();
    TeEngEnergyConversionUnit* imp = Ctx.fExternalElectricityMapping->ImportECUList.value(0);
    TeEngEnergyConversionUnit* exp = Ctx.fExternalElectricityMapping->ExportECUList.value(0);
    ASSERT_TRUE(imp && exp);
    auto row = [](TeEngBaseDataLoads* L, int32_t k) {
        auto r = L->GetValue(k);
        return std::vector<double>(r.begin(), r.end());
    };
    EXPECT_EQ(row(Entry(imp, "Electricity")->Output(), 2), std::vector<double>({0, 0}));
    // The formula comes from the capacity provider per step.
    EXPECT_EQ(row(Entry(exp, "Electricity")->Input(), 2), std::vector<double>({6, 0}));
    EXPECT_DOUBLE_EQ(Bridge->MarketCapacityProvider(1, exp, nullptr, 2, true), 0);
    EXPECT_DOUBLE_EQ(Bridge->MarketCapacityProvider(0, exp, nullptr, 2, true), 6);
    // The market module keeps the model beyond the bridge that built it.
    TeEngBaseDataLoads* kept = Entry(exp, "Electricity")->Input();
    // Rows are calculated on request, so the provider behind them must not depend on the bridge
    // object. Step 5 has not been read by this test before, which makes the next check a fresh
    // request.
    Bridge.reset();
    EXPECT_EQ(row(kept, 5), std::vector<double>({6, 0}));
    // A fixed zero import does not count as importing: no exclusion.
    EXPECT_EQ(imp->DependencyList().Count(), 0);
    // With no dependency in either direction the import unit counts as independent again, unlike
    // in the test with open capacities.
    EXPECT_TRUE(imp->IsSpecialSingleInputOutputUnit());
}

TEST_F(CostsFixture, MarketWithoutProducersGetsOnlyAnImportUnit)
{
    Src.F.UseMilpSolver = true;
    AddMarket();
    // Takes electricity from the full-load point only; the two lower points still list 5 and 3.
    // The first point alone decides whether a unit counts as a producer.
    Chp->State0()->PowerCurve().Items(0).energyTypeFuelOutputDic.remove("Electricity");
    Build();
    EXPECT_NE(Ctx.fExternalElectricityMapping->ImportECUList.value(0), nullptr);
    EXPECT_FALSE(Ctx.fExternalElectricityMapping->ExportECUList.contains(0));
    // The market asks for no simultaneous operation, but without an export unit there is nothing
    // to exclude.
    EXPECT_EQ(Ctx.fExternalElectricityMapping->ImportECUList.value(0)->DependencyList().Count(), 0);
}

TEST_F(CostsFixture, NoMarketUnitsOutsideTheMilpPath)
{
    AddMarket();
    Build();
    // The mapping object exists after such a build too; it is just empty, so callers may read it
    // on either path.
    EXPECT_TRUE(Ctx.fExternalElectricityMapping->ImportECUList.isEmpty());
    EXPECT_EQ(UnitNamed(Market->getImportName()), nullptr);
}

TEST_F(CostsFixture, RejectionAndTransmissionCostsFromStepOneAndNeutralPaymentsAfterwards)
{
    Build();
    TeEngTransmission* t = Calc().AddTransmission(Bridge->GetETypeNdx("Heat"), 0, 1, false, nullptr);
    // Runs before the sources have a transmission cost, so the function has to leave the costs at
    // 0.
    Bridge->AddingSolverCostOnTransmission(*t, 40, 2);
    EXPECT_EQ(t->GetCost(3), 0.0);  // no payment of the type
    Src.Costs[ectSolverTransmissionCost] = 1;
    // Dirties the formula on purpose: the neutral check at the end then shows that pricing a
    // transmission cleans up after itself.
    Ctx.fPayAmountArtExpr[0]->SetFuelID(9);
    Bridge->AddingSolverCostOnTransmission(*t, 40, 2);
    EXPECT_EQ(t->GetCost(0), 0.0);
    EXPECT_DOUBLE_EQ(t->GetCost(1), 40.2);
    EXPECT_DOUBLE_EQ(t->GetCost(N() - 1), 40.2);
    ExpectPaymentsNeutral();
}

// Sets fields of one formula to values unlike their neutral ones, resets, and checks that they
// return while the type and the month survive.
TEST_F(CostsFixture, PaymentResetKeepsTheCalculationTypeAndMonth)
{
    Build();
    TKXArtExpression& a = *Ctx.fPayAmountArtExpr[0];
    a.SetecoCalcType(ectSolver);
    a.SetMndx(3);
    a.SetNoEvaluation(true);
    a.SetProdUnitID(4);
    a.SetNPCProdUnitNdx(2);
    a.SetNPOSpotPrice(2147483647.0);
    Bridge->ResetPaymentFunctions();
    ExpectPaymentsNeutral();
    EXPECT_EQ(a.ecoCalcType(), ectSolver);
    EXPECT_EQ(a.Mndx(), 3);
}

// The flag is true without an electricity market or with any of the island modes tried. With a
// market and no island it is false under the user-defined strategy, and otherwise true just when
// the first inlet/outlet store's market is the one asked for. No model is built, as the answer
// comes from the flags and the model data.
TEST(BridgeDistributionFlag, ElectricityNeverIgnoredTable)
{
    TFakeModelData data;
    TeEngDataCalcContext ctx;
    ctx.FModelData = &data;
    TSwitchableBridge b(&ctx);
    TPriorityPeriods market, gasMarket;
    gasMarket.SetFuelId(7);
    struct TFlagCase {
        TBridgeIslandMode Island;
        bool WithMarket;
        TBridgeStrategyMode Mode;
        std::vector<uint32_t> Stores;
        uint32_t Asked;
        bool Expected;
    };
    const TFlagCase cases[] = {
        {biomNone, false, bsmUserDefined, {}, 7, true},      // no markets
        {biomPure, true, bsmUserDefined, {}, 7, true},        // island
        {biomNeededExchange, true, bsmUserDefined, {}, 7, true},
        {biomNone, true, bsmUserDefined, {7}, 7, false},
        {biomNone, true, bsmMinimizeNPC, {}, 7, false},       // no inlet/outlet store
        {biomNone, true, bsmMinimizeNPC, {7}, 7, true},
        {biomNone, true, bsmMinimizeNPC, {7}, 8, false},
        {biomNone, true, bsmMinimizeNPC, {8, 7}, 7, false},   // only the first store counts
    };
    for (const TFlagCase& c : cases) {
        // One bridge serves all rows, so every input is set anew each time; a value left from the
        // row before would decide the next one.
        b.IslandOperation = c.Island;
        b.SetFlags().StrategyMode = c.Mode;
        data.Markets = c.WithMarket ? std::vector<TPriorityPeriods*>{&market} : std::vector<TPriorityPeriods*>{};
        data.StoreMarkets = c.Stores;
        EXPECT_EQ(b.NeverIgnoreWhenDistributingEnergyFlag(c.Asked), c.Expected)
            << int(c.Island) << c.WithMarket << int(c.Mode) << c.Stores.size() << c.Asked;
    }
    // A fuel market alone takes no power: the units' electricity stays in the balance.
    b.IslandOperation = biomNone;
    b.SetFlags().StrategyMode = bsmUserDefined;
    data.StoreMarkets = {};
    data.Markets = {&gasMarket};
    EXPECT_TRUE(b.NeverIgnoreWhenDistributingEnergyFlag(7));
    data.Markets = {&gasMarket, &market};
    EXPECT_FALSE(b.NeverIgnoreWhenDistributingEnergyFlag(7));
}

// The unit has three load lines: electricity 10, 6, 4 with heat 10, 4, 4 and gas 20, 10, 6. The
// curve is read at an electrical load, interpolating between lines, and in the residual form as
// the distance from the operating point to full load.
TEST(BridgePowerCurve, OperatingPointOfAnElectricalLoadAndTheResidualForm)
{
    TFakeModelData data;
    for (auto [id, name] : std::vector<std::pair<uint32_t, QString>>{{100, "Heat"}, {102, "Cooling"}, {103, "Electricity"}, {500, "Gas"}})
        data.AddFuel(id, name);
    TeEngDataCalcContext ctx;
    ctx.FModelData = &data;
    TeEngDataCalc b(&ctx);
    TeEngCalculation calc;
    calc.SetNumberOfPeriods(2);
    const int32_t heat = calc.AddEnergyType("Heat"), el = calc.AddEnergyType("Electricity"),
                  gas = calc.AddEnergyType("Gas");
    calc.AddNode("Site");
    TEnergyPlant owner;
    TeEngEnergyConversionUnit* u = calc.AddEnergyConversionUnit(0, "CHP", 0);
    u->SetOwnerObject(&owner);
    u->AddOutput(calc.EnergyTypes().Items(el), 3, {10, 6, 4});
    u->AddOutput(calc.EnergyTypes().Items(heat), 3, {10, 4, 4});
    u->AddInput(calc.EnergyTypes().Items(gas), 3, {20, 10, 6});

    struct TDeltaCase {
        double Load;
        double Heat;  // -1: the curve is left unchanged
    };
    for (const TDeltaCase& c : {TDeltaCase{6, 4}, TDeltaCase{8, 7}, TDeltaCase{12, 10}, TDeltaCase{4, -1},
                                TDeltaCase{3, -1}}) {
        TPowerCurve pc;
        // A value the unit cannot produce, so a curve left untouched can be told from one that was
        // calculated.
        pc.SetColumnValue(pvHeatProd, 99);
        b.CalcPowerCurve(*u, c.Load, 1, pc, false);
        // Load 8 lies halfway between 6 and 10, so heat is 4 + 0.5 * 6 = 7. Load 12 is held at
        // full load, 10. Loads 4 and 3, at and below the lowest line, leave the curve as it was.
        EXPECT_FLOAT_EQ(pc.ColumnValue(pvHeatProd), c.Heat < 0 ? 99 : c.Heat) << c.Load;
        if (c.Heat >= 0) {
            EXPECT_FLOAT_EQ(pc.ColumnValue(pvElProd), std::min(c.Load, 10.0));
        }
    }

    // Residual: what the unit could still add from its operating point up to full load.
    TPowerCurve pc;
    // In the residual form the operating point comes from the unit's delta and not from the load
    // argument. Heat is 4 on both lower lines and so between them too, leaving 10 - 4 = 6 up to
    // full load.
    u->SetDelta(1, 0.25);
    b.CalcPowerCurve(*u, 0, 1, pc, true);
    EXPECT_FLOAT_EQ(pc.ColumnValue(pvHeatProd), 6);
    u->SetDelta(1, -1);  // unavailable counts as the lowest line
    b.CalcPowerCurve(*u, 0, 1, pc, true);
    EXPECT_FLOAT_EQ(pc.ColumnValue(pvHeatProd), 6);
    // From the lowest line, electricity can still rise by 10 - 4 = 6.
    EXPECT_FLOAT_EQ(pc.ColumnValue(pvElProd), 6);

    // Each carrier's elements from the unit's own entry of that carrier only.
    b.CalcPowerCurve(*u, 6, 1, pc, false);
    // There are four carriers because the list follows the model data; the calculation itself has
    // three, without Cooling.
    ASSERT_EQ(pc.energyTypes().Count(), 4);
    // At load 6 the middle line applies: gas 10 and heat 4. The curve object still held the
    // residual values, so the call has to overwrite them.
    EXPECT_FLOAT_EQ(pc.energyTypes().getInputelementByType("Gas")->Value(), 10);
    EXPECT_FLOAT_EQ(pc.energyTypes().getOutputelementByType("Heat")->Value(), 4);
    EXPECT_EQ(pc.energyTypes().getOutputelementByType("Gas")->Value(), 0);
    EXPECT_EQ(pc.energyTypes().getInputelementByType("Heat")->Value(), 0);
    EXPECT_EQ(pc.energyTypes().getOutputelementByType("Cooling")->Value(), 0);
    // The gas shows up in the carrier elements, not in this column.
    EXPECT_EQ(pc.ColumnValue(pvFuel), 0);

    // A unit without electricity: no electrical load, so full load for any load asked.
    TeEngEnergyConversionUnit* boiler = calc.AddEnergyConversionUnit(0, "Boiler", 1);
    boiler->AddOutput(calc.EnergyTypes().Items(heat), 2, {9, 0});
    TPowerCurve pcB;
    b.CalcPowerCurve(*boiler, 5, 1, pcB, false);
    EXPECT_FLOAT_EQ(pcB.ColumnValue(pvHeatProd), 9);
}

// Market units carry their market's name only on the mixed-integer path, which the
// current alternative's project identification selects.
TEST_F(CostsFixture, MarketDependenciesExcludeTheOtherMarketsImportAndExport)
{
    // The test works on global project state, so it starts from a reset and hands the state back
    // through the scope object below.
    test::ResetProjectServices();
    TKVMain* main = &KVMainList().Add();
    SetCurrentKVMain(main);
    auto& node = static_cast<TKVSubData&>(main->Root().AddItem());
    // The class name comes before BaseData(), because the object fetched below is cast to the
    // class named here.
    node.SetDataClassName(QStringLiteral("TProjectID"));
    node.SetBaseID(ridProjectIDCalc);
    static_cast<TProjectID*>(node.BaseData())->SetUseMilpSolver(true);
    // Runs on every way out, including a failed assertion that leaves the test early. The current
    // alternative is cleared before the list, so it never points at a removed entry.
    struct TAltScope {
        ~TAltScope()
        {
            SetCurrentKVMain(nullptr);
            KVMainList().Clear();
        }
    } altScope;

    // The sources' flag makes the bridge build market units; the project identification above
    // makes the markets name them. The test needs both.
    Src.F.UseMilpSolver = true;
    TPriorityPeriods& a = AddMarket();
    // With this off, the exclusion of A's own export found below comes from the operation
    // dependencies and not from this setting.
    a.SetPreventSimultaneousOperation(false);
    TPriorityPeriods b;
    b.SetUniqueID(71);
    b.SetDataName(QStringLiteral("Neighbour"));
    TPriorityPeriods c;  // filled lists, dependencies off
    c.SetUniqueID(72);
    c.SetDataName(QStringLiteral("Third"));
    // Id 0 belongs to none of the three markets; 71 in the next entry is the neighbour.
    a.ImportDependsOnMarkets().SetItem(0, 0);
    a.ImportDependsOnMarkets().SetItem(1, 71);
    a.SetOperationDependencies(true);
    c.ExportDependsOnMarkets().SetItem(0, 70);
    // Replaces the list AddMarket() made. The two further markets are locals of this test, so the
    // pointers are good until it ends.
    Data.Markets = {&a, &b, &c};
    // Added behind market 70, so the sources keep the order of Data.Markets.
    Src.Markets.push_back(TBridgeMarket{71, 103, false, false, QStringLiteral("0"), QStringLiteral("0")});
    Src.Markets.push_back(TBridgeMarket{72, 103, false, false, QStringLiteral("0"), QStringLiteral("0")});
    // UnitNamed() returns the first unit with a name, so equal names would make the checks below
    // compare the wrong units.
    ASSERT_NE(a.getImportName(), b.getImportName());
    Build();
    TeEngEnergyConversionUnit* aImp = UnitNamed(a.getImportName());
    TeEngEnergyConversionUnit* aExp = UnitNamed(a.getExportName());
    ASSERT_TRUE(aImp && aExp);
    // A's import: not while A exports (a market in dependencies is no independent unit),
    // and not while B imports or exports; A's export has no list.
    ASSERT_EQ(aImp->DependencyList().Count(), 3);
    EXPECT_EQ(aImp->DependencyList().Items(0)->DependencyECU(), aExp);
    EXPECT_EQ(aImp->DependencyList().Items(1)->DependencyECU(), UnitNamed(b.getImportName()));
    EXPECT_EQ(aImp->DependencyList().Items(2)->DependencyECU(), UnitNamed(b.getExportName()));
    EXPECT_EQ(aImp->DependencyList().Items(1)->RelationShip(), -1);
    EXPECT_EQ(aExp->DependencyList().Count(), 0);
    // C lists A but has its dependencies off: nothing, and it stays independent; B is
    // listed by A, so it is not.
    EXPECT_EQ(UnitNamed(c.getExportName())->DependencyList().Count(), 0);
    EXPECT_TRUE(UnitNamed(c.getImportName())->IsSpecialSingleInputOutputUnit());
    EXPECT_FALSE(aImp->IsSpecialSingleInputOutputUnit());
    EXPECT_FALSE(UnitNamed(b.getImportName())->IsSpecialSingleInputOutputUnit());
}

// The market's external id 900 leads straight to the spot series, and through the prognosis table
// to series 901.
TEST_F(CostsFixture, MarketSeriesLookups)
{
    TPriorityPeriods& a = AddMarket();
    TTimeValue spot, prognosis;
    spot.InsertTimeValue(Start, 42);
    prognosis.InsertTimeValue(Start, 43);
    a.SetExternID(900);
    Data.Series[900] = &spot;
    Data.Prognosis[900] = 901;
    Data.Series[901] = &prognosis;
    Build();
    // A fixed-tariff market has no spot price; its period series is its tariff index.
    EXPECT_EQ(Bridge->MarketSpotPriceSeries(0), nullptr);
    // Index -1 still finds the first market's tariff index here, whereas the spot price lookup
    // below answers null for -1.
    EXPECT_EQ(Bridge->MarketPeriodSeries(-1), &a.PriorityGroupNdxTV());
    // Changed after the build: the lookups read the market's type at each call, so no rebuild is
    // needed.
    a.SetMarketType(mtSpotMarketAuto);
    EXPECT_EQ(Bridge->MarketSpotPriceSeries(0), &spot);
    EXPECT_EQ(Bridge->MarketSpotPriceSeries(-1), nullptr);
    EXPECT_EQ(Bridge->MarketPeriodSeries(0), &prognosis);
    // There is one market, so index 1 is out of range and gives null.
    EXPECT_EQ(Bridge->MarketPeriodSeries(1), nullptr);
}

TEST_F(CostsFixture, SpotMarketCostsOfferThePrognosisPriceOptimisedImportIsSized)
{
    Src.F.UseMilpSolver = true;
    Src.F.OptiCalculationInProgress = true;
    Src.Costs[ectPeakImported] = 1;
    TPriorityPeriods& m = AddMarket();
    m.SetMarketType(mtSpotMarketAuto);
    m.SetExternID(900);
    m.OptiUsed = true;
    // Sizing applies to the import direction alone, with 30 as the upper limit that replaces the
    // capacity taken from demand.
    m.OptiCapacityDir = etDirImport;
    m.OptiUpperValue = 30;
    TTimeValue prognosis;
    // Starts a day early so that the first steps already have a price.
    prognosis.InsertTimeValue(Start - 1, 40);
    prognosis.InsertTimeValue(Start + 0.5, 60);  // from 12:00
    Data.Prognosis[900] = 901;
    Data.Series[901] = &prognosis;
    // Returns the spot price the formula carries at the call, so each cost shows which price was
    // set for its step.
    Data.Gpepcu = [](TDateTime, const TKXArtExpression* A) { return A ? A->NPOSpotPrice() : -1.0; };
    Build();
    TeEngEnergyConversionUnit* imp = Ctx.fExternalElectricityMapping->ImportECUList.value(0);
    TeEngEnergyConversionUnit* exp = Ctx.fExternalElectricityMapping->ExportECUList.value(0);
    ASSERT_TRUE(imp && exp);
    TeEngBaseDataLoads* in = Entry(imp, "Electricity")->Output();
    EXPECT_DOUBLE_EQ(in->GetCost(1), -40);
    // Step 14 starts at 13:00, after the change at 12:00; step 1 starts at midnight and still has
    // 40. No spot series is given, so both prices come from the prognosis.
    EXPECT_DOUBLE_EQ(in->GetCost(14), -60);
    EXPECT_DOUBLE_EQ(imp->PeakCost(), 0);  // the peak cost is priced without a spot price
    EXPECT_DOUBLE_EQ(in->GetValue(3)[0], 30);
    // A capacity still to be sized must be able to run at any part of its upper limit of 30.
    EXPECT_TRUE(imp->AllowPartialLoad());
    // The sized direction carries the market's annuitized investment cost instead of the infinite
    // cost of a fixed one.
    EXPECT_DOUBLE_EQ(imp->CapacityCostAtDeltaEquals1(), m.optiAnnuitizedInvestCost());
    EXPECT_EQ(exp->CapacityCostAtDeltaEquals1(), EngInfinite);  // only the import is sized
    ExpectPaymentsNeutral();
}

}  // namespace kx
