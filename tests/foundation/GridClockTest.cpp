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
#include <QtCore/QRegularExpression>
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

// The census's places (below): what makes a time of text or fields, and what copies stamps.
const QRegularExpression& ParsePlace()
{
    // Every way a text or a field becomes a time: the date-text parsers, Qt's, the encoders
    // of parsed fields (also a date built of fields read as numbers), a driver's date-time,
    // and a day moved on by a number read from outside.
    static const QRegularExpression parse(QStringLiteral(
        R"((TryIsoTextToDateTime|QDateTime::fromString|QDate::fromString|QTime::fromString|EncodeDateTime|EncodeDate|)"
        R"(StrToDateTime|StrToDate|StrToTime|StrToDateTimeDef|StrToDateDef|XmlValueToDateTime|fromSecsSinceEpoch|)"
        R"(fromMSecsSinceEpoch|UnixToDateTime|QDateTimeToDateTime|QDateToDateTime|\.toDateTime|\.toDate)\s*\()"
        R"(|QDate(Time)?\b[^;(]*\(\s*QDate\([^;]*\.(toInt|toUInt|toLong|toLongLong|toShort)\()"
        R"(|(IncMinute|IncHour|IncSecond)\([^;]*(\.value\(|\.toInt\(|\.toDouble\(|\.captured\())"
        R"(|\b[dD]ay\s*\+\s*[^;]*(\.value\(|\.toInt\(|\.toDouble\(|\.captured\(|MinuteOf\(e\)))"));
    return parse;
}

const QRegularExpression& CopyPlace()
{
    // Every way stamps come in as they are: a stored series (an item file, an object stream
    // of an answer) and a serial date read as a number.
    static const QRegularExpression copy(QStringLiteral(
        R"(\b(ReadObjectFromFile|ReadObjectFromStream|ReadObjectsFromFile|ReadObjectsFromStream|ReadFromMemory)\s*\()"
        R"(|\bLoadFromStream\s*\()"
        R"(|(Time|Date|Stamp|time|date|stamp)[A-Za-z"]*\)*\.(toDouble|toFloat)\(\))"));
    return copy;
}

// The census of the readers of outside data (providers, the trading providers, interchange and
// the online readers): every place that makes a time from outside text or fields, by any
// parser, and every place that copies stamps from outside (a stored series read from a file
// or an answer, a serial date taken as a number), is counted per file, the two apart. A file
// whose places give series times names the file that brings them onto the grid (which must
// call the conversion); a file whose places give no series time says why; a store of the
// program's own series, which gets back the times it was given, says so; a file still reading
// its series times as written stays on the open list with what is left. A new place, in a new
// file or a counted one, fails here with its file and lines, to be looked at before its count
// is raised.
TEST(GridClock, EveryReaderOfOutsideTimesIsCountedWithItsWayOntoTheGrid)
{
    enum TWay { OnTheGrid, NoSeriesTime, AsTheProgramHoldsThem, StillAsWritten };
    struct TRow {
        const char* File;
        int Parses;  // places that make a time from text or fields
        int Copies;  // places that copy stamps as they come
        TWay Way;
        const char* Through;  // OnTheGrid: the file calling the conversion; else why
    };
    const TRow rows[] = {
        {"interchange/OlderTimeSeriesJson.cpp", 1, 0, OnTheGrid, "interchange/OlderTimeSeriesJson.cpp"},
        // The text and XML series files' times, and an item file's stamps, which come from
        // the file's item's clock (ReadSingleItemTimeSeriesFile).
        {"interchange/XmlCommandFileSeries.cpp", 3, 1, OnTheGrid, "interchange/XmlCommandFileSeries.cpp"},
        // A series file's stamps, read from their texts first (JsonSeriesStamps); the rest
        // are a cycle's periods (times of day and dates of its rules), no series time.
        {"interchange/TimeSeriesJson.cpp", 0, 5, OnTheGrid, "interchange/TimeSeriesJson.cpp"},
        {"providers/web/DataProviderQelDkPrices.cpp", 1, 0, OnTheGrid, "providers/web/DataProviderQelDkPrices.cpp"},
        {"providers/web/DataProviderQelPlantData.cpp", 1, 0, OnTheGrid, "providers/web/DataProviderQelPlantData.cpp"},
        // Its prices and production plans; the bid plans it reads back keep the wall clock
        // their sending writes, as the other providers' bids do.
        {"providers/web/VolueWs.cpp", 1, 0, OnTheGrid, "providers/web/VolueWs.cpp"},
        {"providers/files/DataProviderEnforFile.cpp", 2, 0, OnTheGrid, "providers/files/DataProviderEnforFile.cpp"},
        // Its start hour; the place also reads the newest file's name, no series time.
        {"providers/files/DataProviderDMIFile.cpp", 1, 0, OnTheGrid, "providers/files/DataProviderDMIFile.cpp"},
        {"providers/files/DataProviderTermisFile.cpp", 1, 0, OnTheGrid, "providers/files/DataProviderTermisFile.cpp"},
        {"online/client/NCARESystemBasicData.cpp", 1, 0, OnTheGrid, "timeseries/ClimateDataConversion.cpp"},
        // The climate data set of an answer, in UTC, which the conversion brings onto the grid.
        {"online/client/OnlineRequest.cpp", 0, 2, OnTheGrid, "timeseries/ClimateDataConversion.cpp"},
        {"online/shapes/ShapeFileContainer.cpp", 0, 2, NoSeriesTime, "the shape index of a map layer holds no time"},
        {"interchange/XmlCommandFile.cpp", 6, 0, NoSeriesTime,
         "a command file's element values; its series files read their times through the conversion first"},
        {"interchange/XmlCommandFile.h", 2, 0, NoSeriesTime, "the declaration of the element values' reader"},
        {"interchange/XmlCommandFileInput.cpp", 2, 0, NoSeriesTime,
         "a data element's date value and the calculation period, settings rather than series times"},
        {"interchange/XmlCommandOutputs.cpp", 2, 0, NoSeriesTime, "the periods of a command file's outputs"},
        {"providers/files/FtpClient.cpp", 2, 0, NoSeriesTime, "the server's file times (a file's age, an item's prognosis time)"},
        {"providers/web/DataProviderEnergiDk.cpp", 1, 0, NoSeriesTime, "the machine's present time, no outside text"},
        {"providers/web/EnergiDkWs.cpp", 2, 0, OnTheGrid, "providers/web/EnergiDkWs.cpp"},
        {"providers/web/MKFtp.cpp", 2, 0, OnTheGrid, "providers/web/MKFtp.cpp"},
        // The place is the hour a price holds after its UTC time came onto the grid (GridOf).
        {"providers/sql/DCSQLHandler.cpp", 1, 0, OnTheGrid, "providers/sql/DCSQLHandler.cpp"},
        // A column's fields (SqlColumnTime): the SQL Server and MySQL readers bring them onto
        // the grid where "Convert to local time" says they are UTC (SqlServerSeries.cpp,
        // MssqlStoredProcedure.cpp, MySqlProviders.cpp; DC's always); without it they stand
        // as written, on the project's standard time.
        {"providers/sql/MSSQLHandler.cpp", 2, 0, OnTheGrid, "providers/sql/SqlServerSeries.cpp"},
        {"providers/files/DataProviderSqliteHandler.cpp", 1, 0, AsTheProgramHoldsThem,
         "the local SQLite store: the times its callers give it (the grid's for series, the wall-clock trading "
         "series' for bids), read back unchanged, so the autumn's two hours stay two rows"},
        // The text-file provider's and the partner's plans; the partner's own sent files are
        // read back in its standard time onto the wall-clock trading series they came from.
        {"trading/providers/GenericTextReader.cpp", 3, 0, OnTheGrid, "trading/providers/GenericTextReader.cpp"},
    };
    const QRegularExpression& parse = ParsePlace();
    const QRegularExpression& copy = CopyPlace();
    const QRegularExpression conversion(QStringLiteral(
        R"(\b(ServiceTimesOntoGrid|ServiceTableTime|ClockToGrid|SourceTimesOntoGrid|ReadIsoSourceTime|ZoneLocalToGrid|)"
        R"(UtcToGridTime|ToGridTimes|ToProjectGrid|JsonSeriesStamps)\s*\()"));
    const QString root = QStringLiteral(KX_SOURCE_DIR);
    const auto read = [&root](const QString& Rel) {
        QFile f(root + QLatin1Char('/') + Rel);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QMap<QString, QStringList> parses, copies;  // file -> its places' lines
    for (const char* folder : {"providers", "trading/providers", "interchange", "online"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(root).relativeFilePath(it.next());
            const QStringList lines = read(rel).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString line = QStringLiteral("%1: %2").arg(i + 1).arg(lines[i].trimmed());
                if (lines[i].trimmed().startsWith(QLatin1String("//"))) continue;
                if (lines[i].contains(parse)) parses[rel] << line;
                else if (lines[i].contains(copy)) copies[rel] << line;
            }
        }
    }
    QStringList wrong, open;
    QMap<QString, const TRow*> byFile;
    for (const TRow& r : rows) byFile.insert(QString::fromLatin1(r.File), &r);
    QStringList files = parses.keys() + copies.keys();
    files.removeDuplicates();
    for (const QString& file : files) {
        const TRow* r = byFile.value(file);
        const QStringList p = parses.value(file), c = copies.value(file);
        if (!r || r->Parses != p.size() || r->Copies != c.size())
            wrong << QStringLiteral("%1 (%2 parsing, %3 copying%4):\n  %5")
                         .arg(file)
                         .arg(p.size())
                         .arg(c.size())
                         .arg(r ? QStringLiteral("; counted %1 and %2").arg(r->Parses).arg(r->Copies) : QString())
                         .arg((p + c).join(QStringLiteral("\n  ")));
    }
    for (const TRow& r : rows) {
        const QString file = QString::fromLatin1(r.File);
        if (!files.contains(file)) wrong << file + QStringLiteral(": counted, but no place is left there");
        if (r.Way == OnTheGrid && !read(QString::fromLatin1(r.Through)).contains(conversion))
            wrong << file + QStringLiteral(": ") + QLatin1String(r.Through) + QStringLiteral(" calls no conversion");
        if (r.Way == StillAsWritten) open << file;
    }
    EXPECT_TRUE(wrong.isEmpty()) << "bring these times onto the grid through the conversion (or count them with why):\n"
                                 << wrong.join(QLatin1Char('\n')).toStdString();
    RecordProperty("still_as_written", open.join(QLatin1Char(' ')).toStdString());
}

// The census's patterns catch the forms that once went around it: a date built of fields
// read as numbers, a serial date read as a number, and a stored series copied from a file.
TEST(GridClock, TheCensusOfReadersCatchesTheFormsThatWentAroundIt)
{
    const struct {
        const char* Line;
        bool Parses, Copies;
    } lines[] = {
        {"const QDateTime t(QDate(f[0].toInt(), f[1].toInt(), f[2].toInt()), QTime(h, 0));", true, false},
        {"QDateTime(QDate(m.captured(1).toInt(), 1, 1), QTime(0, 0), QTimeZone::utc())", true, false},
        {"s.InsertTimeValue(At(*e, QStringLiteral(\"Timestamp\")).toDouble(), v);", false, true},
        {"const double t = row.value(\"date\").toDouble();", false, true},
        {"    ReadObjectFromFile(FileName, node, true);", false, true},
        {"const double v = row.value(\"price\").toDouble();", false, false},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(QString::fromLatin1(l.Line).contains(ParsePlace()), l.Parses) << l.Line;
        EXPECT_EQ(QString::fromLatin1(l.Line).contains(CopyPlace()), l.Copies) << l.Line;
    }
}

}  // namespace
}  // namespace kx
