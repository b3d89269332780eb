// Freezing a server process for a test: SIGSTOP only asks for the stop, and a thread that
// is running (or waits for a core on a loaded machine) may still answer a request sent
// right after kill() returned. FreezeProcess returns once every thread of the process is
// stopped.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <csignal>
#include <sys/types.h>

namespace kx::test {

inline bool AllThreadsStopped(qint64 Pid)
{
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(Pid);
    const QStringList tasks = QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (tasks.isEmpty()) return false;
    for (const QString& t : tasks) {
        QFile f(taskDir + '/' + t + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly)) continue;  // a thread that ended meanwhile
        // The state follows the command name in brackets, which may hold spaces.
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || close + 2 >= stat.size()) return false;
        const char state = stat.at(close + 2);
        if (state != 'T' && state != 't') return false;
    }
    return true;
}

// SIGSTOP, then waits (at most 10 s) until the whole process stands.
inline bool FreezeProcess(qint64 Pid)
{
    if (::kill(pid_t(Pid), SIGSTOP) != 0) return false;
    QElapsedTimer t;
    t.start();
    while (!AllThreadsStopped(Pid)) {
        if (t.elapsed() > 10000) return false;
        QThread::usleep(500);
    }
    return true;
}

inline void ThawProcess(qint64 Pid) { ::kill(pid_t(Pid), SIGCONT); }

}  // namespace kx::test
