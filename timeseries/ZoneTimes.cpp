/*
 * Converts times, held as doubles counting days, between UTC, a zone record's wall clock and the
 * calculation grid. The zone functions look up the year's two transitions and then add or subtract
 * one of two offsets; the grid functions chain these with the grid conversions. On top of that,
 * the times of a service's table are read row by row, put onto the grid together and cut at the
 * first row that cannot stand. Cutting a series and finding a repeated row compare whole
 * milliseconds, because day fractions such as 1/24 have no exact binary form.
 */
#include "timeseries/ZoneTimes.h"

#include "formula/KVCTimeValue.h"
#include "foundation/GridClock.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <optional>
#include <utility>
#include <vector>

namespace kx {

namespace {

// Days to add to standard wall-clock time to get UTC, from biases in minutes. Bias -60 with
// StandardBias 0 gives -60 / 1440 = -1/24, so 02:00 becomes 01:00 UTC.
double StandardOffset(const TTZI& tzi)
{
    return (tzi.Bias + tzi.StandardBias) / 1440.0;
}
double DaylightOffset(const TTZI& tzi)
{
    return (tzi.Bias + tzi.DaylightBias) / 1440.0;
}

}  // namespace

bool IsDaylightSavingUtc(double utc, const TTZI& tzi)
{
    double start = 0, end = 0;
    // The transitions belong to a wall-clock year, so the year is taken after shifting: one hour
    // ahead of UTC, 23:30 on 31 December is already in the next year.
    if (!SummerTimeOfYear(YearOf(utc - StandardOffset(tzi)), tzi, start, end)) return false;
    return WithinWallPeriod(utc, start + StandardOffset(tzi), end + DaylightOffset(tzi));
}

// To the whole millisecond, so that the two passes through the repeated hour give one
// and the same local time.
double Whole(double t)
{
    return MillisecondsToDateTime(DateTimeToMilliseconds(t));
}

double ZoneUtcToLocal(double utc, const TTZI& tzi)
{
    return Whole(utc - (IsDaylightSavingUtc(utc, tzi) ? DaylightOffset(tzi) : StandardOffset(tzi)));
}

double ZoneLocalToUtc(double local, const TTZI& tzi)
{
    double start = 0, end = 0;
    bool daylight = false;
    if (SummerTimeOfYear(YearOf(local), tzi, start, end)) {
        // Daylight-saving wall-clock time runs from the clock's jump forward to the end of
        // the first pass through the repeated hour; the missing hour is left standard.
        const double jump = StandardOffset(tzi) - DaylightOffset(tzi);
        // With Bias -60 and DaylightBias -60 the jump is 1/24. A start at 02:00 then counts from
        // 03:00, and an end at 03:00 still takes in the autumn's 02:30, which becomes 00:30 UTC.
        daylight = WithinWallPeriod(local, start + jump, end);
    }
    return Whole(local + (daylight ? DaylightOffset(tzi) : StandardOffset(tzi)));
}

bool ZoneLocalExists(double local, const TTZI& tzi)
{
    double start = 0, end = 0;
    if (!SummerTimeOfYear(YearOf(local), tzi, start, end)) return true;
    const double jump = StandardOffset(tzi) - DaylightOffset(tzi);
    // The clock jumps forward (jump > 0) over [start, start + jump).
    if (jump > 0) return !WithinWallPeriod(local, start, start + jump);
    return true;
}

std::vector<double> ZoneUtcHoursOfLocalDay(double day, const TTZI& tzi)
{
    std::vector<double> hours;
    const int64_t from = DateTimeToMilliseconds(ZoneLocalToUtc(day, tzi));
    const int64_t to = DateTimeToMilliseconds(ZoneLocalToUtc(day + 1, tzi));
    // Stepping in integer milliseconds keeps rounding from adding or losing an hour at the end of
    // the day.
    for (int64_t t = from; t < to; t += 3600000) hours.push_back(MillisecondsToDateTime(t));
    return hours;
}

double ZoneLocalToGrid(double local, const TTZI& tzi) { return UtcToGridTime(ZoneLocalToUtc(local, tzi), tzi); }

double ZoneGridToLocal(double grid, const TTZI& tzi) { return ZoneUtcToLocal(GridTimeToUtc(grid, tzi), tzi); }

void KeepPeriodOnly(TTimeValue& TV, double Start, double End)
{
    const int64_t start = DateTimeToMilliseconds(Start), end = DateTimeToMilliseconds(End);
    // The points to keep are copied out first, since Clear empties the series they are read from.
    std::vector<std::pair<double, double>> kept;
    bool atStart = false;
    std::optional<double> before;
    for (size_t i = 0; i < TV.Times().size(); ++i) {
        const int64_t t = DateTimeToMilliseconds(TV.Times()[i]);
        if (t < start) {
            // Overwritten by each earlier point, so with ascending times the last one before Start
            // remains: points at 22:00 and 23:00 before a midnight Start leave the value of 23:00.
            before = TV.ValuesArray()[i];
        } else if (t < end) {
            atStart = atStart || t == start;
            kept.emplace_back(TV.Times()[i], TV.ValuesArray()[i]);
        }
    }
    TV.Clear();
    if (before && !atStart) TV.InsertTimeValue(Start, *before);
    for (const auto& [t, v] : kept) TV.InsertTimeValue(t, v);
}

TTZI ProjectZoneInfo()
{
    TExtCondCalc* calc = GetExtCondCalc();
    return calc ? calc->TimeZoneInfo() : TTZI();
}

double GridToClock(double Grid, TSourceClock Clock, const TTZI& tzi)
{
    switch (Clock) {
    case TSourceClock::LocalClock: return ZoneGridToLocal(Grid, tzi);
    case TSourceClock::Utc: return GridTimeToUtc(Grid, tzi);
    case TSourceClock::StandardTime: break;
    }
    // The grid itself runs on standard time, so that clock needs no conversion.
    return Grid;
}

double ClockToGrid(double Time, TSourceClock Clock, const TTZI& tzi)
{
    switch (Clock) {
    case TSourceClock::LocalClock: return ZoneLocalToGrid(Time, tzi);
    case TSourceClock::Utc: return UtcToGridTime(Time, tzi);
    case TSourceClock::StandardTime: break;
    }
    return Time;
}

TSourceTime ServiceTableTime(const QString& Text, const std::function<double(const QString&)>& Written)
{
    TSourceTime t;
    if (ReadIsoSourceTime(Text, t)) return t;
    t.Time = t.Written = Written(Text);
    return t;
}

TServiceTimes ServiceTimesOntoGrid(qsizetype Rows, const std::function<TSourceTime(qsizetype)>& Time,
                                   const std::function<QString(qsizetype)>& Row, TSourceClock Clock,
                                   const TTZI& tzi)
{
    TServiceTimes r;
    std::vector<TSourceTime> times;
    times.reserve(size_t(Rows));
    for (qsizetype i = 0; i < Rows; ++i) {
        try {
            times.push_back(Time(i));
        } catch (const Exception& e) {
            r.Bad = i;
            r.Why = Row(i) + QStringLiteral(": ") + e.Message();
            break;
        }
    }
    SourceTimesOntoGrid(times, Clock, tzi);
    // A repeat is found among the rows that were read, so it lies before a row that failed to read
    // and replaces it as the first bad one. If row 4 does not read and row 2 repeats row 1, Bad
    // becomes 2.
    if (const int64_t again = FirstRepeatedTime(times); again >= 0) {
        // The search ends at the repeated row itself at the latest.
        size_t first = 0;
        while (DateTimeToMilliseconds(times[first].Time) != DateTimeToMilliseconds(times[size_t(again)].Time)) ++first;
        r.Bad = qsizetype(again);
        r.Why = QStringLiteral("%1 repeats the time of %2 (%3), which the clock does not repeat there")
                    .arg(Row(qsizetype(again)), Row(qsizetype(first)),
                         FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), times[size_t(again)].Written));
        // Leaves exactly the rows before Bad, so Grid has Bad entries whenever a row is refused.
        times.resize(size_t(again));
    }
    if (!r.Why.isEmpty()) r.Why[0] = r.Why[0].toUpper();
    r.Grid.reserve(times.size());
    for (const TSourceTime& t : times) r.Grid.push_back(t.Time);
    return r;
}

}  // namespace kx
