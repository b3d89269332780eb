/*
 * Checks the broadcast lists that pass one event on to many subscribers, and the busy and idle
 * events of the application that are built on them. A subscriber registers a method value made
 * from an object and a member function, and sending calls the registered ones in turn. Call counts
 * show that changes made while a broadcast runs neither skip nor repeat a subscriber. The idle
 * tests reach the lists through the Qt event loop or by calling the idle handler directly. The
 * busy and idle lists are shared by the process, so a test must leave no subscriber behind.
 */
#include "foundation/ApplicationEvents.h"
#include "foundation/DistributeNamedPointer.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>

namespace kx {
namespace {

// A subscriber of the named-pointer broadcast that can act on it while it runs.
struct Listener {
    TDistributeNamedPointer* Source = nullptr;
    int Calls = 0;
    QString LastID;
    void* LastP = nullptr;
    // Runs inside Receive after the call has been counted, so it can change the subscriber list in
    // the middle of a broadcast.
    std::function<void(Listener&)> During;

    // Each call makes an equal value for the same object, so it serves to register and to remove.
    // It refers to the object by address, so a Listener must stay in place while it is registered.
    TSendNamedPointer Method() { return MakeMethod<&Listener::Receive>(this); }
    void Receive(const QString& ID, void* P)
    {
        ++Calls;
        LastID = ID;
        LastP = P;
        if (During)
            During(*this);
    }
};

// A plain function has no object to keep its count in, so the count is global and has to be reset
// by the test that uses it.
int gFunctionCalls = 0;
void plainFunction(const QString&, void*)
{
    ++gFunctionCalls;
}

TEST(DistributeEvent, SubscribingTwiceKeepsOneAndPassesTheArguments)
{
    TDistributeNamedPointer d;
    Listener a;
    int payload = 0;
    d.RegisterPrc(a.Method());
    d.RegisterPrc(a.Method());
    gFunctionCalls = 0;
    d.RegisterPrc(MakeMethod<&plainFunction>());
    d.RegisterPrc(MakeMethod<&plainFunction>());
    // Four registrations, two subscribers: a method value already in the list is not added again,
    // whether it belongs to an object or is a plain function.
    EXPECT_EQ(d.Count(), 2);
    d.SendNamedPointer("SkinChanged", &payload);
    EXPECT_EQ(a.Calls, 1);
    EXPECT_EQ(a.LastID, "SkinChanged");
    EXPECT_EQ(a.LastP, &payload);
    EXPECT_EQ(gFunctionCalls, 1);

    d.UnRegisterPrc(MakeMethod<&plainFunction>());
    d.SendNamedPointer("x", nullptr);
    EXPECT_EQ(gFunctionCalls, 1);
    EXPECT_EQ(a.Calls, 2);
}

TEST(DistributeEvent, RemovingAnUnknownMethodOnlySetsNeedPack)
{
    TDistributeNamedPointer d;
    Listener a, b;
    d.RegisterPrc(a.Method());
    // Nothing matches b, so a stays subscribed, but the flag is set all the same. It means that
    // packing may be due, not that an item was removed.
    d.UnRegisterPrc(b.Method());
    EXPECT_TRUE(d.NeedPackFlag());
    EXPECT_EQ(d.Count(), 1);
    d.SendNamedPointer("x", nullptr);
    EXPECT_EQ(a.Calls, 1);
}

TEST(DistributeEvent, GetItemsPastTheEndGivesTheLast)
{
    TDistributeNamedPointer d;
    // An empty list has no last item to fall back on and gives an unassigned method.
    EXPECT_FALSE(d.GetItems(0));
    Listener a, b;
    d.RegisterPrc(a.Method());
    d.RegisterPrc(b.Method());
    // Index 5 is taken as the last index, here 1.
    EXPECT_EQ(d.GetItems(5), d.GetItems(1));
    EXPECT_EQ(d.GetItems(1), b.Method().Raw());
}

TEST(DistributeEvent, CompareOrdersByObjectThenCodeThenActiveFirst)
{
    // Two elements of one array, so the order of their addresses is certain. The code pointer is
    // only compared and never called.
    char objects[2];
    void (*codeLow)() = reinterpret_cast<void (*)()>(&plainFunction);
    auto item = [](void* d, void (*c)(), bool active) { return TMethodItem{TMethod{d, c}, active}; };
    const TMethodItem a = item(&objects[0], codeLow, true);
    const TMethodItem b = item(&objects[1], codeLow, true);
    EXPECT_LT(TDistributeEvent::Compare(a, b), 0);
    EXPECT_GT(TDistributeEvent::Compare(b, a), 0);
    const TMethodItem inactive = item(&objects[0], codeLow, false);
    // With equal object and code the active item sorts first, so a search meets it before its
    // inactive twin.
    EXPECT_LT(TDistributeEvent::Compare(a, inactive), 0);
    EXPECT_EQ(TDistributeEvent::Compare(a, item(&objects[0], codeLow, true)), 0);
    // The object is the same, so the code decides, and a null code sorts before a set one.
    const TMethodItem nullCode = item(&objects[0], nullptr, true);
    EXPECT_LT(TDistributeEvent::Compare(nullCode, a), 0);
}

// Every subscriber present at the start of a broadcast is called exactly once
// unless it was removed before its turn, whatever the removals do to the
// list's order; a subscriber added during the broadcast waits for the next.
TEST(DistributeEvent, ChangesDuringABroadcastNeitherSkipNorRepeat)
{
    TDistributeNamedPointer d;
    std::vector<std::unique_ptr<Listener>> ls;
    for (int i = 0; i < 6; ++i) {
        // Held by pointer because the registered methods refer to each object's address, which
        // must not change while the vector grows.
        ls.push_back(std::make_unique<Listener>());
        // Each subscriber removes itself during its own call, so the list shrinks under the
        // running broadcast six times.
        ls.back()->During = [&d](Listener& self) { d.UnRegisterPrc(self.Method()); };
        d.RegisterPrc(ls.back()->Method());
    }
    d.SendNamedPointer("round1", nullptr);
    for (auto& l : ls)
        EXPECT_EQ(l->Calls, 1);
    EXPECT_EQ(d.Count(), 0);

    // The first one called removes every subscriber: nobody else is called.
    for (auto& l : ls) {
        l->Calls = 0;
        l->During = [&](Listener&) {
            for (auto& other : ls)
                d.UnRegisterPrc(other->Method());
        };
        d.RegisterPrc(l->Method());
    }
    d.SendNamedPointer("round2", nullptr);
    int total = 0;
    for (auto& l : ls)
        total += l->Calls;
    // The total is checked and not which listener was called, since the earlier removals may have
    // changed the order.
    EXPECT_EQ(total, 1);

    // Added during a broadcast: called from the next broadcast on.
    Listener late, adder;
    adder.During = [&](Listener&) { d.RegisterPrc(late.Method()); };
    d.RegisterPrc(adder.Method());
    d.SendNamedPointer("round3", nullptr);
    EXPECT_EQ(late.Calls, 0);
    // In this round the adder registers late again; the duplicate is ignored, so late is called
    // once and not twice.
    d.SendNamedPointer("round4", nullptr);
    EXPECT_EQ(late.Calls, 1);
    EXPECT_EQ(adder.Calls, 2);
}

// A subclass that only marks removed items, packed later.
class PackingEvent : public TDistributeNamedPointer {
public:
    PackingEvent() { SetUsePack(true); }
};

TEST(DistributeEvent, PackDropsInactiveItemsWhenUsePackIsOn)
{
    PackingEvent d;
    Listener a, b;
    d.RegisterPrc(a.Method());
    d.RegisterPrc(b.Method());
    d.UnRegisterPrc(a.Method());
    // The removed item keeps its place until Pack, so Count still says 2, but the broadcast passes
    // over it.
    EXPECT_EQ(d.Count(), 2);  // marked only
    d.SendNamedPointer("x", nullptr);
    EXPECT_EQ(a.Calls, 0);
    EXPECT_EQ(b.Calls, 1);
    d.Pack();
    EXPECT_EQ(d.Count(), 1);
    // Packing drops a and clears the flag, and b moves up to index 0.
    EXPECT_FALSE(d.NeedPackFlag());
    EXPECT_EQ(d.GetItems(0), b.Method().Raw());
}

struct BusyListener {
    std::vector<bool> States;
    QObject* Sender = nullptr;
    void OnBusy(QObject* s, bool busy)
    {
        Sender = s;
        States.push_back(busy);
    }
};

TEST(ApplicationEvents, BusyStateIsBroadcast)
{
    BusyListener l;
    QObject sender;
    DistributeBusyState().RegisterPrc(MakeMethod<&BusyListener::OnBusy>(&l));
    DistributeBusyState().SetBusyState(&sender, true);
    DistributeBusyState().SetBusyState(&sender, false);
    DistributeBusyState().UnRegisterPrc(MakeMethod<&BusyListener::OnBusy>(&l));
    // Sent after the removal, so this third state must not appear in the list below.
    DistributeBusyState().SetBusyState(&sender, true);
    EXPECT_EQ(l.States, (std::vector<bool>{true, false}));
    EXPECT_EQ(l.Sender, &sender);
}

TEST(ApplicationEvents, IdleActionRunsOnceAtTheNextIdleMomentAndFreesItself)
{
    int runs = 0, destroyed = 0;
    QString got;
    // The action frees itself after its run, so the returned pointer may be used only until then.
    // The test learns of the end through onDestroy.
    TIdleAction* a = TIdleAction::Create([&](const QString& s) { got = s, ++runs; }, QStringLiteral("hello"));
    a->onDestroy = [&](TIdleAction*) { ++destroyed; };
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return destroyed == 1; }));
    // Gives a second run the chance to happen before the counts are checked.
    test::RunEventLoopFor(30);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(got, "hello");
    EXPECT_EQ(DistributeOnIndle().Count(), 0);
}

TEST(ApplicationEvents, IdleActionCreatedByAnIdleActionRunsAtTheNextIdleMoment)
{
    std::vector<int> order;
    int data = 7;
    TIdleAction::Create([&](void* p) {
        order.push_back(*static_cast<int*>(p));
        // Registered while the idle broadcast is running, so it waits for the next one. The
        // callback's parameter selects the form of Create: a text, a data pointer or the sender.
        TIdleAction::Create([&](QObject* sender) {
            EXPECT_EQ(sender, nullptr);
            order.push_back(2);
        });
    }, &data);
    bool done = true;
    // Each direct call is exactly one idle moment, so the order can be checked without timing. The
    // null sender is what the inner callback receives.
    dmApplicationEvents()->aeHandlerIdle(nullptr, done);
    EXPECT_EQ(order, (std::vector<int>{7}));
    dmApplicationEvents()->aeHandlerIdle(nullptr, done);
    EXPECT_EQ(order, (std::vector<int>{7, 2}));
    EXPECT_EQ(DistributeOnIndle().Count(), 0);
}

struct IdleCounter {
    int Calls = 0;
    bool KeepGoing = false;
    std::function<void()> AfterCall;
    void OnIdle(QObject*, bool& Done)
    {
        ++Calls;
        if (KeepGoing)
            Done = false;
        if (AfterCall)
            AfterCall();
    }
};

// An idle program blocks in the event loop instead of spinning; Done = false
// asks for idle calls without pause.
TEST(ApplicationEvents, IdleBroadcastsOncePerWakeUpUnlessDoneIsCleared)
{
    dmApplicationEvents();
    IdleCounter c;
    const TIdleEvent m = MakeMethod<&IdleCounter::OnIdle>(&c);
    DistributeOnIndle().RegisterPrc(m);
    // A loop that spun would call the listener far more than five times in 200 ms; the small upper
    // bound allows for a few other wake-ups.
    test::RunEventLoopFor(200);
    EXPECT_GE(c.Calls, 1);
    EXPECT_LE(c.Calls, 5);

    // Fifty calls in a row end this loop; nothing else wakes it up (the
    // guard only ends a loop that would otherwise block for good).
    c.Calls = 0;
    // Clearing Done on each call asks for the next one at once, so fifty calls come without any
    // outside event.
    c.KeepGoing = true;
    QEventLoop loop;
    c.AfterCall = [&] {
        if (c.Calls == 50)
            loop.quit();
    };
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(test::WaitLimitMs);
    loop.exec();
    EXPECT_GE(c.Calls, 50);
    c.AfterCall = nullptr;
    // The shared list refers to the local counter, so it is removed before the test ends, and the
    // last wait shows that no call arrives any more.
    DistributeOnIndle().UnRegisterPrc(m);
    c.Calls = 0;
    test::RunEventLoopFor(30);
    EXPECT_EQ(c.Calls, 0);
}

TEST(ApplicationEvents, AnIdleActionThatRaisesIsFreedAndTheErrorHandled)
{
    QStringList errors;
    SetApplicationExceptionHandler([&](const QString& where, const QString& msg) { errors << where + "|" + msg; });
    int destroyed = 0;
    TIdleAction* a = TIdleAction::Create([](QObject*) { throw Exception("broken"); });
    a->onDestroy = [&](TIdleAction*) { ++destroyed; };
    TIdleAction::Create([](QObject*) { throw EAbort(); });
    // Both actions have to leave the list although they throw. Only the first has an onDestroy, so
    // destroyed ends at 1.
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return DistributeOnIndle().Count() == 0; }));
    // The handler captures the local list of errors and must not outlive it.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(errors, QStringList{"OnIdle|broken"});  // EAbort stays silent
}

}  // namespace
}  // namespace kx
