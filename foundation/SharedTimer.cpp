/*
 * Runs many logical timers from one Qt timer, and one-shot actions on top of them. Each
 * TSharedTimer enters itself in the manager's list and stores its due time; a change to it calls
 * Update, which arms the Qt timer for the earliest one. A timeout goes through TimerTick to
 * FireDueTimers, which calls the handlers, and then back to Update. A TDelayedAction owns such a
 * timer and deletes itself after its callback. The lists and the hold depth are unlocked globals
 * of the main thread; only the replaceable clock is atomic.
 */
#include "foundation/SharedTimer.h"

#include "foundation/ApplicationEvents.h"
#include "foundation/FoundationPrivate.h"
#include "foundation/QELUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>
#include <climits>

namespace kx {

namespace {

TSharedTimerManager* gManager = nullptr;
std::atomic<TSharedTimerManager::TClock> gClock{nullptr};
std::vector<TDelayedAction*> gWaitingActions;  // not owned

constexpr int64_t kNoTimerDue = 4294967295LL;

void checkMainThread(const char* message)
{
    if (!IsMainThread())
        throw Exception(QString::fromLatin1(message));
}

}  // namespace

// --- TSharedTimer ------------------------------------------------------------------

TSharedTimer::TSharedTimer()
{
    checkMainThread("TSharedTimer is not Thread safe");
    SharedTimerManager().SharedTimers.push_back(this);
}

// Interval and handler are set before SetEnabled, which works out the first due time from
// FInterval.
TSharedTimer::TSharedTimer(bool Enabled, uint32_t Interval, TTimerEvent onTimer) : TSharedTimer()
{
    FInterval = Interval;
    this->onTimer = std::move(onTimer);
    SetEnabled(Enabled);
}

// The manager may be gone already, or be a newer one that does not list this timer; both are
// accepted. The Qt timer is not re-armed: a tick that finds nothing due calls Update anyway.
TSharedTimer::~TSharedTimer()
{
    if (!gManager)
        return;
    auto& list = gManager->SharedTimers;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

void TSharedTimer::SetEnabled(bool Value)
{
    // Enabling a timer that already runs does not postpone it. Restart clears FEnabled first to
    // get past this test.
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    if (Value)
        FNextFireTC = TSharedTimerManager::Now() + FInterval;
    SharedTimerManager().Update();
}

void TSharedTimer::SetInterval(uint32_t Value)
{
    FInterval = Value;
    if (FEnabled) {
        FNextFireTC = TSharedTimerManager::Now() + Value;
        SharedTimerManager().Update();
    }
}

void TSharedTimer::Restart()
{
    FEnabled = false;
    SetEnabled(true);
}

// --- TSharedTimerManager -----------------------------------------------------------

int64_t TSharedTimerManager::Now()
{
    if (const TClock clock = gClock.load(std::memory_order_acquire))
        return clock();
    // The count starts at the first call that reaches this line, not at process start.
    // Initialisation of a local static is thread-safe, so concurrent first calls share one clock.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset by one so that the first milliseconds of the process already
    // count as "after" a tick count of 0.
    return clock.elapsed() + 1;
}

bool TSharedTimerManager::ClockReplaced()
{
    return gClock.load(std::memory_order_acquire) != nullptr;
}

void TSharedTimerManager::SetClock(TClock Clock)
{
    checkMainThread("TSharedTimerManager is not Thread safe");
    gClock.store(Clock, std::memory_order_release);
    // The last dispatch's clock value belongs to the old clock.
    if (gManager)
        gManager->onTimerTC = 0;
}

TSharedTimerManager::TSharedTimerManager() : Timer(std::make_unique<QTimer>())
{
    Timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(Timer.get(), &QTimer::timeout, Timer.get(), [this] { TimerTick(); });
}

TSharedTimerManager::~TSharedTimerManager()
{
    // The Qt timer goes first, and its connection with it, so no tick can reach a manager being
    // destroyed.
    Timer.reset();
    foundation_private::TestLog(QStringLiteral("TSharedTimerManager.Destroy. Number of timers: ")
                                + QString::number(SharedTimers.size()));
}

TSharedTimerManager& SharedTimerManager()
{
    if (!gManager) {
        checkMainThread("TSharedTimerManager is not Thread safe");
        gManager = new TSharedTimerManager();
        static bool postRoutineAdded = false;
        if (!postRoutineAdded && QCoreApplication::instance()) {
            postRoutineAdded = true;
            qAddPostRoutine(&FinalizeSharedTimers);
        }
    }
    return *gManager;
}

bool TSharedTimerManager::WindowTimerActive() const
{
    return Timer->isActive();
}

int TSharedTimerManager::WindowTimerInterval() const
{
    return Timer->interval();
}

namespace {
int gHeldDepth = 0;  // main thread only
}  // namespace

TSharedTimersHeld::TSharedTimersHeld()
{
    checkMainThread("TSharedTimerManager is not Thread safe");
    ++gHeldDepth;
}

TSharedTimersHeld::~TSharedTimersHeld()
{
    // Holds nest: with two, the end of the inner one takes the depth from 2 to 1 and changes
    // nothing. At 0, Update starts the Qt timer again, and a timer 250 ms overdue gives -250,
    // which is raised to a wait of 1 ms.
    if (--gHeldDepth == 0 && gManager)
        gManager->Update();
}

bool TSharedTimersHeld::Active() { return gHeldDepth > 0; }

void TSharedTimerManager::Update()
{
    checkMainThread("TSharedTimerManager is not Thread safe");
    if (gHeldDepth > 0) {
        Timer->stop();
        return;
    }
    const int64_t now = Now();
    int64_t minimum = kNoTimerDue;
    for (const TSharedTimer* t : SharedTimers)
        if (t->FEnabled)
            minimum = std::min(minimum, t->FNextFireTC - now);
    if (minimum == kNoTimerDue) {
        Timer->stop();
        return;
    }
    // Qt timers take an int; a longer wait simply ends in an early tick that
    // finds nothing due and re-arms.
    const int interval = static_cast<int>(std::clamp<int64_t>(minimum, 1, INT_MAX));
    // A running countdown of the same length is kept. It can only end sooner than a fresh one, and
    // an early tick just arms the timer again.
    if (Timer->isActive() && Timer->interval() == interval)
        return;
    Timer->start(interval);
}

void TSharedTimerManager::TimerTick()
{
    if (gHeldDepth > 0) {
        Timer->stop();
        return;
    }
    if (Now() - onTimerTC > 0) {
        // Qt's event loop must not see exceptions: the loop's error handling
        // gets them here, and the timers not reached fire at the next tick.
        try {
            FireDueTimers();
        } catch (const std::exception& e) {
            HandleApplicationException(QStringLiteral("TSharedTimerManager.TimerTick"), &e);
        } catch (...) {
            HandleApplicationException(QStringLiteral("TSharedTimerManager.TimerTick"), nullptr);
        }
        // A handler may have led to FinalizeSharedTimers, which frees this manager, so its members
        // are used here only while gManager still points to it.
        if (gManager == this)
            Update();
    }
    // Taken after the handlers have run, so another tick in the same millisecond, or under a test
    // clock that stands still, dispatches nothing.
    if (gManager == this)
        onTimerTC = Now();
}

void TSharedTimerManager::FireDueTimers()
{
    const int64_t now = Now();
    // The timers of the start of the dispatch, in creation order. One that an
    // earlier handler freed is passed over; freeing one (a delayed action
    // frees itself) does not make the one after it miss its turn.
    const std::vector<TSharedTimer*> timers = SharedTimers;
    for (TSharedTimer* t : timers) {
        if (QCoreApplication::closingDown())
            break;
        // The copied pointer may dangle, so it is only compared by address until the live list
        // proves that the timer still exists.
        if (std::find(SharedTimers.begin(), SharedTimers.end(), t) == SharedTimers.end())
            continue;
        if (!t->FEnabled || !(t->FNextFireTC < now))
            continue;
        // Advanced before the handler runs, so a Restart or SetInterval made there has the last
        // word. With interval 1000, due time 6000 and a clock at 8500, three dispatches move it to
        // 7000, 8000 and 9000, and then it has caught up.
        t->FNextFireTC += t->FInterval;
        if (t->onTimer) {
            // The handler may free the timer; copy the handler first.
            const TSharedTimer::TTimerEvent handler = t->onTimer;
            handler(t);
        }
    }
}

void FinalizeSharedTimers()
{
    // Destroy the waiting actions without running them.
    while (!gWaitingActions.empty())
        delete gWaitingActions.back();
    delete gManager;
    gManager = nullptr;
}

// --- TDelayedAction -----------------------------------------------------------------

TDelayedAction* TDelayedAction::start(std::unique_ptr<TDelayedAction> action, int32_t Delay)
{
    if (Delay < 0)
        throw ERangeError();
    action->FDelay = Delay;
    TDelayedAction* a = action.get();
    a->FTimer = std::make_unique<TSharedTimer>();
    a->FTimer->onTimer = [a](TSharedTimer* sender) { a->DoTimer(sender); };
    // A Delay of 0 still waits for a Qt tick, so the callback does not run inside Create.
    a->FTimer->SetInterval(static_cast<uint32_t>(Delay));
    a->FTimer->SetEnabled(true);
    gWaitingActions.push_back(a);
    return action.release();
}

TDelayedAction* TDelayedAction::Create(int32_t Delay, TNotifyEvent OnTimer)
{
    std::unique_ptr<TDelayedAction> a(new TDelayedAction());
    a->FOnTimer = std::move(OnTimer);
    return start(std::move(a), Delay);
}

TDelayedAction* TDelayedAction::Create(int32_t Delay, TDelayedActionProc Proc, void* Data)
{
    std::unique_ptr<TDelayedAction> a(new TDelayedAction());
    a->FDelayedActionProc = std::move(Proc);
    a->FData = Data;
    return start(std::move(a), Delay);
}

TDelayedAction* TDelayedAction::Create(int32_t Delay, TDelayedActionSProc Proc, const QString& Data)
{
    std::unique_ptr<TDelayedAction> a(new TDelayedAction());
    a->FDelayedActionSProc = std::move(Proc);
    a->FDataString = Data;
    return start(std::move(a), Delay);
}

TDelayedAction::~TDelayedAction()
{
    const auto it = std::find(gWaitingActions.begin(), gWaitingActions.end(), this);
    if (it != gWaitingActions.end())
        gWaitingActions.erase(it);
    // The action has left the list and its timer is gone before onDestroy runs, but its data can
    // still be read there.
    FTimer.reset();
    if (onDestroy)
        onDestroy(this);
}

void TDelayedAction::Retstart()
{
    if (FTimer && FTimer->Enabled())
        FTimer->Restart();
}

bool TDelayedAction::ActionsWaiting()
{
    return !gWaitingActions.empty();
}

void TDelayedAction::DoTimer(TSharedTimer*)
{
    if (!FTimer->Enabled())
        return;
    // Switched off first, so an event loop run by the callback cannot fire the action again and
    // Retstart does nothing. The callback must not delete the action: freeAfter does so on return,
    // and also when the callback throws.
    FTimer->SetEnabled(false);
    struct Free {
        TDelayedAction* a;
        ~Free() { delete a; }
    } freeAfter{this};
    if (FDelayedActionProc)
        FDelayedActionProc(FData);
    else if (FOnTimer)
        FOnTimer(this);
    else if (FDelayedActionSProc)
        FDelayedActionSProc(FDataString);
}

}  // namespace kx
