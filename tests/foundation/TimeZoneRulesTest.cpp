/*
 * Checks daylight-saving rules held in TTZI records against the transitions Qt reports for the
 * same zones. Reference derives a year's start and end from the database, and ExpectPeriod
 * compares them with GetDaylightSavingPeriod and then probes IsDaylightSavingTime around both
 * edges. The remaining tests pin down fixed dates, empty rules, failures, weekday lookup and the
 * 44-byte form. Times are doubles counting days from 30 December 1899 and are mostly compared
 * after rounding to whole milliseconds.
 */
#include "foundation/QELTimeZoneRules.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <cmath>

namespace kx {
namespace {

// Whole days since 30 December 1899, with the time as a fraction of a day: 02:30 adds 9000 /
// 86400.
double DT(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (h * 3600 + mi * 60 + s) / 86400.0;
}

// Two doubles for the same moment can differ in their last bits when computed along different
// routes, so comparisons use whole milliseconds.
int64_t Ms(double dt) { return std::llround(dt * 86400000.0); }

// The wall-clock time of a UTC instant at a given offset, as a date-time value.
double WallTime(const QDateTime& utc, int offsetSecs)
{
    // 25569 is the day count from 30 December 1899 to the Unix epoch, which puts the result on the
    // same scale as DT.
    return (utc.toMSecsSinceEpoch() + int64_t{offsetSecs} * 1000) / 86400000.0 + 25569.0;
}

// Year 0 makes the record a yearly rule, in which the day field counts occurrences of the weekday
// and 5 means the last one. Rule(10, 0, 5, 3) is the last Sunday of October at 03:00.
constexpr TSystemTime Rule(uint16_t month, uint16_t dow, uint16_t occurrence, uint16_t hour)
{
    return TSystemTime{0, month, dow, occurrence, hour, 0, 0, 0};
}

// The rule records the Windows registry holds for these zones today.
constexpr TTZI Copenhagen{-60, 0, -60, Rule(10, 0, 5, 3), Rule(3, 0, 5, 2)};
// Daylight saving starts in October and ends in April, so within one calendar year the end comes
// before the start.
constexpr TTZI Sydney{-600, 0, -60, Rule(4, 0, 1, 3), Rule(10, 0, 1, 2)};

// A field left at 0 means that no such change was found in the year; ExpectPeriod stops on it.
struct TDstChange {
    double start = 0;  // local standard time
    double end = 0;    // local daylight-saving time
};

// Start and end of daylight saving in the year, from the system's database.
TDstChange Reference(const QTimeZone& zone, int year)
{
    TDstChange r;
    // The range reaches a few days past both ends because the local year and the UTC year differ
    // around New Year. The year test in the loop drops the extra transitions.
    const QDateTime from(QDate(year - 1, 12, 29), QTime(0, 0), QTimeZone::utc());
    const QDateTime to(QDate(year + 1, 1, 3), QTime(0, 0), QTimeZone::utc());
    // A transition carries the offsets that hold after it, so the one in force before the first
    // has to be fetched separately.
    int prevDst = zone.offsetData(from).daylightTimeOffset;
    for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
        // A rule names the clock time showing just before the change, hence the previous daylight
        // offset. Copenhagen's October change at 01:00 UTC gives 3600 + 3600 seconds and so 03:00,
        // not 02:00.
        const double wall = WallTime(t.atUtc, t.standardTimeOffset + prevDst);
        if (QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(wall))).year() == year) {
            if (prevDst == 0 && t.daylightTimeOffset != 0)
                r.start = wall;
            else if (prevDst != 0 && t.daylightTimeOffset == 0)
                r.end = wall;
        }
        // Updated for transitions outside the year too, or the first one inside it would be judged
        // against a stale offset.
        prevDst = t.daylightTimeOffset;
    }
    return r;
}

void ExpectPeriod(const QTimeZone& zone, const TTZI& tzi, int year)
{
    const TDstChange ref = Reference(zone, year);
    ASSERT_NE(ref.start, 0) << year;
    ASSERT_NE(ref.end, 0) << year;
    // The reference cannot be -1, so a call that leaves the outputs untouched fails the
    // comparison.
    double start = -1;
    double end = -1;
    GetDaylightSavingPeriod(year, tzi, start, end);
    EXPECT_EQ(Ms(start), Ms(ref.start)) << zone.id().constData() << " " << year;
    EXPECT_EQ(Ms(end), Ms(ref.end)) << zone.id().constData() << " " << year;

    // Both edges are exclusive: at the exact start and at the exact end the answer is still, or
    // again, standard time.
    const double sec = 1.0 / 86400;
    EXPECT_FALSE(IsDaylightSavingTime(start, tzi)) << year;
    EXPECT_TRUE(IsDaylightSavingTime(start + sec, tzi)) << year;
    EXPECT_TRUE(IsDaylightSavingTime(end - sec, tzi)) << year;
    EXPECT_FALSE(IsDaylightSavingTime(end, tzi)) << year;
}

TEST(TimeZoneRulesTest, YearlyRulesAgreeWithTheTimeZoneDatabase)
{
    const QTimeZone cph("Europe/Copenhagen");
    const QTimeZone syd("Australia/Sydney");
    ASSERT_TRUE(cph.isValid());
    ASSERT_TRUE(syd.isValid());
    // The European rule has held since 1996, the Australian one since 2008.
    for (int year = 1996; year <= 2037; ++year)
        ExpectPeriod(cph, Copenhagen, year);
    for (int year = 2008; year <= 2037; ++year)
        ExpectPeriod(syd, Sydney, year);
}

TEST(TimeZoneRulesTest, RecordsPerYearFromTheDatabaseAgreeWithIt)
{
    for (const char* id : {"Europe/Copenhagen", "Australia/Sydney"}) {
        const QTimeZone zone(id);
        for (int year = 1996; year <= 2037; ++year) {
            const TTZI tzi = TimeZoneInfoForYear(zone, year);
            ExpectPeriod(zone, tzi, year);
            if (QByteArray(id) == "Europe/Copenhagen") {
                EXPECT_EQ(tzi, Copenhagen) << year;
            } else if (year >= 2008) {
                EXPECT_EQ(tzi, Sydney) << year;
            }
        }
    }
    // 2000 began daylight saving in August for the Olympic Games (last Sunday).
    const TTZI olympic = TimeZoneInfoForYear(QTimeZone("Australia/Sydney"), 2000);
    EXPECT_EQ(olympic.DaylightDate, Rule(8, 0, 5, 2));
    // A zone without daylight saving gives its bias alone, -540 minutes for nine hours ahead of
    // UTC, and two empty date records.
    const TTZI utc = TimeZoneInfoForYear(QTimeZone("Asia/Tokyo"), 2024);
    EXPECT_EQ(utc, (TTZI{-540, 0, 0, {}, {}}));
}

TEST(TimeZoneRulesTest, SinglePeriodAndStrictBoundaries)
{
    const TTZI rule{-60, 0, -60, Rule(10, 0, 5, 3), Rule(3, 0, 5, 2)};
    double start = 0;
    double end = 0;
    GetDaylightSavingPeriod(2024, rule, start, end);
    EXPECT_EQ(Ms(start), Ms(DT(2024, 3, 31, 2)));
    EXPECT_EQ(Ms(end), Ms(DT(2024, 10, 27, 3)));
    EXPECT_FALSE(IsDaylightSavingTime(DT(2024, 3, 31, 2), rule));
    EXPECT_TRUE(IsDaylightSavingTime(DT(2024, 3, 31, 2, 0, 1), rule));

    const TTZI south{-600, 0, -60, Rule(4, 0, 1, 3), Rule(10, 0, 1, 2)};
    EXPECT_TRUE(IsDaylightSavingTime(DT(2024, 1, 15), south));
    EXPECT_FALSE(IsDaylightSavingTime(DT(2024, 7, 15), south));
}

TEST(TimeZoneRulesTest, FixedDatesEmptyRulesAndFailures)
{
    // With a year set, the day field is a day of the month: the 2 in the second record is 2 April,
    // not a second Sunday.
    TTZI fixed{-60, 0, -60, {2024, 10, 0, 1, 3, 0, 0, 0}, {2024, 4, 0, 2, 2, 30, 0, 0}};
    double start = 0;
    double end = 0;
    GetDaylightSavingPeriod(1999, fixed, start, end);  // a fixed date ignores the year asked for
    EXPECT_EQ(Ms(start), Ms(DT(2024, 4, 2, 2, 30)));
    EXPECT_EQ(Ms(end), Ms(DT(2024, 10, 1, 3)));

    TTZI noDst{-60, 0, 0, {}, Rule(3, 0, 5, 2)};
    // The odd presets show that an empty standard-time record leaves both outputs alone, although
    // the other record holds a rule.
    start = 7;
    end = 8;
    GetDaylightSavingPeriod(2024, noDst, start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 8);
    EXPECT_FALSE(IsDaylightSavingTime(DT(2024, 7, 1), noDst));

    // Dates that cannot be formed raise from the period and answer false from the test.
    TTZI badHour{-60, 0, -60, Rule(10, 0, 5, 24), Rule(3, 0, 5, 2)};
    EXPECT_THROW(GetDaylightSavingPeriod(2024, badHour, start, end), EConvertError);
    EXPECT_FALSE(IsDaylightSavingTime(DT(2024, 7, 1), badHour));
    TTZI badMonth{-60, 0, -60, Rule(13, 0, 5, 3), Rule(3, 0, 5, 2)};
    EXPECT_THROW(GetDaylightSavingPeriod(2024, badMonth, start, end), ERangeError);
    EXPECT_FALSE(IsDaylightSavingTime(DT(2024, 7, 1), badMonth));
    EXPECT_FALSE(IsDaylightSavingTime(std::nan(""), fixed));
}

TEST(TimeZoneRulesTest, NthWeekdayOfMonth)
{
    // Weekdays run from 1 for Sunday to 7 for Saturday here, one more than in the rule records.
    EXPECT_EQ(GetNthWeekdayOfMonth(2024, 2, 5, 5), DT(2024, 2, 29));
    // February 2023 has four Thursdays, so occurrence 5 falls back to the last, the 23rd.
    EXPECT_EQ(GetNthWeekdayOfMonth(2023, 2, 5, 5), DT(2023, 2, 23));
    EXPECT_EQ(GetNthWeekdayOfMonth(2024, 3, 1, 1), DT(2024, 3, 3));
    EXPECT_EQ(GetNthWeekdayOfMonth(2024, 3, 1, 4), DT(2024, 3, 24));
    EXPECT_EQ(GetNthWeekdayOfMonth(2024, 3, 1, 5), DT(2024, 3, 31));
    EXPECT_EQ(GetNthWeekdayOfMonth(2024, 3, 7, 1), DT(2024, 3, 2));
    // An occurrence outside 1 to 5 answers 0, while a bad month or year raises.
    EXPECT_EQ(GetNthWeekdayOfMonth(2024, 2, 5, 6), 0);
    EXPECT_EQ(GetNthWeekdayOfMonth(2024, 2, 5, 0), 0);
    EXPECT_THROW(GetNthWeekdayOfMonth(2024, 13, 1, 1), ERangeError);
    EXPECT_THROW(GetNthWeekdayOfMonth(2024, 0, 1, 1), ERangeError);
    EXPECT_THROW(GetNthWeekdayOfMonth(70000, 1, 1, 1), ERangeError);
    EXPECT_THROW(GetNthWeekdayOfMonth(10000, 1, 1, 1), EConvertError);
}

TEST(TimeZoneRulesTest, RegistryBytes)
{
    const QByteArray bytes = TZIToBytes(Copenhagen);
    ASSERT_EQ(bytes.size(), 44);
    // Three little-endian 32-bit biases come first: -60 is 0xFFFFFFC4, stored as c4 ff ff ff. Two
    // records of eight 16-bit fields follow, and 12 + 16 + 16 makes 44.
    EXPECT_EQ(bytes.left(12), QByteArray::fromHex("c4ffffff00000000c4ffffff"));
    EXPECT_EQ(bytes.mid(12, 16), QByteArray::fromHex("00000a00000005000300000000000000"));
    EXPECT_EQ(TZIFromBytes(bytes), Copenhagen);
    // Four bytes cover the first bias; what is missing reads as zero.
    EXPECT_EQ(TZIFromBytes(bytes.left(4)), (TTZI{-60, 0, 0, {}, {}}));
}

}  // namespace
}  // namespace kx
