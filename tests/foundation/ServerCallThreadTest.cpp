// Calls that block on a server, run on a thread of their own while the main thread waits
// with the (headless) status service.
#include "foundation/ServerCallThread.h"

#include "foundation/ShowStatus.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <QtCore/QProcess>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace std::chrono_literals;

TEST(ServerCallThread, CallsRunInOrderOffTheMainThreadAndTheirErrorsComeBack)
{
    TServerCallThread calls("Waiting", "Aborted by the user");
    const std::thread::id main = std::this_thread::get_id();
    auto order = std::make_shared<std::vector<int>>();
    std::thread::id ran;
    calls.Post([order] { order->push_back(1); });
    calls.Run([order, &ran] {
        ran = std::this_thread::get_id();
        order->push_back(2);
    });
    EXPECT_NE(ran, main);
    EXPECT_EQ(*order, (std::vector<int>{1, 2}));
    try {
        calls.Run([] { throw Exception("Access denied"); });
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Access denied");
    }
    // A slow call keeps the main thread's events going.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    calls.Run([] { std::this_thread::sleep_for(400ms); });
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(GetStatusMsg()->Items().isEmpty());
}

TEST(ServerCallThread, ACallThatIgnoresTheInterruptIsLeftToEndByItself)
{
    // The call holds only what it shares; the handler's side is gone when it ends.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto interrupted = std::make_shared<std::atomic<int>>(0);
    QElapsedTimer clock;
    {
        TServerCallThread calls("Waiting", "The call was aborted by the user");
        calls.Interrupt = [interrupted] { ++*interrupted; };
        QTimer::singleShot(300, [] { GetStatusMsg()->Button1Click(); });
        clock.start();
        QString error;
        try {
            calls.Run([gate, finished] {
                while (!*gate) std::this_thread::sleep_for(5ms);
                *finished = true;
            });
        } catch (const EServerCallAborted& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, "The call was aborted by the user");
        EXPECT_EQ(*interrupted, 1);
        EXPECT_LT(clock.elapsed(), 300 + TServerCallThread::AbortGraceMs + 700);
        EXPECT_FALSE(*finished);
        calls.Post([finished] { EXPECT_TRUE(*finished) << "the clean-up runs after the call"; });
    }
    // The thread went on alone; the call ends when its server lets it.
    *gate = true;
    QElapsedTimer waited;
    waited.start();
    while (!*finished && waited.elapsed() < test::WaitLimitMs) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(*finished);
    std::this_thread::sleep_for(50ms);  // the clean-up after it
}

KX_TEST_CHILD(leftCallAtTheEnd)
{
    TServerCallThread::AbortGraceMs = 50;
    {
        TServerCallThread calls("Waiting", "Aborted by the user");
        QTimer::singleShot(100, [] { GetStatusMsg()->Button1Click(); });
        try {
            calls.Run([] {
                std::this_thread::sleep_for(800ms);
                std::printf("CALL ENDED\n");
                std::fflush(stdout);
            });
        } catch (const EServerCallAborted&) {
            std::printf("ABORTED\n");
            std::fflush(stdout);
        }
    }
    return 0;  // the application object goes now
}

TEST(ServerCallThread, TheApplicationsEndWaitsForACallLeftBehind)
{
    std::unique_ptr<QProcess> child(test::StartChild("leftCallAtTheEnd", {}));
    ASSERT_TRUE(test::ChildSucceeded(*child));
    EXPECT_EQ(QString::fromUtf8(child->readAll()).trimmed().split('\n'), (QStringList{"ABORTED", "CALL ENDED"}));
}

}  // namespace
}  // namespace kx
