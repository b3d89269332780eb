// A user-defined solver program that takes LP files: its command line, its LP result
// document (status, gap, objective, output, variables) and the driver's look-up of the
// set-up. The stub program solves with the real CBC and answers with the document.
#include "solvers/SolverCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace kx::test {
namespace {

// Writes its arguments to args.txt; with mode.txt "ok" solves the LP with cbc and answers
// with every column, otherwise answers with the status that mode.txt names.
const char ExternalLpStub[] = R"(import sys, os, json, subprocess
here = os.path.dirname(os.path.abspath(sys.argv[0]))
a = sys.argv[1:]
open(os.path.join(here, 'args.txt'), 'w').write('|'.join(a) + '|')
mode = open(os.path.join(here, 'mode.txt')).read().strip()
sol = a[a.index('/SolFn') + 1]
doc = {'Version': {'DocumentVersion': '1.0', 'CalculatorName': 'stub', 'CalculatorVersion': '0.1'},
       'SolverStatus': mode, 'ResultGap': 0.0, 'ResultObjective': 0.0,
       'SolverOutput': 'stub output', 'StoppedOnTimeLimit': False}
if mode == 'StatusOk':
    lp = a[a.index('/LpFn') + 1]
    subprocess.run(['cbc', lp, 'printingOptions', 'all', 'solve', 'solution', sol + '.cbc'],
                   check=True, capture_output=True)
    lines = open(sol + '.cbc').read().splitlines()
    doc['ResultObjective'] = float(lines[0].split()[-1])
    doc['StoppedOnTimeLimit'] = True
    doc['ResultGap'] = 0.0125
    # The columns follow the rows; the first column has index 0.
    cols = []
    for t in (l.replace('**', ' ').split() for l in reversed(lines[1:])):
        if len(t) != 4:
            continue
        cols.append({'Name': t[1], 'Value': float(t[2])})
        if t[0] == '0':
            break
    doc['Variables'] = list(reversed(cols))
if mode != 'none':
    json.dump({'SimulationResult': doc}, open(sol, 'w', encoding='utf-8'), indent=2)
)";

// Runs the external-LP path against a stub program in a temporary folder of its own. The program
// is a shell script that hands over to Python, and the stub finds its two side files beside
// itself: a test writes mode.txt before a run to choose the answer, and reads args.txt after it to
// see the command line. The stub opens mode.txt unconditionally, so a run without that file ends
// in a Python error. One test calls the calculator directly with a set-up in hand; the other gives
// the driver only a handle and lets it find the set-up in the settings.
class ExternalLpSolver : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // A skip here returns from SetUp and keeps the test body from running, so no test sees an
        // empty Dir or Program. TearDown still runs.
        if (QStandardPaths::findExecutable(QStringLiteral("cbc")).isEmpty()) GTEST_SKIP() << "cbc missing";
        if (Python3().isEmpty()) GTEST_SKIP() << "python3 missing";
        SetQELVerReg(Reg.get());
        Dir = NewTempFolder(QStringLiteral("extlp"));
        const QString script = QDir(Dir).filePath(QStringLiteral("stub.py"));
        WriteText(script, ExternalLpStub);
        Program = QDir(Dir).filePath(QStringLiteral("solver"));
        // exec replaces the shell with Python, so the process that was started is the one that
        // solves and its exit code is Python's. "$@" passes each argument on as one word, even a
        // path with spaces.
        WriteText(Program, ("#!/bin/sh\nexec " + Python3().toUtf8() + " \"" + script.toUtf8() + "\" \"$@\"\n").constData());
        // A newly written file carries no execute permission; without this the script could not be
        // started as a program.
        QFile(Program).setPermissions(QFile(Program).permissions() | QFileDevice::ExeOwner);
    }
    void TearDown() override { SetQELVerReg(nullptr); }
    void WriteText(const QString& Fn, const char* Text)
    {
        QFile f(Fn);
        // A failed assertion leaves only this helper: the test is marked as failed, but the caller
        // goes on. Truncating matters because mode.txt is rewritten with names of different
        // lengths. The file closes when f goes out of scope, before the stub is started.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    }
    QString ReadText(const QString& Name)
    {
        QFile f(QDir(Dir).filePath(Name));
        // A file that cannot be opened reads as an empty string, so a stub that never ran shows up
        // as a plain mismatch of the arguments.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString Dir, Program;
};

TEST_F(ExternalLpSolver, CommandLineResultDocumentAndSolution)
{
    const TMilpPlant plant = ChpBoilerStorePlant(9);
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxSolverCalc calc(eng.get(), solvEngExternal);
    TKxSolverExternalSetupData setup;
    setup.LocalExePath = Program;
    calc.SetExternalSetup(setup);
    calc.SetLpRoundTo(-6);
    calc.CreateModel();
    const QString lp = calc.WriteLp(QDir(Dir).filePath(QStringLiteral("m.lp")));
    const QString sol = QDir(Dir).filePath(QStringLiteral("m.json"));
    WriteText(QDir(Dir).filePath(QStringLiteral("mode.txt")), "StatusOk");
    // Success is reported by returning the solution path, failure by an empty string. The test
    // stops here on failure, since all that follows reads this result.
    ASSERT_EQ(calc.CalculateLp(0.00012345678, 30, lp, sol, QString()), sol) << calc.SolverErrOutput().toStdString();
    // The gap is shortened on its way to the program: 0.00012345678 arrives as 0.000123, while
    // 0.01 further down arrives unpadded as 0.01.
    EXPECT_EQ(ReadText(QStringLiteral("args.txt")),
              QStringLiteral("/Hide|/LpFn|%1|/SolFn|%2|/gap|0.000123|/MaxSec|30|").arg(lp, sol));
    EXPECT_EQ(calc.SolverErr(), solvErrOk);
    EXPECT_EQ(calc.SolverOutput(), QStringLiteral("stub output"));
    // The stub claims a time-limit stop and a gap of 0.0125 whatever cbc did, so both values can
    // only have come from the document. The flag does not turn StatusOk into an error.
    EXPECT_TRUE(calc.StoppedOnTimeLimit());
    EXPECT_DOUBLE_EQ(calc.ResultGap(), 0.0125);
    QString error;
    const double expected = ReferenceObjective(plant, error);
    // The tolerance is relative with a floor: an objective of 2500 may differ by 0.0025, one of
    // 0.2 by 0.000001. The floor keeps an objective near zero from demanding an exact match.
    EXPECT_NEAR(calc.ResultObjective(), expected, 1e-6 * std::max(1.0, std::fabs(expected))) << error.toStdString();
    EXPECT_TRUE(calc.ReadSol(sol, false));
    // Nothing is checked afterwards; the step passes if the values just read go into the model
    // without an exception.
    calc.SolutionToModel();

    // No time limit: no "/MaxSec".
    calc.CalculateLp(0.01, 0, lp, sol, QString());
    // The stub overwrites args.txt on each run, so this sees the second command line alone.
    EXPECT_EQ(ReadText(QStringLiteral("args.txt")),
              QStringLiteral("/Hide|/LpFn|%1|/SolFn|%2|/gap|0.01|").arg(lp, sol));

    // The status of the document decides the outcome; no document is an unknown error.
    const std::pair<const char*, TKxSolverErr> statuses[] = {
        {"StatusProblemIsInfeasible", solvErrProblemIsInfeasible},
        {"StatusStoppedOnTimeLimitInfeasible", solvErrStoppedOnTimeLimitInfeasible},
        {"StatusSomethingElse", solvErrUnknown},
        {"none", solvErrUnknown}};
    // The stub copies the word from mode.txt into SolverStatus unchecked, so an unlisted name
    // reaches the reader just as a foreign program would send it. These documents carry no
    // Variables.
    for (const auto& [status, err] : statuses) {
        WriteText(QDir(Dir).filePath(QStringLiteral("mode.txt")), status);
        EXPECT_TRUE(calc.CalculateLp(0.01, 0, lp, sol, QString()).isEmpty()) << status;
        EXPECT_EQ(calc.SolverErr(), err) << status;
    }

    // A document that is no JSON or lacks a member fails with a message.
    WriteText(QDir(Dir).filePath(QStringLiteral("mode.txt")), "none");
    TKxSolverCalcExternalLpResultReader reader;
    // Version and status are well formed here, so the reader gets as far as the gap, which is text
    // instead of a number. The reader is called directly; no program runs.
    WriteText(sol, "{\"SimulationResult\": {\"Version\": {\"CalculatorName\": \"x\", \"CalculatorVersion\": \"1\"}, "
                   "\"SolverStatus\": \"StatusOk\", \"ResultGap\": \"wide\"}}");
    try {
        reader.ReadResult(sol);
        // Reached only if the call returns normally. The try block is used instead of EXPECT_THROW
        // because the message text is checked too.
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("JSON member \"ResultGap\" is no number"));
    }
    WriteText(sol, "[1, 2");
    EXPECT_THROW(reader.ReadResult(sol), EConvertError);

    setup.LocalExePath = QDir(Dir).filePath(QStringLiteral("missing"));
    calc.SetExternalSetup(setup);
    try {
        // A program that is not there raises an exception, unlike the bad answers above, which
        // return an empty string and set SolverErr.
        calc.CalculateLp(0.01, 0, lp, sol, QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("External local path not available: ") + setup.LocalExePath);
    }
}

TEST_F(ExternalLpSolver, TheDriverFindsTheSetUpByItsHandle)
{
    TKxDSolverExternalSetups list;
    // s refers to the entry inside list, so list has to outlive the last use of s.Handle() below.
    TKxSolverExternalSetup& s = list.AddNew();
    s.SetLocalExePath(Program);
    list.SaveToRegistry();
    // The driver receives a handle, not this local list. The set-up must therefore be saved first
    // and then reloaded into the process-wide list; in the other order the handle would not be
    // found.
    ReloadExternalSolverSetups();
    WriteText(QDir(Dir).filePath(QStringLiteral("mode.txt")), "StatusOk");

    const TMilpPlant plant = BoilerPlant(5);
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxDSolver driver(eng.get(), TKxDSolverProject{solvEngExternal, s.Handle(), 0.0, 30});
    EXPECT_EQ(driver.Calculate(), TCalculationStatus::csOK) << driver.ErrMsg().toStdString();
    // The list holds a single entry, so the next number belongs to no set-up. The driver reports
    // this as a failed calculation with a message, not as an exception.
    TKxDSolver unknown(eng.get(), TKxDSolverProject{solvEngExternal, s.Handle() + 1, 0.0, 30});
    EXPECT_EQ(unknown.Calculate(), TCalculationStatus::csFailed);
    EXPECT_EQ(unknown.ErrMsg(), QStringLiteral("External solver setup not found"));
}

}  // namespace
}  // namespace kx::test
