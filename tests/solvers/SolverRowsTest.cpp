// The rows the model writes for balances, storages, transmissions, unit flows and
// commitment, read as text.
#include "solvers/SolverCalc.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace kx::test {
namespace {

// An engine model of a plant and its solver model, with look-ups of the rows.
struct TRowModel {
    std::unique_ptr<TeEngCalculation> Eng;
    std::unique_ptr<TKxSolverCalc> Calc;

    explicit TRowModel(const TMilpPlant& p) : Eng(BuildMilpEngine(p)), Calc(new TKxSolverCalc(Eng.get(), solvEngCbc))
    {
        Calc->SetLpRoundTo(0);
    }
    TeEngEnergyConversionUnit* Unit(int32_t i, int32_t node = 0) const
    {
        return Eng->Nodes().Items(node)->EnergyConversionUnits().Items(i);
    }
    void Create() { Calc->CreateModel(); }
    bool Has(const std::string& row) const
    {
        const auto& rows = Calc->Constraints();
        return std::any_of(rows.begin(), rows.end(), [&](const TKxSolverConstraint& c) { return c.FConstraint == row; });
    }
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const TKxSolverConstraint& c : Calc->Constraints())
            if (c.FConstraint.find(part) != std::string::npos) ++n;
        return n;
    }
    const TKxSolverVariable* Var(const std::string& name) const { return Calc->Variables().Find(name); }
    std::string Num(double v) const { return Calc->FormatLpNumber(v); }
    // The GLPK check of the whole file.
    void ExpectValidLp() const
    {
        if (!HaveProgram(QStringLiteral("glpsol"))) return;
        const QString file = QDir(NewTempFolder(QStringLiteral("rows"))).filePath(QStringLiteral("m.lp"));
        Calc->WriteLp(file);
        QString log;
        EXPECT_TRUE(GlpsolAccepts(file, log)) << log.toStdString();
    }
};

double RowsDemandAt(const TMilpPlant& p, int32_t k)
{
    return p.Balances.front().Demand[size_t(k)];
}

TEST(SolverRowsBalance, StorageRowsLossesAndTheFirstStep)
{
    TMilpPlant p = BoilerPlant(4);
    p.Stores.push_back(TMilpStore{0, 0, 100.0, 20.0, 30.0, 2.0, 10.0});
    TRowModel m(p);
    m.Create();
    EXPECT_TRUE(m.Has("StETYPE_0_0_0_0 = 20"));
    EXPECT_TRUE(m.Has("StETYPE_0_0_0_3 >= 30"));
    // r = (10 - 2) / 100; the loss at empty adds to the demand.
    for (int32_t t = 1; t <= 3; ++t)
        EXPECT_TRUE(m.Has(" - 1.08 StETYPE_0_0_0_" + std::to_string(t) + " + 1 StETYPE_0_0_0_" + std::to_string(t - 1) +
                          " + 15 DECU_0_0_1_" + std::to_string(t) + " = " + m.Num(RowsDemandAt(p, t) + 2.0)))
            << t;
    // Step 0 has no balance: no segment variable and no row over it.
    EXPECT_EQ(m.Var("DECU_0_0_1_0"), nullptr);
    EXPECT_EQ(m.Count(" = " + m.Num(RowsDemandAt(p, 0) + 2.0)), 0);
    EXPECT_EQ(m.Var("StETYPE_0_0_0_2")->FHiBound, 100.0);
    m.ExpectValidLp();
}

TEST(SolverRowsBalance, TransmissionsClosedStepsLossesAndOneCapacity)
{
    TMilpPlant p = TwoSitePlant(4);
    TRowModel m(p);
    TeEngTransmission* tr = nullptr;
    for (int32_t i = 0; i < m.Eng->Transmissions().Count(); ++i)
        if (m.Eng->Transmissions().Items(i)->NodeFrom()->NodeIndex() == 0) tr = m.Eng->Transmissions().Items(i);
    ASSERT_NE(tr, nullptr);
    tr->SetTRmax(2, 0.0);
    tr->SetCapacityCost(7.0);
    tr->SetMaxCapacity(50.0);
    m.Create();
    EXPECT_EQ(m.Var("TrETYPE_0_0_1_2"), nullptr);
    ASSERT_NE(m.Var("TrETYPE_0_0_1_1"), nullptr);
    EXPECT_EQ(m.Var("TrETYPE_0_0_1_1")->FHiBound, KxSolverInfinite);
    EXPECT_EQ(m.Var("TransCap0")->FHiBound, 50.0);
    EXPECT_EQ(m.Calc->ObjectiveElems().ValueOf("TransCap0"), 7.0);
    EXPECT_TRUE(m.Has("TransCap0 - TrETYPE_0_0_1_3 >= 0"));
    EXPECT_EQ(m.Calc->ObjectiveElems().ValueOf("TrETYPE_0_0_1_1"), 0.5);
    // The reverse direction has no room: no variable at all.
    EXPECT_EQ(m.Var("TrETYPE_0_1_0_1"), nullptr);
    // Closed at step 2, the receiving node still carries the loss.
    const double d = p.Balances[1].Demand[2];
    EXPECT_TRUE(m.Has(" + 20 DECU_0_1_1_2 = " + m.Num(d + 0.3)));
    EXPECT_TRUE(m.Has(" + TrETYPE_0_0_1_1 + 20 DECU_0_1_1_1 = " + m.Num(p.Balances[1].Demand[1] + 0.3)));
    m.ExpectValidLp();
}

// Power of a CHP unit that may not leave its site (only its heat may go over the line),
// with a free power link between the sites as every multi-site model has one: what
// another unit of the site takes (here the grid that buys it) is the site's own use, so
// the unit runs as if it could send its power anywhere.
TEST(SolverRowsBalance, OutputKeptOnItsSiteServesTheSitesOwnUnits)
{
    if (!HaveProgram(QStringLiteral("cbc"))) GTEST_SKIP() << "cbc not installed";
    TMilpPlant p = TwoSitePlant(4);
    p.Transmissions.push_back(TMilpTransmission{2, 0, 1, 1e6, 0.0, 0.0});
    p.Transmissions.push_back(TMilpTransmission{2, 1, 0, 1e6, 0.0, 0.0});
    TMilpUnit chp;
    chp.Name = QStringLiteral("CHP");
    chp.Lines = {TMilpLine{0, false, 4.0, 0.0, 0.0}, TMilpLine{2, false, 3.6, 0.0, 0.0},
                 TMilpLine{1, true, 8.6, 0.0, 30.0}};
    p.Units.push_back(chp);
    TMilpUnit grid;
    grid.Name = QStringLiteral("Grid");
    grid.Lines = {TMilpLine{2, true, 100.0, 0.0, -60.0}};
    p.Units.push_back(grid);
    const auto objective = [&](bool PowerMayLeave) {
        TRowModel m(p);
        TeEngEnergyType* el = m.Eng->EnergyTypes().Items(2);
        m.Unit(1)->EnergyTypes().GetItemByEnergyTypeNoAdd(el)->Output()->SetTransmitToOthersAllowed(PowerMayLeave);
        m.Create();
        const QString file = QDir(NewTempFolder(QStringLiteral("rows"))).filePath(QStringLiteral("keep.lp"));
        m.Calc->WriteLp(file);
        const TSolverRun run = RunCbc(file);
        EXPECT_TRUE(run.Ok) << run.Output.toStdString();
        EXPECT_GT(run.Values.count(QStringLiteral("DECU_1_0_1_1")) ? run.Values.at(QStringLiteral("DECU_1_0_1_1")) : 0.0,
                  0.99)
            << "the CHP unit stands still";
        return run.Objective;
    };
    EXPECT_NEAR(objective(false), objective(true), 1e-6);
}

TEST(SolverRowsBalance, DemandNothingCanMeetMarksTheModelInfeasible)
{
    TMilpPlant p = BoilerPlant(4);
    p.Nodes = 2;
    p.Balances.push_back(MilpDemand(1, 0, std::vector<double>(5, 3.0)));
    // A supply of an ignored type gets no variables.
    TMilpBalance gas = MilpDemand(0, 1, {});
    gas.Supply = true;
    p.Balances.push_back(gas);
    TRowModel m(p);
    m.Create();
    EXPECT_TRUE(m.Calc->InfeasibleInCreateModel());
    EXPECT_EQ(m.Var("SuETYPE_1_0_1"), nullptr);
}

TEST(SolverRowsUnits, SegmentsSignsAndSkippedSteps)
{
    TMilpPlant p = BoilerPlant(6);
    TMilpUnit falling;
    falling.Name = QStringLiteral("Falling");
    falling.Lines = {TMilpLine{0, false, 4.0, 10.0, 2.0}};  // gives less the higher it runs
    p.Units.push_back(falling);
    TRowModel m(p);
    TeEngEnergyConversionUnit* boiler = m.Unit(0);
    for (int32_t k = 0; k <= p.N; ++k) boiler->SetPriority(0, k, 7.0);
    boiler->SetUserLocked(2, true);
    boiler->SetDelta(3, -1.0);
    boiler->MaxDeltaMatrix().Set(0, 4, 0.0);
    boiler->SetMinDeltaAt(5, 0.4);
    m.Create();
    EXPECT_TRUE(m.Has(" + 15 DECU_0_0_1_1 + 10 OnECU_1_0_0_1 - 6 DECU_1_0_1_1 = " + m.Num(RowsDemandAt(p, 1))));
    // The falling segment's cost stays positive.
    EXPECT_EQ(m.Calc->ObjectiveElems().ValueOf("DECU_1_0_1_1"), 12.0);
    EXPECT_EQ(m.Calc->ObjectiveElems().ValueOf("OnECU_1_0_0_1"), 20.0);
    for (int32_t t : {2, 3, 4}) {
        EXPECT_EQ(m.Var("OnECU_0_0_0_" + std::to_string(t)), nullptr) << t;
        EXPECT_EQ(boiler->GetUsedPriority(t), 7.0);
    }
    // With a lowest operating point above 0 and two load values: no segment, the
    // lowest load alone.
    EXPECT_EQ(m.Var("DECU_0_0_1_5"), nullptr);
    EXPECT_TRUE(m.Has(" + 6 OnECU_0_0_0_5 + 10 OnECU_1_0_0_5 - 6 DECU_1_0_1_5 = " + m.Num(RowsDemandAt(p, 5))));
    m.ExpectValidLp();
}

TEST(SolverRowsUnits, SegmentBoundsFollowTheModelledSpan)
{
    // Three load values; from the lowest operating point 0.5 one segment of 0.5 models
    // the loads 6 to 10. The highest operating point bounds the fill of that segment.
    TMilpPlant p = BoilerPlant(5);
    p.Units[0].Lines = {TMilpLine{0, false, 10.0, 2.0, 0.0}};
    TRowModel m(p);
    TeEngEnergyConversionUnit* u = m.Unit(0);
    TeEngOutput* out = u->EnergyTypes().Items(0)->Output();
    const double row[] = {10.0, 6.0, 2.0};
    for (int32_t k = 0; k <= p.N; ++k) out->SetValue(k, row);
    u->SetMinDelta(0.5);
    const double maxDelta[] = {1.0, 0.75, 1.0, 0.5, 0.6};
    const double fill[] = {0.0, 0.5, 1.0, 0.0, 0.2};
    for (int32_t t = 1; t <= 4; ++t) u->MaxDeltaMatrix().Set(0, t, maxDelta[t]);
    m.Create();
    for (int32_t t = 1; t <= 4; ++t) {
        const TKxSolverVariable* d = m.Var("DECU_0_0_1_" + std::to_string(t));
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->FHiBound, fill[t], 1e-12) << t;
        EXPECT_EQ(m.Var("DECU_0_0_2_" + std::to_string(t)), nullptr);
    }
    EXPECT_TRUE(m.Has(" + 6 OnECU_0_0_0_1 + 4 DECU_0_0_1_1 = " + m.Num(RowsDemandAt(p, 1))));
}

TEST(SolverRowsUnits, PeakFollowsTheUnitsFlow)
{
    TMilpPlant p = BoilerPlant(3);
    p.Units[0].Lines[0].Low = 5.0;
    p.Units[0].PeakCost = 100.0;
    TRowModel m(p);
    m.Create();
    EXPECT_TRUE(m.Has("ECUPeakECU_0_0_0 - 5 OnECU_0_0_0_1 - 10 DECU_0_0_1_1 >= 0"));
    EXPECT_TRUE(m.Has("ECUPeakECU_0_0_0 - 5 OnECU_0_0_0_2 - 10 DECU_0_0_1_2 >= 0"));
    EXPECT_EQ(m.Count("ECUPeak"), 2);  // the heat line only, not the fuel
    EXPECT_EQ(m.Calc->ObjectiveElems().ValueOf("ECUPeakECU_0_0_0"), 100.0);
    EXPECT_EQ(m.Var("DECU_0_0_0_1"), nullptr);
}

TEST(SolverRowsUnits, SelfUseFlowsSplitIntoMarketAndOwnUse)
{
    TMilpPlant p = ChpBoilerStorePlant(3);
    TRowModel m(p);
    TeEngEnergyType* el = m.Eng->EnergyTypes().Items(2);
    TeEngOutput* chpEl = m.Unit(0)->EnergyTypes().GetItemByEnergyTypeNoAdd(el)->Output();
    for (int32_t k = 0; k <= p.N; ++k) chpEl->SetMarketCost(k, -50.0);
    ASSERT_TRUE(el->IsSelfUseType());
    TeEngEnergyConversionUnit* market = m.Eng->AddEnergyConversionUnit(0, QStringLiteral("Market"), 9);
    market->AddInput(el, 2, {100.0, 0.0});
    market->SetIsMarket(true);
    market->SetIsSpecialSingleInputOutputUnit(true);
    m.Create();
    EXPECT_EQ(m.Var("EcuMarket_ECU_0_0_ETYPE_2_0"), nullptr);
    ASSERT_NE(m.Var("EcuMarket_ECU_0_0_ETYPE_2_1"), nullptr);
    EXPECT_EQ(m.Var("EcuMarket_ECU_2_0_ETYPE_2_1"), nullptr);
    EXPECT_EQ(m.Calc->ObjectiveElems().ValueOf("EcuMarket_ECU_0_0_ETYPE_2_1"), -50.0);
    EXPECT_TRUE(m.Has("- EcuMarket_ECU_0_0_ETYPE_2_1 - EcuSelfUse_ECU_0_0_ETYPE_2_1 + 5 OnECU_0_0_0_1 + 5 DECU_0_0_1_1 = 0"));
    EXPECT_TRUE(m.Has("- DECU_2_0_0_1 + EcuMarket_ECU_0_0_ETYPE_2_1 = 0"));
    m.ExpectValidLp();
}

// --- commitment ------------------------------------------------------------------------------

TEST(SolverRowsCommitment, RunBlocksOffTimesAndInitialState)
{
    TMilpPlant p = BoilerPlant(6);
    TRowModel m(p);
    TeEngEnergyConversionUnit* u = m.Unit(0);
    u->AddStartGroupLengths({3});
    u->SetMinTimeBetweenStarts(2);
    u->SetDelta(0, 0.6);
    m.Create();
    EXPECT_TRUE(m.Has("OnECU_0_0_0_0 = 1"));
    // At the second-last step a start has two On terms against three: it cannot start.
    EXPECT_TRUE(m.Has("3 StartECU_0_0_4 - OnECU_0_0_0_4 - OnECU_0_0_0_5 <= 0"));
    EXPECT_TRUE(m.Has("3 StartECU_0_0_2 - OnECU_0_0_0_2 - OnECU_0_0_0_3 - OnECU_0_0_0_4 <= 0"));
    EXPECT_TRUE(m.Has("StopECU_0_0_2 + OnECU_0_0_0_3 <= 1"));
    EXPECT_TRUE(m.Has("- OnECU_0_0_0_1 + OnECU_0_0_0_2 - StartECU_0_0_2 + StopECU_0_0_2 = 0"));
    // Each commitment row once, although the unit meets two energy types.
    EXPECT_EQ(m.Count("- OnECU_0_0_0_1 + OnECU_0_0_0_2 - StartECU_0_0_2"), 1);
    m.ExpectValidLp();
}

TEST(SolverRowsCommitment, BlocksAcrossMidnight)
{
    for (bool allowed : {false, true}) {
        TRowModel m(BoilerPlant(30));
        TeEngEnergyConversionUnit* u = m.Unit(0);
        u->AddStartGroupLengths({4});
        u->SetAllowBlocksAcrossMidnight(allowed);
        m.Create();
        // Step 23 starts at 22:00: its block of four hours would end after midnight.
        EXPECT_EQ(m.Has("StartECU_0_0_23 = 0"), !allowed);
        EXPECT_FALSE(m.Has("StartECU_0_0_21 = 0"));
    }
}

TEST(SolverRowsCommitment, DependenciesAndMustRun)
{
    TMilpPlant p = BoilerPlant(5);
    p.Units.push_back(MilpBoiler(0, QStringLiteral("Second"), 10.0, 0.0, 0.9, 40.0));
    TRowModel m(p);
    TeEngEnergyConversionUnit* a = m.Unit(0);
    TeEngEnergyConversionUnit* b = m.Unit(1);
    a->AddECUDependency(b, 1, true, 0.0);
    b->SetDelta(3, -1.0);
    b->SetMustRun(4, true);
    m.Create();
    EXPECT_TRUE(m.Has("OnECU_0_0_0_3 = 0"));
    EXPECT_TRUE(m.Has("OnECU_0_0_0_2 - OnECU_1_0_0_2 <= 0"));
    EXPECT_TRUE(m.Has("OnECU_1_0_0_4 >= 1"));
    EXPECT_FALSE(m.Has("OnECU_1_0_0_2 >= 1"));

    TRowModel n(p);
    n.Unit(0)->AddECUDependency(n.Unit(1), -1, true, 0.0);
    n.Create();
    EXPECT_TRUE(n.Has("OnECU_0_0_0_2 + OnECU_1_0_0_2 <= 1"));
}

TEST(SolverRowsCommitment, UnitChangesAtMostOnceInAWindow)
{
    for (bool lockSix : {false, true}) {
        TMilpPlant p = BoilerPlant(10);
        p.Units.push_back(MilpBoiler(0, QStringLiteral("Second"), 10.0, 0.0, 0.9, 40.0));
        TRowModel m(p);
        TeEngEnergyConversionUnit* u = m.Unit(0);
        u->SetUnitChangeFrequency(3);
        if (lockSix) u->SetUserLocked(6, true);
        m.Create();
        const std::string window = " +1 UnitChangeECU_0_0_5 +1 UnitChangeECU_0_0_6 +1 UnitChangeECU_0_0_7 <= 1";
        EXPECT_EQ(m.Has(window), !lockSix);
        EXPECT_TRUE(m.Has(" +1 UnitChangeECU_0_0_8 +1 UnitChangeECU_0_0_9 <= 1"));
        EXPECT_TRUE(m.Has(" - DECU_0_0_1_5 + DECU_0_0_1_4 -1 UnitChangeECU_0_0_5 <= 0"));
        EXPECT_TRUE(m.Has("OnECU_0_0_0_5 - OnECU_0_0_0_4 - UnitChangeECU_0_0_5 <= 0"));
        EXPECT_EQ(m.Var("UnitChangeECU_0_0_1"), nullptr);  // not before step 2
        m.ExpectValidLp();
    }
}

TEST(SolverRowsCommitment, FixedPeriods)
{
    TRowModel m(BoilerPlant(14));
    m.Eng->SetCalcStartTimestepOffset(1);
    TeEngEnergyConversionUnit* u = m.Unit(0);
    u->AddStartGroupLengths({4});
    u->SetOperationInFixedPeriods(true);
    m.Create();
    auto pair = [](int32_t j) {
        return "StartECU_0_0_" + std::to_string(j) + " + StopECU_0_0_" + std::to_string(j);
    };
    for (int32_t j = 0; j <= 2; ++j) {
        EXPECT_TRUE(m.Has("StartECU_0_0_" + std::to_string(j) + " = 0")) << j;
        EXPECT_TRUE(m.Has("StopECU_0_0_" + std::to_string(j) + " = 0")) << j;
    }
    // Step 3 is free: no fixed-period row restricts it.
    EXPECT_FALSE(m.Has("StartECU_0_0_3 = 0"));
    EXPECT_FALSE(m.Has(pair(3) + " <= 1") || m.Has(pair(3) + " = 0"));
    for (int32_t j = 4; j <= 13; ++j) {
        const bool boundary = j % 4 == 0;
        EXPECT_EQ(m.Has(pair(j) + " <= 1"), boundary) << j;
        EXPECT_EQ(m.Has(pair(j) + " = 0"), !boundary) << j;
    }
    m.ExpectValidLp();
}

TEST(SolverRowsCommitment, StartUpAndShutDownPeriods)
{
    TRowModel m(BoilerPlant(8));
    TeEngEnergyConversionUnit* u = m.Unit(0);
    u->AddStartup(2.0);
    u->AddShutdown(1.0);
    m.Create();
    EXPECT_TRUE(m.Has("StartECU_0_0_3 + StopECU_0_0_3 <= 1"));
    EXPECT_TRUE(m.Has("StartECU_0_0_2 = 0"));  // off before the period
    EXPECT_FALSE(m.Has("StartECU_0_0_3 = 0"));
    EXPECT_TRUE(m.Has("StopECU_0_0_1 + StopECU_0_0_2 + StopECU_0_0_3 + OnECU_0_0_0_4 <= 1"));
    // The balance at step 3 holds the start-up loads of the starts at 4 and 5 and the
    // shut-down load of the stop at 3.
    int found = 0;
    for (const TKxSolverConstraint& c : m.Calc->Constraints())
        if (c.FConstraint.find("DECU_0_0_1_3") != std::string::npos &&
            c.FConstraint.find("StartECU_0_0_4") != std::string::npos &&
            c.FConstraint.find("StartECU_0_0_5") != std::string::npos &&
            c.FConstraint.find("StopECU_0_0_3") != std::string::npos)
            ++found;
    EXPECT_EQ(found, 1);
    m.ExpectValidLp();
}

}  // namespace
}  // namespace kx::test
