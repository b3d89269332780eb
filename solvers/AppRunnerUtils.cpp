/*
 * Starts a program, waits for it in a loop and passes on its output while it runs. Each turn of
 * the loop drains both channels, gives the caller a chance to abort and checks the time limit;
 * leaving it early goes through an interrupt, terminate and kill sequence. The findings are
 * gathered in one TAppRunOutcome, from which the return value follows. TAppRunner wraps this with
 * virtual handlers that collect the text, and throws once the run is over if error text was
 * collected.
 */
#include "solvers/AppRunnerUtils.h"

#include "foundation/QELFileLock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringDecoder>

#include <csignal>
#include <sys/types.h>

namespace kx {

QString TAppRunOutcome::Describe() const
{
    // The order decides the answer, as the first match wins: a run that was interrupted at its
    // limit is still described as timed out, even if it then ended by itself.
    if (!Started) return QStringLiteral("the program did not start");
    if (TimedOut) return QStringLiteral("the program ran past its time limit and was ended");
    if (Aborted) return QStringLiteral("the program was ended before it finished");
    if (Crashed)
        return ExitCode > 0 ? QStringLiteral("the program was ended by signal %1").arg(ExitCode)
                            : QStringLiteral("the program crashed");
    return QStringLiteral("the program ended with exit code %1").arg(ExitCode);
}

bool RunConsoleApp(const QString& Path, const QString& Program, const QStringList& Arguments,
                   const TAppRunnerTextHandler& OnOutput, const TAppRunnerTextHandler& OnError,
                   const TAppRunnerIdleHandler& OnIdle, const QStringList& Environment, TAppRunOutcome* Outcome,
                   int IdleMs, int64_t TimeLimitMs, int InterruptGraceMs)
{
    TAppRunOutcome o;
    // Filled with defaults first, so the early returns below leave a "not started" outcome and not
    // that of a previous run.
    if (Outcome) *Outcome = o;
    WriteDebugLog(QStringLiteral("RunConsoleApp: ") + Program + QLatin1Char(' ') + Arguments.join(QLatin1Char(' ')));
    const QFileInfo exe(Program);
    if (!exe.isFile() || !exe.isExecutable()) return false;
    QProcess p;
    // The absolute path is resolved against the calling process's folder, so a relative Program
    // does not depend on the working folder set for the child.
    p.setProgram(exe.absoluteFilePath());
    p.setArguments(Arguments);
    // A program that reads its standard input gets end of file at once and cannot hang waiting for
    // typing.
    p.setStandardInputFile(QProcess::nullDevice());
    if (!Path.isEmpty()) p.setWorkingDirectory(Path);
    if (!Environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& line : Environment) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Splits at the first '=', so "A=b=c" sets A to "b=c". Lines without '=' or without a
            // name before it are skipped.
            if (eq > 0) env.insert(line.left(eq), line.mid(eq + 1));
        }
        p.setProcessEnvironment(env);
    }
    p.start();
    if (!p.waitForStarted(-1)) return false;
    o.Started = true;
    // One decoder per channel, living for the whole run: each remembers an incomplete character at
    // the end of its own chunk, and sharing one would mix the two streams.
    QStringDecoder outDecoder(QStringDecoder::System);
    QStringDecoder errDecoder(QStringDecoder::System);
    bool errorSeen = false;
    auto drain = [&]() {
        const QByteArray out = p.readAllStandardOutput();
        if (!out.isEmpty() && OnOutput) OnOutput(outDecoder.decode(out));
        const QByteArray err = p.readAllStandardError();
        if (!err.isEmpty()) {
            // Set on raw bytes and even without an error handler, so error output makes the result
            // false whether or not anyone listens.
            errorSeen = true;
            if (OnError) OnError(errDecoder.decode(err));
        }
    };
    QElapsedTimer idle, running;
    idle.start();
    running.start();
    while (p.state() != QProcess::NotRunning) {
        // Wakes as soon as output arrives or the program ends.
        if (!p.waitForReadyRead(IdleMs)) p.waitForFinished(0);
        drain();
        // Steady output wakes the loop far more often than IdleMs, so the timer keeps the handler
        // at its own pace.
        if (OnIdle && idle.elapsed() >= IdleMs) {
            idle.restart();
            bool abort = false;
            OnIdle(abort);
            o.Aborted = abort;
        }
        if (QCoreApplication::instance() && QCoreApplication::closingDown()) o.Aborted = true;
        // The state is checked again so that a program which ended during this turn is not
        // reported as timed out.
        if (TimeLimitMs > 0 && running.elapsed() >= TimeLimitMs && p.state() != QProcess::NotRunning)
            o.TimedOut = true;
        // An abort skips this step and goes straight to terminate.
        if (o.TimedOut && !o.Aborted && InterruptGraceMs > 0) {
            ::kill(pid_t(p.processId()), SIGINT);
            QElapsedTimer grace;
            grace.start();
            while (p.state() != QProcess::NotRunning && grace.elapsed() < InterruptGraceMs) {
                if (!p.waitForReadyRead(50)) p.waitForFinished(0);
                // Reading goes on during the grace time, so a program writing its last results is
                // not blocked by a full pipe. The idle handler is not called here.
                drain();
            }
            // A program that dies from the signal has a crash exit status and does not count; it
            // must handle SIGINT and exit normally.
            o.Interrupted = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit;
            if (o.Interrupted) break;
        }
        if (o.Aborted || o.TimedOut) {
            p.terminate();
            // Terminate is a request the program can ignore, so after two seconds it is killed;
            // the wait that follows has no limit.
            if (!p.waitForFinished(2000)) {
                p.kill();
                p.waitForFinished(-1);
            }
            break;
        }
    }
    // Picks up what was written between the last read and the end of the program.
    drain();
    const bool ended = !o.Aborted && !o.TimedOut;
    // An end forced by this function is not a crash, so only a program that ended on its own can
    // be marked so.
    o.Crashed = ended && p.exitStatus() != QProcess::NormalExit;
    // After a crash Qt reports the signal as the exit code on Unix.
    o.ExitCode = ended || o.Interrupted ? p.exitCode() : -1;
    if (Outcome) *Outcome = o;
    return o.Clean() && !errorSeen;
}

TAppRunner::TAppRunner() = default;
TAppRunner::~TAppRunner() = default;

bool TAppRunner::RunApp(const QString& Path, const QString& Program, const QStringList& Arguments)
{
    Output.clear();
    ErrorOutput.clear();
    const bool ok = RunConsoleApp(
        Path, Program, Arguments, [this](const QString& t) { HandleOutput(t); },
        [this](const QString& t) { HandleErrorOutput(t); }, [this](bool& abort) { HandleIdle(abort); }, Environment,
        &Outcome, 100, TimeLimitMs, InterruptGraceMs);
    // The results are stored before the throw below, so a caller that catches the exception can
    // still read them.
    Started = Outcome.Started;
    // Stricter than Outcome.ExitCode: after a successful interrupt the outcome holds the program's
    // code, but this field stays -1 because the run timed out.
    ExitCode = Outcome.Started && !Outcome.Aborted && !Outcome.TimedOut && !Outcome.Crashed ? Outcome.ExitCode : -1;
    if (!ErrorOutput.isEmpty()) {
        // RaiseError may throw its own exception type; if it returns, the standard exception
        // follows.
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
    // RunApp throws on the text gathered here, so an override that does not add to ErrorOutput
    // prevents the exception, while RunApp still returns false.
    ErrorOutput += text;
}

void TAppRunner::HandleIdle(bool& abort)
{
    // The default never asks for an abort; an override sets the flag to end the program.
    Q_UNUSED(abort);
}

}  // namespace kx
