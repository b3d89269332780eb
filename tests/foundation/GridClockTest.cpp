// The grid's clock against Qt's time-zone database as the oracle: every hour of a year,
// written on a zone's wall clock (or in UTC), lands on its instant in the zone's
// standard time, each hour once.
#include "foundation/GridClock.h"

#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTimeZone>

#include <set>

namespace kx {
namespace {

TEST(GridClock, AYearOnAnyClockLandsOnItsInstantsInStandardTime)
{
    const struct {
        const char* Zone;
        int Year;
        int SpringDayHours;  // of the local day the clock jumps forward (24: none)
    } zones[] = {{"Europe/Copenhagen", 2025, 23}, {"America/New_York", 2024, 23}, {"Australia/Adelaide", 2025, 23},
                 {"UTC", 2024, 24},           {"Asia/Tokyo", 2025, 24}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.Zone);
        const QTimeZone qz(z.Zone);
        const TTZI tzi = TimeZoneInfoForYear(qz, z.Year);
        const int32_t offset = StandardOffsetMinutes(tzi);
        EXPECT_EQ(offset * 60, qz.standardTimeOffset(QDateTime(QDate(z.Year, 1, 1), QTime(0, 0), QTimeZone::utc())));
        // Every UTC hour of the year as the zone's wall clock showed it.
        const TDateTime first = EncodeDate(z.Year, 1, 1);
        const int hours = DaysInAYear(z.Year) * 24;
        std::vector<double> wall, utc;
        for (int h = 0; h < hours; ++h) {
            const TDateTime u = IncHour(first, h);
            utc.push_back(u);
            wall.push_back(UtcToZoneTime(u, qz));
        }
        for (const TSourceClock clock : {TSourceClock::LocalClock, TSourceClock::Utc}) {
            std::vector<double> times = clock == TSourceClock::Utc ? utc : wall;
            const TGridMove move = ToGridTimes(times, clock, tzi);
            std::set<int64_t> distinct;
            for (int h = 0; h < hours; ++h) {
                ASSERT_EQ(DateTimeToMilliseconds(times[size_t(h)]),
                          DateTimeToMilliseconds(IncMinute(utc[size_t(h)], offset)))
                    << int(clock) << " hour " << h << " wall " << FormatDateTime("yyyy-mm-dd hh:nn", wall[size_t(h)]).toStdString();
                distinct.insert(DateTimeToMilliseconds(times[size_t(h)]));
            }
            EXPECT_EQ(distinct.size(), size_t(hours));
            if (clock == TSourceClock::LocalClock) {
                EXPECT_EQ(move.RepeatedHour, z.SpringDayHours == 23 ? 1 : 0);
            }
        }
        // The grid back to UTC.
        EXPECT_EQ(DateTimeToMilliseconds(GridTimeToUtc(UtcToGridTime(utc[100], tzi), tzi)),
                  DateTimeToMilliseconds(utc[100]));
    }
}

// The Danish autumn day as a price file writes it: 02:00 twice; the pair becomes 01:00
// and 02:00 standard time, the spring's 03:00 becomes 02:00, and the line says so.
TEST(GridClock, TheDanishChangeDaysAndTheLineThatTellsIt)
{
    const TTZI dk = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2025);
    std::vector<double> t;
    for (int h : {0, 1, 2, 2, 3}) t.push_back(IncHour(EncodeDate(2025, 10, 26), h));
    for (int h : {1, 3, 4}) t.push_back(IncHour(EncodeDate(2025, 3, 30), h));
    const TGridMove move = ToGridTimes(t, TSourceClock::LocalClock, dk);
    std::vector<double> expected;
    for (int h : {-1, 0, 1, 2, 3}) expected.push_back(IncHour(EncodeDate(2025, 10, 26), h));
    for (int h : {1, 2, 3}) expected.push_back(IncHour(EncodeDate(2025, 3, 30), h));
    ASSERT_EQ(t.size(), expected.size());
    for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(DateTimeToMilliseconds(t[i]), DateTimeToMilliseconds(expected[i])) << i;
    EXPECT_EQ(move.Moved, 5);
    EXPECT_EQ(move.RepeatedHour, 1);
    EXPECT_EQ(GridClockName(dk), QStringLiteral("standard time, UTC+01:00"));
    EXPECT_EQ(GridMoveText(move, TSourceClock::LocalClock, dk),
              QStringLiteral("Read in local time (summer time included): 5 time(s) moved 1 hour earlier onto standard "
                             "time, UTC+01:00"));
    EXPECT_EQ(GridClockName(TimeZoneInfoForYear(QTimeZone("America/St_Johns"), 2025)),
              QStringLiteral("standard time, UTC-03:30"));
    // Standard time is the grid itself.
    std::vector<double> same = t;
    EXPECT_EQ(ToGridTimes(same, TSourceClock::StandardTime, dk).Moved, 0);
    EXPECT_EQ(same, t);
}

// The census of the date-text parsers: a time read from outside reaches a series through the
// grid clock's one conversion (ReadIsoSourceTime, SourceTimesOntoGrid). The bare parser
// (TryIsoTextToDateTime: the fields as written, the offset left aside), Qt's own ISO
// reading and a pattern of one's own for the ISO designator ("Z" or an offset, as two
// trading parties' readers once had) stand only in the places named here, none of which
// reads a series' times; a new place is named with its file, to be read through the
// conversion or added here with why.
TEST(GridClock, NoReaderOfSeriesTimesGoesAroundTheConversion)
{
    const QMap<QString, QString> allowed{
        {"platform/rtl/DateUtils.cpp", "the bare parser itself"},
        {"platform/rtl/DateUtils.h", "the bare parser itself"},
        {"foundation/GridClock.cpp", "the one conversion"},
        {"document/ProjectMetaJson.cpp", "the meta file's planning period and save date"},
        {"interchange/XmlCommandFile.cpp",
         "XmlValueToDateTime: a command file's element values; series files read their ISO times through the conversion "
         "first"},
        {"interchange/XmlCommandOutputs.cpp", "the periods of a command file's outputs"},
        {"app/MRUReaderWriter.cpp", "the recent-file dates of the machine's clock"},
        {"app/ui/RecentFilesNFoldersFrm.cpp", "the recent-file dates of the machine's clock"},
        {"solvers/SolverCalcExternalJson.cpp", "the external solver's start stamp, checked against the run's"},
    };
    const QString root = QStringLiteral(KX_SOURCE_DIR);
    const QStringList parsers{QStringLiteral("TryIsoTextToDateTime("), QStringLiteral("QDateTime::fromString("),
                              QStringLiteral("(Z|[+-]")};
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = QDir(root).relativeFilePath(file);
        if (rel.startsWith(QLatin1String("build")) || rel.startsWith(QLatin1String("tests/")) ||
            rel.startsWith(QLatin1String("bench/")) || rel.startsWith(QLatin1Char('.')))
            continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (const QString& p : parsers)
            if (text.contains(p) && !allowed.contains(rel)) found << rel + QStringLiteral(": ") + p;
    }
    EXPECT_TRUE(found.isEmpty()) << "read these times through ReadIsoSourceTime and SourceTimesOntoGrid:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
    // The list names no place that has gone.
    for (auto a = allowed.begin(); a != allowed.end(); ++a)
        EXPECT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + a.key())) << a.key().toStdString() << " (" << a.value().toStdString() << ")";
}

}  // namespace
}  // namespace kx
