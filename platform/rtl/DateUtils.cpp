/*
 * Converts between day values, calendar fields, millisecond counts and Qt's date types, and does
 * calendar arithmetic on them. A TDateTime counts days from 1899-12-30 in its integer part and
 * holds the time of day as the magnitude of its fraction, so -1.25 is 06:00 on the day before.
 * Decoding rounds the value to whole milliseconds, splits it into a time stamp of day number and
 * millisecond of the day, and takes the fields from there. Encoding checks the fields, counts the
 * days and joins the time with the sign of the date. Time zone conversions go through milliseconds
 * since 1970 and ask QTimeZone for the offset. No state is kept between calls; the clock and the
 * format settings are read when needed.
 */
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtCore/QTime>

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace kx {

namespace {

// Day counts beyond this cannot be held in a time stamp's 32-bit day.
constexpr double MaxDayMagnitude = 2000000000.0;

[[noreturn]] void invalidFloat()
{
    throw EConvertError(QStringLiteral("Invalid floating point operation"));
}

// Round(value * ms per day), halves to even as the platform's Round does.
int64_t roundToMs(double value)
{
    // Rejects NaN, infinities and days out of range before any cast to an integer, which would be
    // undefined for them. The limit of 2,000,000,000 days leaves room to add DateDelta in 32 bits
    // and keeps the millisecond count within 64 bits.
    if (!std::isfinite(value) || std::fabs(value) > MaxDayMagnitude)
        invalidFloat();
    int64_t ms = 0;
    if (RoundedMilliseconds(value, ms)) return ms;
    // Reached when RoundedMilliseconds gives no result. nearbyint follows the current rounding
    // mode, which is half to even unless the program changes it.
    return static_cast<int64_t>(std::nearbyint(value * static_cast<double>(MSecsPerDay)));
}

// The integer part of a day value, checked.
int64_t truncDay(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > MaxDayMagnitude)
        invalidFloat();
    return static_cast<int64_t>(value);  // in range: truncation is exact
}

// C++ division cuts toward zero, so -1 / 7 is 0; here it is -1. That leaves a remainder from 0 up
// to b - 1 for a positive b, which the weekday and time-stamp code need for days before their
// origin.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (no loops over years).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end, where it does not shift the other months.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The months from March run 31, 30, 31, 30, 31 days, 153 in five, and the integer division
    // yields the days before a month. For 1 January the month index is 10: (1530 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block of 400 years has 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369 and doe
    // 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of a
    // block: for 146096 it gives 145999 / 365 = 399, where without it the result would be 400, a
    // year that belongs to the next block.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// Time-stamp day 1 is 0001-01-01; 1970-01-01 is day 719163.
constexpr int64_t UnixDayInTimeStamp = 719163;

// Decodes a time-stamp day; false (all zero) before 0001-01-01.
bool decodeTimeStampDate(int32_t tsDate, uint16_t& year, uint16_t& month, uint16_t& day)
{
    // Day 0 and earlier have no year to show; the zeros reach callers of DecodeDate, and YearOf
    // then returns 0.
    if (tsDate <= 0) {
        year = month = day = 0;
        return false;
    }
    int64_t y = 0;
    int m = 0;
    int d = 0;
    civilFromDays(tsDate - UnixDayInTimeStamp, y, m, d);
    year = static_cast<uint16_t>(y);
    month = static_cast<uint16_t>(m);
    day = static_cast<uint16_t>(d);
    return true;
}

void decodeTimeStampTime(int32_t tsTime, uint16_t& hour, uint16_t& minute, uint16_t& second,
                         uint16_t& millisecond)
{
    // For the last millisecond of a day, 86,399,999, this gives 1439 minutes and a rest of 59,999:
    // 23:59:59.999.
    const int32_t minutes = tsTime / (SecsPerMin * MSecsPerSec);
    const int32_t rest = tsTime % (SecsPerMin * MSecsPerSec);
    hour = static_cast<uint16_t>(minutes / MinsPerHour);
    minute = static_cast<uint16_t>(minutes % MinsPerHour);
    second = static_cast<uint16_t>(rest / MSecsPerSec);
    millisecond = static_cast<uint16_t>(rest % MSecsPerSec);
}

// ISO day of the week (Monday = 1) of a time-stamp day; day 1 was a Monday.
int32_t dayOfTheWeekOfTimeStamp(int32_t tsDate)
{
    // The floor keeps days before 1 in range: day 0 gives n = -1, then 6, and returns 7, a Sunday.
    const int64_t n = static_cast<int64_t>(tsDate) - 1;
    return static_cast<int32_t>(n - floorDiv(n, 7) * 7) + 1;
}

}  // namespace

// ---- time stamps ------------------------------------------------------------------------

TTimeStamp DateTimeToTimeStamp(TDateTime dateTime)
{
    const int64_t ms = roundToMs(dateTime);
    TTimeStamp ts;
    // The quotient is cut toward zero and the remainder taken from the absolute value, which is
    // the sign rule of TDateTime. For -1.25 the count is -108,000,000 ms: day -1 and 21,600,000
    // ms, or 06:00. Flooring here would give day -2 at 18:00.
    ts.Date = static_cast<int32_t>(DateDelta + ms / MSecsPerDay);
    ts.Time = static_cast<int32_t>(std::llabs(ms) % MSecsPerDay);
    return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp)
{
    // Stricter than DateTimeToTimeStamp, which also produces days of 0 and below: a stamp from
    // before 0001-01-01 cannot be turned back here and throws.
    if (timeStamp.Time < 0 || timeStamp.Time >= MSecsPerDay || timeStamp.Date <= 0)
        throw EConvertError(QStringLiteral("'%1.%2' is not a valid timestamp").arg(timeStamp.Date).arg(timeStamp.Time));
    return ComposeDateTime(timeStamp.Date - DateDelta, static_cast<double>(timeStamp.Time) / MSecsPerDay);
}

TTimeStamp MSecsToTimeStamp(int64_t mSecs)
{
    // On this scale time runs evenly through negative counts, so the floor is right: -1 ms gives
    // day -1 with 86,399,999 ms, and Time is not negative.
    const int64_t day = floorDiv(mSecs, MSecsPerDay);
    TTimeStamp ts;
    ts.Date = static_cast<int32_t>(day);
    ts.Time = static_cast<int32_t>(mSecs - day * MSecsPerDay);
    return ts;
}

int64_t TimeStampToMSecs(const TTimeStamp& timeStamp)
{
    return static_cast<int64_t>(timeStamp.Date) * MSecsPerDay + timeStamp.Time;
}

int64_t DateTimeToMillisecondsOutsideDays(TDateTime dateTime)
{
    // Going through the stamp gives a count that rises with real time, also before day zero, where
    // the raw double runs backwards within a day: 18:00 on day -1 is -1.75, less than -1.25 for
    // 06:00. Differences and comparisons need such a scale.
    return TimeStampToMSecs(DateTimeToTimeStamp(dateTime));
}

TDateTime MillisecondsToDateTime(int64_t mSecs)
{
    // The collation's step times come here at every step: on and after the zero day the
    // floor is the quotient and the composition a plain sum (a whole day plus a fraction
    // in [0, 1)), the same figures without the calls.
    if (mSecs >= 0) {
        const int64_t day = mSecs / MSecsPerDay;
        const auto date = static_cast<int32_t>(day);
        if (date >= DateDelta)
            return static_cast<double>(date - DateDelta) +
                   static_cast<double>(static_cast<int32_t>(mSecs - day * MSecsPerDay)) / MSecsPerDay;
    }
    // Counts that fall before day zero need ComposeDateTime, since their time has to be subtracted
    // from the day.
    const TTimeStamp ts = MSecsToTimeStamp(mSecs);
    return ComposeDateTime(static_cast<double>(ts.Date - DateDelta), static_cast<double>(ts.Time) / MSecsPerDay);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // Only the whole days of the first argument and the fraction of the second are used, so a full
    // date and time can be passed as the time. (2, -1.25) gives 2.25 and (-1, 0.25) gives -1.25.
    const double day = std::trunc(date);
    const double fraction = std::fabs(time - std::trunc(time));
    return date < 0 ? day - fraction : day + fraction;
}

// ---- calendar ---------------------------------------------------------------------------

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month out of range gives 0 days rather than an error. EndOfAMonth then passes day 0 on and
    // EncodeDateTime throws.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int DaysInAYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DaysInMonth(TDateTime value)
{
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return DaysInAMonth(y, m);
}

int DaysInYear(TDateTime value)
{
    return DaysInAYear(YearOf(value));
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    // The day limit is looked up last, once the month is known to be valid. On failure the
    // caller's date is left as it was.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    // Moves the count from 1970 to stamp days and then to day values: 1970-01-01 gives 0 + 719163
    // - DateDelta = 25569.
    date = static_cast<double>(daysFromCivil(year, month, day) + UnixDayInTimeStamp - DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time)
{
    if (hour < 0 || hour >= HoursPerDay || minute < 0 || minute >= MinsPerHour || second < 0 ||
        second >= SecsPerMin || millisecond < 0 || millisecond >= MSecsPerSec)
        return false;
    // With the ranges checked, the sum is at most 86,399,999 and fits 32 bits, and the result
    // stays below 1. 24:00 is refused rather than carried into the next day.
    const int32_t ms = hour * MSecsPerHour + minute * SecsPerMin * MSecsPerSec + second * MSecsPerSec + millisecond;
    time = static_cast<double>(ms) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, result))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return result;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& value)
{
    TDateTime date = 0;
    TDateTime time = 0;
    // Both parts are built in locals first, so value changes only when date and time are both
    // valid.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, millisecond, time))
        return false;
    value = date < 0 ? date - time : date + time;
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    TDateTime result = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, result)) {
        const TFormatSettings& fs = FormatSettings();
        // The fields are shown as they were passed, without padding, so the message names the bad
        // one: month 13 appears as 13.
        const QString fields = QString::number(year) + fs.DateSeparator + QString::number(month) +
                               fs.DateSeparator + QString::number(day) + QLatin1Char(' ') + QString::number(hour) +
                               fs.TimeSeparator + QString::number(minute) + fs.TimeSeparator +
                               QString::number(second) + fs.DecimalSeparator + QString::number(millisecond);
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(fields));
    }
    return result;
}

void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day)
{
    decodeTimeStampDate(DateTimeToTimeStamp(date).Date, year, month, day);
}

bool DecodeDateFully(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dayOfWeek)
{
    const TTimeStamp ts = DateTimeToTimeStamp(date);
    if (!decodeTimeStampDate(ts.Date, year, month, day)) {
        dayOfWeek = 0;
        return false;
    }
    // Here Sunday is 1: stamp day 1, a Monday, gives 2. The return value tells whether the year is
    // a leap year, not whether decoding worked; before year 1 it is false and the fields are zero.
    dayOfWeek = static_cast<uint16_t>(ts.Date % 7 + 1);
    return IsLeapYear(year);
}

void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& millisecond)
{
    decodeTimeStampTime(DateTimeToTimeStamp(time).Time, hour, minute, second, millisecond);
}

void DecodeDateTime(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                    uint16_t& minute, uint16_t& second, uint16_t& millisecond)
{
    // Date and time come from one stamp. If they were rounded separately, a value just before
    // midnight could pair the old day with 00:00:00.
    const TTimeStamp ts = DateTimeToTimeStamp(value);
    decodeTimeStampDate(ts.Date, year, month, day);
    decodeTimeStampTime(ts.Time, hour, minute, second, millisecond);
}

int YearOf(TDateTime value)
{
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

int MonthOf(TDateTime value)
{
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return m;
}

int DayOf(TDateTime value)
{
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return d;
}

int HourOf(TDateTime value)
{
    return DateTimeToTimeStamp(value).Time / MSecsPerHour;
}

int MinuteOf(TDateTime value)
{
    return DateTimeToTimeStamp(value).Time / (SecsPerMin * MSecsPerSec) % MinsPerHour;
}

int SecondOf(TDateTime value)
{
    return DateTimeToTimeStamp(value).Time / MSecsPerSec % SecsPerMin;
}

int MilliSecondOf(TDateTime value)
{
    return DateTimeToTimeStamp(value).Time % MSecsPerSec;
}

TDateTime DateOfOutsideDays(TDateTime value)
{
    return static_cast<double>(DateTimeToTimeStamp(value).Date - DateDelta);
}

TDateTime TimeOf(TDateTime value)
{
    // The result lies from 0 up to but not including 1, also before day zero: -1.25 gives 0.25.
    return static_cast<double>(DateTimeToTimeStamp(value).Time) / MSecsPerDay;
}

int DayOfWeek(TDateTime value)
{
    const int32_t d = DateTimeToTimeStamp(value).Date;
    // Turns Monday = 1 into Sunday = 1: 7 becomes 1, and 1 becomes 2.
    return dayOfTheWeekOfTimeStamp(d) % 7 + 1;
}

int DayOfTheWeek(TDateTime value)
{
    return dayOfTheWeekOfTimeStamp(DateTimeToTimeStamp(value).Date);
}

int DayOfTheYear(TDateTime value)
{
    const TTimeStamp ts = DateTimeToTimeStamp(value);
    uint16_t y, m, d;
    decodeTimeStampDate(ts.Date, y, m, d);
    return static_cast<int>(ts.Date - (daysFromCivil(y, 1, 1) + UnixDayInTimeStamp)) + 1;
}

int WeekOfTheYear(TDateTime value, int& weekYear)
{
    // The week belongs to the year of its Thursday.
    const int32_t tsDate = DateTimeToTimeStamp(value).Date;
    // Moves to the Thursday of the same Monday-based week. For Friday 2021-01-01 that is
    // 2020-12-31, so weekYear is 2020, and 365 days after 1 January gives 365 / 7 + 1 = week 53.
    const int32_t thursday = tsDate - dayOfTheWeekOfTimeStamp(tsDate) + 4;
    uint16_t y, m, d;
    decodeTimeStampDate(thursday, y, m, d);
    weekYear = y;
    const int64_t jan1 = daysFromCivil(y, 1, 1) + UnixDayInTimeStamp;
    return static_cast<int>((thursday - jan1) / 7) + 1;
}

int WeekOfTheYear(TDateTime value)
{
    int weekYear = 0;
    return WeekOfTheYear(value, weekYear);
}

int WeeksInAYear(int year)
{
    const int32_t jan1 = static_cast<int32_t>(daysFromCivil(year, 1, 1) + UnixDayInTimeStamp);
    const int dow = dayOfTheWeekOfTimeStamp(jan1);
    // A year has 53 weeks when it holds 53 Thursdays: it begins on one, or it is a leap year that
    // begins on a Wednesday, as 2020 does.
    return dow == 4 || (dow == 3 && IsLeapYear(year)) ? 53 : 52;
}

int WeeksInYear(TDateTime value)
{
    return WeeksInAYear(YearOf(value));
}

TDateTime StartOfTheDay(TDateTime value)
{
    return DateOf(value);
}

TDateTime EndOfTheDay(TDateTime value)
{
    const double day = DateOf(value);
    // The last millisecond of the day, not the next midnight. ComposeDateTime keeps it on the same
    // day before day zero, where adding the time would move it.
    return ComposeDateTime(day, EncodeTime(23, 59, 59, 999));
}

TDateTime StartOfAMonth(int year, int month)
{
    return EncodeDate(year, month, 1);
}

TDateTime EndOfAMonth(int year, int month)
{
    return EncodeDateTime(year, month, DaysInAMonth(year, month), 23, 59, 59, 999);
}

TDateTime StartOfAYear(int year)
{
    return EncodeDate(year, 1, 1);
}

TDateTime EndOfAYear(int year)
{
    return EncodeDateTime(year, 12, 31, 23, 59, 59, 999);
}

TDateTime StartOfTheMonth(TDateTime value)
{
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return StartOfAMonth(y, m);
}

TDateTime EndOfTheMonth(TDateTime value)
{
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return EndOfAMonth(y, m);
}

TDateTime StartOfTheYear(TDateTime value)
{
    return StartOfAYear(YearOf(value));
}

TDateTime EndOfTheYear(TDateTime value)
{
    return EndOfAYear(YearOf(value));
}

// ---- arithmetic ---------------------------------------------------------------------------

TDateTime IncMonth(TDateTime value, int numberOfMonths)
{
    // The day comes from the integer part, so a time just before midnight
    // keeps its day; the time of day is carried over unchanged.
    const int64_t tsDate = truncDay(value) + DateDelta;
    uint16_t y16, m16, d16;
    // A date before year 1 decodes to zeros, which would make a false month count below, so it is
    // refused first.
    if (!decodeTimeStampDate(static_cast<int32_t>(tsDate), y16, m16, d16))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // Months are counted from zero so that the division carries years both ways. For 31 January
    // 2024 plus one month: 24288 + 0 + 1 = 24289, which gives year 2024 and month 2.
    const int64_t months = static_cast<int64_t>(y16) * 12 + (m16 - 1) + numberOfMonths;
    const int64_t year = floorDiv(months, 12);
    const int month = static_cast<int>(months - year * 12) + 1;
    if (year < 1 || year > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const int y = static_cast<int>(year);
    // A day the new month lacks becomes its last day, 29 for February 2024. Steps therefore do not
    // always undo each other: one month back from there is 29 January, not the 31st.
    const int day = std::min<int>(d16, DaysInAMonth(y, month));
    return ComposeDateTime(EncodeDate(y, month, day), value);
}

TDateTime IncYear(TDateTime value, int numberOfYears)
{
    // As the step is made in months, 29 February moves to 28 February in a year that is not a leap
    // year.
    return IncMonth(value, numberOfYears * 12);
}

TDateTime IncWeek(TDateTime value, int numberOfWeeks)
{
    return IncDay(value, numberOfWeeks * 7);
}

TDateTime IncDay(TDateTime value, int numberOfDays)
{
    // A value that is not finite is handed back unchanged; truncDay would throw on it.
    if (!std::isfinite(value))
        return value;
    // Steps the day alone and puts the time back with the sign of the new day. -1.25 plus 2 days
    // gives 1.25, still 06:00; plain addition would give 0.75, which is 18:00.
    const double day = static_cast<double>(truncDay(value) + numberOfDays);
    return ComposeDateTime(day, value);
}

TDateTime IncMilliSecondOutsideDays(TDateTime value, int64_t numberOfMilliSeconds)
{
    if (!std::isfinite(value))
        return value;
    // On and after the zero day the round trip through the time stamp comes down to
    // whole days and the milliseconds of the day, the same figures without the calls
    // (the header's inline part takes most of those).
    const int64_t ms = roundToMs(value);
    const int64_t total = ms + numberOfMilliSeconds;
    // Both ends must lie on or after day zero. One hour before 0.0 gives a negative total and
    // takes the path through the stamp, which returns 23:00 on day -1 as about -1.9583.
    if (ms >= 0 && total >= 0) return MillisecondsFromDayZero(total);
    return MillisecondsToDateTime(DateTimeToMilliseconds(value) + numberOfMilliSeconds);
}

TDateTime IncHour(TDateTime value, int64_t numberOfHours)
{
    return IncMilliSecond(value, numberOfHours * MSecsPerHour);
}

TDateTime IncMinute(TDateTime value, int64_t numberOfMinutes)
{
    return IncMilliSecond(value, numberOfMinutes * SecsPerMin * MSecsPerSec);
}

TDateTime IncSecond(TDateTime value, int64_t numberOfSeconds)
{
    return IncMilliSecond(value, numberOfSeconds * MSecsPerSec);
}

int64_t MilliSecondsBetween(TDateTime now, TDateTime then)
{
    // The difference is absolute, so the order of the arguments does not matter. The larger units
    // below cut it off: 1,999 ms is 1 second, and 23 hours 59 minutes is 0 days.
    return std::llabs(DateTimeToMilliseconds(now) - DateTimeToMilliseconds(then));
}

int64_t SecondsBetween(TDateTime now, TDateTime then)
{
    return MilliSecondsBetween(now, then) / MSecsPerSec;
}

int64_t MinutesBetween(TDateTime now, TDateTime then)
{
    return MilliSecondsBetween(now, then) / (SecsPerMin * MSecsPerSec);
}

int64_t HoursBetween(TDateTime now, TDateTime then)
{
    return MilliSecondsBetween(now, then) / MSecsPerHour;
}

int DaysBetween(TDateTime now, TDateTime then)
{
    return static_cast<int>(MilliSecondsBetween(now, then) / MSecsPerDay);
}

int WeeksBetween(TDateTime now, TDateTime then)
{
    return DaysBetween(now, then) / 7;
}

double DaySpan(TDateTime now, TDateTime then)
{
    return static_cast<double>(MilliSecondsBetween(now, then)) / MSecsPerDay;
}

int MonthsBetween(TDateTime now, TDateTime then)
{
    // Divides by an average month and cuts the result, without looking at the calendar, so a span
    // shorter than ApproxDaysPerMonth gives 0 even if it runs from the first of one month to the
    // first of the next.
    return static_cast<int>(DaySpan(now, then) / ApproxDaysPerMonth);
}

int YearsBetween(TDateTime now, TDateTime then)
{
    return static_cast<int>(DaySpan(now, then) / ApproxDaysPerYear);
}

int CompareDateTime(TDateTime a, TDateTime b)
{
    // Comparing whole milliseconds makes values equal that differ only by the rounding error of a
    // double.
    const int64_t ma = DateTimeToMilliseconds(a);
    const int64_t mb = DateTimeToMilliseconds(b);
    return ma < mb ? -1 : (ma > mb ? 1 : 0);
}

bool SameDateTime(TDateTime a, TDateTime b)
{
    return DateTimeToMilliseconds(a) == DateTimeToMilliseconds(b);
}

int CompareDate(TDateTime a, TDateTime b)
{
    const int32_t da = DateTimeToTimeStamp(a).Date;
    const int32_t db = DateTimeToTimeStamp(b).Date;
    return da < db ? -1 : (da > db ? 1 : 0);
}

bool SameDate(TDateTime a, TDateTime b)
{
    return CompareDate(a, b) == 0;
}

// ---- clock and Qt ---------------------------------------------------------------------------

namespace {
// Milliseconds since 1970-01-01 00:00 (TDateTime 25569), Qt's epoch.
int64_t MSecsSinceEpochOf(TDateTime value)
{
    // The cast makes the product 64 bits wide; 719163 days in milliseconds would not fit in 32.
    // The value's fields are taken as UTC, so callers with a zone's wall time must convert it
    // first.
    return DateTimeToMilliseconds(value) - int64_t(DateDelta + 25569) * MSecsPerDay;
}
}  // namespace

TDateTime QDateTimeToDateTime(const QDateTime& value, const QTimeZone& zone)
{
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // An invalid zone leaves the value in its own time zone instead of failing.
    return QDateTimeToDateTime(zone.isValid() ? value.toTimeZone(zone) : value);
}

TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // Takes the fields as the value shows them in its own zone or offset; which zone that was is
    // lost. Years outside 1 to 9999 throw below.
    const QDate d = value.date();
    const QTime t = value.time();
    TDateTime result = 0;
    if (!TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

TDateTime QDateToDateTime(const QDate& value)
{
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return EncodeDate(value.year(), value.month(), value.day());
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    uint16_t y, m, d, h, n, s, z;
    DecodeDateTime(value, y, m, d, h, n, s, z);
    // Labels the fields as UTC without shifting them. A value from before year 1 decodes to zeros
    // and gives an invalid QDateTime.
    return QDateTime(QDate(y, m, d), QTime(h, n, s, z), QTimeZone::utc());
}

QDateTime DateTimeToQDateTime(TDateTime value, const QTimeZone& zone)
{
    if (!zone.isValid()) return DateTimeToQDateTime(value);
    return QDateTime::fromMSecsSinceEpoch(MSecsSinceEpochOf(ZoneTimeToUtc(value, zone)), zone);
}

QDateTime DateTimeToLocalQDateTime(TDateTime value)
{
    // The instant is found with the system zone; toLocalTime() then expresses the same instant as
    // Qt's local time rather than as a named zone.
    return DateTimeToQDateTime(value, QTimeZone::systemTimeZone()).toLocalTime();
}

bool TryIsoTextToDateTime(const QString& text, Qt::DateFormat format, TDateTime& value)
{
    // With "Z" added a text without an offset reads as UTC, whose fields are the text's;
    // one with an offset (or a bare date) does not parse so and is read as it is.
    QDateTime q = QDateTime::fromString(text + QLatin1Char('Z'), format);
    if (!q.isValid()) q = QDateTime::fromString(text, format);
    if (!q.isValid()) return false;
    const QDate d = q.date();
    const QTime t = q.time();
    // An offset in the text is not applied: "2024-05-01T10:00:00+02:00" gives 10:00. Value is left
    // as it was when the text or the fields are not valid.
    return TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), value);
}

TDateTime UtcToZoneTime(TDateTime utc, const QTimeZone& zone)
{
    return IncMilliSecond(utc, int64_t(ZoneOffsetMinutesAtUtc(utc, zone)) * 60000);
}

int ZoneOffsetMinutesAtUtc(TDateTime utc, const QTimeZone& zone)
{
    if (!zone.isValid()) return 0;
    // The offset is cut to whole minutes, so a zone rule with odd seconds loses them.
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(MSecsSinceEpochOf(utc), QTimeZone::utc())) / 60;
}

TDateTime ZoneTimeToUtc(TDateTime wall, const QTimeZone& zone, bool later)
{
    if (!zone.isValid()) return wall;
    // The offsets in force a day before and a day after cover every rule: a wall time
    // is valid under an offset when that offset is in force at wall - offset.
    const int before = ZoneOffsetMinutesAtUtc(IncDay(wall, -1), zone);
    const int after = ZoneOffsetMinutesAtUtc(IncDay(wall, 1), zone);
    // Takes the offset off the wall time and asks the zone which offset holds at that instant; the
    // candidate is right only if it gets itself back.
    auto fits = [&](int offset) {
        return ZoneOffsetMinutesAtUtc(IncMilliSecond(wall, -int64_t(offset) * 60000), zone) == offset;
    };
    const bool b = fits(before), a = fits(after);
    // With offsets of 60 and 120 and changes at 01:00 UTC, 02:30 in spring fits neither: 60 is
    // taken, giving 01:30 UTC, which the zone shows as 03:30. In autumn 02:30 fits both: 120 gives
    // 00:30 UTC, and later picks 60 for 01:30 UTC.
    int offset;
    if (b && a)
        // Both in force: the overlap (the first instant has the larger offset) or no change.
        offset = later ? std::min(before, after) : std::max(before, after);
    else if (b)
        offset = before;
    else if (a)
        offset = after;
    else
        // The gap: the clock moved on, as the offset before the change reads it.
        offset = std::min(before, after);
    return IncMilliSecond(wall, -int64_t(offset) * 60000);
}

QDate DateTimeToQDate(TDateTime value)
{
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}

TDateTime Now()
{
    // The local wall clock to the millisecond, with no zone attached to the result.
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    // Date() and Time() read the clock anew, so a pair of calls around midnight can belong to
    // different days; take both parts from one Now() where they must agree.
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

}  // namespace kx
