// A small file system that the test fills, to see what the program does when a write
// fails for want of room: a tmpfs of a few KB mounted over a folder in a mount namespace
// of the child's own (unshare -m), so that nothing outside the child sees it and it goes
// with the child. That needs root (the sandbox runs its tests as root) and a kernel that
// lets the child make the namespace; elsewhere the tests skip with the reason.
#pragma once

#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QString>

namespace kx::test {

struct TSmallDiskRun {
    int ExitCode = -1;  // the script's; -1 when it did not end normally
    QString Out, Err;
};

// Runs Script (sh) in a mount namespace of its own, where Folder (made if missing) is a
// fresh tmpfs of SizeKb KB and $D names it; Args are $1, $2 ... What Script leaves there
// is gone afterwards: it prints what the test is to see.
inline TSmallDiskRun RunOnSmallDisk(const QString& Folder, int SizeKb, const QString& Script,
                                    const QStringList& Args = {},
                                    const QProcessEnvironment& Env = QProcessEnvironment::systemEnvironment(),
                                    int TimeoutMs = WaitLimitMs)
{
    QDir().mkpath(Folder);
    QProcess p;
    p.setProcessEnvironment(Env);
    QStringList args{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("--"),
                     QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("D=\"$0\"; mount -t tmpfs -o size=%1k kxsmall \"$D\" || exit 97\n").arg(SizeKb) + Script,
                     Folder};
    p.start(QStringLiteral("unshare"), args + Args);
    TSmallDiskRun run;
    if (!p.waitForFinished(TimeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

// Empty when a small file system can be mounted here (checked once); else why not.
inline QString SmallDiskUnavailable()
{
    static const QString reason = [] {
        const TSmallDiskRun probe =
            RunOnSmallDisk(NewTempFolder(QStringLiteral("smalldisk")), 16, QStringLiteral("echo probed > \"$D/x\" && cat \"$D/x\""));
        if (probe.ExitCode == 0 && probe.Out.trimmed() == QLatin1String("probed")) return QString();
        return QStringLiteral("no small file system can be mounted here (unshare -m and mount -t tmpfs, as root): %1")
            .arg(probe.Err.trimmed().isEmpty() ? QStringLiteral("exit code %1").arg(probe.ExitCode) : probe.Err.trimmed());
    }();
    return reason;
}

// The shell line that takes every block left at $D (a file "fill"): the disk is full.
inline QString FillTheDisk() { return QStringLiteral("cat /dev/zero > \"$D/fill\" 2>/dev/null; true\n"); }

}  // namespace kx::test
