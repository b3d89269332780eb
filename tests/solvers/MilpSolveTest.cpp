// The fixture plants written as LP files: GLPK reads them, CBC solves them, and the
// optimum equals that of the same system modelled independently (Python, scipy).
#include "solvers/SolverCalc.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kx::test {
namespace {

struct TMilpSolveCase {
    const char* Name;
    std::function<TMilpPlant()> Plant;
    bool ForceMustRunAsOn = true;
};

// Solves the plant's LP with CBC and gives the objective (NaN when anything failed).
double SolveMilpPlant(const TMilpPlant& plant, bool forceMustRunAsOn, const QString& name, TSolverRun* runOut = nullptr)
{
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxSolverCalc calc(eng.get(), solvEngCbc);
    calc.SetForceUseMustRunAsOn(forceMustRunAsOn);
    calc.CreateModel();
    EXPECT_FALSE(calc.InfeasibleInCreateModel());
    const QString file = QDir(NewTempFolder(QStringLiteral("milp"))).filePath(name + QStringLiteral(".lp"));
    EXPECT_EQ(calc.WriteLp(file), file);
    QString log;
    EXPECT_TRUE(GlpsolAccepts(file, log)) << log.toStdString();
    TSolverRun run = RunCbc(file);
    EXPECT_TRUE(run.Ok) << run.Status.toStdString() << "\n" << run.Output.toStdString();
    if (runOut) *runOut = run;
    return run.Ok ? run.Objective : NAN;
}

class MilpSolve : public ::testing::TestWithParam<TMilpSolveCase> {
protected:
    void SetUp() override
    {
        if (!HaveProgram(QStringLiteral("cbc")) || !HaveProgram(QStringLiteral("glpsol")))
            GTEST_SKIP() << "cbc or glpsol missing (scripts/install-deps.sh)";
    }
};

TEST_P(MilpSolve, OptimumEqualsIndependentModel)
{
    const TMilpSolveCase& c = GetParam();
    const TMilpPlant plant = c.Plant();
    const double objective = SolveMilpPlant(plant, c.ForceMustRunAsOn, QString::fromLatin1(c.Name));
    QString error;
    double expected = ReferenceObjective(plant, error);
    ASSERT_FALSE(std::isnan(expected)) << error.toStdString();
    if (!c.ForceMustRunAsOn) {
        // A must-run unit at fixed load is a constant of the balance: its fuel cost is
        // not in the objective.
        for (const TMilpUnit& u : plant.Units)
            if (u.MustRun)
                for (const TMilpLine& l : u.Lines) expected -= l.Price * l.Full * plant.L * double(plant.N - 1);
    }
    EXPECT_NEAR(objective, expected, 1e-6 * std::max(1.0, std::fabs(expected)));
}

TMilpPlant MilpSameTypeInOut()
{
    // A heat booster takes heat and gives more (with electricity): one part with an
    // input and an output of the same energy type.
    TMilpPlant p = BoilerPlant(13);
    TMilpUnit booster;
    booster.Name = QStringLiteral("Booster");
    booster.Lines = {TMilpLine{0, false, 8.0, 2.0, 0.0}, TMilpLine{0, true, 5.0, 1.5, 0.0},
                     TMilpLine{2, true, 3.0, 0.5, 0.0}};
    p.Units.push_back(booster);
    TMilpBalance el = MilpDemand(0, 2, {});
    el.Supply = true;
    el.SupplyCost.assign(size_t(p.N) + 1, 40.0);
    p.Balances.push_back(el);
    return p;
}

TMilpPlant MilpPeakPlant()
{
    // The boiler's peak is priced: a store shaves it.
    TMilpPlant p = BoilerPlant(13);
    p.Units[0].PeakCost = 100.0;
    p.Stores.push_back(TMilpStore{0, 0, 30.0, 5.0, 5.0});
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MilpSolve,
    ::testing::Values(TMilpSolveCase{"Boiler", [] { return BoilerPlant(25); }},
                      TMilpSolveCase{"ChpBoilerStore", [] { return ChpBoilerStorePlant(25); }},
                      TMilpSolveCase{"TwoSites", [] { return TwoSitePlant(25); }},
                      TMilpSolveCase{"MustRun", [] { return MustRunPlant(25); }},
                      TMilpSolveCase{"MustRunAtFixedLoad", [] { return MustRunPlant(25); }, false},
                      TMilpSolveCase{"StartCosts", [] { return StartCostPlant(25); }},
                      TMilpSolveCase{"SameTypeInAndOut", MilpSameTypeInOut},
                      TMilpSolveCase{"PricedPeak", MilpPeakPlant}),
    [](const ::testing::TestParamInfo<TMilpSolveCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kx::test
