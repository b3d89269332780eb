// UTC and a zone record's wall-clock time, hour by hour over whole years, against the
// system's time-zone database (Qt's QTimeZone on tzdata) as the oracle: the record is made
// from the zone, and each conversion must give what the zone says.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "platform/rtl/DateUtils.h"
#include "timeseries/ZoneTimes.h"

namespace kx {
namespace {

TDateTime Fields(const QDateTime& t)
{
    return EncodeDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                          t.time().second(), 0);
}

int64_t Minutes(TDateTime t)
{
    return std::llround(t * 1440.0);
}

struct Zone {
    const char* Id;
    int Year;
    int Shortest, Longest;  // hours of its shortest and longest local day
};

class ZoneTimes : public ::testing::TestWithParam<Zone> {};

TEST_P(ZoneTimes, EveryUtcHourOfTheYearLandsOnItsLocalHourAndBack)
{
    const Zone z = GetParam();
    const QTimeZone zone(z.Id);
    ASSERT_TRUE(zone.isValid());
    const TTZI tzi = TimeZoneInfoForYear(zone, z.Year);
    QDateTime u(QDate(z.Year, 1, 2), QTime(0, 0), QTimeZone::utc());
    const QDateTime end(QDate(z.Year, 12, 30), QTime(0, 0), QTimeZone::utc());
    std::map<int64_t, int> hoursOfDay;  // local day -> UTC hours that fall in it
    std::set<int64_t> seen;
    int repeated = 0;
    for (; u < end; u = u.addSecs(1800)) {  // half hours: zones with 30-minute offsets too
        const TDateTime utc = Fields(u);
        const TDateTime local = ZoneUtcToLocal(utc, tzi);
        ASSERT_EQ(Minutes(local), Minutes(Fields(u.toTimeZone(zone)))) << u.toString(Qt::ISODate).toStdString();
        ASSERT_TRUE(ZoneLocalExists(local, tzi));
        if (u.time().minute() == 0) ++hoursOfDay[int64_t(std::floor(local + 1e-9))];
        if (!seen.insert(Minutes(local)).second) {
            // The second pass through the repeated hour: back gives the first.
            ++repeated;
            EXPECT_EQ(Minutes(ZoneLocalToUtc(local, tzi)), Minutes(utc) - 60);
        } else {
            ASSERT_EQ(Minutes(ZoneLocalToUtc(local, tzi)), Minutes(utc)) << u.toString(Qt::ISODate).toStdString();
        }
    }
    int shortest = 99, longest = 0;
    // The first and last local days are cut by the range.
    hoursOfDay.erase(hoursOfDay.begin());
    hoursOfDay.erase(std::prev(hoursOfDay.end()));
    for (const auto& [day, hours] : hoursOfDay) {
        shortest = std::min(shortest, hours);
        longest = std::max(longest, hours);
    }
    EXPECT_EQ(shortest, z.Shortest);
    EXPECT_EQ(longest, z.Longest);
    EXPECT_EQ(repeated, z.Shortest == 24 ? 0 : 2);  // two half hours
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneTimes,
                         ::testing::Values(Zone{"Europe/Copenhagen", 2024, 23, 25},
                                           Zone{"Europe/Copenhagen", 2025, 23, 25},
                                           Zone{"America/New_York", 2024, 23, 25},
                                           Zone{"Australia/Sydney", 2024, 23, 25}, Zone{"Asia/Kolkata", 2024, 24, 24},
                                           Zone{"UTC", 2024, 24, 24}),
                         [](const auto& info) {
                             QString n = QString::fromLatin1(info.param.Id) + QString::number(info.param.Year);
                             n.remove(u'/');
                             n.remove(u'_');
                             return n.toStdString();
                         });

TEST(ZoneTimesGap, TheSpringsMissingHourIsReadAsStandardTime)
{
    const TTZI tzi = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
    EXPECT_FALSE(ZoneLocalExists(EncodeDateTime(2024, 3, 31, 2, 0, 0, 0), tzi));
    EXPECT_FALSE(ZoneLocalExists(EncodeDateTime(2024, 3, 31, 2, 59, 0, 0), tzi));
    EXPECT_TRUE(ZoneLocalExists(EncodeDateTime(2024, 3, 31, 3, 0, 0, 0), tzi));
    EXPECT_TRUE(ZoneLocalExists(EncodeDateTime(2024, 10, 27, 2, 0, 0, 0), tzi));
    EXPECT_EQ(Minutes(ZoneLocalToUtc(EncodeDateTime(2024, 3, 31, 2, 30, 0, 0), tzi)),
              Minutes(EncodeDateTime(2024, 3, 31, 1, 30, 0, 0)));
}

}  // namespace
}  // namespace kx
