#include "solvers/rOziDSolver.h"

#include "document/Setting.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace kx {

namespace {

const QString& SolverSection()
{
    static const QString s = QStringLiteral("Solver");
    return s;
}

QString SolverReadString(const QString& ident, const QString& def)
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadString(SolverSection(), ident, def, true) : def;
}

bool SolverReadBool(const QString& ident, bool def)
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadBoolean(SolverSection(), ident, def, true) : def;
}

void SolverWriteString(const QString& ident, const QString& value)
{
    if (TQELVerReg* reg = QELVerRegOrNil()) reg->AXWriteString(SolverSection(), ident, value);
}

// The program next to ours, else the one on the PATH, else the name next to ours.
QString SolverDefaultProgram(const QString& name)
{
    const QString beside = QDir(GetExeFolder()).filePath(name);
    if (QFileInfo(beside).isFile()) return beside;
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? beside : onPath;
}

// A stored path that names no file is replaced by the default.
QString SolverProgramPath(const QString& ident, const QString& program, const char* notFound)
{
    const QString def = SolverDefaultProgram(program);
    QString path = SolverReadString(ident, def);
    if (!QFileInfo(path).isFile()) {
        path = def;
        SolverWriteString(ident, path);
        // Calculation code shows no window: the notice goes to the debug log.
        if (!QFileInfo(path).isFile()) WriteDebugLog(QString::fromLatin1(notFound));
    }
    return path;
}

bool SolverDebugVersion()
{
    const TSettings* s = Settings();
    return s && s->DebugversionCMD;
}

}  // namespace

QString GetCbcLocalPath()
{
    return SolverProgramPath(QStringLiteral("CbcLocalPath"), QStringLiteral("cbc"), "CBC solver not found");
}

QString GetHiGHSLocalPath()
{
    return SolverProgramPath(QStringLiteral("HiGHSLocalPath"), QStringLiteral("highs"), "HighS solver not found");
}

QString GetGurobiLocalPath()
{
    return SolverReadString(QStringLiteral("GurobiLocalPath"), QString());
}

QString GetCplexLocalPath()
{
    return SolverReadString(QStringLiteral("CplexLocalPath"), QString());
}

QString GetGurobiSpoolPath()
{
    // The installation's share is a setting of the installation; none is built in.
    return SolverReadString(QStringLiteral("GurobiSpoolPath"), QString());
}

void SetCbcLocalPath(const QString& path) { SolverWriteString(QStringLiteral("CbcLocalPath"), path); }
void SetHiGHSLocalPath(const QString& path) { SolverWriteString(QStringLiteral("HiGHSLocalPath"), path); }
void SetGurobiLocalPath(const QString& path) { SolverWriteString(QStringLiteral("GurobiLocalPath"), path); }
void SetCplexLocalPath(const QString& path) { SolverWriteString(QStringLiteral("CplexLocalPath"), path); }

QString GetMilpSolverLocalPath(TKxSolverEngine engine)
{
    switch (engine) {
    case solvEngCbc: return GetCbcLocalPath();
    case solvEngGurobiLocal: return GetGurobiLocalPath();
    case solvEngCplex: return GetCplexLocalPath();
    case solvEngHiGHS: return GetHiGHSLocalPath();
    default: return QString();
    }
}

bool IsMilpSolverAvailable(TKxSolverEngine engine)
{
    for (TKxSolverEngine e : BuiltInMilpSolvers)
        if (e == engine) return !GetMilpSolverLocalPath(engine).isEmpty();
    return true;
}

QString MilpSolverShortName(TKxSolverEngine engine, int32_t handle)
{
    Q_UNUSED(handle);
    switch (engine) {
    case solvEngCbc: return QStringLiteral("CBC");
    case solvEngGurobiLocal: return QStringLiteral("Gurobi");
    case solvEngCplex: return QStringLiteral("CPLEX");
    case solvEngHiGHS: return QStringLiteral("HiGHS");
    default: return QString();
    }
}

QString SolverErrMessage(TKxSolverErr err)
{
    switch (err) {
    case solvErrProblemIsInfeasible: return QStringLiteral("MILP Solver did not find a feasible solution to the problem");
    case solvErrStoppedOnTimeLimitInfeasible:
        return QStringLiteral("MILP Solver did not find a feasible solution in the given time constraint. Try "
                              "increasing the maximum solution time in Project Identification");
    case solvErrUnknown: return QStringLiteral("Unknown MILP Solver error. No solution file generated");
    default: return QString();
    }
}

TKxDSolver::TKxDSolver(TeEngCalculation* calc, const TKxDSolverProject& project) : FCalc(calc), FProject(project)
{
    FFilename = GetUniqueFileName(GetTempDirectory(), QStringLiteral("Solver"), QStringLiteral(".lp"));
    FSolFilename = FFilename.chopped(3) + QStringLiteral(".sol");
    FOptionsFilename = FFilename.chopped(3) + QStringLiteral(".options");
}

TKxDSolver::~TKxDSolver()
{
    if (SolverDebugVersion()) return;
    for (const QString& f : {FFilename, FSolFilename, FOptionsFilename})
        if (QFile::exists(f)) QFile::remove(f);
}

void TKxDSolver::DebugLog(const QString& text) const
{
    if (SolverDebugVersion()) FCalc->DoBasicLog(text);
}

void TKxDSolver::ApplySolverSettings(TKxSolverCalc& model) const
{
    model.SetSolverEngine(FProject.Engine);
    model.SetCbcLocalPath(GetCbcLocalPath());
    model.SetCplexLocalPath(GetCplexLocalPath());
    model.SetHiGHSLocalPath(GetHiGHSLocalPath());
    model.SetGurobiLocalPath(GetGurobiLocalPath());
    model.SetGurobiSpoolPath(GetGurobiSpoolPath());
    const TSettings* s = Settings();
    model.SetDebugVarNames(s && s->SolverUseDebugVarNames);
    const QString round = SolverReadString(QStringLiteral("LpRoundTo"), QStringLiteral("0"));
    bool ok = false;
    const int32_t r = round.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(round));
    model.SetLpRoundTo(r);
    model.SetUseNewXMLCplexParser(SolverReadBool(QStringLiteral("UseNewXMLCplexParser"), true));
    model.SetDisablePreSolve(SolverReadBool(QStringLiteral("DisablePreSolve"), false));
    model.SetForceUseMustRunAsOn(SolverReadBool(QStringLiteral("ForceUseMustRunAsOn"), true));
}

TCalculationStatus TKxDSolver::Calculate()
{
    FErrMsg.clear();
    FStoppedOnTimeLimit = false;
    FResultGap = FResultObjective = 0.0;
    TKxSolverExternalSetupData setup;
    if (FProject.Engine == solvEngExternal) {
        if (!FindExternalSolverSetup(FProject.ExternalHandle, setup)) {
            FErrMsg = QStringLiteral("External solver setup not found");
            return TCalculationStatus::csFailed;
        }
        if (setup.FileType == JsonReqFiles)
            throw Exception(QStringLiteral("The external solver \"%1\" takes JSON request files, which this version "
                                           "does not write yet")
                                .arg(setup.Name));
    }
    TKxSolverCalc model(FCalc, FProject.Engine);
    ApplySolverSettings(model);
    if (FProject.Engine == solvEngExternal) model.SetExternalSetup(setup);
    model.SetCostFromEnergyType(QString());
    model.CreateModel();
    model.WriteLp(FFilename);
    if (SolverDebugVersion()) {
        DebugLog(QStringLiteral("LP Filename: ") + FFilename);
        DebugLog(QStringLiteral("Node index map:"));
        for (int32_t i = 0; i < FCalc->Nodes().Count(); ++i)
            DebugLog(QString::number(i) + QStringLiteral(" : ") + FCalc->Nodes().Items(i)->Name());
        FCalc->DataUpdated(0);
    }
    const QString sol =
        model.CalculateLp(FProject.MilpCbcRatio, FProject.MilpMaxSec, FFilename, FSolFilename, FOptionsFilename);
    FSolverErr = model.SolverErr();
    FSolverEngineVersion = model.SolverEngineVersion();
    if (FSolverErr == solvStopped) return TCalculationStatus::csStopped;
    if (sol != FSolFilename) {
        FErrMsg = SolverErrMessage(FSolverErr == solvErrOk ? solvErrUnknown : FSolverErr);
        return TCalculationStatus::csFailed;
    }
    model.ReadSol(FSolFilename, false);
    FStoppedOnTimeLimit = model.StoppedOnTimeLimit();
    FResultGap = model.ResultGap();
    FResultObjective = model.ResultObjective();
    model.SolutionToModel();
    if (SolverDebugVersion()) {
        DebugLog(QStringLiteral("Solution Filename: ") + FSolFilename);
        DebugLog(QStringLiteral("Result gap: ") + QString::number(FResultGap));
        if (FStoppedOnTimeLimit) DebugLog(QStringLiteral("Stopped on time limit"));
        FCalc->DataUpdated(0);
        FCalc->DataUpdated(0);
    }
    return TCalculationStatus::csOK;
}

}  // namespace kx
