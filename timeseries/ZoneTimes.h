// UTC and the wall-clock time of a project's time-zone record, exact at both clock
// changes: the spring day has 23 hours, the autumn day 25. Every reader of outside times
// (the providers, the trading module's text files) that reads or sends UTC, offset or
// wall-clock times converts through these.
#pragma once

#include <functional>
#include <vector>

#include "foundation/GridClock.h"
#include "foundation/QELTimeZoneRules.h"

#include <QtCore/QString>

namespace kx {

class TTimeValue;

// Whether the UTC instant lies in the record's daylight-saving time. The record's
// transitions are wall-clock times (the start in standard, the end in daylight-saving
// time) and are brought to UTC before the instant is compared: the instant of the
// change itself is already the new time.
bool IsDaylightSavingUtc(double utc, const TTZI& tzi);

// The wall-clock time of a UTC instant. The two UTC hours of the autumn's repeated hour
// both give that local hour.
double ZoneUtcToLocal(double utc, const TTZI& tzi);

// The UTC instant of a wall-clock time. The repeated autumn hour is its first (daylight-
// saving) occurrence; a time in the spring's missing hour is read as standard time, so
// 02:30 becomes the instant the clock shows 03:30.
double ZoneLocalToUtc(double local, const TTZI& tzi);

// Whether the wall-clock time exists (it is not in the spring's missing hour).
bool ZoneLocalExists(double local, const TTZI& tzi);

// The calculation grid's time (the zone's standard time) of a wall-clock time.
double ZoneLocalToGrid(double local, const TTZI& tzi);
// The wall-clock time of a grid time.
double ZoneGridToLocal(double grid, const TTZI& tzi);

// A series read for the period from Start to End (not included) of the grid keeps no point
// outside it: the last point before Start, whose value holds at Start, is moved there unless
// a point stands at Start, so the period's first hour keeps its value and nothing lies
// before it.
void KeepPeriodOnly(TTimeValue& TV, double Start, double End);

// The project zone's record (the external conditions' zone); without a project the empty
// record, on which every clock is the grid.
TTZI ProjectZoneInfo();

// A grid time on a source's clock (what a service is asked for), and a time of that clock
// onto the grid.
double GridToClock(double Grid, TSourceClock Clock, const TTZI& tzi);
double ClockToGrid(double Time, TSourceClock Clock, const TTZI& tzi);

// A time of a service's table: an ISO time with "Z" or an offset at its instant, one without
// as written; any other text read by the service's own form, Written (which raises where the
// text does not read), as written.
TSourceTime ServiceTableTime(const QString& Text, const std::function<double(const QString&)>& Written);

// The times of a service's table onto the grid, in the order written (those without an
// offset on Clock, the autumn's repeated hour told by a time going back). Time(i) reads the
// time of row i; rows are read up to the first whose time does not read. Bad is the first row
// that cannot stand: its time does not read, or it repeats an earlier time where the clock
// does not repeat it (Why names the row, and the one it repeats, through Row(i), e.g.
// "line 4"); -1 when all stand.
struct TServiceTimes {
    std::vector<double> Grid;
    qsizetype Bad = -1;
    QString Why;
};
TServiceTimes ServiceTimesOntoGrid(qsizetype Rows, const std::function<TSourceTime(qsizetype)>& Time,
                                   const std::function<QString(qsizetype)>& Row, TSourceClock Clock,
                                   const TTZI& tzi);

// The UTC starts of the hours of a local day (its midnight to the next): 23 on the
// spring change day, 25 on the autumn one, 24 on every other.
std::vector<double> ZoneUtcHoursOfLocalDay(double day, const TTZI& tzi);

}  // namespace kx
