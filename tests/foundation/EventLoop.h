// Running the Qt event loop in tests without QTest: for a while, or until a
// condition holds.
#pragma once

#include "tests/support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <functional>

namespace kx::test {

// Runs a real (blocking) event loop for ms milliseconds, so idle moments and
// timers happen as in the program.
inline void RunEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer quit;
    quit.setSingleShot(true);
    quit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&quit, &QTimer::timeout, &loop, &QEventLoop::quit);
    quit.start(ms);
    loop.exec();
}

// Runs the loop until done() or the deadline (a hang detector, see
// WaitLimitMs); returns done().
inline bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs = WaitLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        RunEventLoopFor(5);
    return done();
}

}  // namespace kx::test
