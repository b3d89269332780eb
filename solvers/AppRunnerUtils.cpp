#include "solvers/AppRunnerUtils.h"

#include "foundation/QELFileLock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringDecoder>

namespace kx {

bool RunConsoleApp(const QString& Path, const QString& Program, const QStringList& Arguments,
                   const TAppRunnerTextHandler& OnOutput, const TAppRunnerTextHandler& OnError,
                   const TAppRunnerIdleHandler& OnIdle, const QStringList& Environment, int* ExitCode, int IdleMs)
{
    if (ExitCode) *ExitCode = -1;
    WriteDebugLog(QStringLiteral("RunConsoleApp: ") + Program + QLatin1Char(' ') + Arguments.join(QLatin1Char(' ')));
    const QFileInfo exe(Program);
    if (!exe.isFile() || !exe.isExecutable()) return false;
    QProcess p;
    p.setProgram(exe.absoluteFilePath());
    p.setArguments(Arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!Path.isEmpty()) p.setWorkingDirectory(Path);
    if (!Environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& line : Environment) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0) env.insert(line.left(eq), line.mid(eq + 1));
        }
        p.setProcessEnvironment(env);
    }
    p.start();
    if (!p.waitForStarted(-1)) return false;
    QStringDecoder outDecoder(QStringDecoder::System);
    QStringDecoder errDecoder(QStringDecoder::System);
    bool errorSeen = false;
    bool abort = false;
    auto drain = [&]() {
        const QByteArray out = p.readAllStandardOutput();
        if (!out.isEmpty() && OnOutput) OnOutput(outDecoder.decode(out));
        const QByteArray err = p.readAllStandardError();
        if (!err.isEmpty()) {
            errorSeen = true;
            if (OnError) OnError(errDecoder.decode(err));
        }
    };
    QElapsedTimer idle;
    idle.start();
    while (p.state() != QProcess::NotRunning) {
        // Wakes as soon as output arrives or the program ends.
        if (!p.waitForReadyRead(IdleMs)) p.waitForFinished(0);
        drain();
        if (OnIdle && idle.elapsed() >= IdleMs) {
            idle.restart();
            OnIdle(abort);
        }
        if (abort || (QCoreApplication::instance() && QCoreApplication::closingDown())) {
            abort = true;
            p.terminate();
            if (!p.waitForFinished(2000)) {
                p.kill();
                p.waitForFinished(-1);
            }
            break;
        }
    }
    drain();
    const bool normal = p.exitStatus() == QProcess::NormalExit && !abort;
    if (ExitCode) *ExitCode = normal ? p.exitCode() : -1;
    return normal && p.exitCode() == 0 && !errorSeen;
}

TAppRunner::TAppRunner() = default;
TAppRunner::~TAppRunner() = default;

bool TAppRunner::RunApp(const QString& Path, const QString& Program, const QStringList& Arguments)
{
    Output.clear();
    ErrorOutput.clear();
    const QFileInfo exe(Program);
    Started = exe.isFile() && exe.isExecutable();
    const bool ok = RunConsoleApp(
        Path, Program, Arguments, [this](const QString& t) { HandleOutput(t); },
        [this](const QString& t) { HandleErrorOutput(t); }, [this](bool& abort) { HandleIdle(abort); }, Environment,
        &ExitCode);
    if (!ErrorOutput.isEmpty()) {
        if (RaiseError) RaiseError(ErrorOutput);
        throw EAppRunnerException(ErrorOutput);
    }
    return ok;
}

void TAppRunner::HandleOutput(const QString& text)
{
    Output += text;
}

void TAppRunner::HandleErrorOutput(const QString& text)
{
    ErrorOutput += text;
}

void TAppRunner::HandleIdle(bool& abort)
{
    Q_UNUSED(abort);
}

}  // namespace kx
