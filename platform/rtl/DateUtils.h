// Date and time arithmetic, formatting and parsing with the original run-time
// library's rules. A TDateTime is a count of days since 1899-12-30: its integer
// part is the day and the magnitude of its fraction the time of day, also for
// dates before 1899-12-30 (-1.25 is 1899-12-29 06:00). Time stamps resolve to
// whole milliseconds; every decode rounds to the nearest millisecond first.
#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>

#include <cstdint>

class QDate;
class QDateTime;
class QTimeZone;

namespace kx {

using TDateTime = double;

// A date as days since 0001-01-01 (that day is 1) and a time of day in ms.
struct TTimeStamp {
    int32_t Time = 0;
    int32_t Date = 0;
};

inline constexpr int32_t HoursPerDay = 24;
inline constexpr int32_t MinsPerHour = 60;
inline constexpr int32_t SecsPerMin = 60;
inline constexpr int32_t MSecsPerSec = 1000;
inline constexpr int32_t MinsPerDay = HoursPerDay * MinsPerHour;
inline constexpr int32_t SecsPerDay = MinsPerDay * SecsPerMin;
inline constexpr int32_t SecsPerHour = SecsPerMin * MinsPerHour;
inline constexpr int32_t MSecsPerDay = SecsPerDay * MSecsPerSec;
inline constexpr int32_t MSecsPerHour = SecsPerHour * MSecsPerSec;
// Days between 0001-01-01 (time-stamp day 1) and 1899-12-30 (TDateTime 0), plus one.
inline constexpr int32_t DateDelta = 693594;
inline constexpr double MinDateTime = -657434.0;                 // 0100-01-01
inline constexpr double MaxDateTime = 2958465.99999999;          // 9999-12-31 23:59:59.999
inline constexpr double OneHour = 1.0 / HoursPerDay;
inline constexpr double OneMinute = 1.0 / MinsPerDay;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMillisecond = 1.0 / MSecsPerDay;
inline constexpr double ApproxDaysPerMonth = 30.4375;
inline constexpr double ApproxDaysPerYear = 365.25;

// Day numbers of DayOfTheWeek (ISO order).
inline constexpr int DayMonday = 1;
inline constexpr int DaySunday = 7;

// The value's nearest millisecond count, ties to even, as nearbyint in the default
// rounding mode, without the library call where the count is below 2^51 (any date the
// program meets); false where it is not.
inline bool RoundedMilliseconds(double Value, int64_t& Ms)
{
    const double x = Value * static_cast<double>(MSecsPerDay);
    // Adding 1.5 * 2^52 leaves no fraction bits below the units: the sum is x rounded
    // to an integer, ties to even, and taking the constant off again is exact.
    constexpr double Shift = 6755399441055744.0, Limit = 2251799813685248.0;
    if (!(x > -Limit && x < Limit)) return false;
    Ms = static_cast<int64_t>((x + Shift) - Shift);
    return true;
}

// ---- time stamps --------------------------------------------------------------
// Raises EConvertError for NaN, infinities and values beyond the day range.
TTimeStamp DateTimeToTimeStamp(TDateTime dateTime);
// Raises EConvertError "'<date>.<time>' is not a valid timestamp" for a time
// outside the day or a date before day 1.
TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp);
TTimeStamp MSecsToTimeStamp(int64_t mSecs);
int64_t TimeStampToMSecs(const TTimeStamp& timeStamp);
// The same through the time stamp, for any value (the inline one's other cases).
int64_t DateTimeToMillisecondsOutsideDays(TDateTime dateTime);
// Milliseconds since 0001-01-01 00:00; chronological also for negative dates. Asked for
// every point of many series: inline on and after the zero day, where the time stamp's
// date and time make DateDelta whole days plus the rounded count again.
inline int64_t DateTimeToMilliseconds(TDateTime dateTime)
{
    int64_t ms = 0;
    if (dateTime >= 0 && RoundedMilliseconds(dateTime, ms)) return int64_t(DateDelta) * MSecsPerDay + ms;
    return DateTimeToMillisecondsOutsideDays(dateTime);
}
TDateTime MillisecondsToDateTime(int64_t mSecs);
// The day (Trunc(date)) and time (its fraction's magnitude) as one value.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// ---- calendar ---------------------------------------------------------------------
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DaysInAYear(int year);
int DaysInMonth(TDateTime value);
int DaysInYear(TDateTime value);

// Raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);
// Raises EConvertError "'<fields>' is not a valid date and time".
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& value);

// Dates before 0001-01-01 decode as 0/0/0 (DecodeDateFully returns false).
void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day);
bool DecodeDateFully(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dayOfWeek);
void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& millisecond);
void DecodeDateTime(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                    uint16_t& minute, uint16_t& second, uint16_t& millisecond);

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);

// The day at 00:00 and the time of day (0 <= result < 1), both ms-rounded; the day
// inline on and after the zero day (the rounded count's whole days).
TDateTime DateOfOutsideDays(TDateTime value);
inline TDateTime DateOf(TDateTime value)
{
    int64_t ms = 0;
    if (value >= 0 && RoundedMilliseconds(value, ms)) return static_cast<double>(ms / MSecsPerDay);
    return DateOfOutsideDays(value);
}
TDateTime TimeOf(TDateTime value);

int DayOfWeek(TDateTime value);     // Sunday = 1 .. Saturday = 7
int DayOfTheWeek(TDateTime value);  // Monday = 1 .. Sunday = 7
int DayOfTheYear(TDateTime value);  // 1 January = 1
// ISO 8601 week (weeks begin on Monday; week 1 holds the year's first Thursday).
int WeekOfTheYear(TDateTime value);
int WeekOfTheYear(TDateTime value, int& weekYear);
int WeeksInAYear(int year);
int WeeksInYear(TDateTime value);

TDateTime StartOfTheDay(TDateTime value);
TDateTime EndOfTheDay(TDateTime value);  // 23:59:59.999
TDateTime StartOfTheMonth(TDateTime value);
TDateTime EndOfTheMonth(TDateTime value);
TDateTime StartOfTheYear(TDateTime value);
TDateTime EndOfTheYear(TDateTime value);
TDateTime StartOfAMonth(int year, int month);
TDateTime EndOfAMonth(int year, int month);
TDateTime StartOfAYear(int year);
TDateTime EndOfAYear(int year);

// ---- arithmetic ---------------------------------------------------------------------
// Moves by whole months and keeps the time of day; a day beyond the end of the
// target month becomes its last day (31 January + 1 month = 28/29 February).
TDateTime IncMonth(TDateTime value, int numberOfMonths = 1);
TDateTime IncYear(TDateTime value, int numberOfYears = 1);
TDateTime IncWeek(TDateTime value, int numberOfWeeks = 1);
TDateTime IncDay(TDateTime value, int numberOfDays = 1);
// Exact in whole milliseconds (the result is on the millisecond grid).
TDateTime IncHour(TDateTime value, int64_t numberOfHours = 1);
TDateTime IncMinute(TDateTime value, int64_t numberOfMinutes = 1);
TDateTime IncSecond(TDateTime value, int64_t numberOfSeconds = 1);
// The value of Ms milliseconds after the zero day (Ms >= 0): the whole days plus the
// milliseconds of the day, what the round trip through the time stamp gives there.
inline TDateTime MillisecondsFromDayZero(int64_t Ms)
{
    const int64_t day = Ms / MSecsPerDay;
    return static_cast<double>(day) + static_cast<double>(Ms - day * MSecsPerDay) / MSecsPerDay;
}
TDateTime IncMilliSecondOutsideDays(TDateTime value, int64_t numberOfMilliSeconds);
// Asked for every step of every series: inline where the value and the result are on
// or after the zero day.
inline TDateTime IncMilliSecond(TDateTime value, int64_t numberOfMilliSeconds = 1)
{
    int64_t ms = 0;
    if (RoundedMilliseconds(value, ms) && ms >= 0 && ms + numberOfMilliSeconds >= 0)
        return MillisecondsFromDayZero(ms + numberOfMilliSeconds);
    return IncMilliSecondOutsideDays(value, numberOfMilliSeconds);
}

// Whole units between two moments (never negative). Days and smaller units count
// whole milliseconds; months and years divide the span of days by 30.4375 and
// 365.25 and truncate.
int YearsBetween(TDateTime now, TDateTime then);
int MonthsBetween(TDateTime now, TDateTime then);
int WeeksBetween(TDateTime now, TDateTime then);
int DaysBetween(TDateTime now, TDateTime then);
int64_t HoursBetween(TDateTime now, TDateTime then);
int64_t MinutesBetween(TDateTime now, TDateTime then);
int64_t SecondsBetween(TDateTime now, TDateTime then);
int64_t MilliSecondsBetween(TDateTime now, TDateTime then);
double DaySpan(TDateTime now, TDateTime then);

// -1, 0, 1; equal when both round to the same millisecond.
int CompareDateTime(TDateTime a, TDateTime b);
bool SameDateTime(TDateTime a, TDateTime b);
int CompareDate(TDateTime a, TDateTime b);
bool SameDate(TDateTime a, TDateTime b);

// ---- clock and Qt ---------------------------------------------------------------------
TDateTime Now();
TDateTime Date();
TDateTime Time();

// The fields as they are shown (no time-zone conversion); an invalid value or a
// year outside 1..9999 raises EConvertError.
TDateTime QDateTimeToDateTime(const QDateTime& value);
// The value's instant as the wall-clock fields of Zone (UTC: QTimeZone::utc()).
TDateTime QDateTimeToDateTime(const QDateTime& value, const QTimeZone& zone);
TDateTime QDateToDateTime(const QDate& value);
// The value's fields as a zone-free date-time: carried in UTC, so that no clock
// change of the machine's zone can move or drop it (a date-time edit showing it
// has the time spec Qt::UTC). Its fields read back unchanged.
QDateTime DateTimeToQDateTime(TDateTime value);
// The value's fields as a time of Zone. A time in the spring gap is moved on by the
// gap; in the autumn overlap it is the first of the two.
QDateTime DateTimeToQDateTime(TDateTime value, const QTimeZone& zone);
// The value's fields as a time of the machine's zone, for the machine's own clock
// (save dates, recent-file lists).
QDateTime DateTimeToLocalQDateTime(TDateTime value);
QDate DateTimeToQDate(TDateTime value);
// An ISO 8601 text (Qt::ISODate or Qt::ISODateWithMs) as its fields are written, any
// offset or "Z" left aside; a text without one is never read as a time of the
// machine's zone, so that a wall time in its spring gap is read as written.
bool TryIsoTextToDateTime(const QString& text, Qt::DateFormat format, TDateTime& value);

// Exact conversions between a UTC value and the wall-clock value of a zone, on the
// millisecond grid. The spring day has 23 hours, the autumn day 25: a wall time in
// the spring gap gives the UTC time the gap's length later (as a clock moved on),
// and one in the autumn overlap the first (summer-time) instant unless Later.
TDateTime UtcToZoneTime(TDateTime utc, const QTimeZone& zone);
TDateTime ZoneTimeToUtc(TDateTime wall, const QTimeZone& zone, bool later = false);
// The zone's offset from UTC in minutes at the UTC value.
int ZoneOffsetMinutesAtUtc(TDateTime utc, const QTimeZone& zone);

// ---- text ---------------------------------------------------------------------------
// Format letters (case-insensitive): c, d, dd, ddd, dddd, ddddd (short date),
// dddddd (long date), m, mm, mmm, mmmm (minutes after h/hh), yy, yyyy, h, hh, n,
// nn, s, ss, z, zzz, t (short time), tt (long time), am/pm, a/p, ampm, "/" and
// ":" (the separators of the settings), text in '...' or "..." as it is.
// An empty format is "c".
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings);
QString DateToStr(TDateTime value);
QString DateToStr(TDateTime value, const TFormatSettings& settings);
QString TimeToStr(TDateTime value);
QString TimeToStr(TDateTime value, const TFormatSettings& settings);
// Short date and long time; the time is left out when it is 00:00:00
// (milliseconds do not count).
QString DateTimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Day, month and year in the order of the settings' short date format, separated
// by its date separator; two-digit years fall in the century window; without a
// year the current year. Times: h[:n[:s[.z]]] with an optional AM/PM before or
// after. Failures raise EConvertError "'<text>' is not a valid date" (time,
// date and time).
TDateTime StrToDate(const QString& text);
TDateTime StrToDate(const QString& text, const TFormatSettings& settings);
bool TryStrToDate(const QString& text, TDateTime& value);
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateDef(const QString& text, TDateTime defaultValue);
TDateTime StrToDateDef(const QString& text, TDateTime defaultValue, const TFormatSettings& settings);
TDateTime StrToTime(const QString& text);
TDateTime StrToTime(const QString& text, const TFormatSettings& settings);
bool TryStrToTime(const QString& text, TDateTime& value);
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToTimeDef(const QString& text, TDateTime defaultValue);
TDateTime StrToTimeDef(const QString& text, TDateTime defaultValue, const TFormatSettings& settings);
TDateTime StrToDateTime(const QString& text);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings);
bool TryStrToDateTime(const QString& text, TDateTime& value);
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(const QString& text, TDateTime defaultValue);
TDateTime StrToDateTimeDef(const QString& text, TDateTime defaultValue, const TFormatSettings& settings);

}  // namespace kx
