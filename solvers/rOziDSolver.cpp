#include "solvers/rOziDSolver.h"

#include "solvers/SolverCalcExternalRun.h"

#include "document/Setting.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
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

// The program's name and version as client or calculator of the JSON documents.
void SolverProductNameVersion(QString& name, QString& version)
{
    TQELVerReg* reg = QELVerRegOrNil();
    name = reg ? reg->ProductName() : QString();
    version = reg ? reg->ApplVersion() : QString();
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
    FLpFilename = FFilename;
    FSolFilename = FFilename.chopped(3) + QStringLiteral(".sol");
    FOptionsFilename = FFilename.chopped(3) + QStringLiteral(".options");
}

TKxDSolver::~TKxDSolver()
{
    if (SolverDebugVersion()) return;
    for (const QString& f : {FLpFilename, FFilename, FSolFilename, FOptionsFilename})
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
        if (setup.FileType == JsonReqFiles) return CalculateExternalJson(setup);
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
    const QString requestCopy = SolverReadString(QStringLiteral("WriteExternalJsonFilename"), QString());
    if (!requestCopy.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        TKxSolverCalcExternalRequestWriter writer(FCalc);
        SolverProductNameVersion(writer.FClientName, writer.FClientVersion);
        writer.CreateModel(false);
        writer.WriteFile(requestCopy);
        DebugLog(QString::number(timer.elapsed()));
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
    const QString resultCopy = SolverReadString(QStringLiteral("WriteExternalJsonResultFilename"), QString());
    if (!resultCopy.isEmpty()) {
        TKxSolverCalcExternalResultWriter writer(FCalc);
        SolverProductNameVersion(writer.FData.CalculatorName, writer.FData.CalculatorVersion);
        writer.CreateResult();
        writer.WriteFile(resultCopy);
        // Read back as a check of the copy (an empty status reads only the header).
        TKxSolverCalcExternalResultReader reader(FCalc);
        reader.ReadResult(resultCopy);
    }
    return TCalculationStatus::csOK;
}

TCalculationStatus TKxDSolver::CalculateExternalJson(const TKxSolverExternalSetupData& setup)
{
    TKxExternalSolverCalc calc(FCalc);
    calc.SetExternalSetup(setup);
    SolverProductNameVersion(calc.FClientName, calc.FClientVersion);
    calc.FSolverGap = FProject.MilpCbcRatio;
    calc.FSolverMaxSec = FProject.MilpMaxSec;
    // The same names on every call, so that a retry replaces the files and the
    // destructor removes them once.
    FFilename = ExternalSolverChangeExt(FLpFilename, QStringLiteral("Request.json"));
    FSolFilename = ExternalSolverChangeExt(FLpFilename, QStringLiteral("Result.json"));
    calc.WriteRequest(true, FFilename);
    if (SolverDebugVersion()) {
        DebugLog(QStringLiteral("Request filename: ") + FFilename);
        FCalc->DataUpdated(0);
    }
    calc.Calculate(FFilename, FSolFilename);
    FSolverErr = calc.SolverErr();
    FSolverEngineVersion = calc.SolverEngineVersion();
    if (FSolverErr == solvStopped) return TCalculationStatus::csStopped;
    if (FSolverErr != solvErrOk) {
        FErrMsg = SolverErrMessage(FSolverErr);
        return TCalculationStatus::csFailed;
    }
    FStoppedOnTimeLimit = calc.StoppedOnTimeLimit();
    FResultGap = calc.ResultGap();
    FResultObjective = calc.ResultObjective();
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
