// One exchange with a user-defined solver program that takes the whole engine model as a
// JSON request document and answers with a JSON result document.
#pragma once

#include "solvers/AppRunnerUtils.h"
#include "solvers/SolverCalc.h"

#include <QtCore/QString>

#include <atomic>
#include <initializer_list>

namespace kx {

class TKxExternalSolverCalc : public TKxSolverCalc {
public:
    explicit TKxExternalSolverCalc(TeEngCalculation* eng) : TKxSolverCalc(eng, solvEngExternal) {}

    // Writes the request of the engine model (readied for a solver run first with
    // SetupModel) and gives the file name (a new temporary one when FileName is empty).
    QString WriteRequest(bool SetupModel, const QString& FileName);
    // Runs the set-up's program on the request and reads its result into the engine
    // model; gives the result file's name, or an empty text when there is no usable
    // result (the outcome is SolverErr). An empty request name writes the request first;
    // an empty result name is the request's with "_result.json" for its extension.
    QString Calculate(QString RequestFn, QString ResultFn);

    QString FClientName, FClientVersion;
    double FSolverGap = 0.0;
    int32_t FSolverMaxSec = 0;
};

// --- running solver programs (the LP and the JSON paths) -----------------------------------

// One run of a solver program: what it printed and how it ended.
struct TKxSolverProgramRun {
    QString Output, ErrorOutput;
    TAppRunOutcome Outcome;
};

// The least time a program may run past its time limit before it is ended (ms); the
// allowance is this or the time limit, whichever is longer (reading a large LP file
// before the solver's clock starts takes a while). Tests shorten it.
inline std::atomic<int32_t> SolverMinOvertimeMs{10000};

// Runs the program in its own folder with the solver runner of Calc (its output goes
// to the calculation's log, the stop request ends it) and ends it once it has run past
// MaxSeconds (0 or less: no limit) by the allowance; Interruptible: interrupted first
// (SIGINT) and given 5 s to end with what it found (CBC writes its incumbent then).
// Raises nothing itself.
TKxSolverProgramRun RunSolverProgramFor(TKxSolverCalc& Calc, const QString& Program, const QStringList& Args,
                                        int32_t MaxSeconds, bool Interruptible = false);

// Why a run that was not stopped by the user gives no solution ("the program ended
// with exit code 3"), or empty when it ended by itself with one of the accepted codes.
QString SolverRunFailure(const TAppRunOutcome& Outcome, int32_t MaxSeconds, std::initializer_list<int> AcceptedCodes = {0});

// The file name with its (last) extension replaced by Tail ("Result.json").
QString ExternalSolverChangeExt(const QString& FileName, const QString& Tail);

}  // namespace kx
