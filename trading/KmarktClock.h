// The two clocks of the trading module, both read through the shared timers' clock so
// that a hand-moved clock moves them together: the system clock (times of sending, the
// status texts, the provider interval, the pause after automatic actions) and the
// trading time (deadlines, today and tomorrow, the day's schedule), which is the
// simulated time in the test modes and the system clock otherwise.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <cstdint>

namespace kx {

class TKmarktClock {
public:
    // The system clock: the wall-clock reading taken at the first use (or at SetNow),
    // moved on by the shared timers' clock since then.
    TDateTime Now();
    // The simulated time while a test switch is in force, moved on by the shared
    // timers' clock since the simulated time was last set; else Now.
    TDateTime TradingNow();
    // Starts the system clock at Wall now (tests, the test modes).
    void SetNow(TDateTime Wall);
    // Takes the wall clock again at the next reading.
    void Reset();

private:
    bool FAnchored = false;
    TDateTime FWallBase = 0;
    int64_t FTickBase = 0;
    TDateTime FSimBase = 0;
    int64_t FSimTick = 0;
    bool FSimSeen = false;
};

// The clock of the process (main thread).
TKmarktClock& KmarktClock();

}  // namespace kx
