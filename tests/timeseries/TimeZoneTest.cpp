/*
 * Compares the zone records' conversion from UTC to local time with Qt's own zone data, sampled
 * through whole years, and checks the lookups between zone identifiers, display names and
 * countries. The sampling tests walk in UTC, convert with a record and expect the wall clock that
 * Qt's offset gives. The lookup test builds its own zone list, since the country file must be
 * absent at first and then appear.
 */
#include "timeseries/AXTimezone.h"
#include "timeseries/ClimateDataConversion.h"

#include "tests/support/TestSupport.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace kx;

namespace {

TDateTime FromUtc(const QDateTime& utc)
{
    // Copies the calendar fields as they stand, without any zone conversion, and drops seconds, so
    // callers must pass whole minutes.
    return EncodeDate(utc.date().year(), utc.date().month(), utc.date().day()) +
           EncodeTime(utc.time().hour(), utc.time().minute(), 0, 0);
}

}  // namespace

// The rule record of each zone reproduces the system database's local time for every
// hour of the current year, transitions included.
TEST(TimeZones, RecordsMatchSystemDatabase)
{
    struct Case {
        const char* iana;
        const char* windows;
        // Minutes to add to local standard time to get UTC, so zones east of Greenwich are
        // negative: Copenhagen at UTC+1 has -60.
        int bias;
        bool dst;
    } cases[] = {
        {"Europe/Copenhagen", "Romance Standard Time", -60, true},
        {"America/New_York", "Eastern Standard Time", 300, true},
        {"Australia/Sydney", "AUS Eastern Standard Time", -600, true},
        {"Asia/Kolkata", "India Standard Time", -330, false},
        {"UTC", "UTC", 0, false},  // as TZ=UTC names it
    };
    const int year = QDate::currentDate().year();
    TAXTimezones& tz = AXTimezones();
    for (const Case& c : cases) {
        const QString id = WindowsIdOfIanaId(c.iana);
        EXPECT_EQ(id, c.windows);
        ASSERT_TRUE(tz.TimezoneIDList().contains(id)) << c.iana;
        const QString display = tz.DisplayNameFromID(id);
        EXPECT_FALSE(display.isEmpty());
        EXPECT_EQ(tz.IDFromDisplayName(display.toUpper()), id);
        const TTZI tzi = tz.TimezoneInfoFromID(id);
        EXPECT_EQ(tzi.Bias, c.bias) << c.iana;
        EXPECT_EQ(tzi.StandardDate.wMonth != 0, c.dst) << c.iana;
        EXPECT_EQ(tz.TimezoneInfoFromDisplayName(display), tzi);

        const QTimeZone zone(c.iana);
        QDateTime utc(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc());
        int changes = 0, lastOffset = zone.offsetFromUtc(utc);
        // Stepping in UTC visits each hour once, whereas local time would skip or repeat an hour
        // at a transition.
        for (; utc.date().year() == year; utc = utc.addSecs(3600)) {
            const int offset = zone.offsetFromUtc(utc);
            if (offset != lastOffset) ++changes;
            lastOffset = offset;
            const TDateTime local = UtcToLocalTime(FromUtc(utc), tzi);
            // The shifted value is still labelled UTC, so its fields read as local wall-clock
            // time. Comparing whole milliseconds keeps tiny rounding differences in the date
            // fractions from failing the test.
            ASSERT_EQ(DateTimeToMilliseconds(local), DateTimeToMilliseconds(FromUtc(utc.addSecs(offset))))
                << c.iana << " " << utc.toString(Qt::ISODate).toStdString();
        }
        EXPECT_EQ(changes, c.dst ? 2 : 0) << c.iana;
    }
}

// Earlier and later years through the per-year records.
TEST(TimeZones, YearlyRecordsOverSeveralYears)
{
    for (const char* iana : {"Europe/Copenhagen", "America/New_York", "Australia/Sydney"}) {
        const QTimeZone zone(iana);
        // New York's daylight saving dates differ between 2005 and 2010, so one record could not
        // serve both years.
        for (int year : {2005, 2010, 2019, 2030}) {
            const TTZI tzi = TimeZoneInfoForYear(zone, year);
            for (QDateTime utc(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc()); utc.date().year() == year;
                 utc = utc.addSecs(3 * 3600)) {
                const int offset = zone.offsetFromUtc(utc);
                ASSERT_EQ(DateTimeToMilliseconds(UtcToLocalTime(FromUtc(utc), tzi)),
                          DateTimeToMilliseconds(FromUtc(utc.addSecs(offset))))
                    << iana << " " << utc.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

TEST(TimeZones, LookupsAndCountryFile)
{
    TAXTimezones tz;  // its own instance: the country file is read once per list
    EXPECT_EQ(tz.IDFromDisplayName("no such zone"), "");
    EXPECT_EQ(tz.TimezoneInfoFromDisplayName("no such zone"), TTZI{});
    EXPECT_EQ(tz.TimezoneInfoFromID("No Such Standard Time"), TTZI{});
    EXPECT_EQ(tz.DisplayNameFromID("Central European Standard Time (old)"), "");
    const QString cur = tz.GetCurrentTimeZone();
    EXPECT_FALSE(cur.isEmpty());

    const QString folder = test::NewTempFolder("tz");
    tz.SetCountryFileFolder(folder);
    QStringList all;
    tz.PopulateTimeZoneList(all);
    QStringList L;
    tz.PopulateTimeZoneList(L, "Denmark");  // no file yet: everything
    EXPECT_EQ(L, all);

    QFile f(QDir(folder).filePath("CountryTimezone.qel"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Denmark=Romance Standard Time\nNowhere=Mars Standard Time\nEmpty=\n");
    f.close();
    // The "kept" entry tells appending from replacing. A listed country appends its known zones,
    // so Nowhere, whose zone is unknown, adds nothing. A country with no zones or no entry
    // replaces the list with all zones, which is why "kept" is gone after Empty and Atlantis does
    // not double the list.
    L = QStringList{"kept"};
    tz.PopulateTimeZoneList(L, "DENMARK");
    EXPECT_EQ(L, QStringList({"kept", tz.DisplayNameFromID("Romance Standard Time")}));
    L = QStringList{"kept"};
    tz.PopulateTimeZoneList(L, "Nowhere");
    EXPECT_EQ(L, QStringList({"kept"}));
    tz.PopulateTimeZoneList(L, "Empty");
    EXPECT_EQ(L, all);
    tz.PopulateTimeZoneList(L, "Atlantis");
    EXPECT_EQ(L, all);
}
