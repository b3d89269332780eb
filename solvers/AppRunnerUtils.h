// Runs a console program without a window, collects what it prints on its two
// channels while it runs, lets the caller stop it, and turns anything it printed on its
// error channel into an exception.
//
// The program and its arguments are separate items (no shell reads the command line),
// and the program must be an executable file.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

namespace kx {

class EAppRunnerException : public Exception {
public:
    using Exception::Exception;
};

using TAppRunnerTextHandler = std::function<void(const QString& text)>;

// How a run ended.
struct TAppRunOutcome {
    bool Started = false;   // the program was started
    bool Aborted = false;   // ended on the abort flag or the application's shutdown
    bool TimedOut = false;  // ended because it ran longer than its time limit
    bool Crashed = false;   // ended by a signal or a crash
    // Ran past its time limit, was interrupted (SIGINT) and then ended by itself within
    // the grace given: what it wrote on the way out may be used.
    bool Interrupted = false;
    // The exit code of a program that ended by itself; for a crash the signal number
    // where the system reports it; -1 when it did not start.
    int ExitCode = -1;
    // Ended by itself with exit code 0.
    bool Clean() const noexcept { return Started && !Aborted && !TimedOut && !Crashed && ExitCode == 0; }
    // "exit code 3", "ended by signal 9", ... for messages.
    QString Describe() const;
};
using TAppRunnerIdleHandler = std::function<void(bool& abort)>;

// Runs Program with Arguments in the folder Path (empty: the calling process's folder)
// and waits for it; hands each chunk of output to its handler as it arrives (decoded
// as the system's text, split characters kept for the next chunk) and calls the idle
// handler about every IdleMs milliseconds. A set abort flag ends the program
// (terminate, then kill), and so does a run longer than TimeLimitMs (0: no limit;
// with InterruptGraceMs it is interrupted first, see TAppRunner::InterruptGraceMs).
// Environment holds name=value lines added to the child's environment only. True when
// the program ran, ended by itself with exit code 0, was not aborted and printed
// nothing on its error channel; Outcome gets how it ended.
bool RunConsoleApp(const QString& Path, const QString& Program, const QStringList& Arguments,
                   const TAppRunnerTextHandler& OnOutput, const TAppRunnerTextHandler& OnError,
                   const TAppRunnerIdleHandler& OnIdle, const QStringList& Environment,
                   TAppRunOutcome* Outcome = nullptr, int IdleMs = 100, int64_t TimeLimitMs = 0,
                   int InterruptGraceMs = 0);

class TAppRunner {
public:
    TAppRunner();
    virtual ~TAppRunner();

    QString Output;
    QString ErrorOutput;
    // Raises the error of a run that printed on its error channel (default:
    // EAppRunnerException with that text).
    std::function<void(const QString& message)> RaiseError;
    QStringList Environment;
    // The program is ended when it runs longer (ms; 0: no limit).
    int64_t TimeLimitMs = 0;
    // Above 0: a program past its time limit is first interrupted (SIGINT, as a user's
    // Ctrl+C) and given this long (ms) to end by itself, writing what it has, before it
    // is terminated.
    int InterruptGraceMs = 0;
    // Of the last run: its exit code (-1 when it did not start or did not end by
    // itself), whether it started, and how it ended.
    int ExitCode = -1;
    bool Started = false;
    TAppRunOutcome Outcome;

    // Clears the texts, runs the program and waits; raises after the run when anything
    // came on the error channel. A program that is not an executable file is not run
    // (false, nothing raised).
    bool RunApp(const QString& Path, const QString& Program, const QStringList& Arguments);

    virtual void HandleOutput(const QString& text);
    virtual void HandleErrorOutput(const QString& text);
    virtual void HandleIdle(bool& abort);
};

}  // namespace kx
