// The clock of the calculation grid: the project zone's standard time all year, so that a
// year has 8,760 (8,784) distinct hours, the spring change day 23 and the autumn one 25.
// Every way into a series (the import wizard, Paste, a series' own zone, the database
// providers, online climate data) brings the instant each value stands for onto it here.
#pragma once

#include "foundation/QELTimeZoneRules.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <vector>

namespace kx {

// The clock a source's times are written in.
enum class TSourceClock : uint8_t {
    LocalClock,    // the zone's wall clock, summer time included
    StandardTime,  // the zone's standard time all year (the grid itself)
    Utc,
};

// Minutes the zone's standard time is ahead of UTC.
int32_t StandardOffsetMinutes(const TTZI& zone);
// Whether the zone's rule has a summer time at all.
bool ZoneHasSummerTime(const TTZI& zone);
// The year's summer time on the wall clock, from Start (standard clock) to End (summer
// clock); false without a summer time that year.
bool SummerTimeOfYear(int year, const TTZI& zone, double& start, double& end);
// Whether a wall-clock time lies in [From, To), to half a millisecond; a southern summer
// runs over the turn of the year (From after To).
bool WithinWallPeriod(double t, double from, double to);

// A UTC instant on the grid and back (exact to the millisecond).
double UtcToGridTime(double utc, const TTZI& zone);
double GridTimeToUtc(double grid, const TTZI& zone);

// What a conversion did, for the one line the user is told.
struct TGridMove {
    int32_t Moved = 0;         // times that changed
    int32_t RepeatedHour = 0;  // times of the autumn's second pass through the repeated hour
    int32_t MinutesEarlier = 0;  // the move of a summer time (or a UTC time) in minutes; negative: later
};

// The times of a source, in the order the source gives them, moved onto the grid in place.
// A local-clock time in summer time is moved back by the zone's summer shift; in the
// autumn's repeated hour a time at or before the one before it starts the second
// (standard-time) pass, which stays as it is. A time in the spring's gap does not exist
// on the clock and is read as standard time. UTC times move by the standard offset.
TGridMove ToGridTimes(std::vector<double>& Times, TSourceClock Clock, const TTZI& zone);
// The day whose midnight is Day on the clock Clock: Start is where it begins on the grid;
// returns its hours on that clock (23 on the local clock's spring day, 25 on its autumn day).
int32_t DayOnGrid(double Day, TSourceClock Clock, const TTZI& zone, double& Start);

// "standard time, UTC+01:00" (the grid's clock, for headers and exports).
QString GridClockName(const TTZI& zone);
// "UTC+01:00": the grid's clock where a head has room for its offset only.
QString GridClockOffsetName(const TTZI& zone);
// The one line telling what a conversion moved, e.g. "Read in local time (summer time
// included): 5,000 times moved 1 hour earlier onto standard time, UTC+01:00".
QString GridMoveText(const TGridMove& Move, TSourceClock Clock, const TTZI& zone);
// The names of the clocks as the import window offers them.
QString SourceClockName(TSourceClock Clock);

// A time as a source writes it. Instant: the text names its clock ("Z" or an offset) and
// Time is its UTC instant; otherwise Time is the written fields, of the source's clock.
// Written holds the written fields in both cases: what a move is counted against.
struct TSourceTime {
    double Time = 0;
    double Written = 0;
    bool Instant = false;
};
// An ISO 8601 date and time ("2025-03-30T03:00:00+02:00", "2025-03-30 03:00Z",
// "2025-03-30T03:00"): with "Z" or an offset at its instant, without one as written;
// false for any other text. Every reader of a series' ISO times reads them here.
bool ReadIsoSourceTime(const QString& Text, TSourceTime& T);

// What bringing a source's times onto the grid did.
struct TSourceMove {
    TGridMove Written;                        // the times without an offset
    int32_t Instants = 0;                     // the times with one
    std::map<int32_t, int32_t> InstantMoves;  // minutes earlier (negative: later) -> times moved so
    QString Text;                             // the one line the user is told
};
// The times of a source onto the grid in place: those with an offset from their instants,
// the others from Clock in their order (as ToGridTimes). Only a time whose grid time
// differs from what was written counts as moved.
TSourceMove SourceTimesOntoGrid(std::vector<TSourceTime>& Times, TSourceClock Clock, const TTZI& zone);
// The index of the first time that repeats an earlier one (to the millisecond), or -1.
int64_t FirstRepeatedTime(const std::vector<TSourceTime>& Times);

// A series' stamps are written on the clock of its own zone where it has one, else the
// project's: the zone's standard time, or its local clock where the series is marked as in
// summer time (Stamps then has a summer time; DaylightBias 0 for none). The collation moves
// them onto the grid; these two are that move and its inverse, for the windows that show a
// series' stamps and take times into it.
// Times of Clock in Zone onto the grid of Project, in their order (the autumn's repeated hour
// told by a time going back, as ToGridTimes).
TGridMove ToProjectGrid(std::vector<double>& Times, TSourceClock Clock, const TTZI& Zone, const TTZI& Project);
// Grid times of Project as the stamps of a series written on Stamps' clock.
void GridToStampTimes(std::vector<double>& Times, const TTZI& Stamps, const TTZI& Project);
// The clock of a series' stamps for heads: "standard time, UTC+09:00", or on a clock with
// summer time "local time of <ZoneId>, summer time included".
QString StampClockName(const TTZI& Stamps, const QString& ZoneId);

}  // namespace kx
