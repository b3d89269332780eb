// Logical timers of the main thread multiplexed over one Qt timer, and
// one-shot delayed actions built on them.
//
// Due times come from a monotonic millisecond clock, not from counting Qt
// timer events: a Qt timer that could not fire while the main thread was busy
// fires once afterwards, whereas a shared timer that fell several periods
// behind fires once per dispatch (the Qt timer runs at 1 ms meanwhile) until
// it has caught up.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace kx {

class TSharedTimer {
public:
    using TTimerEvent = std::function<void(TSharedTimer* Sender)>;

    // Main thread only ("TSharedTimer is not Thread safe"). Disabled, interval
    // 1000 ms, no handler.
    TSharedTimer();
    TSharedTimer(bool Enabled, uint32_t Interval, TTimerEvent onTimer);
    ~TSharedTimer();
    TSharedTimer(const TSharedTimer&) = delete;
    TSharedTimer& operator=(const TSharedTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    // The full interval counts again from now.
    void Restart();

    int64_t NextFireTC() const { return FNextFireTC; }

    TTimerEvent onTimer;
    int32_t Tag = 0;
    QString Name;

private:
    friend class TSharedTimerManager;
    int64_t FNextFireTC = 0;
    uint32_t FInterval = 1000;
    bool FEnabled = false;
};

// The process-wide owner of the one Qt timer.
class TSharedTimerManager {
public:
    // Milliseconds of the monotonic clock of the process, or of the clock
    // set by SetClock.
    static int64_t Now();
    // Replaces the clock (nullptr: the monotonic clock again), so that a test
    // can move time by hand instead of waiting for it. Set on the main thread;
    // the background file reader reads the clock too, so the function must be
    // safe to call from any thread.
    using TClock = int64_t (*)();
    static void SetClock(TClock Clock);
    // A clock set by SetClock is in force (time moves by hand).
    static bool ClockReplaced();

    // Sets the Qt timer to the time until the earliest due timer (at least
    // 1 ms), or switches it off when no timer is enabled. Main thread only
    // ("TSharedTimerManager is not Thread safe").
    void Update();
    // The Qt timer's handler: at most one dispatch per clock value.
    void TimerTick();
    // Calls the handlers of the due timers, each advanced by one period.
    void FireDueTimers();

    int TimerCount() const { return static_cast<int>(SharedTimers.size()); }
    bool WindowTimerActive() const;
    int WindowTimerInterval() const;

    ~TSharedTimerManager();

private:
    friend class TSharedTimer;
    friend TSharedTimerManager& SharedTimerManager();
    TSharedTimerManager();

    std::unique_ptr<QTimer> Timer;
    std::vector<TSharedTimer*> SharedTimers;  // creation order, not owned
    int64_t onTimerTC = 0;
};

// The manager of the process, created at the first call (on the main thread).
TSharedTimerManager& SharedTimerManager();

// While one exists, no shared timer fires (nor a delayed action): code that waits for a
// server while the windows are repainted keeps the trading timers from starting their work
// inside that wait. What fell due meanwhile fires once the last hold ends. Main thread only.
class TSharedTimersHeld {
public:
    TSharedTimersHeld();
    ~TSharedTimersHeld();
    TSharedTimersHeld(const TSharedTimersHeld&) = delete;
    TSharedTimersHeld& operator=(const TSharedTimersHeld&) = delete;
    static bool Active();
};

// End of the process: waiting delayed actions are destroyed without running
// (their onDestroy still runs), then the manager is freed. Runs by itself when
// the application object is destroyed; a later timer creates a new manager.
void FinalizeSharedTimers();

// Runs one callback once, Delay milliseconds after its creation (or after the
// last Retstart), then frees itself. The creator normally keeps no reference;
// one that does learns from onDestroy when it becomes invalid. Deleting a
// waiting action cancels it.
class TDelayedAction {
public:
    using TNotifyEvent = std::function<void(TDelayedAction* Sender)>;
    using TDelayedActionProc = std::function<void(void* Data)>;
    using TDelayedActionObjProc = TDelayedActionProc;
    using TDelayedActionSProc = std::function<void(const QString& Data)>;
    using TDelayedActionObjSProc = TDelayedActionSProc;

    // A negative Delay raises ERangeError.
    static TDelayedAction* Create(int32_t Delay, TNotifyEvent OnTimer);
    static TDelayedAction* Create(int32_t Delay, TDelayedActionProc Proc, void* Data);
    static TDelayedAction* Create(int32_t Delay, TDelayedActionSProc Proc, const QString& Data);

    ~TDelayedAction();
    TDelayedAction(const TDelayedAction&) = delete;
    TDelayedAction& operator=(const TDelayedAction&) = delete;

    // Postpones a waiting action: the full Delay counts again from now. Does
    // nothing once the action has started running.
    void Retstart();
    // True while any action waits.
    static bool ActionsWaiting();

    int32_t Delay() const { return FDelay; }
    void* Data() const { return FData; }
    const QString& DataString() const { return FDataString; }

    std::function<void(TDelayedAction*)> onDestroy;

private:
    friend void FinalizeSharedTimers();
    TDelayedAction() = default;
    static TDelayedAction* start(std::unique_ptr<TDelayedAction> action, int32_t Delay);
    void DoTimer(TSharedTimer* Sender);

    TNotifyEvent FOnTimer;
    TDelayedActionSProc FDelayedActionSProc;
    TDelayedActionProc FDelayedActionProc;
    std::unique_ptr<TSharedTimer> FTimer;
    int32_t FDelay = 0;
    void* FData = nullptr;
    QString FDataString;
};

}  // namespace kx
