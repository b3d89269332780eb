// Time-zone rules in the record form of a Windows time-zone entry, and the
// daylight-saving periods they give. Date-times are TDateTime values (days since
// 1899-12-30); the transition times are local wall-clock times as the rule
// writes them (the start in standard time, the end in daylight-saving time).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <cstdint>

class QTimeZone;

namespace kx {

// A transition date. Year 0: a yearly rule (month, day of week 0 = Sunday,
// occurrence 1..4 or 5 = last in wDay, and the time of day); any other year: one
// fixed date and time. All fields 0: empty.
struct TSystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;

    friend constexpr bool operator==(const TSystemTime&, const TSystemTime&) = default;
};

// Local time = UTC - (Bias + StandardBias) in standard time and
// UTC - (Bias + DaylightBias) in daylight-saving time, in minutes. A StandardDate
// with month 0 means no daylight saving.
struct TTZI {
    int32_t Bias = 0;
    int32_t StandardBias = 0;
    int32_t DaylightBias = 0;
    TSystemTime StandardDate;  // daylight saving ends
    TSystemTime DaylightDate;  // daylight saving begins

    friend constexpr bool operator==(const TTZI&, const TTZI&) = default;
};
static_assert(sizeof(TTZI) == 44, "the record has the 44-byte layout of the registry form");

inline constexpr int TZIByteSize = 44;
// The 44 little-endian bytes of the registry form; a shorter input leaves the
// missing fields 0, a longer one is cut after 44 bytes.
QByteArray TZIToBytes(const TTZI& tzi);
TTZI TZIFromBytes(QByteArrayView bytes);

// The N-th (1..4, 5 = last) weekday (1 = Sunday .. 7 = Saturday) of a month as a
// date; 0 when N is outside 1..5 or no day matches. A month outside 1..12 or a
// year outside 0..65535 raises ERangeError; a year outside 1..9999 EConvertError.
double GetNthWeekdayOfMonth(int year, int month, int dayOfWeek, int n);

bool IsEmptySystemTime(const TSystemTime& st);

// Start and end of daylight saving in the year. Leaves both untouched when either
// transition date is empty; raises EConvertError when a date cannot be formed.
void GetDaylightSavingPeriod(int year, const TTZI& tzi, double& dsStart, double& dsEnd);

// Whether dateTime lies strictly between start and end of its year's daylight
// saving (after the start or before the end when the start is the later one, in
// the southern hemisphere). False without a rule or when it cannot be computed.
bool IsDaylightSavingTime(double dateTime, const TTZI& tzi);

// The rule record of a zone of the system's time-zone database for one year,
// as the Windows registry keeps it per year: Bias from the standard offset,
// StandardBias 0, DaylightBias from the daylight-saving offset, and both
// transitions as yearly rules (wYear 0). A year without both a start and an
// end of daylight saving gives a record without daylight saving.
TTZI TimeZoneInfoForYear(const QTimeZone& zone, int year);

}  // namespace kx
