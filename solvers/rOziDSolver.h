// The solver driver: one mixed-integer solve of an engine model with the solver the
// project chose (model, LP file, solver program, solution back into the engine), the
// outcome as a calculation status with its message, and the program's solver settings
// (section "Solver").
#pragma once

#include "solvers/SolverCalc.h"

#include <QtCore/QString>

#include <array>
#include <vector>

namespace kx {

// What the driver needs of the project identification.
struct TKxDSolverProject {
    TKxSolverEngine Engine = solvEngHiGHS;
    int32_t ExternalHandle = 0;
    double MilpCbcRatio = 0.0;  // relative gap, a fraction
    int32_t MilpMaxSec = 0;     // 0 or less: no limit
};

inline constexpr std::array<TKxSolverEngine, 4> BuiltInMilpSolvers{solvEngHiGHS, solvEngCbc, solvEngGurobiLocal,
                                                                   solvEngCplex};

class TKxDSolver {
public:
    TKxDSolver(TeEngCalculation* calc, const TKxDSolverProject& project);
    ~TKxDSolver();
    TKxDSolver(const TKxDSolver&) = delete;
    TKxDSolver& operator=(const TKxDSolver&) = delete;

    // One solve; may run again on the same object (same file names).
    TCalculationStatus Calculate();
    // Copies the program's solver settings into a model.
    void ApplySolverSettings(TKxSolverCalc& model) const;

    // The files' names, drawn at the first solve or the first ask: a dispatch-engine
    // period makes a driver too, and drawing looked for a free name on disk.
    const QString& Filename() const { return DrawFileNames().FFilename; }
    const QString& SolFilename() const { return DrawFileNames().FSolFilename; }
    const QString& OptionsFilename() const { return DrawFileNames().FOptionsFilename; }
    const QString& ErrMsg() const noexcept { return FErrMsg; }
    bool StoppedOnTimeLimit() const noexcept { return FStoppedOnTimeLimit; }
    double ResultGap() const noexcept { return FResultGap; }
    double ResultObjective() const noexcept { return FResultObjective; }
    // The part of the objective that the solution's steps after Step give (the period's
    // extra days beyond the steps its result keeps); 0 without a solution read.
    double ObjectiveAfterStep(int32_t Step) const;
    // The part the steps up to Step give, with the period's own terms (step 0).
    double ObjectiveUpToStep(int32_t Step) const;
    const QString& SolverEngineVersion() const noexcept { return FSolverEngineVersion; }
    TKxSolverErr SolverErr() const noexcept { return FSolverErr; }

private:
    void DebugLog(const QString& text) const;
    // The solve of a user-defined program that takes JSON request documents.
    TCalculationStatus CalculateExternalJson(const TKxSolverExternalSetupData& setup);
    // A failed solve: the outcome and its message, which names the solver, the period
    // and the reason.
    TCalculationStatus Fail(TKxSolverErr err, const QString& reason);
    QString SolverName() const;
    QString PeriodText() const;

    TeEngCalculation* FCalc;
    TKxDSolverProject FProject;
    const TKxDSolver& DrawFileNames() const;

    mutable QString FFilename, FSolFilename, FOptionsFilename;
    mutable QString FLpFilename;  // the name drawn first (the JSON path derives its names)
    QString FErrMsg;
    QString FExternalName;  // the external set-up's name, for messages
    bool FSolved = false;  // a solve began: it may have written the files
    bool FStoppedOnTimeLimit = false;
    double FResultGap = 0.0, FResultObjective = 0.0;
    std::vector<double> FObjectiveOfStep;  // by step of the solution read; 0: the period's own terms
    QString FSolverEngineVersion;
    TKxSolverErr FSolverErr = solvErrOk;
};

// The message of an outcome that gave no solution.
QString SolverErrMessage(TKxSolverErr err);

// Solver settings (section "Solver"); a missing value is created with its default.
// CBC and HiGHS default to the program's folder, else the program found on the PATH.
QString GetCbcLocalPath();
QString GetHiGHSLocalPath();
QString GetGurobiLocalPath();
QString GetCplexLocalPath();
QString GetGurobiSpoolPath();
void SetCbcLocalPath(const QString& path);
void SetHiGHSLocalPath(const QString& path);
void SetGurobiLocalPath(const QString& path);
void SetCplexLocalPath(const QString& path);
QString GetMilpSolverLocalPath(TKxSolverEngine engine);
// The program installed with Kalorimax for CBC or HiGHS (beside the program, else on
// the PATH); empty for the other engines.
QString BuiltInMilpSolverProgram(TKxSolverEngine engine);
bool IsMilpSolverAvailable(TKxSolverEngine engine);
// "CBC", "Gurobi", "CPLEX", "HiGHS"; empty for the spool and (until the external set-ups
// exist) the external engine.
QString MilpSolverShortName(TKxSolverEngine engine, int32_t handle);
// The calculation method the project identification chooses, as reports and questions
// name it: "Analytic", or "MILP" with its solver ("MILP (HiGHS)", "MILP (my solver)").
QString CalculationMethodName(const TProjectID& Pid);

}  // namespace kx
