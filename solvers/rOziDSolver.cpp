/*
 * Solves one calculation period with the chosen MILP solver and reports the outcome as a status,
 * with the reason for a failure in FErrMsg. Calculate builds a model from the calculation, writes
 * it as an LP file, has the program run on it, checks that the solution is complete and only then
 * carries it into the calculation; an external setup that exchanges JSON documents branches off
 * before the model is built. Program paths and options come from the "Solver" section of the
 * registry, with a default for each. The temporary file names are drawn once per driver and reused
 * by a repeated Calculate, and the destructor removes the files unless debugging is on.
 * ObjectiveUpToStep and ObjectiveAfterStep split the cost that the last LP solve left in
 * FObjectiveOfStep.
 */
#include "solvers/rOziDSolver.h"

#include "solvers/SolverCalcExternalRun.h"
#include "solvers/SolverExternalSetups.h"

#include "document/Setting.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kx {

namespace {

// The step of a variable the model makes per step: its name ends in "_<step>". The
// period's own variables (store and unit capacities, peaks, line capacities) have none.
int32_t StepOfObjectiveName(std::string_view Name)
{
    // Tested before the digits, because such a name may end in a number too: "StCap_3" belongs to
    // the whole period and gives 0, not 3.
    for (const std::string_view own : {"StCap", "SuPeak", "ECUPeak", "EcuCap", "TransCap"})
        if (Name.substr(0, own.size()) == own) return 0;
    // After this loop i is the index of the first digit of the trailing number, or the name's
    // length if it ends in no digit.
    size_t i = Name.size();
    while (i > 0 && Name[i - 1] >= '0' && Name[i - 1] <= '9') --i;
    // A number counts only directly after an underscore, so "X12" gives 0. More than nine digits
    // are refused as well: 999999999 still fits an int32_t, while ten digits could overflow the
    // sum below.
    if (i == Name.size() || i == 0 || Name[i - 1] != '_' || Name.size() - i > 9) return 0;
    int32_t step = 0;
    // For "X_12" the steps are 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12. In "Q_12_7" only the last
    // number counts, giving 7.
    for (size_t k = i; k < Name.size(); ++k) step = step * 10 + (Name[k] - '0');
    return step;
}

const QString& SolverSection()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const QString s = QStringLiteral("Solver");
    return s;
}

QString SolverReadString(const QString& ident, const QString& def)
{
    // Without a registry object the default applies, so callers need no check of their own.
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
    // Without a registry object the value is dropped without notice.
    if (TQELVerReg* reg = QELVerRegOrNil()) reg->AXWriteString(SolverSection(), ident, value);
}

// The program next to ours, else the one on the PATH, else the name next to ours.
QString SolverDefaultProgram(const QString& name)
{
    const QString beside = QDir(GetExeFolder()).filePath(name);
    if (QFileInfo(beside).isFile()) return beside;
    const QString onPath = QStandardPaths::findExecutable(name);
    // The result is a path even if neither place has the program, so a caller that needs the file
    // must test for it.
    return onPath.isEmpty() ? beside : onPath;
}

// A stored path that names no file is replaced by the default.
QString SolverProgramPath(const QString& ident, const QString& program, const char* notFound)
{
    // Worked out first because it serves twice: as the value when nothing is stored and as the
    // replacement for a stored path that leads nowhere.
    const QString def = SolverDefaultProgram(program);
    QString path = SolverReadString(ident, def);
    // A folder or an empty text fails this test too. The replacement is written back, so merely
    // asking for a path can change the stored setting.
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
    // Settings may be absent; that counts as not debugging.
    const TSettings* s = Settings();
    return s && s->DebugversionCMD;
}

// Gives every variable NaN, which no solution value can be (the readers refuse it): a
// variable still NaN after reading got no value.
void MarkUnread(TKxSolverVariables& vars)
{
    for (int32_t i = 0; i < vars.Count(); ++i) vars.Items(i).FValue = std::numeric_limits<double>::quiet_NaN();
}

// The variables that got no value, of those the LP file names. A continuous variable
// with the default bounds (0 up) and no cost that no row names is not in the file, so
// no solver can give it a value: it keeps 0 (its lower bound).
std::vector<std::string_view> UnreadVariables(TKxSolverCalc& model)
{
    TKxSolverVariables& vars = model.Variables();
    // Holds views of the variables' names, not copies, so the result may be used only while the
    // model and its variables stay as they are.
    std::vector<std::string_view> missing;
    std::unordered_set<std::string_view> unnamed;  // missing and perhaps not in the file
    for (int32_t i = 0; i < vars.Count(); ++i) {
        TKxSolverVariable& v = vars.Items(i);
        if (!std::isnan(v.FValue)) continue;
        // Any one of these puts the variable in the file: a kind other than continuous, bounds
        // other than the default, or a cost in the objective. Its missing value is then certainly
        // a gap in the solution.
        if (v.FKind != TKxSolverVarKind::Continuous || v.FLowBound != 0.0 || !IsUnboundedHiBound(v.FHiBound) ||
            model.ObjectiveElems().ValueOf(v.FName) != 0.0)
            missing.push_back(v.FName);
        else
            unnamed.insert(v.FName);
    }
    // The rows are searched only when some variable's presence in the file is still open, which
    // spares a complete solution the pass over all constraint texts.
    if (!unnamed.empty()) {
        std::unordered_set<std::string_view> inRows;
        // Ends early once each open name has turned up in some row.
        for (size_t r = 0; r < model.Constraints().size() && inRows.size() < unnamed.size(); ++r) {
            const std::string_view text = model.Constraints()[r].FConstraint;
            for (size_t at = 0; at < text.size();) {
                // At the last token find returns npos, which min turns into the text's length; at
                // then becomes length + 1 and ends the loop. "3 X_1 + Y_1" yields "3", "X_1", "+"
                // and "Y_1". Whole tokens are compared, so X_1 is not found in X_12.
                const size_t end = std::min(text.find(' ', at), text.size());
                const std::string_view token = text.substr(at, end - at);
                if (unnamed.count(token)) inRows.insert(token);
                at = end + 1;
            }
        }
        for (int32_t i = 0; i < vars.Count(); ++i) {
            TKxSolverVariable& v = vars.Items(i);
            if (!std::isnan(v.FValue) || !unnamed.count(v.FName)) continue;
            // A row names it, so the solver should have given a value: it is missing. Otherwise it
            // gets 0 here, which leaves NaN only in the variables that are returned.
            if (inRows.count(v.FName))
                missing.push_back(v.FName);
            else
                v.FValue = 0.0;
        }
    }
    return missing;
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
    // Unlike CBC and HiGHS, there is no search and no default: empty means that no path was set.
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
    // Engines that have no local program of their own give an empty path.
    switch (engine) {
    case solvEngCbc: return GetCbcLocalPath();
    case solvEngGurobiLocal: return GetGurobiLocalPath();
    case solvEngCplex: return GetCplexLocalPath();
    case solvEngHiGHS: return GetHiGHSLocalPath();
    default: return QString();
    }
}

QString BuiltInMilpSolverProgram(TKxSolverEngine engine)
{
    // Looks past the stored setting and writes nothing, in contrast to GetMilpSolverLocalPath,
    // which may repair the setting.
    switch (engine) {
    case solvEngCbc: return SolverDefaultProgram(QStringLiteral("cbc"));
    case solvEngHiGHS: return SolverDefaultProgram(QStringLiteral("highs"));
    default: return QString();
    }
}

bool IsMilpSolverAvailable(TKxSolverEngine engine)
{
    // For the listed engines a path that is not empty is enough; the file is not looked for here.
    // An engine outside the list has no path to ask for and counts as available.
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

QString CalculationMethodName(const TProjectID& Pid)
{
    if (!Pid.UseMilpSolver()) return QStringLiteral("Analytic");
    QString solver;
    if (Pid.SolverEngine() == solvEngGurobiSpool) {
        solver = QStringLiteral("Gurobi, spool folder");
    } else if (Pid.SolverEngine() == solvEngExternal) {
        TKxSolverExternalSetupData setup;
        // If the setup is not found the name stays empty, and the result is plain "MILP".
        if (FindExternalSolverSetup(Pid.SolverEngineExternalHandle(), setup)) solver = setup.Name;
    } else {
        solver = MilpSolverShortName(Pid.SolverEngine(), 0);
    }
    return solver.isEmpty() ? QStringLiteral("MILP") : QStringLiteral("MILP (%1)").arg(solver);
}

QString SolverErrMessage(TKxSolverErr err)
{
    switch (err) {
    case solvErrProblemIsInfeasible: return QStringLiteral("MILP Solver did not find a feasible solution to the problem");
    case solvErrStoppedOnTimeLimitInfeasible:
        return QStringLiteral("MILP Solver did not find a feasible solution in the given time constraint. Try "
                              "increasing the maximum solution time in Project Identification");
    case solvErrUnknown: return QStringLiteral("Unknown MILP Solver error. No solution file generated");
    // Other outcomes have no text, so a caller gets an empty string for them.
    default: return QString();
    }
}

QString TKxDSolver::SolverName() const
{
    if (FProject.Engine == solvEngGurobiSpool) return QStringLiteral("Gurobi (spool folder)");
    if (FProject.Engine == solvEngExternal)
        return FExternalName.isEmpty() ? QStringLiteral("External solver")
                                       : QStringLiteral("External solver \"%1\"").arg(FExternalName);
    return MilpSolverShortName(FProject.Engine, FProject.ExternalHandle);
}

QString TKxDSolver::PeriodText() const
{
    // Steps 1 .. N - 1 are solved; the last one ends N - 1 steps after the start.
    const TDateTime start = FCalc->CalcStartTime();
    // The period length is in hours and a TDateTime counts days, hence the division by 24: 25
    // periods of 1 hour give 24 * 1 / 24 = 1 day after the start. The max keeps the end from
    // falling before the start when there are no periods.
    const TDateTime end = start + double(std::max(FCalc->NumberOfPeriods() - 1, 0)) * FCalc->PeriodLength() / 24.0;
    const QString format = QStringLiteral("yyyy\"-\"mm\"-\"dd hh\":\"nn");
    return FormatDateTime(format, start) + QStringLiteral(" to ") + FormatDateTime(format, end);
}

TCalculationStatus TKxDSolver::Fail(TKxSolverErr err, const QString& reason)
{
    // Stored along with the message so that both describe the same failure; the returned status
    // lets callers write "return Fail(...)".
    FSolverErr = err;
    // The table's text for the unknown outcome says "no solution file", which is not
    // always the reason here.
    const QString lead = err == solvErrUnknown ? QStringLiteral("MILP Solver gave no usable solution")
                                               : SolverErrMessage(err);
    // The three texts go in with one call, so a percent sign inside one of them is not taken for a
    // placeholder. The reason, which can be a program's own output, is appended afterwards for the
    // same effect.
    FErrMsg = QStringLiteral("%1 (%2, period %3)").arg(lead, SolverName(), PeriodText());
    if (!reason.isEmpty()) FErrMsg += QStringLiteral(": ") + reason;
    return TCalculationStatus::csFailed;
}

TKxDSolver::TKxDSolver(TeEngCalculation* calc, const TKxDSolverProject& project) : FCalc(calc), FProject(project) {}

const TKxDSolver& TKxDSolver::DrawFileNames() const
{
    // Only the first call draws names; later ones keep them, so a repeated solve overwrites its
    // own files. FLpFilename serves as the mark and is not changed afterwards, while FFilename and
    // FSolFilename can be.
    if (FLpFilename.isEmpty()) {
        FFilename = GetUniqueFileName(GetTempDirectory(), QStringLiteral("Solver"), QStringLiteral(".lp"));
        FLpFilename = FFilename;
        // chopped(3) takes off ".lp", so "Solver1.lp" leads to "Solver1.sol" and
        // "Solver1.options". The count has to match the length of the extension given above.
        FSolFilename = FFilename.chopped(3) + QStringLiteral(".sol");
        FOptionsFilename = FFilename.chopped(3) + QStringLiteral(".options");
    }
    return *this;
}

TKxDSolver::~TKxDSolver()
{
    // Without a solve no file was written (a dispatch-engine period makes a driver too).
    if (!FSolved || SolverDebugVersion()) return;
    // After an LP solve the first two names are equal and the second finds nothing left to remove;
    // after a JSON solve they differ.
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
    // Read as text so that a bad entry is noticed: "2x" raises EConvertError, which leaves
    // Calculate before a model file is written, rather than silently rounding by 0. Blanks around
    // the number are accepted.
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
    DrawFileNames();
    // Set before anything is written, so the destructor also cleans up after a failure or an
    // exception halfway through.
    FSolved = true;
    // A driver can be asked to calculate again, so the previous run's message, gap, objective and
    // step costs are cleared first; a failed repeat must not show them.
    FErrMsg.clear();
    FExternalName.clear();
    FStoppedOnTimeLimit = false;
    FResultGap = FResultObjective = 0.0;
    FObjectiveOfStep.clear();
    TKxSolverExternalSetupData setup;
    if (FProject.Engine == solvEngExternal) {
        if (!FindExternalSolverSetup(FProject.ExternalHandle, setup)) {
            FErrMsg = QStringLiteral("External solver setup not found");
            return TCalculationStatus::csFailed;
        }
        FExternalName = setup.Name;
        // This route needs no LP model and leaves FObjectiveOfStep empty, so both step sums return
        // 0 after it.
        if (setup.FileType == JsonReqFiles) return CalculateExternalJson(setup);
    }
    TKxSolverCalc model(FCalc, FProject.Engine);
    // The settings, and an external setup if there is one, go in before CreateModel and before the
    // run that uses the paths.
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
    // An optional copy of the same period as a JSON request; the solve below still uses the LP
    // file. The logged number is the time this took in milliseconds.
    if (!requestCopy.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        TKxSolverCalcExternalRequestWriter writer(FCalc);
        SolverProductNameVersion(writer.FClientName, writer.FClientVersion);
        writer.CreateModel(false);
        writer.WriteFile(requestCopy);
        DebugLog(QString::number(timer.elapsed()));
    }
    // Errors of running the program and of reading its solution are this period's
    // failure (named with solver and period); the model's own errors pass.
    QString sol;
    try {
        sol = model.CalculateLp(FProject.MilpCbcRatio, FProject.MilpMaxSec, FFilename, FSolFilename, FOptionsFilename);
    } catch (const Exception& e) {
        // Taken on the failing path as well, since the model is gone once this method returns.
        FSolverEngineVersion = model.SolverEngineVersion();
        return Fail(solvErrUnknown, e.Message().trimmed());
    }
    FSolverErr = model.SolverErr();
    FSolverEngineVersion = model.SolverEngineVersion();
    // A stop by the user is no failure, so no message is composed.
    if (FSolverErr == solvStopped) return TCalculationStatus::csStopped;
    // Success shows in CalculateLp returning the very name it was given. If it returns another one
    // while the error code still says OK, the code becomes solvErrUnknown, so a failure is not
    // stored with an OK code.
    if (sol != FSolFilename)
        return Fail(FSolverErr == solvErrOk ? solvErrUnknown : FSolverErr, model.SolverErrOutput().trimmed());
    // Has to come after the run and before ReadSol: the marks show which variables the file left
    // out, and set any later they would wipe out the values read.
    MarkUnread(model.Variables());
    try {
        model.ReadSol(FSolFilename, false);
    } catch (const ELpSolutionOutsideBounds& e) {
        // Handled ahead of the general case so that the message tells a readable solution with
        // impossible values from a file that cannot be read.
        return Fail(solvErrUnknown, QStringLiteral("the solution lies outside the model: ") + e.Message());
    } catch (const Exception& e) {
        return Fail(solvErrUnknown, QStringLiteral("the solution file is not readable: ") + e.Message());
    }
    // Besides finding gaps, this sets the variables absent from the LP file to 0. Without it their
    // NaN would reach the calculation in SolutionToModel.
    const std::vector<std::string_view> missing = UnreadVariables(model);
    if (!missing.empty())
        return Fail(solvErrUnknown,
                    QStringLiteral("the solution file gives no value for %1 of the model's %2 variables (first: %3)")
                        .arg(missing.size())
                        .arg(model.Variables().Count())
                        .arg(QString::fromLatin1(missing.front().data(), qsizetype(missing.front().size()))));
    FStoppedOnTimeLimit = model.StoppedOnTimeLimit();
    FResultGap = model.ResultGap();
    FResultObjective = model.ResultObjective();
    // Splits the objective by step: a cost of 2.5 on "X_3" with the value 4 adds 10 to entry 3,
    // and the list grows to 4 entries if it was shorter. Costs of the period's own variables
    // collect in entry 0.
    for (const TKxSolverObjective::TElem& e : model.ObjectiveElems()) {
        const TKxSolverVariable* v = model.Variables().Find(e.Name);
        if (!v) continue;
        const size_t step = size_t(StepOfObjectiveName(e.Name));
        if (FObjectiveOfStep.size() <= step) FObjectiveOfStep.resize(step + 1, 0.0);
        FObjectiveOfStep[step] += e.Value * v->FValue;
    }
    // Comes after all the checks, so a solution that was refused above does not get into the
    // calculation.
    model.SolutionToModel();
    if (SolverDebugVersion()) {
        DebugLog(QStringLiteral("Solution Filename: ") + FSolFilename);
        DebugLog(QStringLiteral("Result gap: ") + QString::number(FResultGap));
        if (FStoppedOnTimeLimit) DebugLog(QStringLiteral("Stopped on time limit"));
        FCalc->DataUpdated(0);
        FCalc->DataUpdated(0);
    }
    const QString resultCopy = SolverReadString(QStringLiteral("WriteExternalJsonResultFilename"), QString());
    // Written after SolutionToModel because the writer is given the calculation, not the solver
    // model, and so finds the results there.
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
    // Both names start from FLpFilename, which stays as drawn, and not from FFilename, which has
    // just been replaced.
    FSolFilename = ExternalSolverChangeExt(FLpFilename, QStringLiteral("Result.json"));
    calc.WriteRequest(true, FFilename);
    if (SolverDebugVersion()) {
        DebugLog(QStringLiteral("Request filename: ") + FFilename);
        FCalc->DataUpdated(0);
    }
    calc.Calculate(FFilename, FSolFilename);
    FSolverErr = calc.SolverErr();
    FSolverEngineVersion = calc.SolverEngineVersion();
    // Tested before the general error check, since a stop also differs from solvErrOk and would
    // otherwise be reported as a failure.
    if (FSolverErr == solvStopped) return TCalculationStatus::csStopped;
    if (FSolverErr != solvErrOk) {
        // A run that did not end cleanly says why; the document's own statuses keep
        // the plain texts.
        if (!calc.SolverErrOutput().isEmpty()) return Fail(FSolverErr, calc.SolverErrOutput().trimmed());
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

double TKxDSolver::ObjectiveAfterStep(int32_t Step) const
{
    double sum = 0;
    // Starts at entry 1 at the earliest, so the period's own costs in entry 0 are left out even
    // for a negative Step. With entries 5, 1, 2, 3 and Step 1 the sum is 2 + 3 = 5. A Step at or
    // past the last entry gives 0.
    for (size_t t = size_t(std::max(Step, 0)) + 1; t < FObjectiveOfStep.size(); ++t) sum += FObjectiveOfStep[t];
    return sum;
}

double TKxDSolver::ObjectiveUpToStep(int32_t Step) const
{
    double sum = 0;
    // Includes entry 0: with entries 5, 1, 2, 3 and Step 1 the sum is 5 + 1 = 6, and with the 5
    // from ObjectiveAfterStep it makes the total of 11. The comparison is signed, so a negative
    // Step gives 0 instead of turning into a huge unsigned limit.
    for (size_t t = 0; t < FObjectiveOfStep.size() && int64_t(t) <= int64_t(Step); ++t) sum += FObjectiveOfStep[t];
    return sum;
}

}  // namespace kx
