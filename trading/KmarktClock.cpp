/*
 * Gives the trading module its system time and its trading time. While the shared timers run on a
 * replaced clock, each reading is a stored base plus the milliseconds ticked since, as a fraction
 * of a day; otherwise the stored bases are dropped and the real or simulated time is returned
 * directly.
 */
#include "trading/KmarktClock.h"

#include "foundation/SharedTimer.h"
#include "formula/KVCUtils.h"

namespace kx {

TDateTime TKmarktClock::Now()
{
    // The real clock keeps the local time's jumps (summer time) that a count would miss.
    if (!TSharedTimerManager::ClockReplaced()) {
        FAnchored = false;
        return kx::Now();
    }
    const int64_t tick = TSharedTimerManager::Now();
    if (!FAnchored) {
        FAnchored = true;
        FWallBase = kx::Now();
        FTickBase = tick;
    }
    return FWallBase + double(tick - FTickBase) / double(MSecsPerDay);
}

TDateTime TKmarktClock::TradingNow()
{
    if (!IsSimulatedTime()) return Now();
    if (!TSharedTimerManager::ClockReplaced()) {
        FSimSeen = false;
        return SimulatedNow.load();
    }
    const int64_t tick = TSharedTimerManager::Now();
    const TDateTime sim = SimulatedNow.load();
    // A newly set simulated time restarts the count: set to 10:00, it reads 10:01 after 60000
    // ticks.
    if (!FSimSeen || sim != FSimBase) {
        FSimSeen = true;
        FSimBase = sim;
        FSimTick = tick;
    }
    return FSimBase + double(tick - FSimTick) / double(MSecsPerDay);
}

void TKmarktClock::SetNow(TDateTime Wall)
{
    FAnchored = true;
    FWallBase = Wall;
    FTickBase = TSharedTimerManager::Now();
}

void TKmarktClock::Reset()
{
    FAnchored = false;
    FSimSeen = false;
}

TKmarktClock& KmarktClock()
{
    static TKmarktClock clock;
    return clock;
}

}  // namespace kx
