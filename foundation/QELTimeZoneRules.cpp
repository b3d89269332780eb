/*
 * Moves time-zone rules between a packed byte record, the TTZI structure and real dates in a given
 * year. TimeZoneInfoForYear derives a TTZI from Qt's zone data, while TZIToBytes and TZIFromBytes
 * walk its fields in one common order that must stay the same in both. To answer a query,
 * IsDaylightSavingTime gets both transitions from GetDaylightSavingPeriod, which resolves yearly
 * rules through GetNthWeekdayOfMonth.
 */
#include "foundation/QELTimeZoneRules.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

namespace kx {

namespace {

double TransitionDateTime(int year, const TSystemTime& st)
{
    const double time = EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    if (st.wYear != 0)
        return EncodeDate(st.wYear, st.wMonth, st.wDay) + time;
    // The record counts weekdays from 0 and the function from 1, hence the + 1. In a yearly rule
    // wDay is the occurrence, not the day of the month.
    return GetNthWeekdayOfMonth(year, st.wMonth, st.wDayOfWeek + 1, st.wDay) + time;
}

void PutLE(char*& p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *p++ = static_cast<char>(v >> (8 * i));
}

// Past the end of the input pos still advances and the missing bytes count as 0, which is how
// short records are accepted.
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
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and keeps the others.
    st.wDayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
    // A day among the last seven is stored as 5, "last". In a 31-day month the 25th gives 5, while
    // the 24th gives 23 / 7 + 1 = 4.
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
    // May start uninitialized because the writes below fill it exactly: 3 × 4 + 2 × 8 × 2 = 44
    // bytes.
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
    if (n == 5) {
        const double last = EncodeDate(year, month, DaysInAMonth(year, month));
        // Steps back from the month's end: if that is a Wednesday (4) and Sunday (1) is wanted, (4
        // - 1 + 7) % 7 = 3 days.
        return last - (DayOfWeek(last) - dayOfWeek + 7) % 7;
    }
    const double first = EncodeDate(year, month, 1);
    // If the month starts on a Wednesday (4), the first Sunday (1) is (1 - 4 + 7) % 7 = 4 days
    // later, the 5th, and n = 2 gives the 12th.
    return first + (dayOfWeek - DayOfWeek(first) + 7) % 7 + 7 * (n - 1);
}

bool IsEmptySystemTime(const TSystemTime& st) { return st == TSystemTime{}; }

void GetDaylightSavingPeriod(int year, const TTZI& tzi, double& dsStart, double& dsEnd)
{
    if (IsEmptySystemTime(tzi.DaylightDate) || IsEmptySystemTime(tzi.StandardDate))
        return;
    // Both dates are formed before either output is set, so an exception leaves the caller's
    // values unchanged.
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
        GetDaylightSavingPeriod(YearOf(dateTime), tzi, start, end);
    } catch (const Exception&) {
        return false;
    }
    // With a start in October and an end in April, January lies before the end and counts, July
    // does not.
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
    // Qt gives seconds ahead of UTC, the record minutes behind it: 3600 becomes -60. The offset is
    // sampled on 1 July.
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
        // Only a switch between no daylight offset and some offset counts; a change of the
        // standard offset alone is passed over.
        if ((dst != 0) != (prevDst != 0)) {
            // The rule names the wall-clock time before the change.
            const int before = t.standardTimeOffset + prevDst;
            const QDateTime local = t.atUtc.toUTC().addSecs(before);
            // The margin can bring in transitions of the neighbouring years, which are dropped
            // here.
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
