#include "foundation/QELTimeZoneRules.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <cmath>

namespace kx {

namespace {

// Day arithmetic of the proleptic Gregorian calendar (days since 1970-01-01),
// valid for every year; TDateTime 0 is 1899-12-30, day -25569.
constexpr int64_t UnixDayOfDateTimeZero = -25569;

int64_t DaysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int YearFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 0 = Sunday .. 6 = Saturday; 1970-01-01 was a Thursday.
int WeekDay0(int64_t unixDay) { return static_cast<int>(((unixDay + 4) % 7 + 7) % 7); }

double EncodeDate(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return static_cast<double>(DaysFromCivil(y, m, d) - UnixDayOfDateTimeZero);
}

double EncodeTime(int h, int mi, int s, int ms)
{
    if (h >= 24 || mi >= 60 || s >= 60 || ms >= 1000)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return ((h * 3600 + mi * 60 + s) * 1000.0 + ms) / 86400000.0;
}

// The year of a date-time, rounded to whole milliseconds first.
int YearOfDateTime(double dt)
{
    const double ms = std::round(dt * 86400000.0);
    if (!std::isfinite(ms) || std::fabs(ms) > 1e16)
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    const int64_t day = static_cast<int64_t>(ms) / 86400000;  // the day of Trunc, as for negative dates
    return YearFromDays(day + UnixDayOfDateTimeZero);
}

double TransitionDateTime(int year, const TSystemTime& st)
{
    const double time = EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    if (st.wYear != 0)
        return EncodeDate(st.wYear, st.wMonth, st.wDay) + time;
    return GetNthWeekdayOfMonth(year, st.wMonth, st.wDayOfWeek + 1, st.wDay) + time;
}

void PutLE(char*& p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *p++ = static_cast<char>(v >> (8 * i));
}

uint32_t GetLE(QByteArrayView b, qsizetype& pos, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i, ++pos)
        if (pos < b.size())
            v |= uint32_t(static_cast<uint8_t>(b[pos])) << (8 * i);
    return v;
}

TSystemTime RuleFromLocal(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    TSystemTime st;
    st.wMonth = static_cast<uint16_t>(d.month());
    st.wDayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
    st.wDay = static_cast<uint16_t>(d.day() + 7 > d.daysInMonth() ? 5 : (d.day() - 1) / 7 + 1);
    st.wHour = static_cast<uint16_t>(t.hour());
    st.wMinute = static_cast<uint16_t>(t.minute());
    st.wSecond = static_cast<uint16_t>(t.second());
    st.wMilliseconds = static_cast<uint16_t>(t.msec());
    return st;
}

}  // namespace

QByteArray TZIToBytes(const TTZI& tzi)
{
    QByteArray out(TZIByteSize, Qt::Uninitialized);
    char* p = out.data();
    PutLE(p, static_cast<uint32_t>(tzi.Bias), 4);
    PutLE(p, static_cast<uint32_t>(tzi.StandardBias), 4);
    PutLE(p, static_cast<uint32_t>(tzi.DaylightBias), 4);
    for (const TSystemTime* st : {&tzi.StandardDate, &tzi.DaylightDate})
        for (uint16_t f : {st->wYear, st->wMonth, st->wDayOfWeek, st->wDay, st->wHour, st->wMinute, st->wSecond,
                           st->wMilliseconds})
            PutLE(p, f, 2);
    return out;
}

TTZI TZIFromBytes(QByteArrayView bytes)
{
    TTZI r;
    qsizetype pos = 0;
    r.Bias = static_cast<int32_t>(GetLE(bytes, pos, 4));
    r.StandardBias = static_cast<int32_t>(GetLE(bytes, pos, 4));
    r.DaylightBias = static_cast<int32_t>(GetLE(bytes, pos, 4));
    for (TSystemTime* st : {&r.StandardDate, &r.DaylightDate})
        for (uint16_t* f : {&st->wYear, &st->wMonth, &st->wDayOfWeek, &st->wDay, &st->wHour, &st->wMinute,
                            &st->wSecond, &st->wMilliseconds})
            *f = static_cast<uint16_t>(GetLE(bytes, pos, 2));
    return r;
}

double GetNthWeekdayOfMonth(int year, int month, int dayOfWeek, int n)
{
    if (month < 1 || month > 12 || year < 0 || year > 65535)
        throw ERangeError();
    if (n < 1 || n > 5 || dayOfWeek < 1 || dayOfWeek > 7)
        return 0;
    const int wanted = dayOfWeek - 1;
    int day;
    if (n == 5) {
        const int last = DaysInMonth(year, month);
        day = last - (WeekDay0(DaysFromCivil(year, month, last)) - wanted + 7) % 7;
    } else {
        day = 1 + (wanted - WeekDay0(DaysFromCivil(year, month, 1)) + 7) % 7 + 7 * (n - 1);
    }
    return EncodeDate(year, month, day);
}

bool IsEmptySystemTime(const TSystemTime& st) { return st == TSystemTime{}; }

void GetDaylightSavingPeriod(int year, const TTZI& tzi, double& dsStart, double& dsEnd)
{
    if (IsEmptySystemTime(tzi.DaylightDate) || IsEmptySystemTime(tzi.StandardDate))
        return;
    const double start = TransitionDateTime(year, tzi.DaylightDate);
    const double end = TransitionDateTime(year, tzi.StandardDate);
    dsStart = start;
    dsEnd = end;
}

bool IsDaylightSavingTime(double dateTime, const TTZI& tzi)
{
    if (tzi.StandardDate.wMonth == 0 || IsEmptySystemTime(tzi.DaylightDate) || IsEmptySystemTime(tzi.StandardDate))
        return false;
    double start = 0;
    double end = 0;
    try {
        GetDaylightSavingPeriod(YearOfDateTime(dateTime), tzi, start, end);
    } catch (const Exception&) {
        return false;
    }
    if (start > end)
        return dateTime > start || dateTime < end;
    return dateTime > start && dateTime < end;
}

TTZI TimeZoneInfoForYear(const QTimeZone& zone, int year)
{
    TTZI r;
    if (!zone.isValid())
        return r;
    const QDateTime yearStart(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc());
    r.Bias = -zone.standardTimeOffset(yearStart.addMonths(6)) / 60;

    // Transitions whose local time falls in the year; two days' margin covers
    // every offset from UTC.
    const QDateTime from = yearStart.addDays(-2);
    const QDateTime to = yearStart.addYears(1).addDays(2);
    const QTimeZone::OffsetDataList list = zone.transitions(from, to);
    int prevDst = zone.offsetData(from).daylightTimeOffset;
    bool haveStart = false;
    bool haveEnd = false;
    for (const QTimeZone::OffsetData& t : list) {
        const int dst = t.daylightTimeOffset;
        if ((dst != 0) != (prevDst != 0)) {
            // The rule names the wall-clock time before the change.
            const int before = t.standardTimeOffset + prevDst;
            const QDateTime local = t.atUtc.toUTC().addSecs(before);
            if (local.date().year() == year) {
                if (dst != 0 && !haveStart) {
                    r.DaylightDate = RuleFromLocal(local);
                    r.DaylightBias = -dst / 60;
                    haveStart = true;
                } else if (dst == 0 && !haveEnd) {
                    r.StandardDate = RuleFromLocal(local);
                    haveEnd = true;
                }
            }
        }
        prevDst = dst;
    }
    if (!haveStart || !haveEnd) {
        r.DaylightBias = 0;
        r.StandardDate = {};
        r.DaylightDate = {};
    }
    return r;
}

}  // namespace kx
