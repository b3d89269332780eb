// A database server frozen (SIGSTOP) for the length of one call of the program's client,
// while the main thread is watched: its own timers must keep ticking, the shared ones (the
// trading timers) must wait for the call, the status shows the wait, and the status
// service's Abort is pressed after a second and a half.
#pragma once

#include "foundation/SharedTimer.h"
#include "foundation/ShowStatus.h"
#include "providers/sql/SqlHelpers.h"
#include "tests/support/FreezeProcess.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QString>
#include <QtCore/QTimer>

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
    // Bound to this frame: if the call ends early, the press must not come later.
    QObject pressScope;
    QTimer::singleShot(1500, &pressScope, [&] {
        statusDuringWait = GetStatusMsg()->Status();
        sinceAbort.start();
        GetStatusMsg()->Button1Click();
    });
    EXPECT_TRUE(FreezeProcess(ServerPid));
    const QString error = Call();
    const qint64 afterAbort = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    ThawProcess(ServerPid);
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

// A read of Handler on its open connection while the server stalls: Abort shuts the
// socket down, so the read ends at once with the message Aborted, and the series stays.
template <typename THandler>
void ExpectAStalledReadToAbortAndKeepTheSeries(qint64 ServerPid, const QString& WaitStatus, const QString& Aborted,
                                               THandler& Handler, const QString& Name, double From, double To)
{
    TTimeValue tv;
    tv.InsertTimeValue(From, 7);
    const auto [error, afterAbort] = CallWhileServerStalls(ServerPid, WaitStatus, [&] {
        try {
            Handler.GetValuesFromAccessName(Name, From, To, tv);
        } catch (const std::exception& e) {
            return SqlMessageOf(e);
        }
        return QString();
    });
    EXPECT_EQ(error, Aborted);
    EXPECT_GE(afterAbort, 0);
    EXPECT_LT(afterAbort, 300) << "the read went on for " << afterAbort << " ms after Abort";
    ASSERT_EQ(tv.Count(), 1) << "the series stays as it was";
    EXPECT_EQ(tv.At(0).Value, 7);
}

}  // namespace kx::test
