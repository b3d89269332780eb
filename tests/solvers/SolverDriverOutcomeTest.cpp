// The driver takes only a complete, finite solution of a solve that ended well: stand-in
// CBC and HiGHS programs (configured in the "Solver" settings) that fail in one way each
// must end as a calculation error that names the solver, the period and the reason,
// and leave the engine model as it was.
#include "solvers/SolverCalcExternalRun.h"
#include "solvers/rOziDSolver.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <vector>

namespace kx::test {
namespace {

// A stand-in solver: "<mode>" then the driver's CBC, HiGHS or user-defined LP program
// command line. It takes the variable names from the LP file and answers as the mode
// says.
const char StandInSolver[] = R"(import json, os, re, signal, sys, time
mode, a = sys.argv[1], sys.argv[2:]
user = '/LpFn' in a
lp = a[a.index('/LpFn') + 1] if user else a[0]
highs = '--solution_file' in a
sol = a[a.index('/SolFn') + 1] if user else a[a.index('--solution_file') + 1] if highs else a[a.index('solution') + 1]
names = []
for line in open(lp, encoding='latin-1'):
    for t in line.split():
        if re.fullmatch(r'[A-Za-z_][A-Za-z0-9_]*', t) and t not in ('Minimize', 'Subject', 'To', 'Bounds',
                                                                      'Binaries', 'Generals', 'End', 'free'):
            if t not in names:
                names.append(t)
values = {n: '0' for n in names}
if mode == 'timeout':
    time.sleep(60)
if mode == 'nan':
    values[names[0]] = 'nan'
if mode == 'huge':
    values[names[-1]] = '1e999'
if mode == 'garbled':
    values[names[0]] = '0.5.1'
if mode == 'missing':
    del values[names[-1]]
status = {'unbounded': 'Unbounded', 'infeasible-or-unbounded': 'Primal infeasible or unbounded',
          'unknown': 'Unknown', 'infeasible': 'Infeasible'}.get(mode, 'Optimal')
if user:
    doc = {'Version': {'DocumentVersion': '1.0', 'CalculatorName': 'stand-in', 'CalculatorVersion': '1'},
           'SolverStatus': 'StatusOk', 'ResultGap': 0.0, 'ResultObjective': 0.0, 'SolverOutput': '',
           'StoppedOnTimeLimit': False, 'Variables': [{'Name': n, 'Value': 0.0} for n in values]}
    lines = [json.dumps({'SimulationResult': doc})]
elif highs:
    print('Running HiGHS 1.7.0 (git hash: 0): Copyright (c) 2024 HiGHS under MIT licence terms')
    if mode == 'timelimit':
        print('Solving report\n  Status            Time limit reached\n  Solution status   feasible')
        status = 'Time limit reached'
    print('Model status        : ' + status)
    lines = ['Model status', status, '', '# Primal solution values', 'Feasible', 'Objective 0',
             '# Columns %d' % len(values)] + ['%s %s' % nv for nv in values.items()] + ['# Rows 0']
else:
    print('Welcome to the CBC MILP Solver\nVersion: 2.10.8\nBuild Date: May  9 2022\n')
    cbc = {'unbounded': ('Problem is unbounded - 0.00 seconds', 'Unbounded'),
           'infeasible': ('Problem is infeasible - 0.00 seconds', 'Infeasible')}
    said, head = cbc.get(mode, ('Result - Optimal solution found\n\nObjective value:     0.00000000', 'Optimal'))
    print(said)
    lines = [head + ' - objective value 0.00000000'] + [
        '%7d %-30s %14s %14s' % (i, n, v, '0') for i, (n, v) in enumerate(values.items())]
text = '\n'.join(lines) + '\n'
if mode == 'truncated':
    text = text[:len(text) // 2]
if mode == 'columns-cut':
    text = ''.join(text.splitlines(True)[:7])
open(sol, 'w').write(text)
sys.stdout.flush()
if mode == 'killed':
    os.kill(os.getpid(), signal.SIGKILL)
sys.exit({'exit3': 3, 'exit2': 2, 'timelimit': 1}.get(mode, 0))
)";

struct TDriverCase {
    TKxSolverEngine Engine;
    const char* Mode;
    TCalculationStatus Status;
    TKxSolverErr Err;
    const char* Reason;  // part of the message
};

class SolverDriverOutcome : public SettingsFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because Reg is handed on below.
        SettingsFixture::SetUp();
        if (Python3().isEmpty()) GTEST_SKIP() << "python3 missing";
        SetQELVerReg(Reg.get());
        Dir = NewTempFolder(QStringLiteral("standin"));
        Script = QDir(Dir).filePath(QStringLiteral("solver.py"));
        QFile f(Script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(StandInSolver);
        // exchange returns the old value, which TearDown puts back. The short 200 ms lets the
        // timeout row end soon after its 1 s limit.
        SavedOvertime = SolverMinOvertimeMs.exchange(200);
    }
    void TearDown() override
    {
        SolverMinOvertimeMs = SavedOvertime;
        // Leaves no pointer to this test's Reg behind for later tests.
        SetQELVerReg(nullptr);
    }
    // A program that runs the stand-in in the given mode.
    QString Program(const char* mode)
    {
        // The mode is part of the file name, so wrappers of different modes do not overwrite each
        // other. A second call with the same mode just writes the same text again.
        const QString fn = QDir(Dir).filePath(QStringLiteral("solver-") + QLatin1String(mode));
        QFile f(fn);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // exec replaces the shell by Python, so the driver sees the script's own end: the killed
        // mode shows as signal 9, where a waiting shell would turn it into an ordinary exit code.
        // It also means that ending the process on a time-out ends the sleeping script itself and
        // not only a shell around it. The quoted "$@" passes each argument on as one word, even if
        // a path contains blanks.
        f.write("#!/bin/sh\nexec " + Python3().toUtf8() + " \"" + Script.toUtf8() + "\" " + mode + " \"$@\"\n");
        f.close();
        // A newly created file has no execute bit, and without it the wrapper could not be started
        // as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return fn;
    }
    QString Dir, Script;
    int32_t SavedOvertime = 0;
};

std::vector<double> DriverUnitDeltas(TeEngCalculation& eng)
{
    // Flattened in the order node, unit, period, so two snapshots of one engine can be compared
    // element by element. Only unit deltas are in it, not supplies, storages or transmissions.
    std::vector<double> d;
    for (int32_t k = 0; k < eng.Nodes().Count(); ++k)
        for (int32_t i = 0; i < eng.Nodes().Items(k)->EnergyConversionUnits().Count(); ++i)
            for (int32_t t = 0; t < eng.NumberOfPeriods(); ++t)
                d.push_back(eng.Nodes().Items(k)->EnergyConversionUnits().Items(i)->GetDelta(t));
    return d;
}

TEST_F(SolverDriverOutcome, OnlyACompleteSolutionOfAGoodEndCounts)
{
    using enum TCalculationStatus;
    // In the exit3, exit2 and killed rows the script has already written a complete solution, so
    // only the way the program ended can make the driver refuse it. The timelimit row also ends
    // with a non-zero code, 1, but reports a feasible solution and is accepted. 1e999 is beyond
    // the range of a double. For columns-cut the script keeps seven lines, the last of which is "#
    // Columns 13", so 13 values are announced and none follows.
    const TDriverCase cases[] = {
        {solvEngCbc, "optimal", csOK, solvErrOk, ""},
        {solvEngCbc, "exit3", csFailed, solvErrUnknown, "exit code 3"},
        {solvEngCbc, "killed", csFailed, solvErrUnknown, "ended by signal 9"},
        {solvEngCbc, "truncated", csFailed, solvErrUnknown, "the solution file gives no value for"},
        {solvEngCbc, "garbled", csFailed, solvErrUnknown, "'0.5.1'"},
        {solvEngCbc, "missing", csFailed, solvErrUnknown, "gives no value for 1 of the model's"},
        {solvEngCbc, "nan", csFailed, solvErrUnknown, "'nan'"},
        {solvEngCbc, "huge", csFailed, solvErrUnknown, "'1e999'"},
        {solvEngCbc, "unbounded", csFailed, solvErrUnknown, "unbounded"},
        {solvEngCbc, "infeasible", csFailed, solvErrProblemIsInfeasible, "Problem is infeasible"},
        {solvEngCbc, "timeout", csFailed, solvErrStoppedOnTimeLimitInfeasible, "time limit of 1 s"},
        {solvEngHiGHS, "optimal", csOK, solvErrOk, ""},
        {solvEngHiGHS, "timelimit", csOK, solvErrOk, ""},
        {solvEngHiGHS, "exit2", csFailed, solvErrUnknown, "exit code 2"},
        {solvEngHiGHS, "truncated", csFailed, solvErrUnknown, "the solution file is cut short"},
        // Cut after "# Columns": no value at all.
        {solvEngHiGHS, "columns-cut", csFailed, solvErrUnknown, "it gives 0 of the 13 columns it announces"},
        {solvEngHiGHS, "nan", csFailed, solvErrUnknown, "no finite value for"},
        {solvEngHiGHS, "huge", csFailed, solvErrUnknown, "'1e999'"},
        {solvEngHiGHS, "unbounded", csFailed, solvErrUnknown, "model status Unbounded"},
        {solvEngHiGHS, "unknown", csFailed, solvErrUnknown, "model status Unknown"},
        // Presolve could not tell which: the bridge's retry with dummy units may help.
        {solvEngHiGHS, "infeasible-or-unbounded", csFailed, solvErrProblemIsInfeasible,
         "Primal infeasible or unbounded"},
        {solvEngHiGHS, "infeasible", csFailed, solvErrProblemIsInfeasible, "model status Infeasible"},
        {solvEngExternal, "optimal", csOK, solvErrOk, ""},
        {solvEngExternal, "exit3", csFailed, solvErrUnknown, "exit code 3"},
        {solvEngExternal, "missing", csFailed, solvErrUnknown, "gives no value for 1 of the model's"},
    };
    for (const TDriverCase& c : cases) {
        // The solver name as the message must spell it. For a user-defined program that is the
        // name given to the set-up below, in quotes, so the two texts have to change together.
        const char* solver = c.Engine == solvEngCbc     ? "CBC"
                             : c.Engine == solvEngHiGHS ? "HiGHS"
                                                        : "External solver \"stand-in\"";
        SCOPED_TRACE(std::string(solver) + " " + c.Mode);
        // All three kinds of solver point to the same wrapper in every row, so c.Engine alone
        // decides which command line the script receives.
        SetCbcLocalPath(Program(c.Mode));
        SetHiGHSLocalPath(Program(c.Mode));
        TKxDSolverExternalSetups setups;
        TKxSolverExternalSetup& setup = setups.AddNew();
        setup.SetName(QStringLiteral("stand-in"));
        setup.SetLocalExePath(Program(c.Mode));
        // The list is saved before the reload, so that the reloaded set-ups include the one whose
        // handle goes into the driver's project.
        setups.SaveToRegistry();
        ReloadExternalSolverSetups();
        // A new engine for each row, so a solution taken over in a csOK row cannot hide or cause a
        // change in the next one.
        std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(BoilerPlant(5));
        const std::vector<double> before = DriverUnitDeltas(*eng);
        // The last two values are the gap, 0.01, and the time limit in seconds; the timeout row
        // expects that same 1 in its message.
        TKxDSolver driver(eng.get(), TKxDSolverProject{c.Engine, setup.Handle(), 0.01, 1});
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(driver.Calculate(), c.Status) << driver.ErrMsg().toStdString();
        EXPECT_EQ(driver.SolverErr(), c.Err);
        // The bound is half of the script's 60 s sleep, so a driver that merely waited for the
        // program would fail here.
        EXPECT_LT(t.elapsed(), 30000);  // the time-out ends the program after about 2 s
        if (c.Status == csOK) {
            EXPECT_TRUE(driver.ErrMsg().isEmpty());
            // Mode is a plain character pointer; the string_view makes this a comparison of text
            // instead of addresses.
            EXPECT_EQ(driver.StoppedOnTimeLimit(), std::string_view(c.Mode) == "timelimit");
            continue;
        }
        const QString msg = driver.ErrMsg();
        // Five entries give four periods of one hour, hence the end at 04:00.
        EXPECT_TRUE(msg.contains(QStringLiteral("(%1, period 2026-01-01 00:00 to 2026-01-01 04:00)").arg(solver)))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(QLatin1String(c.Reason))) << msg.toStdString();
        if (c.Err != solvErrUnknown) {
            // Errors with a code of their own must open with that code's fixed text. For
            // solvErrUnknown only the period and the reason are checked.
            EXPECT_TRUE(msg.startsWith(SolverErrMessage(c.Err))) << msg.toStdString();
        }
        // Exact comparison is right here: the values must be untouched, not merely close.
        EXPECT_EQ(DriverUnitDeltas(*eng), before);
    }
}

}  // namespace
}  // namespace kx::test
