// A hand-moved clock for the shared timers (and everything else that reads
// TSharedTimerManager::Now()), so that tests of due times neither sleep nor
// depend on how busy the machine is.
#pragma once

#include "foundation/SharedTimer.h"

#include <atomic>
#include <cstdint>

namespace kx::test {

// While it lives, TSharedTimerManager::Now() is its value: it starts at the
// real clock's reading and moves only through Advance. Timers set while it
// lives must be gone before it ends. One at a time.
class TFakeClock {
public:
    TFakeClock()
    {
        FValue = TSharedTimerManager::Now();
        TSharedTimerManager::SetClock(&read);
    }
    ~TFakeClock() { TSharedTimerManager::SetClock(nullptr); }
    TFakeClock(const TFakeClock&) = delete;
    TFakeClock& operator=(const TFakeClock&) = delete;

    int64_t Now() const { return FValue.load(); }
    void Advance(int64_t ms) { FValue += ms; }

    // Moves the clock by ms (one by default) and lets the shared timers' Qt timer
    // tick once, as the event loop would (a tick dispatches at most once per
    // clock value).
    void Tick(int64_t ms = 1)
    {
        Advance(ms);
        SharedTimerManager().TimerTick();
    }

private:
    static int64_t read() { return FValue.load(); }
    static inline std::atomic<int64_t> FValue{0};
};

}  // namespace kx::test
