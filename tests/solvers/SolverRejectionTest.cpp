// A dump that takes only what the outputs allowed to dump give: two units that earn by
// running beside a heat demand of 1 MW, the second alone allowed to dump. Solved by CBC
// from the LP file; the optima are worked out by hand below.
#include "solvers/SolverCalc.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

struct TDumpCase {
    const char* Name;
    bool OnlyAllowed;  // the dump takes only the allowed outputs' flows
    bool MustRun;      // the allowed unit runs at fixed load (a constant of the balance)
    double PerStep;    // the optimum's objective per step
};
void PrintTo(const TDumpCase& C, std::ostream* Os) { *Os << C.Name; }

class SolverRejection : public ::testing::TestWithParam<TDumpCase> {
protected:
    void SetUp() override
    {
        if (!HaveProgram(QStringLiteral("cbc"))) GTEST_SKIP() << "cbc missing (scripts/install-deps.sh)";
    }
};

TEST_P(SolverRejection, TheDumpTakesOnlyTheAllowedOutputs)
{
    const TDumpCase& c = GetParam();
    TMilpPlant p;
    p.N = 4;
    p.Types = {QStringLiteral("Heat")};
    p.Ignored = {false};
    TMilpBalance heat = MilpDemand(0, 0, std::vector<double>(size_t(p.N) + 1, 1.0));
    heat.Dump = true;
    p.Balances = {heat};
    TMilpUnit a, b;
    a.Name = QStringLiteral("A");  // earns 10 per MW, up to 4 MW, may not dump
    a.Lines = {TMilpLine{0, false, 4.0, 0.0, -10.0}};
    b.Name = QStringLiteral("B");  // earns 5 per MW, up to 3 MW, may dump
    b.Lines = {TMilpLine{0, false, 3.0, 0.0, -5.0}};
    if (c.MustRun) {
        b.Partial = false;
        b.MustRun = true;
    }
    p.Units = {a, b};
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(p);
    TeEngNode* node = eng->Nodes().Items(0);
    TeEngEnergyType* type = eng->EnergyTypes().Items(0);
    TeEngDump* dump = node->EnergyTypes().GetItemByEnergyType(type)->Dump();
    ASSERT_NE(dump, nullptr);
    TeEngOutput* allowed = node->EnergyConversionUnits().Items(1)->EnergyTypes().GetItemByEnergyTypeNoAdd(type)->Output();
    for (int32_t t = 0; t <= p.N; ++t) {
        allowed->SetDumpAllowed(t, true);
        if (c.OnlyAllowed) dump->SetOnlyAllowedOutputs(t, true);
    }
    TKxSolverCalc calc(eng.get(), solvEngCbc);
    calc.SetForceUseMustRunAsOn(!c.MustRun);
    calc.CreateModel();
    ASSERT_FALSE(calc.InfeasibleInCreateModel());
    const QString file = QDir(NewTempFolder(QStringLiteral("milp"))).filePath(QString::fromLatin1(c.Name) + ".lp");
    ASSERT_EQ(calc.WriteLp(file), file);
    const TSolverRun run = RunCbc(file);
    ASSERT_TRUE(run.Ok) << run.Status.toStdString() << "\n" << run.Output.toStdString();
    EXPECT_NEAR(run.Objective, c.PerStep * double(p.N - 1), 1e-6);
}

// Both at full load dump 6 MW where anything may go; with only B's flow, A makes no more
// than the 1 MW of demand beyond what B dumps: A 1, B 3 dumped whole, -10 - 15 = -25. B at
// fixed load is a constant (its earnings outside the objective): A alone, at 1 MW, -10.
INSTANTIATE_TEST_SUITE_P(Dumps, SolverRejection,
                         ::testing::Values(TDumpCase{"AnyOutput", false, false, -55},
                                           TDumpCase{"OnlyTheAllowedOutputs", true, false, -25},
                                           TDumpCase{"AMustRunUnitsConstantFlow", true, true, -10}),
                         [](const ::testing::TestParamInfo<TDumpCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx::test
