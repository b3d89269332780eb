// A database server frozen (SIGSTOP) for the length of one call of the program's client,
// while the main thread is watched: its own timers must keep ticking, the shared ones (the
// trading timers) must wait for the call, the status shows the wait, and the status
// service's Abort is pressed once the call has waited a second and a half.
#pragma once

#include "foundation/SharedTimer.h"
#include "foundation/ShowStatus.h"
#include "providers/sql/SqlHelpers.h"
#include "tests/support/FreezeProcess.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <algorithm>
#include <functional>
#include <sys/types.h>
#include <utility>

#include <gtest/gtest.h>

namespace kx::test {

// What a call beside a stalled server gave: Call's result (its error), the milliseconds
// from Abort to its end (-1: Abort was never pressed) and the longest the main thread's
// event loop kept its 50 ms ticker waiting meanwhile: a busy machine's pause, which an
// "at once" is allowed on top (twice: the call's thread and the main thread each wait
// their turn).
struct TStalledCall {
    QString Error;
    qint64 AfterAbort = -1;
    qint64 Lag = 0;
    bool AtOnce(qint64 Ms) const { return AfterAbort >= 0 && AfterAbort < Ms + 2 * Lag; }
};

// Abort is pressed once the call has waited a second and a half, the main thread's ticker
// has ticked for that long (20 ticks) and the status shows the wait: on a busy machine
// the call may reach its wait late, and an Abort before it would find nothing to end.
// The press comes after 60 s whatever the status, so a call that never shows its wait
// fails on the status.
inline TStalledCall CallWhileServerStalls(qint64 ServerPid, const QString& WaitStatus,
                                          const std::function<QString()>& Call)
{
    int ticks = 0;
    qint64 lag = 0;
    QElapsedTimer sinceTick, sinceStart;
    sinceTick.start();
    sinceStart.start();
    QString statusDuringWait;
    QElapsedTimer sinceAbort;
    // Bound to this frame: if the call ends early, the press must not come later.
    QObject pressScope;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        lag = std::max(lag, sinceTick.restart());
        if (sinceAbort.isValid() || sinceStart.elapsed() < 1500 || ticks < 20) return;
        if (GetStatusMsg()->Status() != WaitStatus && sinceStart.elapsed() < 60000) return;
        statusDuringWait = GetStatusMsg()->Status();
        sinceAbort.start();
        GetStatusMsg()->Button1Click();
    });
    ticker.start(50);
    int sharedFired = 0;
    TSharedTimer trading(true, 100, [&](TSharedTimer*) { ++sharedFired; });
    EXPECT_TRUE(FreezeProcess(ServerPid));
    TStalledCall r;
    r.Error = Call();
    r.AfterAbort = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    ticker.stop();
    r.Lag = lag;
    ThawProcess(ServerPid);
    EXPECT_GE(ticks, 20) << "the main thread stood still";
    EXPECT_EQ(sharedFired, 0) << "a trading timer ran inside the wait";
    EXPECT_EQ(statusDuringWait, WaitStatus);
    EXPECT_TRUE(GetStatusMsg()->Items().isEmpty());
    // What fell due fires once the call has ended.
    QElapsedTimer after;
    after.start();
    while (sharedFired == 0 && after.elapsed() < WaitLimitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(sharedFired, 1);
    return r;
}

// A read of Handler on its open connection while the server stalls: Abort shuts the
// socket down, so the read ends at once with the message Aborted, and the series stays.
template <typename THandler>
void ExpectAStalledReadToAbortAndKeepTheSeries(qint64 ServerPid, const QString& WaitStatus, const QString& Aborted,
                                               THandler& Handler, const QString& Name, double From, double To)
{
    TTimeValue tv;
    tv.InsertTimeValue(From, 7);
    const TStalledCall call = CallWhileServerStalls(ServerPid, WaitStatus, [&] {
        try {
            Handler.GetValuesFromAccessName(Name, From, To, tv);
        } catch (const std::exception& e) {
            return SqlMessageOf(e);
        }
        return QString();
    });
    EXPECT_EQ(call.Error, Aborted);
    EXPECT_TRUE(call.AtOnce(300)) << "the read went on for " << call.AfterAbort << " ms after Abort (the main thread "
                                  << "lagged up to " << call.Lag << " ms)";
    ASSERT_EQ(tv.Count(), 1) << "the series stays as it was";
    EXPECT_EQ(tv.At(0).Value, 7);
}

}  // namespace kx::test
