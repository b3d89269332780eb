#include "foundation/ApplicationEvents.h"
#include "foundation/SharedTimer.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QThread>

#include <thread>

namespace kx {
namespace {

// The catch-up that a plain QTimer does not give: after the main thread was
// blocked for five periods, the timer fires five times in quick succession.
TEST(SharedTimer, CatchesUpAfterTheMainThreadWasBlocked)
{
    std::vector<int64_t> fired;
    TSharedTimer t(true, 200, [&](TSharedTimer*) { fired.push_back(TSharedTimerManager::Now()); });
    const int64_t start = TSharedTimerManager::Now();
    QThread::msleep(1090);  // due at +200 ... +1000, next at +1200
    const int64_t unblocked = TSharedTimerManager::Now();
    const size_t missed = static_cast<size_t>((unblocked - start - 1) / 200);
    ASSERT_GE(missed, 5u);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return fired.size() >= missed; }, 1000));
    EXPECT_LT(fired[missed - 1] - fired.front(), 50);  // in quick succession
    EXPECT_GE(fired.front() - start, 1090);
    // Advanced one period per firing, from the old due time.
    EXPECT_EQ(t.NextFireTC() - start, int64_t(200) * int64_t(fired.size() + 1) + (t.NextFireTC() - start) % 200);
    EXPECT_LE((t.NextFireTC() - start) % 200, 2);

    // And it keeps its period afterwards.
    const size_t before = fired.size();
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return fired.size() == before + 1; }, 1000));
    EXPECT_GE(fired.back() - start, int64_t(200) * int64_t(before + 1) - 1);
}

TEST(SharedTimer, DueTimersFireInCreationOrderAndFreedOnesDoNot)
{
    std::vector<int> order;
    std::unique_ptr<TSharedTimer> third;
    TSharedTimer first(true, 10, [&](TSharedTimer*) {
        order.push_back(1);
        third.reset();  // frees a timer later in the list
    });
    TSharedTimer second(true, 10, [&](TSharedTimer*) { order.push_back(2); });
    third = std::make_unique<TSharedTimer>();
    third->onTimer = [&](TSharedTimer*) { order.push_back(3); };
    third->SetInterval(10);
    third->SetEnabled(true);
    QThread::msleep(30);
    SharedTimerManager().FireDueTimers();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(SharedTimer, WindowTimerFollowsTheEarliestEnabledTimer)
{
    TSharedTimerManager& m = SharedTimerManager();
    ASSERT_EQ(m.TimerCount(), 0);
    m.Update();  // freeing timers leaves the window timer to its next tick
    EXPECT_FALSE(m.WindowTimerActive());
    TSharedTimer t;
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Interval(), 1000u);
    t.SetInterval(500);  // a disabled timer only stores it
    EXPECT_FALSE(t.Enabled());
    EXPECT_FALSE(m.WindowTimerActive());

    t.SetEnabled(true);
    EXPECT_TRUE(m.WindowTimerActive());
    EXPECT_NEAR(m.WindowTimerInterval(), 500, 2);
    {
        TSharedTimer fast(true, 50, nullptr);
        EXPECT_NEAR(m.WindowTimerInterval(), 50, 2);
        EXPECT_EQ(m.TimerCount(), 2);
    }
    EXPECT_EQ(m.TimerCount(), 1);
    t.SetEnabled(false);
    EXPECT_FALSE(m.WindowTimerActive());

    const int64_t before = TSharedTimerManager::Now();
    t.SetEnabled(true);
    QThread::msleep(20);
    t.Restart();
    EXPECT_GE(t.NextFireTC(), before + 20 + 500);
}

TEST(SharedTimer, OtherThreadsMayNeitherCreateNorUpdate)
{
    TSharedTimer onMain;
    QString createError, updateError;
    std::thread worker([&] {
        try {
            TSharedTimer t;
        } catch (const Exception& e) {
            createError = e.Message();
        }
        try {
            onMain.SetEnabled(true);
        } catch (const Exception& e) {
            updateError = e.Message();
        }
    });
    worker.join();
    EXPECT_EQ(createError, "TSharedTimer is not Thread safe");
    EXPECT_EQ(updateError, "TSharedTimerManager is not Thread safe");
    EXPECT_TRUE(onMain.Enabled());  // the field change was stored
    onMain.SetEnabled(false);
}

TEST(SharedTimer, AHandlerErrorGoesToTheLoopsErrorHandlingAndTheRestFireNextTick)
{
    QStringList errors;
    SetApplicationExceptionHandler([&](const QString&, const QString& msg) { errors << msg; });
    int secondCalls = 0;
    TSharedTimer first(true, 20, [](TSharedTimer* self) {
        self->SetEnabled(false);
        throw Exception("timer failed");
    });
    TSharedTimer second(true, 20, [&](TSharedTimer* self) {
        self->SetEnabled(false);
        ++secondCalls;
    });
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return secondCalls == 1; }, 1000));
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(errors, QStringList{"timer failed"});
}

TEST(DelayedAction, RunsOnceAfterItsDelayAndFreesItself)
{
    int runs = 0, destroyed = 0;
    void* got = nullptr;
    int payload = 0;
    const int64_t start = TSharedTimerManager::Now();
    int64_t ranAt = 0;
    TDelayedAction* a = TDelayedAction::Create(100, [&](void* p) {
        got = p;
        ++runs;
        ranAt = TSharedTimerManager::Now();
    }, &payload);
    a->onDestroy = [&](TDelayedAction*) { ++destroyed; };
    EXPECT_TRUE(TDelayedAction::ActionsWaiting());
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return destroyed == 1; }, 2000));
    test::RunEventLoopFor(150);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(got, &payload);
    EXPECT_GE(ranAt - start, 100);
    EXPECT_FALSE(TDelayedAction::ActionsWaiting());
    EXPECT_FALSE(SharedTimerManager().WindowTimerActive());
}

TEST(DelayedAction, RetstartPostponesAndIsIgnoredFromTheOwnHandler)
{
    int runs = 0, destroyed = 0;
    int64_t ranAt = 0;
    TDelayedAction* a = TDelayedAction::Create(200, [&](TDelayedAction* self) {
        ++runs;
        ranAt = TSharedTimerManager::Now();
        self->Retstart();  // too late: the action is running
    });
    a->onDestroy = [&](TDelayedAction*) { ++destroyed; };
    int64_t lastRestart = 0;
    for (int i = 0; i < 6; ++i) {
        test::RunEventLoopFor(50);
        a->Retstart();
        lastRestart = TSharedTimerManager::Now();
    }
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return destroyed == 1; }, 2000));
    test::RunEventLoopFor(250);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_GE(ranAt - lastRestart, 200);
}

TEST(DelayedAction, NegativeDelayHandlerErrorsAndCancelling)
{
    EXPECT_THROW(TDelayedAction::Create(-1, [](TDelayedAction*) {}), ERangeError);
    EXPECT_FALSE(TDelayedAction::ActionsWaiting());

    QStringList errors;
    SetApplicationExceptionHandler([&](const QString&, const QString& msg) { errors << msg; });
    int destroyed = 0;
    TDelayedAction::Create(0, [](const QString& s) { throw Exception(s); }, QStringLiteral("failed"))->onDestroy =
        [&](TDelayedAction*) { ++destroyed; };
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return destroyed == 1; }, 1000));
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(errors, QStringList{"failed"});

    int runs = 0;
    TDelayedAction* cancelled = TDelayedAction::Create(20, [&](TDelayedAction*) { ++runs; });
    delete cancelled;
    test::RunEventLoopFor(60);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(TDelayedAction::ActionsWaiting());
}

TEST(DelayedAction, AtFinalisationWaitingActionsDoNotRunButAreDestroyed)
{
    int runs = 0, destroyed = 0;
    for (int i = 0; i < 3; ++i)
        TDelayedAction::Create(10, [&](TDelayedAction*) { ++runs; })->onDestroy = [&](TDelayedAction*) {
            ++destroyed;
        };
    FinalizeSharedTimers();
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(TDelayedAction::ActionsWaiting());
    test::RunEventLoopFor(40);
    EXPECT_EQ(runs, 0);
    // A later timer starts a new manager.
    TSharedTimer t(true, 10, nullptr);
    EXPECT_EQ(SharedTimerManager().TimerCount(), 1);
}

}  // namespace
}  // namespace kx
