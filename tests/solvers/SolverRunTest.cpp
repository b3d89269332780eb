// The console runner, the solver programs' command lines and outcome texts, the
// solution readers and the solution written back into the engine model.
#include "solvers/AppRunnerUtils.h"
#include "solvers/SolverCalc.h"
#include "solvers/SolverCalcExternalRun.h"
#include "solvers/rOziDSolver.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace kx::test {
namespace {

QString RunWriteFile(const QString& folder, const QString& name, const QByteArray& text, bool executable = false)
{
    const QString fn = QDir(folder).filePath(name);
    QFile f(fn);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    // Adds the owner's execute bit to whatever permissions the new file got. Scripts written
    // without the flag stay plain files, which the runner's refusal test depends on.
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return fn;
}

// Looked up on PATH rather than fixed, and empty when there is no sh.
QString RunShell()
{
    return QStandardPaths::findExecutable(QStringLiteral("sh"));
}

// --- the console runner -----------------------------------------------------------------------------

TEST(SolverAppRunner, CollectsLargeOutputInOrderAndRaisesOnErrorText)
{
    // The loop numbers 0 to 9999 with five digits each, so with the line ends removed the pipe
    // carries 10,000 x 5 = 50,000 characters, and head passes them through whole.
    TAppRunner r;
    // 100,000 bytes printed at once, then the program ends.
    EXPECT_TRUE(r.RunApp(QString(), RunShell(),
                         {QStringLiteral("-c"), QStringLiteral("i=0; while [ $i -lt 10000 ]; do printf '%05d\\n' $i; "
                                                               "i=$((i+1)); done | tr -d '\\n' | head -c 50000")}));
    // The size has to be right before the ends mean anything. The text starts with 00000, 00001,
    // 00002 run together and ends with 09999, so a lost, doubled or swapped block would show in
    // the size or at one of the ends.
    ASSERT_EQ(r.Output.size(), 50000);
    EXPECT_TRUE(r.Output.startsWith(QLatin1String("000000000100002")));
    EXPECT_TRUE(r.Output.endsWith(QLatin1String("09999")));

    // Text on the error stream raises even though the exit code is 0. The exception carries that
    // text with its line end, while Output keeps what went to standard output, so a caller can
    // still read it after catching.
    TAppRunner e;
    try {
        e.RunApp(QString(), RunShell(), {QStringLiteral("-c"), QStringLiteral("echo out; echo bad line >&2; exit 0")});
        ADD_FAILURE() << "no exception";
    } catch (const EAppRunnerException& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("bad line\n"));
    }
    EXPECT_EQ(e.Output, QStringLiteral("out\n"));
}

TEST(SolverAppRunner, ChecksTheProgramTakesArgumentsAsItemsAndKeepsTheEnvironment)
{
    const QString folder = NewTempFolder();
    // The content is a valid script, so the missing execute bit is the sole reason for the
    // refusal. The runner answers false instead of raising, and Started stays false.
    const QString plain = RunWriteFile(folder, QStringLiteral("not-executable"), "#!/bin/sh\necho hi\n");
    TAppRunner r;
    EXPECT_FALSE(r.RunApp(QString(), plain, {}));
    EXPECT_FALSE(r.Started);
    EXPECT_FALSE(r.RunApp(QString(), QDir(folder).filePath(QStringLiteral("missing")), {}));

    // An argument with blanks, quotes and shell signs arrives as one item, untouched.
    const QString echo = RunWriteFile(folder, QStringLiteral("args.sh"),
                                      "#!/bin/sh\nprintf '%s|' \"$@\"; printf '%s' \"$KX_RUN_TEST\"; pwd\n", true);
    // The script prints each argument followed by "|", then the variable, then its working folder,
    // so one output line shows argument splitting, environment and start folder together.
    r.Environment = {QStringLiteral("KX_RUN_TEST=child only")};
    EXPECT_TRUE(r.RunApp(folder, echo, {QStringLiteral("a b"), QStringLiteral("\"q\";$(rm -rf x)")}));
    // The expected folder is the canonical path because pwd in the child reports the folder with
    // links resolved, and the temporary folder may be reached through a link. The "$(rm ...)" text
    // comes back literally, which shows that no shell took the arguments apart.
    EXPECT_EQ(r.Output, QStringLiteral("a b|\"q\";$(rm -rf x)|child only") + QDir(folder).canonicalPath() + "\n");
    // The entry set in Environment must reach the child alone; this test process has to stay
    // without it.
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("KX_RUN_TEST"));

    // A non-zero exit with nothing on the error stream gives false and the code, not an exception.
    EXPECT_FALSE(r.RunApp(QString(), RunShell(), {QStringLiteral("-c"), QStringLiteral("exit 3")}));
    EXPECT_EQ(r.ExitCode, 3);
}

TEST(SolverAppRunner, AStopRequestEndsTheProgram)
{
    // The runner calls HandleIdle while it waits for the program. The first call leaves abort
    // false and the second sets it, so the program is ended from inside the wait loop.
    struct TStopRunner : TAppRunner {
        int Idle = 0;
        void HandleIdle(bool& abort) override { abort = ++Idle >= 2; }
    } r;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(r.RunApp(QString(), RunShell(), {QStringLiteral("-c"), QStringLiteral("echo started; sleep 60")}));
    // The script would sleep for 60 s, so finishing within 30 s is possible only if the request
    // really ended it. The margin is wide to allow for a slow machine.
    EXPECT_LT(t.elapsed(), 30000);
    // Exactly 2 also shows that the runner does not ask again once abort has been set. An ended
    // program has no exit code of its own, hence -1.
    EXPECT_EQ(r.Idle, 2);
    EXPECT_EQ(r.ExitCode, -1);
}

TEST(SolverAppRunner, TellsHowTheProgramEnded)
{
    // One way for a program to end and the outcome expected from it. A TimeLimitMs of 0 is used
    // for the cases that run without a limit.
    struct TEndCase {
        const char* Script;
        int64_t TimeLimitMs;
        bool Crashed, TimedOut;
        int ExitCode;
        const char* Text;
    };
    // For a program killed by a signal, ExitCode holds the signal number, so "kill -9 $$" gives 9
    // together with Crashed. The last script uses exec so that sleep replaces the shell: ending
    // the started process then ends the sleep itself, and no child is left holding the output
    // pipe.
    const TEndCase cases[] = {
        {"exit 0", 0, false, false, 0, "the program ended with exit code 0"},
        {"echo half a solution; exit 3", 0, false, false, 3, "the program ended with exit code 3"},
        {"kill -9 $$", 0, true, false, 9, "the program was ended by signal 9"},
        // Ended at its limit, long before it would end by itself.
        {"exec sleep 60", 300, false, true, -1, "the program ran past its time limit and was ended"},
    };
    for (const TEndCase& c : cases) {
        SCOPED_TRACE(c.Script);
        TAppRunner r;
        r.TimeLimitMs = c.TimeLimitMs;
        QElapsedTimer t;
        t.start();
        // The return value, Clean() and exit code 0 must agree: of the four endings just the first
        // counts as a success. The -1 of the timed-out case fails the same comparison.
        EXPECT_EQ(r.RunApp(QString(), RunShell(), {QStringLiteral("-c"), QLatin1String(c.Script)}), c.ExitCode == 0);
        EXPECT_LT(t.elapsed(), 30000);
        EXPECT_TRUE(r.Outcome.Started);
        EXPECT_EQ(r.Outcome.Crashed, c.Crashed);
        EXPECT_EQ(r.Outcome.TimedOut, c.TimedOut);
        EXPECT_EQ(r.Outcome.ExitCode, c.ExitCode);
        EXPECT_EQ(r.Outcome.Clean(), c.ExitCode == 0);
        EXPECT_EQ(r.Outcome.Describe(), QLatin1String(c.Text));
    }
}

// --- outcome texts ----------------------------------------------------------------------------------

TEST(SolverOutcome, CbcGurobiAndHiGHSTexts)
{
    // No program runs in this test. SetSolverOutput puts the text in place and the parser for one
    // solver is called directly, so each format is checked apart from the process handling.
    TeEngCalculation eng;
    TKxSolverCalc c(&eng, solvEngCbc);
    c.SetSolverOutput(QStringLiteral("Result - Optimal solution found\n\nObjective value:                3.50000000\n"
                                     "Lower bound:                    3.400\n"));
    c.ParseCbcOutput();
    EXPECT_DOUBLE_EQ(c.ResultObjective(), 3.5);
    // The gap is relative to the lower bound: 3.5 / 3.4 - 1 is about 0.0294.
    EXPECT_NEAR(c.ResultGap(), 3.5 / 3.4 - 1.0, 1e-12);
    // A lower bound of 0 would make that quotient a division by zero, so the gap is given as 0.
    // The "\r\n" line ends must not get into the numbers either.
    c.SetSolverOutput(QStringLiteral("Objective value: 7\r\nLower bound: 0\r\n"));
    c.ParseCbcOutput();
    EXPECT_EQ(c.ResultObjective(), 7.0);
    EXPECT_EQ(c.ResultGap(), 0.0);
    // A pure LP prints no "Objective value:" line.
    c.SetSolverOutput(QStringLiteral("Optimal - objective value 3\nOptimal objective 3 - 0 iterations time 0.002\n"));
    c.ParseCbcOutput();
    EXPECT_EQ(c.ResultObjective(), 3.0);
    // A line that is present but holds no number raises, so that a changed output format is not
    // taken for an objective of 0 or for the previous value.
    c.SetSolverOutput(QStringLiteral("Objective value: abc\n"));
    EXPECT_THROW(c.ParseCbcOutput(), EConvertError);

    // Both flags are reused from call to call without being reset here, so each parser has to
    // write both of them. The calls below would fail if a true from the previous text were left
    // standing.
    bool inf = false, tl = false;
    c.SetSolverOutput(QStringLiteral("Time limit reached\nSolution count 0\n"));
    // A time limit with a solution count of 0 sets both flags: there is nothing to read, and the
    // reason is known.
    c.ParseGurobiOutput(inf, tl);
    EXPECT_TRUE(inf && tl);
    c.SetSolverOutput(QStringLiteral("Time limit reached\nSolution count 2: 5 6\nBest objective 5, best bound 4, gap 0.5000%\n"));
    c.ParseGurobiOutput(inf, tl);
    EXPECT_FALSE(inf);
    EXPECT_TRUE(tl);
    // The solver prints per cent and the result is a fraction: 0.5000% becomes 0.005.
    EXPECT_DOUBLE_EQ(c.ResultGap(), 0.005);
    c.SetSolverOutput(QStringLiteral("Model is infeasible\n"));
    c.ParseGurobiOutput(inf, tl);
    EXPECT_TRUE(inf && !tl);

    c.SetSolverOutput(QStringLiteral("Model status        : Infeasible\n  Gap     12%\n"));
    c.ParseHiGHSOutput(inf, tl);
    EXPECT_TRUE(inf && !tl);
    c.SetSolverOutput(QStringLiteral("Status            Time limit reached\n  Gap     1.5% (tolerance: 0.01%)\n"));
    c.ParseHiGHSOutput(inf, tl);
    EXPECT_TRUE(!inf && tl);
    // The line holds two percentages. The first, 1.5%, is the gap (0.015); the one in brackets is
    // the solver's tolerance and must not be picked up.
    EXPECT_DOUBLE_EQ(c.ResultGap(), 0.015);
}

// --- solution files ---------------------------------------------------------------------------------

struct TSolFixture {
    // Eng is declared before Calc because Calc's initialiser takes its address, and members are
    // built in the order of declaration and destroyed in reverse.
    TeEngCalculation Eng;
    TKxSolverCalc Calc{&Eng, solvEngCbc};
    QString Folder = NewTempFolder(QStringLiteral("sol"));
    TSolFixture()
    {
        // Three variables, all bounded by 0 and 10. Their number matters to the readers, since a
        // file has to give a value for each of them.
        for (const char* n : {"x", "y", "z"}) Calc.Variables().Add(n, false, 0.0, 10.0);
    }
    double Value(const char* n) { return Calc.Variables().Item(n).FValue; }
};

TEST(SolverSolution, CbcReadsColumnsFromTheEnd)
{
    TSolFixture f;
    // CBC lists rows and columns alike, so with three variables the last three lines are the
    // columns. The index cannot tell them apart, as it starts at 0 again. The value is the third
    // field and the fourth is not it: z reads as 1, not -1.
    const QString fn = RunWriteFile(f.Folder, QStringLiteral("c.sol"),
                                    "Optimal - objective value 3.50000000\n"
                                    "      0 c1                   1.5                       3\n"
                                    "      1 c2                   2                         3\n"
                                    "      0 x                    0.5                       0\n"
                                    "      1 y                    1.25                      0\n"
                                    "      2 z                      1                      -1\n");
    EXPECT_TRUE(f.Calc.ReadSol(fn, false));
    EXPECT_EQ(f.Value("x"), 0.5);
    EXPECT_EQ(f.Value("y"), 1.25);
    EXPECT_EQ(f.Value("z"), 1.0);
    EXPECT_EQ(f.Calc.Variables().Find("c1"), nullptr);  // rows above the first column are not read

    // With the flag false an unknown name raises. With it true the name is added as a variable
    // whose upper bound is 0, and the result is still false, so the caller cannot mistake the file
    // for a complete solution.
    const QString unknown = RunWriteFile(f.Folder, QStringLiteral("u.sol"), "head line here x\n 0 w 1 0\n");
    EXPECT_THROW(f.Calc.ReadSol(unknown, false), EListError);
    EXPECT_FALSE(f.Calc.ReadSol(unknown, true));
    ASSERT_NE(f.Calc.Variables().Find("w"), nullptr);
    EXPECT_EQ(f.Calc.Variables().Find("w")->FHiBound, 0.0);
    // A known name with an unreadable value and a file that cannot be opened raise different
    // types, so a caller can tell bad content from a missing file.
    EXPECT_THROW(f.Calc.ReadSol(RunWriteFile(f.Folder, QStringLiteral("n.sol"), " 0 x abc 0\n"), false), EConvertError);
    EXPECT_THROW(f.Calc.ReadSol(QDir(f.Folder).filePath(QStringLiteral("none.sol")), false), EInOutError);
}

// Two sites' heat balances as the model writes them when a site is short: a line each
// way (2 MW and its loss), a boiler at each site and the stand-ins for missing heat
// (1,000,000 MW a unit of their variable); a store whose row holds unit coefficients only.
struct TBalanceSolFixture {
    // Built in this order for the same reason as in TSolFixture: Calc holds on to the engine's
    // address.
    TeEngCalculation Eng;
    TKxSolverCalc Calc{&Eng, solvEngCbc};
    QString Folder = NewTempFolder(QStringLiteral("sol"));
    TBalanceSolFixture()
    {
        // The capacity of 2.1 is the upper bound that the flow cases lie above or sit at.
        for (const char* n : {"ab", "ba"}) Calc.Variables().Add(n, false, 0.0, 2.1);
        for (const char* n : {"boil_a", "boil_b", "miss_a", "miss_b"}) Calc.Variables().Add(n, false, 0.0, 1.0);
        Calc.Variables().Add("on", true, 0.0, 1.0);
        Calc.Variables().Add("content", false, 0.0, 10.0);
        Calc.Variables().Add("charge", false, 0.0, 10.0);
        // The two flows enter the balances with opposite signs, so only their difference counts in
        // either row. The coefficient of 1,000,000 beside them is what widens their tolerance
        // under CBC: 1e-7 x 1,000,000 = 0.1.
        Calc.AddConstraint("bal_a", " + ba - ab + 12 boil_a + 1000000 miss_a = 12.0005");
        Calc.AddConstraint("bal_b", " + ab - ba + 8 boil_b + 1000000 miss_b = 7.1");
        // These two rows have unit coefficients only. "content" appears in no other row, so
        // nothing widens its tolerance beyond 1e-7.
        Calc.AddConstraint("on_a", " - boil_a + on >= 0");
        Calc.AddConstraint("store", " + content - charge = 0");
    }
    double Value(const char* n) { return Calc.Variables().Item(n).FValue; }
    // The solution with the given values (the others 0.5), as CBC writes it: "**" before
    // a value outside its bounds by more than its tolerance of 1e-7 (by its own value,
    // which the file's eight digits may show further off: Unmarked).
    void Read(const std::vector<std::pair<const char*, double>>& Values, const char* Unmarked = nullptr)
    {
        QByteArray text = "Optimal - objective value 15587.15752312\n";
        int index = 0;
        for (const TKxSolverVariable& v : Calc.Variables()) {
            // 0.5 lies inside the bounds of each variable in this fixture, so a variable that a
            // case does not name can never be the one that is refused.
            double x = 0.5;
            for (const auto& [n, value] : Values)
                if (v.FName == n) x = value;
            // 2.1003073 is above 2.1 + 1e-7 and gets the mark, while -3.97e-10 is not below -1e-7
            // and stays blank. A value of 1.0000001 sits right on the edge, where rounding would
            // decide, so the case names it in Unmarked to settle the mark.
            const bool marked = (x < v.FLowBound - 1e-7 || x > v.FHiBound + 1e-7) && !(Unmarked && v.FName == Unmarked);
            // Eight significant digits, as CBC prints: 10 + 5e-8 goes into the file as plain 10,
            // while 2.1003073 keeps its digits.
            text += QStringLiteral("%1 %2 %3 %4 0\n")
                        .arg(marked ? "**" : "  ")
                        .arg(index++, 6)
                        .arg(QString::fromLatin1(v.FName.data(), qsizetype(v.FName.size())), -10)
                        .arg(x, 15, 'g', 8)
                        .toLatin1();
        }
        // An exception from ReadSol passes through the EXPECT to the caller, and the refused cases
        // depend on that. The EXPECT itself covers only a plain false.
        EXPECT_TRUE(Calc.ReadSol(RunWriteFile(Folder, QStringLiteral("m.sol"), text), false));
    }
};

TEST(SolverSolution, ValuesPastTheirBoundsWithinTheSolversTolerance)
{
    // CBC checks its answer on its scaled model, where a balance row beside a stand-in
    // may miss by 1e-7 x 1,000,000 MW: a line's flow 0.0005 MW below 0 or 0.0003 MW
    // above its capacity is within that (CBC answered so for a line that binds while
    // the far site is short) and is taken at its bound; a flow below 0 goes to the
    // line's other direction, which leaves both balances as they were. A store's
    // content, in a row of unit coefficients, has CBC's 1e-7 alone; HiGHS checks its
    // answer as written (1e-6 with integers). Further off the solution is refused,
    // naming the variable, how far and the tolerance.
    struct TCase {
        // Values is what the file says and Read what the variables must hold afterwards. The two
        // differ where a value is moved to its bound.
        const char* Name;
        TKxSolverEngine Engine;
        std::vector<std::pair<const char*, double>> Values;
        std::vector<std::pair<const char*, double>> Read;  // empty: refused
        // Part of the expected exception text. It must be set whenever Read is empty, because only
        // the refused cases look at it.
        const char* Message = nullptr;
        const char* Unmarked = nullptr;  // CBC left it unmarked
    };
    // In the first case ba - ab is 0 + 0.0005 before and 0.0005 - 0 after, so the balances do not
    // notice the move. In the second ba is already at 2.1 and cannot take the 0.0005, so ab just
    // goes to 0. The same -0.0005 that CBC's 0.1 allows is refused for HiGHS, whose 1e-6 is not
    // scaled by the row.
    const TCase cases[] = {
        {"flow below 0", solvEngCbc, {{"ab", -0.0005}, {"ba", 0}}, {{"ab", 0}, {"ba", 0.0005}}},
        {"flow below 0, the other direction full", solvEngCbc, {{"ab", -0.0005}, {"ba", 2.1}}, {{"ab", 0}, {"ba", 2.1}}},
        {"flow above the capacity", solvEngCbc, {{"ab", 2.1003073}, {"ba", 0}}, {{"ab", 2.1}, {"ba", 0}}},
        {"within 1e-7", solvEngCbc, {{"miss_b", -3.97e-10}, {"content", 10 + 5e-8}}, {{"miss_b", 0}, {"content", 10}}},
        // Within 1e-7 by CBC's own value, which its file's eight digits show as 1.0000001.
        {"unmarked, printed further off", solvEngCbc, {{"miss_a", 1.0000001}}, {{"miss_a", 1}}, nullptr, "miss_a"},
        {"flow far below 0", solvEngCbc, {{"ab", -0.2}}, {},
         "\"ab\" lies below its lower bound 0 (by 0.2), further than CBC's tolerance allows (0.1)"},
        {"store's content", solvEngCbc, {{"content", -2.3e-7}}, {},
         "\"content\" lies below its lower bound 0 (by 2.3e-07), further than CBC's tolerance allows (1e-07)"},
        {"HiGHS within its tolerance", solvEngHiGHS, {{"content", -9e-7}, {"ab", 2.1 + 5e-7}}, {{"content", 0}, {"ab", 2.1}}},
        {"HiGHS past it", solvEngHiGHS, {{"ab", -0.0005}}, {},
         "\"ab\" lies below its lower bound 0 (by 0.0005), further than HiGHS's tolerance allows (1e-06)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case, because reading a solution writes into the variables and
        // values of an earlier case could hide one that was not read.
        TBalanceSolFixture f;
        // The engine chooses both the file format ReadSol expects and the tolerance it applies, so
        // it has to be set before the read.
        f.Calc.SetSolverEngine(c.Engine);
        if (c.Engine == solvEngHiGHS) {
            // The counts in the section headings belong to the fixture: nine variables here and
            // four constraints below. Adding either to the fixture means changing these texts too.
            QByteArray text = "Model status\nOptimal\n\n# Primal solution values\nFeasible\nObjective 1\n# Columns 9\n";
            for (const TKxSolverVariable& v : f.Calc.Variables()) {
                double x = 0.5;
                for (const auto& [n, value] : c.Values)
                    if (v.FName == n) x = value;
                // Seventeen digits carry a double through text unchanged, so 2.1 + 5e-7 is read
                // back as exactly the value the case gave.
                text += QByteArray(v.FName.data(), qsizetype(v.FName.size())) + ' ' + QByteArray::number(x, 'g', 17) + '\n';
            }
            text += "# Rows 4\n";
            const QString fn = RunWriteFile(f.Folder, QStringLiteral("h.sol"), text);
            if (c.Read.empty()) {
                // The read must raise; getting past it is a failure. Only a part of the message is
                // compared, so text around it may change.
                try {
                    f.Calc.ReadSol(fn, false);
                    ADD_FAILURE() << "read";
                } catch (const ELpSolutionOutsideBounds& e) {
                    EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << e.Message().toStdString();
                }
                continue;
            }
            EXPECT_TRUE(f.Calc.ReadSol(fn, false));
        } else if (c.Read.empty()) {
            try {
                f.Read(c.Values, c.Unmarked);
                ADD_FAILURE() << "read";
            } catch (const ELpSolutionOutsideBounds& e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << e.Message().toStdString();
            }
            continue;
        } else {
            f.Read(c.Values, c.Unmarked);
        }
        for (const auto& [n, value] : c.Read) EXPECT_NEAR(f.Value(n), value, 1e-12) << n;
        // Moving a flow to its bound must leave the other variables alone. The boiler in the same
        // balance row still has the value from the file.
        EXPECT_EQ(f.Value("boil_a"), 0.5);
    }
}

TEST(SolverSolution, GurobiHiGHSAndCplexFiles)
{
    // One fixture serves all three formats in turn. Each file gives the variables different
    // values, so a check cannot pass on what the previous read left behind.
    TSolFixture f;
    f.Calc.SetSolverEngine(solvEngGurobiLocal);
    // One name and value per line. The line with the objective starts with "#" and is not taken
    // for a variable.
    EXPECT_TRUE(f.Calc.ReadSol(RunWriteFile(f.Folder, QStringLiteral("g.sol"),
                                            "# Objective value = 4\nx 1\ny 2\nz 3\n"),
                               false));
    EXPECT_EQ(f.Value("y"), 2.0);

    f.Calc.SetSolverEngine(solvEngHiGHS);
    // The columns end at "# Rows", so c1 is not read even though its line looks like a column's.
    // The objective comes from the solution file here, not from the console output.
    EXPECT_TRUE(f.Calc.ReadSol(RunWriteFile(f.Folder, QStringLiteral("h.sol"),
                                            "Model status\nOptimal\n\n# Primal solution values\nFeasible\n"
                                            "Objective 42.5\n# Columns 3\nx 4\ny 5\nz 6\n# Rows 1\nc1 7\n"),
                               false));
    EXPECT_EQ(f.Calc.ResultObjective(), 42.5);
    EXPECT_EQ(f.Value("z"), 6.0);
    EXPECT_EQ(f.Calc.Variables().Find("c1"), nullptr);

    f.Calc.SetSolverEngine(solvEngCplex);
    // Names and values are XML attributes. The constraint's slack is not a value of a variable, y
    // has a further attribute after its value, and z uses an exponent: 1e-3 is 0.001.
    EXPECT_TRUE(f.Calc.ReadSol(
        RunWriteFile(f.Folder, QStringLiteral("x.sol"),
                     "<?xml version=\"1.0\"?>\n<CPLEXSolution version=\"1.2\">\n <header objectiveValue=\"1\"/>\n"
                     " <linearConstraints>\n  <constraint name=\"c1\" index=\"0\" slack=\"0\"/>\n </linearConstraints>\n"
                     " <variables>\n  <variable name=\"x\" index=\"0\" value=\"7\"/>\n"
                     "  <variable name=\"y\" index=\"1\" value=\"8\" reducedCost=\"0\"/>\n"
                     "  <variable name=\"z\" index=\"2\" value=\"1e-3\"/>\n </variables>\n</CPLEXSolution>\n"),
        false));
    EXPECT_EQ(f.Value("x"), 7.0);
    EXPECT_EQ(f.Value("y"), 8.0);
    EXPECT_EQ(f.Value("z"), 0.001);
}

TEST(SolverSolution, RepeatedNamesAndValuesThatAreNoNumbersAreNotASolution)
{
    TSolFixture f;
    f.Calc.SetSolverEngine(solvEngGurobiLocal);
    // Three values, but z has none.
    EXPECT_FALSE(f.Calc.ReadSol(RunWriteFile(f.Folder, QStringLiteral("r.sol"), "x 1\nx 1\ny 2\n"), false));
    // Only finite numbers count. "1e999" looks like an ordinary number but is beyond the range of
    // a double (about 1.8e308), so it has to raise like the spelled-out infinities.
    for (const char* bad : {"nan", "inf", "-inf", "1e999"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(f.Calc.ReadSol(RunWriteFile(f.Folder, QStringLiteral("b.sol"), QByteArray("x 1\ny ") + bad + "\nz 0\n"),
                                    false),
                     EConvertError);
    }
    f.Calc.SetSolverEngine(solvEngHiGHS);
    // The objective is held to the same rule as the values: here the three columns are fine and
    // the "nan" alone causes the exception.
    EXPECT_THROW(f.Calc.ReadSol(RunWriteFile(f.Folder, QStringLiteral("h.sol"), "Objective nan\n# Columns 3\nx 1\ny 1\nz 1\n"),
                                false),
                 EConvertError);
}

// --- solving with the real CBC --------------------------------------------------------------------

class SolverCbcRun : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so tests of this fixture may take Cbc
    // as a usable path.
    void SetUp() override
    {
        Cbc = QStandardPaths::findExecutable(QStringLiteral("cbc"));
        if (Cbc.isEmpty()) GTEST_SKIP() << "cbc missing (scripts/install-deps.sh)";
    }
    QString Cbc;
};

TEST_F(SolverCbcRun, TheReadBacksTolerancesAreThoseCbcRunsWith)
{
    // The driver gives CBC no tolerance: the read-back's are CBC's own defaults, as the
    // program reports them ("<Range of values ...; current 1e-07>").
    QProcess p;
    p.start(Cbc, {QStringLiteral("-primalTolerance??"), QStringLiteral("-integerTolerance??"), QStringLiteral("-quit")});
    // False if the program could not be started or takes longer than 30 s, and without its output
    // there is nothing to compare.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    // The program prints the name with its optional part in brackets, as in "primalT(olerance)",
    // so the key found is "primalT". The lazy ".*?" runs across line ends to the first "current"
    // after the name, which keeps a match from taking the number of a later parameter.
    const QRegularExpression current(QStringLiteral("^(\\w+)\\(olerance\\).*?current ([0-9.eE+-]+)>"),
                                     QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, double> found;
    for (auto it = current.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found[m.captured(1)] = m.captured(2).toDouble();
    }
    // Checked first because operator[] on a QHash inserts a missing key with 0.0, and the
    // comparisons below would then blame the tolerance instead of the pattern.
    ASSERT_TRUE(found.contains(QStringLiteral("primalT")) && found.contains(QStringLiteral("integerT"))) << out.toStdString();
    // Exact equality is right here: the text "1e-07" and the constant 1e-7 convert to the same
    // double.
    EXPECT_EQ(found[QStringLiteral("primalT")], CbcPrimalTolerance);
    EXPECT_EQ(found[QStringLiteral("integerT")], CbcIntegerTolerance);
}

TEST_F(SolverCbcRun, SolvesReadsAndWritesTheSolutionIntoTheEngine)
{
    const TMilpPlant plant = ChpBoilerStorePlant(13);
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    QStringList log;
    eng->SetDoBasicLogCB([&log](const QString& t) { log << t; });
    TKxSolverCalc calc(eng.get(), solvEngCbc);
    calc.SetLpRoundTo(0);
    calc.SetCbcLocalPath(Cbc);
    // The steps depend on each other: CreateModel fills the variables and rows, WriteLp writes
    // them, CalculateLp runs the solver on that file, ReadSol puts the values into the same
    // variables, and SolutionToModel carries them into the engine.
    calc.CreateModel();
    const QString folder = NewTempFolder(QStringLiteral("cbc"));
    const QString lp = calc.WriteLp(QDir(folder).filePath(QStringLiteral("m.lp")));
    const QString sol = calc.CalculateLp(0.0001, 60, lp, QString(), QString());
    ASSERT_EQ(calc.SolverErr(), solvErrOk) << calc.SolverOutput().toStdString();
    // No solution path was given, so it is derived from the LP's: m.lp gives m.sol in the same
    // folder.
    EXPECT_EQ(sol, QDir(folder).filePath(QStringLiteral("m.sol")));
    EXPECT_TRUE(calc.SolverEngineVersion().startsWith(QLatin1String("Version: ")));
    EXPECT_FALSE(log.isEmpty());
    QString error;
    const double expected = ReferenceObjective(plant, error);
    // Compared with an objective computed apart from this solver run. The margin is relative, one
    // millionth of the expected value, and fabs keeps it positive should the objective be
    // negative.
    EXPECT_NEAR(calc.ResultObjective(), expected, 1e-6 * std::fabs(expected)) << error.toStdString();
    ASSERT_TRUE(calc.ReadSol(sol, false));
    calc.SolutionToModel();

    // The engine's written values balance the heat at every modelled step.
    TeEngEnergyType* heat = eng->EnergyTypes().Items(0);
    TeEngNodeEnergyTypeSpecific* b = eng->Nodes().Items(0)->EnergyTypes().GetItemByEnergyType(heat);
    TeEngStorage* st = b->Storages().Items(0);
    // The store loses 0.1 per step when empty and 0.5 at a content of 40, in a straight line
    // between. The slope is 0.4 / 40 = 0.01, so a content of 10 loses 0.1 + 0.01 x 10 = 0.2.
    const double r = (0.5 - 0.1) / 40.0;
    // Starts at 1, the first modelled step. What the store held before it is not read from the
    // engine but is the plant's starting content of 10.
    for (int32_t t = 1; t < plant.N; ++t) {
        double produced = 0.0;
        for (int32_t i = 0; i < 2; ++i) {
            TeEngEnergyConversionUnit* u = eng->Nodes().Items(0)->EnergyConversionUnits().Items(i);
            const double d = u->GetDelta(t);
            // A negative delta means that the unit has no operating point in this step, so it adds
            // no heat.
            if (d >= 0) produced += u->EnergyTypes().GetItemByEnergyTypeNoAdd(heat)->Output()->GetLoad(t, d);
        }
        const double prev = t == 1 ? 10.0 : st->GetSTu(t - 1);
        // What is produced plus the old content must equal demand, new content and loss. The loss
        // follows the new content, hence the factor 1 + r on it, and its constant part of 0.1
        // stands on the demand side below.
        const double balance = produced + prev - (1.0 + r) * st->GetSTu(t);
        EXPECT_NEAR(balance, plant.Balances[0].Demand[size_t(t)] + 0.1, 1e-6) << t;
    }
}

TEST_F(SolverCbcRun, InfeasibleModelsStoppedRunsAndMissingPrograms)
{
    TMilpPlant plant = BoilerPlant(5);
    plant.Balances[0].Demand.assign(6, 40.0);  // more than the boiler gives
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxSolverCalc calc(eng.get(), solvEngCbc);
    calc.SetCbcLocalPath(Cbc);
    calc.CreateModel();
    const QString folder = NewTempFolder(QStringLiteral("cbc"));
    // An infeasible model is a normal result: no exception, an empty path, and the reason in
    // SolverErr.
    EXPECT_TRUE(calc.CalculateLp(0.01, 0, calc.WriteLp(QDir(folder).filePath(QStringLiteral("i.lp"))), QString(), QString())
                    .isEmpty());
    EXPECT_EQ(calc.SolverErr(), solvErrProblemIsInfeasible);

    // A stop request ends a running solver.
    calc.SetCbcLocalPath(RunWriteFile(folder, QStringLiteral("slow-cbc"), "#!/bin/sh\necho Version\nsleep 60\n", true));
    // Set before the run starts, so the driver finds the request while it waits for the sleeping
    // script. The time check below proves the end came from the request, as the script alone would
    // take 60 s.
    eng->SetStopCalculation(true);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(calc.CalculateLp(0.01, 0, QDir(folder).filePath(QStringLiteral("i.lp")), QString(), QString()).isEmpty());
    EXPECT_EQ(calc.SolverErr(), solvStopped);
    EXPECT_LT(t.elapsed(), 30000);
    // The flag belongs to the engine and not to one run, so it has to be taken back before the
    // next calculation on the same engine.
    eng->SetStopCalculation(false);

    // A program that is not there raises, unlike an infeasible model or a stop, and the message
    // names the path that was tried.
    calc.SetCbcLocalPath(QDir(folder).filePath(QStringLiteral("no-cbc")));
    try {
        calc.CalculateLp(0.01, 0, QDir(folder).filePath(QStringLiteral("i.lp")), QString(), QString());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cbc local path not available: ") + QDir(folder).filePath(QStringLiteral("no-cbc")));
    }

    // A model found infeasible while it was built starts no program.
    TMilpPlant none = BoilerPlant(4);
    // With demand and no unit to meet it, infeasibility is already known after CreateModel.
    none.Units.clear();
    std::unique_ptr<TeEngCalculation> eng2 = BuildMilpEngine(none);
    TKxSolverCalc calc2(eng2.get(), solvEngCbc);
    // This path raises when a run gets as far as the program, as shown just above. An empty result
    // without an exception therefore proves that none was started.
    calc2.SetCbcLocalPath(QDir(folder).filePath(QStringLiteral("no-cbc")));
    calc2.CreateModel();
    EXPECT_TRUE(calc2.CalculateLp(0.01, 0, QString(), QString(), QString()).isEmpty());
    EXPECT_EQ(calc2.SolverErr(), solvErrProblemIsInfeasible);
}

// CBC ended on time keeps its incumbent. The model: six equations over 60 binaries whose
// misses cost (a market split), which CBC cannot prove optimal in 2 s but where it soon
// holds a solution. On a busy machine (a program that lets the real CBC have a fifth of
// the processor, stopped 0.4 s of every 0.5 s) its limit must count wall time, as the
// driver's end of a run that overstays does: in CPU time it would still be searching
// when the driver ends it (a 2 s limit ends it after 4 s here). And a CBC that overstays
// all the same (here one that is not given its limit) is interrupted as by Ctrl+C
// before it is ended, so that it writes what it found.
TEST_F(SolverCbcRun, EndedOnTimeItKeepsItsIncumbent)
{
    const QString folder = NewTempFolder(QStringLiteral("cbcbusy"));
    QByteArray lp = "Minimize\n obj:";
    // The objective is the sum of the misses, starting " sp0 + sm0 + sp1 + sm1". The sign is left
    // out before the first term.
    for (int i = 0; i < 6; ++i) lp += QByteArray(i ? " +" : "") + " sp" + QByteArray::number(i) + " + sm" + QByteArray::number(i);
    lp += "\nSubject To\n";
    // A fixed start value gives the same coefficients on each run and machine, since unsigned
    // 32-bit arithmetic wraps in a defined way.
    uint32_t seed = 7;
    for (int i = 0; i < 6; ++i) {
        QByteArray row = " c" + QByteArray::number(i) + ":";
        int total = 0;
        for (int j = 0; j < 60; ++j) {
            seed = seed * 1103515245u + 12345u;
            // Taken from the upper half of the number, because the low bits of such a generator
            // repeat after a short period. The result lies between 0 and 99.
            const int a = int((seed >> 16) % 100u);
            total += a;
            row += QByteArray(j ? " +" : "") + " " + QByteArray::number(a) + " x" + QByteArray::number(j);
        }
        // Each row asks for half the sum of its coefficients. sp takes up what is missing and sm
        // what is too much, so the model has a solution even with all x at 0 (sp = total / 2). A
        // run that finds nothing is therefore never due to the model.
        lp += row + " + sp" + QByteArray::number(i) + " - sm" + QByteArray::number(i) + " = " +
              QByteArray::number(total / 2) + "\n";
    }
    lp += "Binaries\n";
    for (int j = 0; j < 60; ++j) lp += " x" + QByteArray::number(j);
    lp += "\nEnd\n";
    const QString lpFn = RunWriteFile(folder, QStringLiteral("split.lp"), lp);
    const QString pidFn = QDir(folder).filePath(QStringLiteral("cbc.pid"));
    // Quoted for the shell scripts below, so that a path with blanks stays one word.
    const QByteArray cbc = "'" + Cbc.toUtf8() + "'";
    struct TCase {
        const char* Name;
        QByteArray Script;  // after writing its process id, becomes CBC
        // The wall time the whole call may take. The window is what tells CBC stopping by itself
        // at about 2 s from the driver stepping in at about 4 s.
        qint64 FromMs, ToMs;
        const char* Said;   // CBC's result line
    };
    // Both scripts end in exec, so CBC keeps the process id stored in $me and the signals reach it
    // directly. The first one's background loop has its output sent away, or it would hold the
    // runner's pipes open. The second rebuilds the argument list without "sec", "timeMode" and the
    // value after each: "a sec 2 b" becomes "a b".
    const TCase cases[] = {
        {"busy machine",
         "( while kill -0 $me 2>/dev/null; do sleep 0.1; kill -STOP $me 2>/dev/null; sleep 0.4; "
         "kill -CONT $me 2>/dev/null; done ) >/dev/null 2>&1 &\nexec " + cbc + " \"$@\"\n",
         1900, 4000, "Result - Stopped on time limit"},
        {"limit not given",
         "skip=0\nfor a do shift; if [ $skip = 1 ]; then skip=0; continue; fi\n"
         "case $a in sec|timeMode) skip=1; continue;; esac; set -- \"$@\" \"$a\"; done\nexec " + cbc + " \"$@\"\n",
         3900, 9000, "Result - User ctrl-c"},
    };
    // A setting shared by the whole process, lowered so that the driver steps in soon after a 2 s
    // limit. The old value is kept for the tests that follow.
    const int32_t savedOvertime = SolverMinOvertimeMs.exchange(200);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The blank in the case's name becomes "-", giving cbc-busy-machine, so the two scripts
        // lie side by side in one folder.
        const QString program = RunWriteFile(folder, QStringLiteral("cbc-") + QString::fromLatin1(c.Name).replace(' ', '-'),
                                             "#!/bin/sh\nme=$$\necho $me > '" + pidFn.toUtf8() + "'\n" + c.Script, true);
        // The plant only gives the calculation a model that is not infeasible, since an infeasible
        // one would start no program. What CBC solves is the LP file passed to CalculateLp, not
        // this plant's.
        TMilpPlant plant = BoilerPlant(4);
        std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
        TKxSolverCalc calc(eng.get(), solvEngCbc);
        calc.SetCbcLocalPath(program);
        calc.CreateModel();
        QElapsedTimer t;
        t.start();
        const QString sol = calc.CalculateLp(0.0, 2, lpFn, QString(), QString());
        const qint64 ms = t.elapsed();
        // Should the run have been ended while stopped, the program is let go and ended here.
        QFile pf(pidFn);
        // The usual case is that CBC has already gone. Both kills then fail quietly, and the
        // closing "true" keeps the shell's result at 0.
        if (pf.open(QIODevice::ReadOnly)) {
            const QString pid = QString::fromLatin1(pf.readAll().trimmed());
            QProcess::execute(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("kill -CONT %1 2>/dev/null; kill -KILL %1 2>/dev/null; true").arg(pid)});
        }
        // Ending on time with a solution in hand counts as a success. The time limit is reported
        // separately, through StoppedOnTimeLimit.
        EXPECT_EQ(calc.SolverErr(), solvErrOk) << calc.SolverErrOutput().toStdString() << "\n"
                                               << calc.SolverOutput().right(2000).toStdString();
        EXPECT_TRUE(calc.StoppedOnTimeLimit());
        EXPECT_GE(ms, c.FromMs);
        EXPECT_LT(ms, c.ToMs);
        EXPECT_TRUE(calc.SolverOutput().contains(QLatin1String(c.Said))) << calc.SolverOutput().right(2000).toStdString();
        ASSERT_FALSE(sol.isEmpty());
        // The file must come from the stopped run itself: CBC writes the reason into its first
        // line, ahead of the values.
        QFile f(sol);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readLine().startsWith("Stopped on"));
        EXPECT_GT(calc.ResultObjective(), 0.0);
    }
    SolverMinOvertimeMs = savedOvertime;
}

// --- proprietary and other solvers through stub programs ------------------------------------------

struct TStubSolverCase {
    TKxSolverEngine Engine;
    const char* Script;     // writes its arguments to args.txt and the documented files
    const char* Arguments;  // expected, "|" after each; LP, SOL, OPT and CMD stand for the files
    // 5 appears as TimeLimit=5 in the Gurobi arguments. With 0 the HiGHS command line carries no
    // limit, and the CPLEX command file says "set timelimit 0".
    int32_t MaxSeconds;
};

TEST(SolverStubPrograms, CommandLinesFilesAndSolutions)
{
    // Each stub stores its arguments beside itself and finds the solution path as its solver
    // would: from "ResultFile=", from the fifth argument, or from the "write" line of the command
    // file named by the second, with the carriage return removed. Changing the order of the HiGHS
    // arguments therefore breaks its stub as well as the expected text.
    const TStubSolverCase cases[] = {
        {solvEngGurobiLocal,
         "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
         "for a in \"$@\"; do case $a in ResultFile=*) sol=${a#ResultFile=};; esac; done\n"
         "printf '# Objective value = 3\\nx 1\\ny 2\\n' > \"$sol\"\n"
         "echo 'Gurobi Optimizer version 11.0.1 build v11.0.1rc0 (linux64)'\n"
         "echo 'Time limit reached'; echo 'Solution count 2: 3 4'; echo 'Best objective 3, gap 0.5000%'\n",
         "MIPGap=0.01|ResultFile=SOL|TimeLimit=5|LP|", 5},
        {solvEngHiGHS,
         "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
         "printf 'Model status\\nOptimal\\n\\n# Primal solution values\\nFeasible\\nObjective 3\\n"
         "# Columns 2\\nx 1\\ny 2\\n# Rows 1\\nc1 3\\n' > \"$5\"\n"
         "echo 'Running HiGHS 1.7.0 (git hash: 50670fd): Copyright (c) 2024 HiGHS under MIT licence terms'\n"
         "echo '  Gap       0.25% (tolerance: 1%)'; echo 'Model status        : Optimal'\n",
         "LP|--parallel|on|--solution_file|SOL|--options_file|OPT|", 0},
        {solvEngCplex,
         "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
         "sol=$(sed -n 's/^write \\(.*\\)\\r$/\\1/p' \"$2\")\n"
         "printf '<?xml version=\"1.0\"?><CPLEXSolution><variables><variable name=\"x\" index=\"0\" value=\"1\"/>"
         "<variable name=\"y\" index=\"1\" value=\"2\"/></variables></CPLEXSolution>' > \"$sol\"\n"
         "echo 'Welcome to IBM(R) ILOG(R) CPLEX(R) Interactive Optimizer Community Edition 22.1.1.0'\n"
         "echo 'MIP - Integer optimal solution:  Objective =  3.0000000000e+00'\n",
         "-f|CMD|", 0},
    };
    for (const TStubSolverCase& c : cases) {
        const QString folder = NewTempFolder(QStringLiteral("stub"));
        const QString program = RunWriteFile(folder, QStringLiteral("solver"), QByteArray("#!/bin/sh\n") + c.Script, true);
        TeEngCalculation eng;
        TKxSolverCalc calc(&eng, c.Engine);
        // The solution the stubs write, x = 1 and y = 2, lies within these bounds and satisfies
        // the row, so the read-back has no reason to refuse it.
        calc.Variables().Add("x", false, 0.0, 5.0);
        calc.Variables().Add("y", TKxSolverVarKind::Integer, 0.0, 5.0);
        calc.AddObjective("x", 1.0);
        calc.AddConstraint({}, "x + y >= 1");
        calc.SetDisablePreSolve(true);
        // The same stub is set for all three solvers, so the engine alone decides how it is
        // called.
        calc.SetGurobiLocalPath(program);
        calc.SetHiGHSLocalPath(program);
        calc.SetCplexLocalPath(program);
        const QString lp = calc.WriteLp(QDir(folder).filePath(QStringLiteral("m.lp")));
        const QString sol = QDir(folder).filePath(QStringLiteral("m.sol"));
        const QString opt = QDir(folder).filePath(QStringLiteral("m.options"));
        // The solution path given by the caller is returned as it is, whereas an empty one would
        // be derived from the LP's name.
        EXPECT_EQ(calc.CalculateLp(0.01, c.MaxSeconds, lp, sol, opt), sol) << c.Engine << calc.SolverOutput().toStdString();
        EXPECT_EQ(calc.SolverErr(), solvErrOk);
        QFile args(QDir(folder).filePath(QStringLiteral("args.txt")));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        // The names in one pass: a path put in may itself hold "LP" or "SOL" (the sandbox's
        // random name).
        const QHash<QString, QString> names = {{QStringLiteral("SOL"), sol},
                                               {QStringLiteral("OPT"), opt},
                                               {QStringLiteral("CMD"), QDir(folder).filePath(QStringLiteral("m.cmd"))},
                                               {QStringLiteral("LP"), lp}};
        const QString pattern = QString::fromLatin1(c.Arguments);
        // Builds the text piece by piece. For "LP|--parallel|on|--solution_file|SOL|" the first
        // match adds the LP path, the second first copies "|--parallel|on|--solution_file|" and
        // then adds the solution path. The match is case-sensitive, so "--solution_file" itself is
        // left alone.
        QString expected;
        qsizetype at = 0;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("SOL|OPT|CMD|LP")).globalMatch(pattern)) {
            expected += pattern.mid(at, m.capturedStart() - at) + names.value(m.captured());
            at = m.capturedEnd();
        }
        // What follows the last name, here the closing "|".
        expected += pattern.mid(at);
        EXPECT_EQ(QString::fromLocal8Bit(args.readAll()), expected) << c.Engine;
        EXPECT_TRUE(calc.ReadSol(sol, false)) << c.Engine;
        EXPECT_EQ(calc.Variables().Item("y").FValue, 2.0);
        EXPECT_FALSE(calc.SolverEngineVersion().isEmpty()) << c.Engine;
        if (c.Engine == solvEngGurobiLocal) {
            EXPECT_TRUE(calc.StoppedOnTimeLimit());
            EXPECT_DOUBLE_EQ(calc.ResultGap(), 0.005);
            // Cut from the stub's banner line: the product name before it and the platform in
            // brackets after it are dropped.
            EXPECT_EQ(calc.SolverEngineVersion(), QStringLiteral("Version 11.0.1 build v11.0.1rc0"));
        }
        if (c.Engine == solvEngHiGHS) {
            QFile o(opt);
            ASSERT_TRUE(o.open(QIODevice::ReadOnly));
            // The gap and SetDisablePreSolve(true) reach HiGHS through this file and not through
            // the command line. The lines end in "\r\n".
            EXPECT_EQ(o.readAll(), QByteArray("mip_rel_gap=0.01\r\npresolve=off\r\n"));
            // 0.25% as a fraction; the 1% in brackets on the same line is the tolerance.
            EXPECT_DOUBLE_EQ(calc.ResultGap(), 0.0025);
        }
        if (c.Engine == solvEngCplex) {
            QFile cmd(QDir(folder).filePath(QStringLiteral("m.cmd")));
            ASSERT_TRUE(cmd.open(QIODevice::ReadOnly));
            // CPLEX works through the commands in order, so the settings come before the solving,
            // the write after it, and quit ends a program that would otherwise wait for more
            // input.
            EXPECT_EQ(QString::fromLatin1(cmd.readAll()),
                      QStringLiteral("set mip tolerances mipgap 0.01\r\nset timelimit 0\r\nread ") + lp +
                          QStringLiteral("\r\nmipopt\r\nwrite ") + sol + QStringLiteral("\r\nquit\r\n"));
            EXPECT_EQ(calc.SolverEngineVersion(), QStringLiteral("22.1.1.0"));
        }
    }
}

TEST(SolverSpool, WaitsForTheServiceWithinALimitAndCleansUp)
{
    TMilpPlant plant = BoilerPlant(3);
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxSolverCalc calc(eng.get(), solvEngGurobiSpool);
    const QString spool = NewTempFolder(QStringLiteral("spool"));
    calc.SetGurobiSpoolPath(spool);
    calc.CreateModel();
    // Written outside the spool folder, so that the folder holds only what the driver and the
    // service put there and the emptiness checks below are meaningful.
    const QString lp = calc.WriteLp(QDir(NewTempFolder()).filePath(QStringLiteral("s.lp")));
    // A service that answers with ".done" and no solution: infeasible.
    std::atomic<bool> quit{false};
    // It answers each request once, and the answer appears whole (written aside, then
    // renamed), so the driver can neither read half of it nor find it again after its
    // clean-up, however the threads are scheduled.
    std::thread service([&] {
        QStringList answered;
        while (!quit) {
            for (const QString& go : QDir(spool).entryList({QStringLiteral("*.go")})) {
                if (answered.contains(go)) continue;
                answered << go;
                // Removes ".go", so that "job.go" is answered by "job.done". The driver looks for
                // its answer under the name of its request.
                const QString base = QDir(spool).filePath(go.chopped(3));
                {
                    QFile d(base + QStringLiteral(".answer"));
                    if (d.open(QIODevice::WriteOnly)) d.write("Model is infeasible\n");
                }
                QFile::rename(base + QStringLiteral(".answer"), base + QStringLiteral(".done"));
            }
            // Short against the driver's wait, yet long enough that the loop does not keep a
            // processor busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_TRUE(calc.CalculateLp(0.01, 0, lp, QString(), QString()).isEmpty());
    // The thread uses local variables by reference and writes into the spool folder, so it has to
    // be finished before the folder is listed and before the test returns.
    quit = true;
    service.join();
    EXPECT_EQ(calc.SolverErr(), solvErrProblemIsInfeasible);
    EXPECT_EQ(calc.SolverOutput(), QStringLiteral("Model is infeasible\n"));
    // The request and the answer are both gone, though the answer was written by the service and
    // not by the driver.
    EXPECT_TRUE(QDir(spool).entryList(QDir::Files).isEmpty());

    // No service: the wait ends at its limit.
    calc.SpoolWaitLimitMs = 300;
    EXPECT_TRUE(calc.CalculateLp(0.01, 0, lp, QString(), QString()).isEmpty());
    // Silence from the service is not infeasibility: the result is again empty, but with a
    // different error. The unanswered request is withdrawn too, so a service starting later finds
    // no stale work.
    EXPECT_EQ(calc.SolverErr(), solvErrUnknown);
    EXPECT_TRUE(QDir(spool).entryList(QDir::Files).isEmpty());
}

TEST_F(SolverCbcRun, TheDriverSolvesRetriesWithTheSameFilesAndCleansUp)
{
    TMilpPlant plant = StartCostPlant(13);
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    // Declared outside the block so that the paths are still known once the driver is gone.
    QString lp, sol;
    {
        // The block limits the driver's life. Its files are there while it lives and are removed
        // when it is destroyed, which the checks after the block rely on.
        TKxDSolver driver(eng.get(), TKxDSolverProject{solvEngCbc, 0, 0.0, 60});
        EXPECT_TRUE(QFileInfo(driver.Filename()).fileName().startsWith(QLatin1String("Solver-{")));
        ASSERT_EQ(driver.Calculate(), TCalculationStatus::csOK) << driver.ErrMsg().toStdString();
        QString error;
        EXPECT_NEAR(driver.ResultObjective(), ReferenceObjective(plant, error), 1e-6);
        lp = driver.Filename();
        sol = driver.SolFilename();
        EXPECT_TRUE(QFile::exists(lp) && QFile::exists(sol));
        // The units' operating points and the dump written back balance the demand (an
        // off unit keeps the engine's undecided point, which gives no load).
        TeEngEnergyType* heat = eng->EnergyTypes().Items(0);
        TeEngNodeEnergyTypeSpecific* b = eng->Nodes().Items(0)->EnergyTypes().GetItemByEnergyType(heat);
        for (int32_t t = 1; t < plant.N; ++t) {
            double produced = 0.0;
            for (int32_t i = 0; i < 2; ++i) {
                TeEngEnergyConversionUnit* u = eng->Nodes().Items(0)->EnergyConversionUnits().Items(i);
                produced += u->EnergyTypes().GetItemByEnergyTypeNoAdd(heat)->Output()->GetLoad(t, u->GetDelta(t));
            }
            // Heat sent to the dump is produced but does not serve the demand, so it is taken off
            // first.
            EXPECT_NEAR(produced - b->Dump()->GetDUap(t), plant.Balances[0].Demand[size_t(t)], 1e-6) << t;
        }
        // A second calculation on the same driver uses the same file names, so repeated tries do
        // not pile up files.
        ASSERT_EQ(driver.Calculate(), TCalculationStatus::csOK);
        EXPECT_EQ(driver.Filename(), lp);
    }
    EXPECT_FALSE(QFile::exists(lp));
    EXPECT_FALSE(QFile::exists(sol));

    TMilpPlant tooSmall = BoilerPlant(5);
    // 40 is more than the single boiler can give, as in the infeasible case further up.
    tooSmall.Balances[0].Demand.assign(6, 40.0);
    std::unique_ptr<TeEngCalculation> eng2 = BuildMilpEngine(tooSmall);
    TKxDSolver failing(eng2.get(), TKxDSolverProject{solvEngCbc, 0, 0.0, 0});
    EXPECT_EQ(failing.Calculate(), TCalculationStatus::csFailed);
    EXPECT_EQ(failing.SolverErr(), solvErrProblemIsInfeasible);
    // The message names the solver and the period. Only the start is compared, which leaves the
    // end of the period open.
    EXPECT_TRUE(failing.ErrMsg().startsWith(
        QStringLiteral("MILP Solver did not find a feasible solution to the problem (CBC, period 2026-01-01 00:00 to ")))
        << failing.ErrMsg().toStdString();

    // No external setup exists under the number 7, so the driver fails with its own message before
    // any LP file is left on disk.
    TKxDSolver external(eng2.get(), TKxDSolverProject{solvEngExternal, 7, 0.0, 0});
    EXPECT_EQ(external.Calculate(), TCalculationStatus::csFailed);
    EXPECT_EQ(external.ErrMsg(), QStringLiteral("External solver setup not found"));
    EXPECT_FALSE(QFile::exists(external.Filename()));
}

}  // namespace
}  // namespace kx::test
