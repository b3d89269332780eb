// The two clocks of the trading module: the system clock (times of sending, the status
// texts, the provider interval, the pause after automatic actions) and the trading time
// (deadlines, today and tomorrow, the day's schedule), which is the simulated time in the
// test modes and the system clock otherwise. While the shared timers run on a hand-moved
// clock (tests, journeys) both move with it, counted on from where they were set.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <cstdint>

namespace kx {

class TKmarktClock {
public:
    // The wall clock; under a hand-moved clock the reading taken at the first use (or
    // at SetNow) moved on by that clock since then.
    TDateTime Now();
    // The simulated time while a test switch is in force (under a hand-moved clock moved
    // on since the simulated time was last set); else Now.
    TDateTime TradingNow();
    // Under a hand-moved clock: the system clock reads Wall now.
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
