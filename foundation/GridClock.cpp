/*
 * Moves times between three clocks: local time with summer time, UTC, and the standard time of a
 * zone, called the grid, which has no gaps or repeated hours. Times are day numbers, compared with
 * a tolerance of half a millisecond, and offsets are whole minutes. ToGridTimes does the
 * conversion onto the grid; the functions for days, mixed lists and foreign zones build on it, and
 * GridToStampTimes goes the opposite way. The moves made are returned as counts and minutes, from
 * which the text functions word a message.
 */
#include "foundation/GridClock.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

namespace kx {

namespace {

// Times within half a millisecond are the same time.
bool AtOrAfter(double A, double B) { return A > B - OneMillisecond / 2; }

QString Offset(int32_t minutes)
{
    // The sign is taken apart from the digits, because the hours of -30 minutes are 0 and would
    // lose it: the result is UTC-00:30.
    const QChar sign = minutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int32_t m = std::abs(minutes);
    return QStringLiteral("UTC%1%2:%3")
        .arg(sign)
        .arg(m / 60, 2, 10, QLatin1Char('0'))
        .arg(m % 60, 2, 10, QLatin1Char('0'));
}

QString Grouped(int32_t n)
{
    QString s = QString::number(n);
    // Inserting from the right keeps the positions still to come valid: 1234567 becomes 1234,567
    // and then 1,234,567.
    for (qsizetype i = s.size() - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(','));
    return s;
}

QString Minutes(int32_t m)
{
    if (m % 60 == 0) return m == 60 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(m / 60);
    return QStringLiteral("%1 minutes").arg(m);
}

}  // namespace

int32_t StandardOffsetMinutes(const TTZI& zone)
{
    // The record that stands for "no zone" moves nothing.
    if (zone.Bias == INT32_MAX) return 0;
    // Bias is what is added to local time to reach UTC, hence the minus: a Bias of -60 with a
    // StandardBias of 0 gives 60, UTC+01:00.
    return -(zone.Bias + zone.StandardBias);
}

bool ZoneHasSummerTime(const TTZI& zone)
{
    return zone.StandardDate.wMonth != 0 && !IsEmptySystemTime(zone.DaylightDate) &&
           !IsEmptySystemTime(zone.StandardDate) && zone.StandardBias != zone.DaylightBias;
}

bool SummerTimeOfYear(int year, const TTZI& zone, double& start, double& end)
{
    if (!ZoneHasSummerTime(zone)) return false;
    try {
        GetDaylightSavingPeriod(year, zone, start, end);
    } catch (const Exception&) {
        // A year whose period cannot be computed is treated as one without summer time; start and
        // end have a meaning only when the result is true.
        return false;
    }
    return start != end;
}

bool WithinWallPeriod(double t, double from, double to)
{
    // A period that starts late in the year and ends early in it, as in the southern hemisphere,
    // wraps over the new year: from October to April, January is inside because it lies before the
    // end. The end itself is outside in both cases.
    if (from > to) return AtOrAfter(t, from) || !AtOrAfter(t, to);
    return AtOrAfter(t, from) && !AtOrAfter(t, to);
}

double UtcToGridTime(double utc, const TTZI& zone) { return IncMinute(utc, StandardOffsetMinutes(zone)); }

double GridTimeToUtc(double grid, const TTZI& zone) { return IncMinute(grid, -StandardOffsetMinutes(zone)); }

TGridMove ToGridTimes(std::vector<double>& Times, TSourceClock Clock, const TTZI& zone)
{
    TGridMove move;
    if (Clock == TSourceClock::StandardTime || Times.empty()) return move;
    if (Clock == TSourceClock::Utc) {
        const int32_t offset = StandardOffsetMinutes(zone);
        // Negative for zones east of UTC: an offset of 60 moves times one hour later and is noted
        // as -60.
        move.MinutesEarlier = -offset;
        if (offset == 0) return move;
        for (double& t : Times) t = IncMinute(t, offset);
        move.Moved = int32_t(Times.size());
        return move;
    }
    // The summer shift: how far the summer clock is ahead of the standard one.
    const int32_t shift = zone.StandardBias - zone.DaylightBias;
    if (shift <= 0 || !ZoneHasSummerTime(zone)) return move;
    move.MinutesEarlier = shift;
    const double span = shift / double(MinsPerDay);
    int cachedYear = -1;
    bool known = false;
    double start = 0, end = 0;
    const auto summer = [&](double t) {
        const int y = YearOf(t);
        // The period is computed again only when the year changes, which keeps long ordered series
        // cheap.
        if (y != cachedYear) {
            cachedYear = y;
            known = SummerTimeOfYear(y, zone, start, end);
        }
        return known;
    };
    // The step back is looked for in the times as read. With 02:45 followed by 02:00, the 02:45
    // has already been moved to 01:45 in Times, and the comparison would miss it.
    const std::vector<double> wall = Times;
    bool second = false;
    for (size_t i = 0; i < wall.size(); ++i) {
        const double t = wall[i];
        if (!summer(t)) {
            second = false;
            continue;
        }
        const bool repeated = WithinWallPeriod(t, end - span, end);
        if (!repeated) second = false;
        else if (!second && i > 0 && AtOrAfter(wall[i - 1], t)) second = true;
        if (second) {
            ++move.RepeatedHour;
            continue;
        }
        // Summer readings begin at start + span because the clock jumps over the hour before; a
        // time written inside that gap stays as it is.
        if (WithinWallPeriod(t, start + span, end)) {
            Times[i] = IncMinute(t, -shift);
            ++move.Moved;
        }
    }
    return move;
}

QString GridClockName(const TTZI& zone) { return QStringLiteral("standard time, ") + GridClockOffsetName(zone); }

QString GridClockOffsetName(const TTZI& zone) { return Offset(StandardOffsetMinutes(zone)); }

QString SourceClockName(TSourceClock Clock)
{
    switch (Clock) {
    case TSourceClock::LocalClock: return QStringLiteral("Local time of the project's zone (summer time included)");
    case TSourceClock::StandardTime: return QStringLiteral("Standard time of the project's zone");
    case TSourceClock::Utc: return QStringLiteral("UTC");
    }
    return {};
}

QString GridMoveText(const TGridMove& Move, TSourceClock Clock, const TTZI& zone)
{
    const QString grid = GridClockName(zone);
    if (Move.Moved == 0) return QStringLiteral("Read onto %1: no time moved").arg(grid);
    const QString from = Clock == TSourceClock::Utc ? QStringLiteral("Read in UTC")
                                                    : QStringLiteral("Read in local time (summer time included)");
    const int32_t m = Move.MinutesEarlier;
    return QStringLiteral("%1: %2 time(s) moved %3 %4 onto %5")
        .arg(from, Grouped(Move.Moved), Minutes(std::abs(m)), m >= 0 ? QStringLiteral("earlier") : QStringLiteral("later"),
             grid);
}

int32_t DayOnGrid(double Day, TSourceClock Clock, const TTZI& zone, double& Start)
{
    // Both midnights are converted, so the length follows the clock change: 23 hours on the day
    // summer time starts, 25 on the day it ends and 24 otherwise, for a shift of one hour.
    std::vector<double> ends{Day, Day + 1};
    ToGridTimes(ends, Clock, zone);
    Start = ends[0];
    return int32_t(std::llround((ends[1] - ends[0]) * 24));
}

bool ReadIsoSourceTime(const QString& Text, TSourceTime& T)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}(:?\d{2})?)?$)"));
    QString t = Text.trimmed();
    // A fraction finer than the millisecond (a .NET service writes seven digits) is cut to it.
    static const QRegularExpression fine(QStringLiteral(R"((:\d{2}\.\d{3})\d+)"));
    // Without the cut the pattern below would reject the text, as it accepts three decimals at
    // most.
    t.replace(fine, QStringLiteral("\\1"));
    const QRegularExpressionMatch m = iso.match(t);
    if (!m.hasMatch()) return false;
    t[10] = QLatin1Char('T');
    const bool instant = !m.captured(3).isEmpty();
    // Written keeps the clock reading and Time the instant in UTC: 2024-07-01T12:00+02:00 gives
    // 12:00 and 10:00. Without an offset both are the same.
    const QString fields = instant ? t.left(m.capturedStart(3)) : t;
    TSourceTime r;
    if (!TryIsoTextToDateTime(fields, Qt::ISODateWithMs, r.Written)) return false;
    r.Time = r.Written;
    r.Instant = instant;
    if (instant) {
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) return false;
        try {
            r.Time = QDateTimeToDateTime(dt, QTimeZone::utc());
        } catch (const Exception&) {
            return false;
        }
    }
    // Assigned at the end, so T is unchanged when the text is refused.
    T = r;
    return true;
}

TSourceMove SourceTimesOntoGrid(std::vector<TSourceTime>& Times, TSourceClock Clock, const TTZI& zone)
{
    TSourceMove r;
    std::vector<double> written, instants;
    // Times with an offset are kept apart because ToGridTimes finds the repeated hour by comparing
    // neighbours. Both lists keep their order, which lets w and u put the results back below.
    for (const TSourceTime& t : Times) (t.Instant ? instants : written).push_back(t.Time);
    r.Written = ToGridTimes(written, Clock, zone);
    size_t w = 0, u = 0;
    for (TSourceTime& t : Times) {
        if (!t.Instant) {
            t.Time = written[w++];
            continue;
        }
        t.Time = UtcToGridTime(instants[u++], zone);
        // Measured against the clock reading in the text: 12:00+02:00 on a UTC+01:00 grid becomes
        // 11:00 and counts under 60, earlier.
        const int64_t earlierMs = DateTimeToMilliseconds(t.Written) - DateTimeToMilliseconds(t.Time);
        if (earlierMs != 0) ++r.InstantMoves[int32_t(std::llround(earlierMs / 60000.0))];
    }
    r.Instants = int32_t(instants.size());
    const QString grid = GridClockName(zone);
    if (instants.empty()) {
        r.Text = GridMoveText(r.Written, Clock, zone);
        return r;
    }
    QStringList moves;
    int32_t moved = 0;
    // The larger moves earlier first, then those later.
    for (auto it = r.InstantMoves.rbegin(); it != r.InstantMoves.rend(); ++it) {
        moved += it->second;
        moves << QStringLiteral("%1 time(s) moved %2 %3")
                     .arg(Grouped(it->second), Minutes(std::abs(it->first)),
                          it->first > 0 ? QStringLiteral("earlier") : QStringLiteral("later"));
    }
    if (written.empty()) {
        r.Text = moves.isEmpty()
                     ? QStringLiteral("Times with an offset read at their instants onto %1: no time moved").arg(grid)
                     : QStringLiteral("Times with an offset read at their instants: %1 onto %2").arg(moves.join(QStringLiteral(", ")), grid);
    } else {
        r.Text = GridMoveText(r.Written, Clock, zone) +
                 QStringLiteral("; %1 time(s) with an offset read at their instants, %2 of them moved")
                     .arg(Grouped(r.Instants), Grouped(moved));
    }
    return r;
}

int64_t FirstRepeatedTime(const std::vector<TSourceTime>& Times)
{
    std::unordered_set<int64_t> seen;
    seen.reserve(Times.size());
    for (size_t i = 0; i < Times.size(); ++i)
        if (!seen.insert(DateTimeToMilliseconds(Times[i].Time)).second) return int64_t(i);
    return -1;
}

TGridMove ToProjectGrid(std::vector<double>& Times, TSourceClock Clock, const TTZI& Zone, const TTZI& Project)
{
    // UTC needs no source zone and goes straight to the project's grid.
    if (Clock == TSourceClock::Utc) return ToGridTimes(Times, Clock, Project);
    TGridMove move = ToGridTimes(Times, Clock, Zone);
    // Both grids are standard time, so one constant separates them: from UTC+01:00 to UTC+02:00
    // each time gains 60 minutes.
    const int32_t shift = StandardOffsetMinutes(Project) - StandardOffsetMinutes(Zone);
    if (shift != 0) {
        for (double& t : Times) t = IncMinute(t, shift);
        move.Moved = int32_t(Times.size());
    }
    return move;
}

void GridToStampTimes(std::vector<double>& Times, const TTZI& Stamps, const TTZI& Project)
{
    const int32_t shift = StandardOffsetMinutes(Stamps) - StandardOffsetMinutes(Project);
    const int32_t summer = Stamps.StandardBias - Stamps.DaylightBias;
    const bool hasSummer = summer > 0 && ZoneHasSummerTime(Stamps);
    const double span = summer / double(MinsPerDay);
    int cachedYear = -1;
    bool known = false;
    double start = 0, end = 0;
    for (double& t : Times) {
        // Has to come first, since the summer period below is given on the clock of Stamps.
        if (shift != 0) t = IncMinute(t, shift);
        if (!hasSummer) continue;
        const int y = YearOf(t);
        if (y != cachedYear) {
            cachedYear = y;
            known = SummerTimeOfYear(y, Stamps, start, end);
        }
        // The summer time on the standard clock: from its start to its end less the shift.
        if (known && WithinWallPeriod(t, start, end - span)) t = IncMinute(t, summer);
    }
}

QString StampClockName(const TTZI& Stamps, const QString& ZoneId)
{
    if (!ZoneHasSummerTime(Stamps)) return GridClockName(Stamps);
    return QStringLiteral("local time of %1, summer time included").arg(ZoneId);
}

}  // namespace kx
