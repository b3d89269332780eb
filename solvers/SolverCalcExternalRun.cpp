#include "solvers/SolverCalcExternalRun.h"

#include "solvers/SolverCalcExternalJson.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace kx {

QString ExternalSolverChangeExt(const QString& FileName, const QString& Tail)
{
    const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? FileName.left(dot) : FileName) + Tail;
}

QString TKxExternalSolverCalc::WriteRequest(bool SetupModel, const QString& FileName)
{
    TKxSolverCalcExternalRequestWriter writer(FCalcEngine);
    writer.FClientName = FClientName;
    writer.FClientVersion = FClientVersion;
    writer.FSolverGap = FSolverGap;
    writer.FSolverMaxSec = FSolverMaxSec;
    writer.CreateModel(SetupModel);
    return writer.WriteFile(FileName);
}

QString TKxExternalSolverCalc::Calculate(QString RequestFn, QString ResultFn)
{
    QString result;
    FSolverOutput.clear();
    FSolverErrOutput.clear();
    FSolverErr = solvErrOk;
    FStoppedOnTimeLimit = false;
    if (RequestFn.isEmpty()) RequestFn = WriteRequest(false, QString());
    if (ResultFn.isEmpty()) ResultFn = ExternalSolverChangeExt(RequestFn, QStringLiteral("_result.json"));
    if (FExternalSetup.SolverType == LocalExecutable) {
        const QString program = FExternalSetup.LocalExePath;
        if (!QFileInfo(program).isFile())
            throw Exception(QStringLiteral("External solver local path not available: ") + program);
        // The names stay the same over a retry: an answer left from an earlier run must
        // not pass for this one's.
        QFile::remove(ResultFn);
        const TKxSolverProgramRun run = RunSolverProgramFor(
            *this, program, {QStringLiteral("/ReqFn"), RequestFn, QStringLiteral("/ResFn"), ResultFn}, FSolverMaxSec);
        FSolverOutput = run.Output;
        FSolverErrOutput = run.ErrorOutput;
        if (!run.ErrorOutput.isEmpty()) throw EAppRunnerException(run.ErrorOutput);
        const QString failure = SolverRunFailure(run.Outcome, FSolverMaxSec);
        if (FCalcEngine->StopCalculation()) {
            FSolverErr = solvStopped;
        } else if (!failure.isEmpty()) {
            // A program that did not end cleanly may have left half a result.
            FSolverErr = run.Outcome.TimedOut ? solvErrStoppedOnTimeLimitInfeasible : solvErrUnknown;
            FSolverErrOutput = failure;
        } else if (QFileInfo::exists(ResultFn)) {
            result = ResultFn;
            TKxSolverCalcExternalResultReader reader(FCalcEngine);
            reader.ReadResult(ResultFn);
            const TKxSolverCalcExternalData& d = reader.Data();
            FSolverErr = ExternalResultError(d);
            if (FSolverErr == solvErrOk) {
                FResultGap = d.ResultGap;
                FResultObjective = d.ResultObjective;
                FStoppedOnTimeLimit = d.StoppedOnTimeLimit;
                FSolverOutput = d.SolverOutput;
            }
        } else {
            FSolverErr = solvErrUnknown;
        }
    }
    // Spool folders and web services exchange no documents yet: they end here too.
    if (FSolverErr == solvErrOk && (result.isEmpty() || !QFileInfo::exists(result))) {
        FSolverErr = solvErrUnknown;
        result.clear();
    }
    if (FSolverErr != solvErrOk) result.clear();
    return result;
}

}  // namespace kx
