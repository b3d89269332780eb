// HiGHS end to end through the project's wrapper on npm "highs" (WebAssembly under
// node): the command line and options file the model writes, the console lines and
// solution file it reads back, on the fixture plants against the independent reference.
#include "solvers/SolverCalc.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace kx::test {
namespace {

class SolverHighsRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString folder = QDir(DataDir()).filePath(QStringLiteral("../../solvers/highs"));
        Wrapper = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("highs-cli.js")));
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            GTEST_SKIP() << "node missing (scripts/install-deps.sh)";
        if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("node_modules/highs/package.json"))))
            GTEST_SKIP() << "npm package highs missing (scripts/install-deps.sh)";
        ASSERT_TRUE(QFileInfo(Wrapper).isExecutable()) << Wrapper.toStdString();
    }
    QString Wrapper;
};

TEST_F(SolverHighsRun, SolvesTheFixturePlantsLikeTheReference)
{
    struct THighsPlantCase {
        const char* Name;
        TMilpPlant Plant;
    };
    const THighsPlantCase cases[] = {{"chp-boiler-store", ChpBoilerStorePlant(13)},
                                     {"two-sites", TwoSitePlant(9)},
                                     {"start-costs", StartCostPlant(12)}};
    for (const THighsPlantCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(c.Plant);
        TKxSolverCalc calc(eng.get(), solvEngHiGHS);
        calc.SetLpRoundTo(0);
        calc.SetHiGHSLocalPath(Wrapper);
        calc.CreateModel();
        const QString folder = NewTempFolder(QStringLiteral("highs"));
        const QString lp = calc.WriteLp(QDir(folder).filePath(QStringLiteral("m.lp")));
        const QString sol = calc.CalculateLp(0.0, 60, lp, QString(), QString());
        ASSERT_EQ(calc.SolverErr(), solvErrOk) << calc.SolverOutput().toStdString();
        EXPECT_EQ(sol, QDir(folder).filePath(QStringLiteral("m.sol")));
        EXPECT_TRUE(calc.SolverEngineVersion().startsWith(QLatin1String("Version 1.15"))) << calc.SolverEngineVersion().toStdString();
        // The options file the model wrote was read by the wrapper.
        QFile options(QDir(folder).filePath(QStringLiteral("m.options")));
        ASSERT_TRUE(options.open(QIODevice::ReadOnly));
        EXPECT_TRUE(options.readAll().startsWith("mip_rel_gap="));
        ASSERT_TRUE(calc.ReadSol(sol, false));
        QString error;
        const double expected = ReferenceObjective(c.Plant, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_NEAR(calc.ResultObjective(), expected, 1e-6 * std::max(1.0, std::fabs(expected)));
        calc.SolutionToModel();
    }
}

TEST_F(SolverHighsRun, ASolutionFileCutShortIsASolverError)
{
    // HiGHS's own solution file, cut after its seventh line ("# Columns N"): it says
    // "Optimal" and "Feasible" but gives no value (the solve counted as a success).
    const QString folder = NewTempFolder(QStringLiteral("highs-cut"));
    const QString program = QDir(folder).filePath(QStringLiteral("highs-cut"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n\"" + Wrapper.toUtf8() +
                "\" \"$@\"\nrc=$?\nwhile [ $# -gt 0 ]; do [ \"$1\" = --solution_file ] && sol=$2; shift; done\n"
                "head -n 7 \"$sol\" > \"$sol.cut\" && mv \"$sol.cut\" \"$sol\"\nexit $rc\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(BoilerPlant(5));
    TKxSolverCalc calc(eng.get(), solvEngHiGHS);
    calc.SetHiGHSLocalPath(program);
    calc.CreateModel();
    const QString lp = calc.WriteLp(QDir(folder).filePath(QStringLiteral("m.lp")));
    EXPECT_TRUE(calc.CalculateLp(0.0, 60, lp, QString(), QString()).isEmpty());
    EXPECT_EQ(calc.SolverErr(), solvErrUnknown) << calc.SolverOutput().toStdString();
    EXPECT_TRUE(calc.SolverErrOutput().contains(QStringLiteral("gives 0 of the %1 columns").arg(calc.Variables().Count())))
        << calc.SolverErrOutput().toStdString();
}

TEST_F(SolverHighsRun, InfeasibleModelsAndUnreadableModels)
{
    TMilpPlant plant = BoilerPlant(5);
    plant.Balances[0].Demand.assign(6, 40.0);  // more than the boiler gives
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxSolverCalc calc(eng.get(), solvEngHiGHS);
    calc.SetHiGHSLocalPath(Wrapper);
    calc.CreateModel();
    const QString folder = NewTempFolder(QStringLiteral("highs"));
    const QString lp = calc.WriteLp(QDir(folder).filePath(QStringLiteral("i.lp")));
    EXPECT_TRUE(calc.CalculateLp(0.01, 5, lp, QString(), QString()).isEmpty());
    EXPECT_EQ(calc.SolverErr(), solvErrProblemIsInfeasible) << calc.SolverOutput().toStdString();

    // A model file the wrapper cannot read is an error, not an empty solution.
    const QString missing = QDir(folder).filePath(QStringLiteral("missing.lp"));
    try {
        calc.CalculateLp(0.01, 0, missing, QString(), QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Cannot read the model file"))) << e.Message().toStdString();
    }
}

}  // namespace
}  // namespace kx::test
