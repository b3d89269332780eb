#include "foundation/ApplicationEvents.h"
#include "foundation/SharedTimer.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation/EventLoop.h"
#include "tests/foundation/FakeClock.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QThread>

#include <thread>

namespace kx {
namespace {

// The catch-up that a plain QTimer does not give: after the main thread was
// blocked for five periods, the timer fires once per tick of the Qt timer,
// which runs at 1 ms until the timer has caught up, each firing one period
// after the previous due time.
TEST(SharedTimer, CatchesUpAfterTheMainThreadWasBlocked)
{
    test::TFakeClock clock;
    TSharedTimerManager& m = SharedTimerManager();
    std::vector<int64_t> fired;
    TSharedTimer t(true, 200, [&](TSharedTimer*) { fired.push_back(TSharedTimerManager::Now()); });
    const int64_t start = clock.Now();
    EXPECT_EQ(t.NextFireTC(), start + 200);

    clock.Advance(1090);  // due at +200 ... +1000, next at +1200
    m.TimerTick();
    m.TimerTick();  // the same clock value: no second dispatch
    EXPECT_EQ(fired, (std::vector<int64_t>{start + 1090}));
    EXPECT_EQ(m.WindowTimerInterval(), 1);
    for (int i = 2; i <= 5; ++i) {
        clock.Tick();
        ASSERT_EQ(fired.size(), size_t(i));
        EXPECT_EQ(fired.back(), start + 1090 + i - 1);  // in quick succession
        EXPECT_EQ(t.NextFireTC(), start + 200 * (i + 1));
    }
    // Caught up: the Qt timer waits for the next due time (or another
    // timer's earlier one: a whole test program leaves some behind).
    EXPECT_GT(m.WindowTimerInterval(), 1);
    EXPECT_LE(m.WindowTimerInterval(), 1200 - 1094);

    // And it keeps its period afterwards: due at +1200, fired once the clock
    // is past it.
    clock.Advance(1200 - 1094);
    m.TimerTick();
    EXPECT_EQ(fired.size(), 5u);
    clock.Tick();
    EXPECT_EQ(fired.size(), 6u);
    EXPECT_EQ(t.NextFireTC(), start + 1400);
}

// The same through the real Qt timer and clock: only what holds however late
// the event loop gets to run.
TEST(SharedTimer, TheQtTimerDrivesTheCatchUp)
{
    std::vector<int64_t> fired;
    TSharedTimer t(true, 200, [&](TSharedTimer*) { fired.push_back(TSharedTimerManager::Now()); });
    const int64_t firstDue = t.NextFireTC();
    QThread::msleep(1090);
    const size_t missed = static_cast<size_t>((TSharedTimerManager::Now() - firstDue - 1) / 200 + 1);
    ASSERT_GE(missed, 5u);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return fired.size() >= missed; }));
    for (size_t k = 0; k < fired.size(); ++k)
        EXPECT_GT(fired[k], firstDue + int64_t(200) * int64_t(k)) << k;  // never before its due time
    // One period per firing, from the old due time.
    EXPECT_EQ(t.NextFireTC(), firstDue + int64_t(200) * int64_t(fired.size()));
}

TEST(SharedTimer, DueTimersFireInCreationOrderAndFreedOnesDoNot)
{
    test::TFakeClock clock;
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
    clock.Advance(10);
    SharedTimerManager().FireDueTimers();
    EXPECT_TRUE(order.empty());  // due, but a due time must have passed
    clock.Advance(1);
    SharedTimerManager().FireDueTimers();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // A timer that frees itself (as a delayed action does) does not make the
    // next one miss its turn.
    order.clear();
    auto once = std::make_unique<TSharedTimer>();
    once->onTimer = [&](TSharedTimer*) {
        order.push_back(4);
        once.reset();
    };
    once->SetInterval(5);
    once->SetEnabled(true);
    TSharedTimer fifth(true, 5, [&](TSharedTimer*) { order.push_back(5); });
    clock.Advance(6);
    SharedTimerManager().FireDueTimers();
    EXPECT_EQ(order, (std::vector<int>{4, 5}));
}

TEST(SharedTimer, WindowTimerFollowsTheEarliestEnabledTimer)
{
    test::TFakeClock clock;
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
    EXPECT_EQ(m.WindowTimerInterval(), 500);
    {
        TSharedTimer fast(true, 50, nullptr);
        EXPECT_EQ(m.WindowTimerInterval(), 50);
        EXPECT_EQ(m.TimerCount(), 2);
    }
    EXPECT_EQ(m.TimerCount(), 1);
    t.SetEnabled(false);
    EXPECT_FALSE(m.WindowTimerActive());

    const int64_t before = clock.Now();
    t.SetEnabled(true);
    clock.Advance(20);
    t.Restart();
    EXPECT_EQ(t.NextFireTC(), before + 20 + 500);
    EXPECT_EQ(m.WindowTimerInterval(), 500);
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
    test::TFakeClock clock;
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
    clock.Tick(21);
    EXPECT_EQ(errors, QStringList{"timer failed"});
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(SharedTimerManager().WindowTimerInterval(), 1);  // the rest are still due
    clock.Tick();
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(errors, QStringList{"timer failed"});
}

// The same error handling reached from the running event loop.
TEST(SharedTimer, TheEventLoopRunsTheHandlersAndSurvivesTheirErrors)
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
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return secondCalls == 1; }));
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
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return destroyed == 1; }));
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
    test::TFakeClock clock;
    int runs = 0, destroyed = 0;
    int64_t ranAt = 0;
    TDelayedAction* a = TDelayedAction::Create(200, [&](TDelayedAction* self) {
        ++runs;
        ranAt = clock.Now();
        self->Retstart();  // too late: the action is running
    });
    a->onDestroy = [&](TDelayedAction*) { ++destroyed; };
    for (int i = 0; i < 6; ++i) {
        clock.Tick(150);
        a->Retstart();
    }
    EXPECT_EQ(runs, 0);  // 900 ms after its creation
    const int64_t lastRestart = clock.Now();
    clock.Tick(199);
    clock.Tick();
    EXPECT_EQ(runs, 0);
    clock.Tick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ranAt - lastRestart, 201);
    clock.Tick(1000);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(TDelayedAction::ActionsWaiting());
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
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return destroyed == 1; }));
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
