// HiGHS end to end through the project's wrapper on npm "highs" (WebAssembly under
// node): the command line and options file the model writes, the console lines and
// solution file it reads back, on the fixture plants against the independent reference.
#include "solvers/SolverCalc.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace kx::test {
namespace {

// Runs the HiGHS wrapper as a child process, partly through TKxSolverCalc and partly by starting
// node directly, and checks what comes back. The model tests share one path: build an engine from
// a plant, create the model, write the LP file into a fresh temporary folder, solve it, then look
// at the error code and the solution path. Two of them feed that path bad input, a truncated
// solution and an infeasible or absent model. The last test bypasses the solve call and compares
// two ways of reading the same LP file. Every test depends on SetUp having found node, the package
// and the wrapper.
class SolverHighsRun : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the bodies use
    // Wrapper without checking it again. Absent tools skip the test, while a wrapper without its
    // execute permission fails it.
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
    // Set by SetUp. The calculation gets it as the solver program, which is why it must be
    // executable; the reader test passes it to node as a script instead.
    QString Wrapper;
};

TEST_F(SolverHighsRun, TheReadBacksTolerancesAreThoseOfThePackage)
{
    // The wrapper gives HiGHS no tolerance: the read-back's are the defaults the
    // installed package declares for its options.
    QFile types(QDir(QFileInfo(Wrapper).path()).filePath(QStringLiteral("node_modules/highs/types.d.ts")));
    ASSERT_TRUE(types.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(types.readAll());
    // Returns -1 when the option or its default is not found. No tolerance is negative, so a
    // changed layout of the declarations fails the comparison instead of passing unnoticed.
    const auto defaultOf = [&](const char* Option) {
        // The default must stand in the doc comment that ends directly before the option's own
        // declaration: only white space may lie between the number, the comment's end and the
        // name. This keeps a neighbouring option's default from being picked up.
        const QRegularExpression re(QStringLiteral("@default ([0-9.eE+-]+)\\s*\\*/\\s*%1:").arg(QLatin1String(Option)));
        const QRegularExpressionMatch m = re.match(text);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    EXPECT_EQ(defaultOf("primal_feasibility_tolerance"), HighsPrimalFeasibilityTolerance);
    EXPECT_EQ(defaultOf("mip_feasibility_tolerance"), HighsMipFeasibilityTolerance);
}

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
        // The calculation gets a bare pointer to the engine, so the engine is declared first and
        // is destroyed last.
        TKxSolverCalc calc(eng.get(), solvEngHiGHS);
        calc.SetLpRoundTo(0);
        calc.SetHiGHSLocalPath(Wrapper);
        calc.CreateModel();
        const QString folder = NewTempFolder(QStringLiteral("highs"));
        const QString lp = calc.WriteLp(QDir(folder).filePath(QStringLiteral("m.lp")));
        const QString sol = calc.CalculateLp(0.0, 60, lp, QString(), QString());
        // Fatal on purpose: the steps below read files that a failed solve need not have left.
        ASSERT_EQ(calc.SolverErr(), solvErrOk) << calc.SolverOutput().toStdString();
        EXPECT_EQ(sol, QDir(folder).filePath(QStringLiteral("m.sol")));
        // The prefix leaves the patch number open: 1.15.1 passes, 1.16.0 does not.
        EXPECT_TRUE(calc.SolverEngineVersion().startsWith(QLatin1String("Version 1.15"))) << calc.SolverEngineVersion().toStdString();
        // The options file the model wrote was read by the wrapper.
        QFile options(QDir(folder).filePath(QStringLiteral("m.options")));
        ASSERT_TRUE(options.open(QIODevice::ReadOnly));
        EXPECT_TRUE(options.readAll().startsWith("mip_rel_gap="));
        ASSERT_TRUE(calc.ReadSol(sol, false));
        QString error;
        const double expected = ReferenceObjective(c.Plant, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The tolerance is relative with a floor: an optimum of 2000 may differ by 0.002, one of
        // 0.5 by 0.000001. Without the floor an optimum of 0 would demand exact equality.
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
        // The script passes its arguments on to the real wrapper, then walks through them to find
        // the value after --solution_file. It cuts into a second file and renames that, since
        // redirecting head onto its own input would empty it first. It ends with the wrapper's
        // exit code, so the damage shows in the file and not in the process result.
        f.write("#!/bin/sh\n\"" + Wrapper.toUtf8() +
                "\" \"$@\"\nrc=$?\nwhile [ $# -gt 0 ]; do [ \"$1\" = --solution_file ] && sol=$2; shift; done\n"
                "head -n 7 \"$sol\" > \"$sol.cut\" && mv \"$sol.cut\" \"$sol\"\nexit $rc\n");
        // Closing flushes the script and releases the write handle; Linux refuses to execute a
        // file that is still open for writing.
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
    // The expected count comes from the model itself, so the message must compare the values found
    // with the variables that were written.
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
    // Caught by hand instead of with EXPECT_THROW because the message is checked too; a normal
    // return is reported as a failure.
    try {
        calc.CalculateLp(0.01, 0, missing, QString(), QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Cannot read the model file"))) << e.Message().toStdString();
    }
}

// The wrapper reads files of the plain form the program writes into arrays itself and
// leaves any other to HiGHS's LP reader: both give the same console report and, byte for
// byte, the same solution file (the columns numbered alike, the same solve).
TEST_F(SolverHighsRun, TheWrappersOwnReaderSolvesAsHiGHSsReader)
{
    struct TLpCase {
        const char* Name;
        bool Own;  // read by the wrapper itself
        const char* Text;
    };
    // No optimum is stated here, as the two readers are compared with each other. The infeasible
    // case (x at least 3 and at most 1) and the unbounded one (x grows at cost -1) extend that to
    // reports without an optimum.
    const TLpCase cases[] = {
        {"every bound form and section", true,
         "Minimize\r\nOBJ: 3 x + 2 y - 1.5E-01 z + w\r\n + 4 b\r\nSubject To\r\n"
         "c1: x + y + z >= 2\r\nc2: - x + 2 y\r\n - z <= 8\r\nc3: x + w = 1\r\nc4: y - b >= -3\r\n"
         "c5: z + w <= 9\r\nc6: 2 x - y >= - 4\r\nBounds\r\nx <= 5\r\ny >= -2\r\nz free\r\n"
         "-inf <= w <= 4\r\n-1 <= v <= 7\r\nu = 2\r\nBinaries\r\nb\r\nGenerals\r\nw\r\nEnd\r\n"},
        {"maximise, LF line ends", true, "Maximize\nOBJ: x + 2 y\nSubject To\nc1: x + y <= 4\nc2: x - y >= -1\nBounds\ny <= 3\nEnd\n"},
        {"infeasible", true, "Minimize\r\nOBJ: x\r\nSubject To\r\nc1: x >= 3\r\nc2: x <= 1\r\nEnd\r\n"},
        {"unbounded", true, "Minimize\r\nOBJ: - x\r\nSubject To\r\nc1: x + y >= 1\r\nEnd\r\n"},
        {"an objective constant", false, "Minimize\r\nOBJ: x + 5\r\nSubject To\r\nc1: x >= 1\r\nEnd\r\n"},
        {"a column twice in a row", false, "Minimize\r\nOBJ: x\r\nSubject To\r\nc1: x + x >= 1\r\nEnd\r\n"},
        {"a ranged row", false, "Minimize\r\nOBJ: x\r\nSubject To\r\nc1: -2 <= x <= 1\r\nEnd\r\n"},
        {"a negative upper bound alone", false, "Minimize\r\nOBJ: x\r\nSubject To\r\nc1: x + y >= -9\r\nBounds\r\nx <= -1\r\nEnd\r\n"},
        {"a sense HiGHS does not read", false, "Minimize\r\nOBJ: x\r\nSubject To\r\nc1: x => 1\r\nEnd\r\n"},
        {"semi-continuous", false, "Minimize\r\nOBJ: x\r\nSubject To\r\nc1: x >= 1\r\nBounds\r\nx <= 9\r\nSemi-continuous\r\nx\r\nEnd\r\n"},
    };
    const QString folder = NewTempFolder(QStringLiteral("highs-readers"));
    // Joins exit code, both output streams and the solution file into one string, so a single
    // comparison covers them all. A solution that cannot be opened becomes "(none)", which makes a
    // file left by just one of the runs show up as a difference.
    auto run = [&](const QString& Lp, bool HighsReader, const QString& Solution) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (HighsReader) env.insert(QStringLiteral("KX_HIGHS_LP_READER"), QStringLiteral("highs"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("node"), {Wrapper, Lp, QStringLiteral("--solution_file"), Solution});
        p.waitForFinished(60000);
        QFile f(Solution);
        const QByteArray sol = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
        return QString::number(p.exitCode()) + QLatin1Char('\n') + QString::fromUtf8(p.readAllStandardOutput()) +
               QString::fromUtf8(p.readAllStandardError()) + QString::fromUtf8(sol);
    };
    // Asks the wrapper's exported readOwnLp directly, without solving. Under node -e the extra
    // arguments start at process.argv[1], so that is the wrapper and argv[2] the LP file.
    auto readsItself = [&](const QString& Lp) {
        QProcess p;
        p.start(QStringLiteral("node"),
                {QStringLiteral("-e"), QStringLiteral("process.exit(require(process.argv[1]).readOwnLp("
                                                      "require('fs').readFileSync(process.argv[2], 'latin1')) ? 0 : 3)"),
                 Wrapper, Lp});
        p.waitForFinished(60000);
        return p.exitCode() == 0;
    };
    auto compare = [&](const QString& Name, const QString& Lp, bool Own) {
        SCOPED_TRACE(Name.toStdString());
        // Without this check, a file the wrapper's reader declines would go through HiGHS's reader
        // in both runs, and the comparison below would pass without testing anything.
        EXPECT_EQ(readsItself(Lp), Own);
        const QString own = run(Lp, false, Lp + QStringLiteral(".own.sol"));
        const QString highs = run(Lp, true, Lp + QStringLiteral(".highs.sol"));
        EXPECT_EQ(own.toStdString(), highs.toStdString());
    };
    // Counts on through both loops, so file names in the shared folder stay distinct: case1 to
    // case10, then plant11 to plant13.
    int n = 0;
    for (const TLpCase& c : cases) {
        const QString lp = QDir(folder).filePath(QStringLiteral("case%1.lp").arg(++n));
        QFile f(lp);
        // Opened without the Text flag, so the CRLF and LF line ends of the cases reach the
        // readers unchanged on any platform.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.Text);
        f.close();
        compare(QString::fromLatin1(c.Name), lp, c.Own);
    }
    // And the program's own files of the fixture plants.
    for (const TMilpPlant& plant : {ChpBoilerStorePlant(13), TwoSitePlant(9), StartCostPlant(12)}) {
        std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
        TKxSolverCalc calc(eng.get(), solvEngHiGHS);
        // This calculation just writes the LP file and needs no solver path; compare starts the
        // wrapper itself.
        calc.CreateModel();
        const QString lp = calc.WriteLp(QDir(folder).filePath(QStringLiteral("plant%1.lp").arg(++n)));
        compare(lp, lp, true);
    }
}

}  // namespace
}  // namespace kx::test
