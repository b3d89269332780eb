// A database server frozen (SIGSTOP) for the length of one call of the program's client,
// while the main thread is watched: its own timers must keep ticking, the shared ones (the
// trading timers) must wait for the call, the status shows the wait, and the status
// service's Abort is pressed after a second and a half.
#pragma once

#include "foundation/SharedTimer.h"
#include "foundation/ShowStatus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <csignal>
#include <functional>
#include <sys/types.h>
#include <utility>

#include <gtest/gtest.h>

namespace kx::test {

// Returns what Call returns (its error) and the milliseconds from Abort to its end.
inline std::pair<QString, qint64> CallWhileServerStalls(qint64 ServerPid, const QString& WaitStatus,
                                                        const std::function<QString()>& Call)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    int sharedFired = 0;
    TSharedTimer trading(true, 100, [&](TSharedTimer*) { ++sharedFired; });
    QString statusDuringWait;
    QElapsedTimer sinceAbort;
    QTimer::singleShot(1500, [&] {
        statusDuringWait = GetStatusMsg()->Status();
        sinceAbort.start();
        GetStatusMsg()->Button1Click();
    });
    EXPECT_EQ(::kill(pid_t(ServerPid), SIGSTOP), 0);
    const QString error = Call();
    const qint64 afterAbort = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    ::kill(pid_t(ServerPid), SIGCONT);
    EXPECT_GE(ticks, 20) << "the main thread stood still";
    EXPECT_EQ(sharedFired, 0) << "a trading timer ran inside the wait";
    EXPECT_EQ(statusDuringWait, WaitStatus);
    EXPECT_TRUE(GetStatusMsg()->Items().isEmpty());
    // What fell due fires once the call has ended.
    QElapsedTimer after;
    after.start();
    while (sharedFired == 0 && after.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(sharedFired, 1);
    return {error, afterAbort};
}

}  // namespace kx::test
