// Helpers of the zip and text-reader tests: running the outside zip tools.
#pragma once

#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace kx::test {

// An ExitCode of -1 means there is no usable exit code: the program was not found, did not finish
// in time, or crashed. In the first two cases Output holds the reason instead of the tool's own
// text.
struct TToolResult {
    int ExitCode = -1;
    QString Output;
};

// Runs an outside program in a folder and returns its exit code and output.
inline TToolResult RunTool(const QString& program, const QStringList& args, const QString& workDir = QString(),
                           const QByteArray& locale = "C.UTF-8")
{
    TToolResult r;
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        r.Output = program + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)");
        return r;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, so the caller's locale wins whatever the
    // machine has set.
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    p.setProcessEnvironment(env);
    // Error text lands in Output as well, so a failing assertion can print it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    // The limit is two minutes; on an early return the QProcess destructor kills a child that
    // still runs.
    if (!p.waitForFinished(120000)) {
        r.Output = QStringLiteral("timed out");
        return r;
    }
    // After a crash exitCode() has no meaning, hence the check of exitStatus() first.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Output = QString::fromUtf8(p.readAll());
    return r;
}

// Runs a Python snippet; sys.argv[1:] are the arguments.
inline TToolResult RunPython(const QString& code, const QStringList& args, const QString& workDir = QString())
{
    return RunTool(test::Python3(), QStringList{QStringLiteral("-c"), code} + args, workDir);
}

inline void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A fatal assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

// An unreadable file and an empty one both give an empty array.
inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace kx::test
