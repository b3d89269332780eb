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

#include <functional>

namespace kx {

class EAppRunnerException : public Exception {
public:
    using Exception::Exception;
};

using TAppRunnerTextHandler = std::function<void(const QString& text)>;
using TAppRunnerIdleHandler = std::function<void(bool& abort)>;

// Runs Program with Arguments in the folder Path (empty: the calling process's folder)
// and waits for it; hands each chunk of output to its handler as it arrives (decoded
// as the system's text, split characters kept for the next chunk) and calls the idle
// handler about every IdleMs milliseconds. A set abort flag ends the program
// (terminate, then kill). Environment holds name=value lines added to the child's
// environment only. True when the program ran, ended by itself with exit code 0, was
// not aborted and printed nothing on its error channel; ExitCode gets its exit code
// (-1 when it did not start or was ended).
bool RunConsoleApp(const QString& Path, const QString& Program, const QStringList& Arguments,
                   const TAppRunnerTextHandler& OnOutput, const TAppRunnerTextHandler& OnError,
                   const TAppRunnerIdleHandler& OnIdle, const QStringList& Environment, int* ExitCode = nullptr,
                   int IdleMs = 100);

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
    int ExitCode = -1;
    bool Started = false;

    // Clears the texts, runs the program and waits; raises after the run when anything
    // came on the error channel. A program that is not an executable file is not run
    // (false, nothing raised).
    bool RunApp(const QString& Path, const QString& Program, const QStringList& Arguments);

    virtual void HandleOutput(const QString& text);
    virtual void HandleErrorOutput(const QString& text);
    virtual void HandleIdle(bool& abort);
};

}  // namespace kx
