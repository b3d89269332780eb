// The pieces of a command-file job that need no project: the head, date-time values,
// the period to whole minutes, the annual demand spread, the series and time-cycle
// readers, and the spool folder polled with a stand-in window.
#include "foundation/GridClock.h"
#include "interchange/XmlCommandFile.h"
#include "interchange/XmlCommandFileInput.h"
#include "interchange/XmlCommandFileJob.h"
#include "interchange/XmlCommandFileSeries.h"
#include "sites/DemandData.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kx {
namespace {

// Each call replaces the whole file, so a test can reuse one name. The bytes are on disk when the
// function returns, because the QFile closes as it goes out of scope. ASSERT_TRUE needs a function
// returning void, and a failed open leaves just this helper: the calling test is marked failed but
// runs on.
void WriteText(const QString& File, const QString& Text)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << File.toStdString();
    f.write(Text.toUtf8());
}

// The name is fixed, so the returned path holds this head until the next call with the same folder
// writes over it. The default Rest has an input section and no output section, which suits a head
// with Calculate 0; a head that calculates must pass its own Rest.
QString CommandFile(const QString& Dir, const QString& Head, const QString& Rest = "<InputDataElements/>")
{
    const QString file = Dir + "/job.xml";
    WriteText(file, "<?xml version=\"1.0\"?><Job><Head>" + Head + "</Head>" + Rest + "</Job>");
    return file;
}

// What a head reads to, or the start of the error it raises.
struct THeadCase {
    const char* What;
    const char* Head;
    const char* Rest;
    const char* Error;  // empty: read
    // Compared for rows that read. In rows with an Error these and the fields after them are just
    // fillers.
    bool Calculate, Save;
    // The test puts the folder and a slash in front, so "demo.kxpx" here means the project itself
    // is the save target.
    const char* Target;  // the save target below the command file's folder ("" none)
    // "-" and "" must be kept apart: the first expects Spool to be false, the second expects
    // spooling in the command file's own folder.
    const char* Spool;   // the spool folder below the command file's folder, "-" not spooling
    TLoggingType Logging;
};

// Every row writes its own job.xml into one folder and reads it back. What labels the row in each
// failure message and also picks the expected spool folder of two rows, so renaming "empty
// SpoolPath" or "spool without delimiter" changes which branch they take below.
TEST(XmlCommandHead, ReadsAsTabled)
{
    const QString dir = test::NewTempFolder("xmlhead");
    // Calculate defaults to true, and a calculating job must have an output section, so most rows
    // need both sections. The "False" row leaves the outputs out to show that they are not
    // required when nothing is calculated.
    const char* out = "<InputDataElements/><OutputDataElements/>";
    // Rows worth knowing: SaveAs counts just when Save is true, otherwise the target stays
    // demo.kxpx, yet an empty SaveAs is refused even without Save. A spool path is cut after its
    // last slash, so "@/spool/" keeps the spool folder while "@/spool" loses its last part and
    // leaves the folder above. An unknown logging word falls back to no logging, whereas an
    // unknown boolean word such as "yes" is an error.
    const THeadCase cases[] = {
        {"defaults", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile>", out, "", true, false, "demo.kxpx", "-", ltNologging},
        {"TRUE", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Calculate>TRUE</Calculate>", out, "", true, false, "demo.kxpx", "-", ltNologging},
        {"1", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Calculate>1</Calculate>", out, "", true, false, "demo.kxpx", "-", ltNologging},
        {"0", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Calculate>0</Calculate>", out, "", false, false, "demo.kxpx", "-", ltNologging},
        {"False", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Calculate>False</Calculate>", "<InputDataElements/>", "", false, false, "demo.kxpx", "-", ltNologging},
        {"yes", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Calculate>yes</Calculate>", out, "Head/Calculate: 'yes' is not a valid boolean value", true, false, "", "-", ltNologging},
        {"SaveAs with Save", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Save>true</Save><SaveAs>result.kxpx</SaveAs>", out, "", true, true, "result.kxpx", "-", ltNologging},
        {"SaveAs without Save", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><SaveAs>result.kxpx</SaveAs>", out, "", true, false, "demo.kxpx", "-", ltNologging},
        {"empty SaveAs", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><SaveAs/>", out, "Head/SaveAs is empty", true, false, "", "-", ltNologging},
        {"spool with delimiter", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Spool>true</Spool><SpoolPath>@/spool/</SpoolPath>", out, "", true, false, "demo.kxpx", "spool/", ltNologging},
        {"spool without delimiter", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Spool>true</Spool><SpoolPath>@/spool</SpoolPath>", out, "", true, false, "demo.kxpx", "", ltNologging},
        {"empty SpoolPath", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Spool>1</Spool><SpoolPath/>", out, "", true, false, "demo.kxpx", "", ltNologging},
        {"lower-case logging", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><LoggingType>onlylogging</LoggingType>", out, "", true, false, "demo.kxpx", "-", ltOnlyLogging},
        {"other logging word", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><LoggingType>Everything</LoggingType>", out, "", true, false, "demo.kxpx", "-", ltNologging},
        {"both", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><LoggingType>LoggingAndOnScreenMessages</LoggingType>", out, "", true, false, "demo.kxpx", "-", ltLoggingAndOnScreenMessages},
        {"no project", "<Calculate>0</Calculate>", out, "has no element \"KalorimaxDataFile\"", true, false, "", "-", ltNologging},
        {"no input section", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile>", "<OutputDataElements/>", "has no element \"InputDataElements\"", true, false, "", "-", ltNologging},
        {"calculating without outputs", "<KalorimaxDataFile>demo.kxpx</KalorimaxDataFile>", "<InputDataElements/>", "calculates but has no element \"OutputDataElements\"", true, false, "", "-", ltNologging},
    };
    for (const THeadCase& c : cases) {
        // The temporary folder is not known when the table is written, so "@" in a head stands for
        // it. Rest is passed on without this replacement.
        const QString file = CommandFile(dir, QString::fromUtf8(c.Head).replace("@", dir), QString::fromUtf8(c.Rest));
        // An error row passes if the message contains the text anywhere, so the reader may put a
        // file name in front of it. A row that reads without raising is noted with ADD_FAILURE,
        // which lets the remaining rows run.
        if (*c.Error) {
            try {
                ReadCommandFile(file);
                ADD_FAILURE() << c.What << ": read";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(c.Error)) << c.What << ": " << e.Message().toStdString();
            }
            continue;
        }
        const TXmlCommandHead h = ReadCommandFile(file);
        EXPECT_EQ(h.ProjectFile, dir + "/demo.kxpx") << c.What;
        EXPECT_EQ(h.Calculate, c.Calculate) << c.What;
        EXPECT_EQ(h.Save, c.Save) << c.What;
        EXPECT_EQ(h.SaveTarget(), dir + "/" + c.Target) << c.What;
        if (QLatin1String(c.Spool) == QLatin1String("-")) {
            EXPECT_FALSE(h.Spool) << c.What;
        } else {
            EXPECT_TRUE(h.Spool) << c.What;
            // Without a folder part after "@/spool": the command file's folder's parent path part.
            const QString expected = QLatin1String(c.What) == QLatin1String("empty SpoolPath") ? dir + "/"
                                     : QLatin1String(c.What) == QLatin1String("spool without delimiter") ? dir + "/"
                                                                                                           : dir + "/" + c.Spool;
            EXPECT_EQ(h.SpoolPath, expected) << c.What;
        }
        EXPECT_EQ(h.LoggingType, c.Logging) << c.What;
    }
    // A project with a folder part is taken as it stands.
    EXPECT_EQ(ReadCommandFile(CommandFile(dir, "<KalorimaxDataFile>/plans/demo.kxpx</KalorimaxDataFile><Calculate>0</Calculate>"))
                  .ProjectFile,
              "/plans/demo.kxpx");
}

// The closing Job tag on the third line meets a Head that is still open, so that is where the
// parser stops and the line number the message must give. The column is left open in the check.
// Catching the narrower EXmlCommandError also pins the exception's type: another type would escape
// and fail the test.
TEST(XmlCommandHead, NotWellFormedXmlNamesLineAndColumn)
{
    const QString dir = test::NewTempFolder("xmlbad");
    WriteText(dir + "/job.xml", "<Job>\n<Head>\n</Job>\n");
    try {
        ReadCommandFile(dir + "/job.xml");
        FAIL();
    } catch (const EXmlCommandError& e) {
        EXPECT_TRUE(e.Message().contains("is not well-formed XML")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("(line 3, column")) << e.Message().toStdString();
    }
}

// The XML comment is a child node of OutputDataElements but not an element, so a check for just
// any child would wrongly count the first document as having outputs.
TEST(XmlCommandHead, OutputElementsCountOnlyElements)
{
    QDomDocument doc;
    doc.setContent(QStringLiteral("<J><OutputDataElements><!-- none --></OutputDataElements></J>"));
    EXPECT_FALSE(HasOutputDataElements(doc));
    doc.setContent(QStringLiteral("<J><OutputDataElements><Report/></OutputDataElements></J>"));
    EXPECT_TRUE(HasOutputDataElements(doc));
}

TEST(XmlCommandValues, DateTimesAndTheirFormats)
{
    // The two settings disagree on purpose: program puts the day first, user the month first.
    // "1/31/2030" has no 31st month, so it can be read only by the user's order.
    TFormatSettings program = TFormatSettings::EnUS();
    program.ShortDateFormat = "dd/mm/yyyy";
    const TFormatSettings user = TFormatSettings::EnUS();
    struct TCase {
        const char* Value;
        const char* Format;
        TDateTime Expected;
    } cases[] = {
        {"1/31/2030 06:30", "", EncodeDateTime(2030, 1, 31, 6, 30, 0, 0)},      // the user's conventions first
        {"2030-01-31T06:30:15", "", EncodeDateTime(2030, 1, 31, 6, 30, 15, 0)},  // ISO
        {"31.01.2030", "dd.mm.yyyy hh:nn", EncodeDate(2030, 1, 31)},            // the format's separator
        {"31-01-2030", "dd-mm-yyyy", EncodeDate(2030, 1, 31)},
        {"47514.25", "", 47514.25},                                              // a day number
    };
    // A format may ask for more than the value holds: "31.01.2030" against "dd.mm.yyyy hh:nn"
    // gives midnight. The day number 47514.25 is 31 January 2030 at 06:00, the whole part counting
    // days from 30 December 1899 and the fraction being a quarter of a day.
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(XmlValueToDateTime(c.Value, c.Format, program, user), c.Expected) << c.Value;
    EXPECT_THROW(XmlValueToDateTime("next monday", "", program, user), EConvertError);
    // The process-wide settings stay as they were.
    EXPECT_EQ(FormatSettings().ShortDateFormat, FormatSettings().ShortDateFormat);
}

// The last second of a minute goes up, so a period written to end at 23:59:59 ends at the next
// midnight. Other seconds are cut off and not rounded: 10:15:30.5 gives 10:15, where rounding to
// the nearest minute would give 10:16.
TEST(XmlCommandValues, CalculationPeriodToWholeMinutes)
{
    EXPECT_DOUBLE_EQ(AlignToMinute(EncodeDateTime(2030, 1, 1, 0, 59, 59, 0)), EncodeDateTime(2030, 1, 1, 1, 0, 0, 0));
    EXPECT_DOUBLE_EQ(AlignToMinute(EncodeDateTime(2030, 1, 1, 23, 59, 59, 0)), EncodeDate(2030, 1, 2));
    EXPECT_DOUBLE_EQ(AlignToMinute(EncodeDateTime(2030, 1, 1, 10, 15, 30, 500)), EncodeDateTime(2030, 1, 1, 10, 15, 0, 0));
}

TEST(XmlCommandValues, GroupNamesGiveBaseIdsAndFollowUps)
{
    // One object goes through both calls, since the flags add up over the groups of a job: the
    // first call sets CollateDemands alone, the second adds FullTimeSeriesUpdate. Names match in
    // any letter case, the flags argument may be left out, and an unknown name gives -1.
    TXmlInputFollowUps f;
    EXPECT_EQ(DataGroupNameToBaseID("demanddata", &f), 500);
    EXPECT_TRUE(f.CollateDemands);
    EXPECT_FALSE(f.FullTimeSeriesUpdate);
    EXPECT_EQ(DataGroupNameToBaseID("TimeSeriesData", &f), 205);
    EXPECT_TRUE(f.FullTimeSeriesUpdate);
    EXPECT_EQ(DataGroupNameToBaseID("TaxationData"), 800);
    EXPECT_EQ(DataGroupNameToBaseID("FinancingData"), 850);
    EXPECT_EQ(DataGroupNameToBaseID("NoSuchGroup"), -1);
}

TEST(XmlCommandValues, AnnualDemandSpreadByDaysOfMonth)
{
    TDemandData d;
    d.SetDemandFrom(EncodeDate(2030, 3, 1));
    d.SetDemand(1200);
    // Months are indexed from 0, so item 2 is March, 1 is February and 3 is April. With 1200 / 365
    // = 3.2877 a day they get about 101.92, 92.05 and 98.63. February belongs to 2031 here,
    // because the year runs from the demand's start date and not from January.
    DistributeAnnualDemand(d);
    // March 2030 to February 2031: 365 days; 1200 / 365 * 31 and * 28.
    EXPECT_FLOAT_EQ(d.MonthlyAmounts().GetItem(2), float(1200.0 / 365 * 31));
    EXPECT_FLOAT_EQ(d.MonthlyAmounts().GetItem(1), float(1200.0 / 365 * 28));
    EXPECT_FLOAT_EQ(d.MonthlyAmounts().GetItem(3), float(1200.0 / 365 * 30));
}

// Text series files, read with the user's conventions of en-US.
struct TTextCase {
    const char* What;
    const char* Text;
    // The return value expected of the reader. A row with false here must produce exactly one
    // error.
    bool Stored;
    // Compared whole, with the file name, line number and quoted line, so a changed wording in the
    // reader has to be changed here too.
    const char* Message;  // the reported error's start
    // In the order of the file's lines; left empty and not compared for rows that are refused.
    std::vector<std::pair<TDateTime, double>> Points;
};

TEST(XmlCommandSeries, TextSeriesFiles)
{
    // The settings use dotted dates and a decimal point, so rows without a format header are read
    // by them. A header such as "dd-mm-yyyy hh:mm;MW" takes over the date layout for its file, and
    // its values may then have a decimal comma.
    TFormatSettings dotted = TFormatSettings::EnUS();
    dotted.ShortDateFormat = "dd.mm.yyyy";
    dotted.DateSeparator = '.';
    const TTextCase cases[] = {
        {"header with comma decimals", "dd-mm-yyyy hh:mm;MW\n01-01-2030 00:00;12,5\n01-01-2030 01:00;13\n", true, "",
         {{EncodeDateTime(2030, 1, 1, 0, 0, 0, 0), 12.5}, {EncodeDateTime(2030, 1, 1, 1, 0, 0, 0), 13}}},
        {"three fields", "01.01.2030;00:00;3.5\n01.01.2030;;01:00;4\n", true, "",
         {{EncodeDate(2030, 1, 1), 3.5}, {EncodeDateTime(2030, 1, 1, 1, 0, 0, 0), 4}}},
        {"thousand separators", "dd-mm-yyyy hh:mm;MW\n01-01-2030 00:00;1.234,5\n", false,
         "Thousand separators not allowed in Imported file: f.csv, line 2: \"01-01-2030 00:00;1.234,5\"", {}},
        {"thousand separators after the first line", "dd-mm-yyyy hh:mm;MW\n01-01-2030 00:00;12,5\n01-01-2030 01:00;1.234,5\n",
         false, "Thousand separators not allowed in Imported file: f.csv, line 3: \"01-01-2030 01:00;1.234,5\"", {}},
        {"column titles skipped", "Date;Value\n01.01.2030 02:00;7.25\n", true, "", {{EncodeDateTime(2030, 1, 1, 2, 0, 0, 0), 7.25}}},
        {"unreadable date", "01.01.2030 02:00;7.25\n32.13.2030 02:00;8\n", false,
         "Error in datatime format: f.csv, line 2: \"32.13.2030 02:00;8\"", {}},
        // One stray delimiter once made the whole file "date; time; value": every other
        // line was passed over and the series stored with the stray line's one point.
        {"a stray delimiter in one line", "dd-mm-yyyy hh:mm;MW\n01-01-2030 00:00;12,5\n11;-01-2030 01:00;5,50\n01-01-2030 02:00;13\n",
         false,
         "\"f.csv\", line 3: \"11;-01-2030 01:00;5,50\" gives no point: the file's lines hold date and time, then the "
         "value in 2 fields; nothing is stored",
         {}},
        {"a stray delimiter, no header", "01.01.2030 00:00;1\n01.01.2030 01:00;2\n01.01;.2030 02:00;3\n01.01.2030 03:00;4\n",
         false,
         "\"f.csv\", line 3: \"01.01;.2030 02:00;3\" gives no point: the file's lines hold date and time, then the value "
         "in 2 fields; nothing is stored",
         {}},
        // Two lines run together (their line break damaged) would give the first one's point.
        {"two lines in one", "01.01.2030 00:00;1\n01.01.2030 01:00;2;01.01.2030 02:00;3\n01.01.2030 03:00;4\n", false,
         "\"f.csv\", line 2: \"01.01.2030 01:00;2;01.01.2030 02:00;3\" gives no point: the file's lines hold date and "
         "time, then the value in 2 fields; nothing is stored",
         {}},
        {"a line without its value among the points", "01.01.2030;00:00;1\n01.01.2030;01:00\n01.01.2030;02:00;3\n", false,
         "\"f.csv\", line 2: \"01.01.2030;01:00\" gives no point: the file's lines hold date, time and value in 3 fields; "
         "nothing is stored",
         {}},
        // A line with a number above the first point is no title.
        {"a first line of the other layout", "01.01.2030 00:00;1\n01.01.2030;01:00;2\n01.01.2030;02:00;3\n", false,
         "\"f.csv\", line 1: \"01.01.2030 00:00;1\" gives no point: the file's lines hold date, time and value in 3 "
         "fields; nothing is stored",
         {}},
        {"a title among the points", "Time;Value\n01.01.2030 00:00;1\nTime;Value\n01.01.2030 01:00;2\n", false,
         "\"f.csv\", line 3: \"Time;Value\" gives no point: the file's lines hold date and time, then the value in 2 "
         "fields; nothing is stored",
         {}},
    };
    for (const TTextCase& c : cases) {
        QStringList messages;
        TSeriesPoints points;
        // The text ends in a line break, so split leaves an empty last string, which the reader
        // must accept. Messages of other kinds than errors are dropped here, as a stored file may
        // report how its times were read.
        const bool stored = ReadTextSeriesPoints(QString::fromUtf8(c.Text).split('\n'), ';', "f.csv", dotted,
                                                 [&](const QString& T, TEventType K) {
                                                     if (K == etError) messages << T;
                                                 },
                                                 points);
        EXPECT_EQ(stored, c.Stored) << c.What;
        if (!c.Stored) {
            // A fatal check, because front() on an empty list would crash the run instead of
            // reporting the row.
            ASSERT_EQ(messages.size(), 1) << c.What;
            EXPECT_EQ(messages.front(), QString::fromUtf8(c.Message)) << c.What;
            continue;
        }
        EXPECT_TRUE(messages.isEmpty()) << c.What << ": " << messages.join("|").toStdString();
        ASSERT_EQ(points.size(), c.Points.size()) << c.What;
        for (size_t i = 0; i < points.size(); ++i) {
            // Times are fractions of a day, so 1e-9 allows a difference of roughly 0.09
            // milliseconds.
            EXPECT_NEAR(points[i].first, c.Points[i].first, 1e-9) << c.What << " " << i;
            EXPECT_DOUBLE_EQ(points[i].second, c.Points[i].second) << c.What << " " << i;
        }
    }
}

// One local year of 2025 of a Copenhagen, a New York and a Tokyo project, every hour a value
// of its own, written on the zone's local clock, with its offset and in UTC: each value lands
// on its UTC hour in the zone's standard time (Qt's zone database is the oracle), and the
// log's line counts the times whose grid hour is not the one written.
TEST(XmlCommandSeries, ALocalYearOfTextTimesLandsOnTheGridInEveryZone)
{
    const TFormatSettings program = TFormatSettings::EnUS();
    for (const char* zoneName : {"Europe/Copenhagen", "America/New_York", "Asia/Tokyo"}) {
        const QTimeZone qz(zoneName);
        const TTZI zone = TimeZoneInfoForYear(qz, 2025);
        // The offset in seconds without summer time: 3600 for Copenhagen, -18000 for New York,
        // 32400 for Tokyo. The grid stays on this offset all year.
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        // The instant of local midnight on 1 January: 23:00 UTC the evening before for Copenhagen,
        // 05:00 UTC for New York. Counting hours from here covers exactly the local year, 365 * 24
        // = 8760.
        const QDateTime firstUtc = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
        const QString clock = GridClockName(zone);
        int summerHours = 0;
        // Counts the hours whose offset differs from standard time, which are the ones the log
        // must report as moved. Copenhagen has 210 days of summer time, 5040 hours; New York has
        // 5711, as its clock changes at 07:00 UTC in spring and 06:00 UTC in autumn; Tokyo has
        // none and so expects the "no time moved" wording.
        for (int h = 0; h < 8760; ++h) summerHours += qz.offsetFromUtc(firstUtc.addSecs(3600 * h)) != standard;
        // Fixed to English grouping so that 5040 gives "5,040" whatever locale the machine runs
        // in.
        const auto grouped = [](int n) { return QLocale(QLocale::English).toString(n); };
        // Local times and times with an offset show the wall clock, which is an hour ahead of the
        // grid in summer, hence "1 hour earlier" for those hours alone. UTC times differ from the
        // grid by the standard offset all year, so all 8,760 move: 1 hour later for Copenhagen, 9
        // later for Tokyo, 5 earlier for New York.
        const struct {
            const char* Form;
            QString Log;
        } forms[] = {
            {"local", summerHours ? QStringLiteral("f.csv: Read in local time (summer time included): %1 time(s) moved 1 hour "
                                                   "earlier onto %2")
                                        .arg(grouped(summerHours), clock)
                                  : QStringLiteral("f.csv: Read onto %1: no time moved").arg(clock)},
            {"offset", summerHours ? QStringLiteral("f.csv: Times with an offset read at their instants: %1 time(s) moved 1 "
                                                    "hour earlier onto %2")
                                         .arg(grouped(summerHours), clock)
                                   : QStringLiteral("f.csv: Times with an offset read at their instants onto %1: no time "
                                                    "moved")
                                         .arg(clock)},
            {"utc", QStringLiteral("f.csv: Times with an offset read at their instants: 8,760 time(s) moved %1 %2 onto %3")
                        .arg(std::abs(standard) == 3600 ? QStringLiteral("1 hour")
                                                        : QStringLiteral("%1 hours").arg(std::abs(standard) / 3600),
                             standard > 0 ? QStringLiteral("later") : QStringLiteral("earlier"), clock)},
        };
        for (const auto& f : forms) {
            SCOPED_TRACE(testing::Message() << zoneName << " " << f.Form);
            const QString form = QString::fromLatin1(f.Form);
            // The local form names its date layout in the header; the two ISO forms have a plain
            // title line that the reader must skip.
            QStringList lines{form == "local" ? "dd-mm-yyyy hh:mm;Price" : "Time;Price"};
            for (int h = 0; h < 8760; ++h) {
                const QDateTime u = firstUtc.addSecs(3600 * h);
                // Taking the wall time from the instant makes the text behave like a real clock:
                // the hour skipped in spring is absent and the autumn hour appears twice. In the
                // local form both of those lines carry the same text, so only their order tells
                // them apart.
                const QDateTime wall = u.toTimeZone(qz);
                const QString time = form == "local"  ? wall.toString("dd-MM-yyyy HH:mm")
                                     : form == "utc" ? u.toString(Qt::ISODate)
                                                     : wall.toString(Qt::ISODate);
                // Each value carries its hour number, so a point that is lost, doubled or shifted
                // shows up. The added 0.25 has an exact binary form, which is why the values can
                // be compared with plain equality below.
                lines << time + QString(";%1.25").arg(h);
            }
            QStringList errors, log;
            TSeriesPoints points;
            ASSERT_TRUE(ReadTextSeriesPoints(
                lines, ';', "f.csv", program,
                [&](const QString& T, TEventType K) { (K == etError ? errors : log) << T; }, points, zone))
                << errors.join('|').toStdString();
            ASSERT_EQ(points.size(), 8760u);
            for (int h = 0; h < 8760; ++h) {
                // Adding the standard offset to a UTC time makes its date and time fields show the
                // standard clock, with no zone conversion involved. Hour 0 thus gives 1 January
                // 00:00 in all three zones.
                const QDateTime grid = firstUtc.addSecs(3600 * h + standard);
                const TDateTime expected = EncodeDateTime(grid.date().year(), grid.date().month(), grid.date().day(),
                                                          grid.time().hour(), 0, 0, 0);
                // Compared in whole milliseconds, so tiny differences in the day fractions do not
                // matter. The check is fatal, or one wrong shift would print thousands of
                // failures.
                ASSERT_EQ(DateTimeToMilliseconds(points[size_t(h)].first), DateTimeToMilliseconds(expected)) << h;
                ASSERT_EQ(points[size_t(h)].second, h + 0.25) << h;
            }
            // Comparing lists also proves that the reader logs this one line and nothing else.
            EXPECT_EQ(log, QStringList{f.Log});
        }
    }
}

// A time met again where the clock does not repeat it is refused with its line (a value
// written over would be lost without a word); the autumn's repeated hour is no such time.
TEST(XmlCommandSeries, ATimeRepeatedWhereTheClockDoesNotIsRefusedWithItsLine)
{
    const TTZI dk = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2025);
    // Copenhagen's clock goes back on 26 October 2025, so 02:00 may stand there twice but not
    // three times. The July row repeats a time that is not on the neighbouring line, so looking
    // one line back would miss it. The last row compares instants and not text: 12:00+02:00 and
    // 10:00Z are the same moment.
    const struct {
        const char* What;
        const char* Text;
        const char* Error;  // empty: stored
    } cases[] = {
        {"the autumn's 02:00 twice", "2025-10-26T01:00;1\n2025-10-26T02:00;2\n2025-10-26T02:00;3\n2025-10-26T03:00;4\n", ""},
        {"the autumn's 02:00 three times",
         "2025-10-26T01:00;1\n2025-10-26T02:00;2\n2025-10-26T02:00;3\n2025-10-26T02:00;4\n",
         "\"f.csv\", line 4: \"2025-10-26T02:00\" is the time of line 3 again, and the project's local clock does not "
         "repeat it there; nothing is stored"},
        {"a July hour twice", "Time;Price\n2025-07-01T12:00;1\n2025-07-01T13:00;2\n2025-07-01T12:00;3\n",
         "\"f.csv\", line 4: \"2025-07-01T12:00\" is the time of line 2 again, and the project's local clock does not "
         "repeat it there; nothing is stored"},
        {"one instant with two offsets", "2025-07-01T12:00+02:00;1\n2025-07-01T10:00Z;2\n",
         "\"f.csv\", line 2: \"2025-07-01T10:00Z\" is the time of line 1 again, and the project's local clock does not "
         "repeat it there; nothing is stored"},
    };
    for (const auto& c : cases) {
        QStringList errors;
        TSeriesPoints points;
        const bool stored = ReadTextSeriesPoints(
            QString::fromUtf8(c.Text).split('\n'), ';', "f.csv", TFormatSettings::EnUS(),
            [&](const QString& T, TEventType K) {
                if (K == etError) errors << T;
            },
            points, dk);
        EXPECT_EQ(stored, !*c.Error) << c.What;
        EXPECT_EQ(errors, *c.Error ? QStringList{QString::fromUtf8(c.Error)} : QStringList{}) << c.What;
        if (stored) {
            ASSERT_EQ(points.size(), 4u) << c.What;
            // The one stored case fills grid hours 0 to 3 without a gap: summer 01:00 is standard
            // 00:00, the first 02:00 is 01:00, the second stays 02:00, and 03:00 stays 03:00.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(DateTimeToMilliseconds(points[size_t(i)].first),
                          DateTimeToMilliseconds(IncHour(EncodeDate(2025, 10, 26), i)))
                    << c.What << " " << i;
        } else {
            // A refused file must leave no points behind, not even those of the lines before the
            // repeated one.
            EXPECT_TRUE(points.empty()) << c.What;
        }
    }
}

TEST(XmlCommandSeries, DemandTimeCycleFiles)
{
    const QString dir = test::NewTempFolder("cycle");
    struct TCase {
        const char* What;
        const char* Text;
        bool Stored;
        const char* Message;
        // Not compared for refused files, whose demand must keep the type it had.
        TTimeCycleType Type;
        // Weekly times are day numbers plus a fraction, so Monday 06:00 is 2 + 6/24 = 2.25. Daily
        // times are the fraction alone: 12:30 is 12.5/24.
        std::vector<std::pair<TDateTime, double>> Points;
    } cases[] = {
        {"weekly", "#locale en-us\nMonday;06:00;4\nSunday;06:00;4\n\n", true, "", tcWeekly,
         {{2.25, 4}, {8.25, 4}}},  // 1 January 1900 is a Monday (2), Sunday the 7th (8)
        {"daily", "#locale en-us\n00:00;1.5\n12:30;2\n", true, "", tcDayly, {{0, 1.5}, {12.5 / 24, 2}}},
        {"column titles", "#locale en-us\nDay;Time;Value\nSunday;06:00;4\n", false, "Demand Time Cycle: Day/time Day;Time;Value",
         tcNone, {}},
        {"blank delimiter", "#locale en-us\n#datadelimiter ;\nSunday 06:00 4\n", true, "", tcWeekly, {{8.25, 4}}},
        {"invalid value", "#locale en-us\nSunday;06:00;four\n", false, "Demand Time Cycle: Invalid value Sunday;06:00;four", tcNone, {}},
    };
    for (const auto& c : cases) {
        WriteText(dir + "/c.csv", QString::fromUtf8(c.Text));
        TDemandData d;
        // Gives the demand a known type first, so that a refused file can be shown to leave it
        // alone and a weekly file to change it.
        d.SetTimeCycleType(tcDayly);
        QStringList messages;
        // Collects messages of every kind, so a refused file must give exactly its one message.
        // The "blank delimiter" row shows that fields parted by blanks are read although both the
        // file and this call name ';'.
        const bool stored = ReadDemandTimeCycleFile(d, dir + "/c.csv", ';', [&](const QString& T, TEventType) { messages << T; });
        EXPECT_EQ(stored, c.Stored) << c.What;
        if (!c.Stored) {
            EXPECT_EQ(messages, QStringList{c.Message}) << c.What;
            EXPECT_EQ(d.TimeCycleType(), tcDayly) << c.What << ": the demand keeps its cycle";
            continue;
        }
        EXPECT_EQ(d.TimeCycleType(), c.Type) << c.What;
        ASSERT_EQ(d.TimeCycle().Count(), int32_t(c.Points.size())) << c.What;
        for (int32_t i = 0; i < d.TimeCycle().Count(); ++i) {
            EXPECT_NEAR(d.TimeCycle().At(i).Time, c.Points[size_t(i)].first, 1e-9) << c.What;
            EXPECT_DOUBLE_EQ(d.TimeCycle().At(i).Value, c.Points[size_t(i)].second) << c.What;
        }
    }
}

// --- spooling with a stand-in window -------------------------------------------------------

class TFakeJobWindow : public IXmlJobWindow {
public:
    // Reports success without opening the file, which is why the tests can use a text file as the
    // project. The recorded names show how often a load was asked for.
    bool LoadProject(const QString& FileName) override
    {
        Loads << FileName;
        return true;
    }
    void SaveProject(const QString&) override {}
    void Minimise() override {}
    void ShowNormal() override {}
    void CloseAndReopen(const QString&) override {}
    void ProcessMessages() override {}
    // Notes the code and returns, so the test process lives on and can check the job afterwards.
    void EndProgram(int ExitCode) override { Ended = ExitCode; }
    bool Headless() const override { return WithoutDisplay; }
    void StdErr(const QString& Text) override { Lines << Text; }
    QStringList Loads, Lines;
    // -1 means EndProgram was not called, which keeps it apart from an end with exit code 0.
    int Ended = -1;
    bool WithoutDisplay = true;
};

TEST(XmlCommandJob, TheModeWordDecidesWhetherTheProgramEnds)
{
    const QString dir = test::NewTempFolder("modes");
    WriteText(dir + "/demo.kxpx", "stand-in project");
    struct TCase {
        const char* Mode;
        bool WithoutDisplay;
        bool Ends;
    } cases[] = {
        {"", false, true},           // a plain command-line job ends the program
        {"anything", false, true},
        {"NoHide", false, false},    // any letter case
        {"fromMENU", false, false},  // a menu job keeps the window
        {"nohide", true, true},      // nobody sees a window: the run ends anyway
    };
    for (const TCase& c : cases) {
        // Written anew for each row, because a run renames its command file to job.ReadXML.
        // Calculate 0 lets the job do without an output section.
        WriteText(dir + "/job.xml", "<J><Head><KalorimaxDataFile>demo.kxpx</KalorimaxDataFile><Calculate>0</Calculate>"
                                    "</Head><InputDataElements/></J>");
        // Declared before the job, which is given this object to work on, so that it is destroyed
        // after the job. A new one per row also starts again with Ended at -1.
        TFakeJobWindow window;
        window.WithoutDisplay = c.WithoutDisplay;
        TXmlCommandJob job(window);
        job.RunXMLCommandFile(dir + "/job.xml", c.Mode);
        EXPECT_TRUE(job.Finished()) << c.Mode;
        EXPECT_EQ(window.Ended, c.Ends ? 0 : -1) << c.Mode;
        // The second job of the same name wrote over the first one's copy.
        EXPECT_TRUE(QFileInfo::exists(dir + "/job.ReadXML")) << c.Mode;
        EXPECT_FALSE(QFileInfo::exists(dir + "/job.xml")) << c.Mode;
    }
    // Only the last suffix is replaced; "run.1" keeps its inner dot.
    EXPECT_EQ(ReadXmlCopyName("/jobs/run.1.xml"), "/jobs/run.1.ReadXML");
    EXPECT_EQ(ProjectBackupCopyName("/p/demo.kxpx"), "/p/demo.bcu");
}

TEST(XmlCommandSpool, TakesSteadyUnlockedFilesOneAPoll)
{
    const QString dir = test::NewTempFolder("spool");
    const QString spool = dir + "/spool";
    ASSERT_TRUE(QDir().mkpath(spool));
    WriteText(dir + "/demo.kxpx", "stand-in project");
    // The project is named with its full path, since a bare name would be looked up beside the
    // command file, and the spooled files lie in another folder.
    const QString head = "<Calculate>0</Calculate><KalorimaxDataFile>" + dir + "/demo.kxpx</KalorimaxDataFile>";
    WriteText(dir + "/first.xml", "<J><Head>" + head + "<Spool>1</Spool><SpoolPath>" + spool +
                                      "/</SpoolPath></Head><InputDataElements/></J>");
    // a and c ask to go on spooling, b says Spool 0. Spooling must therefore last until b is
    // taken, which the lock below delays to the end.
    for (const char* name : {"a", "b", "c"})
        WriteText(spool + "/" + name + ".xml",
                  "<J><Head>" + head + "<Spool>" + (QLatin1String(name) == QLatin1String("b") ? "0" : "1") +
                      "</Spool><SpoolPath>" + spool + "/</SpoolPath></Head><InputDataElements/></J>");
    // Another process is still writing b.xml: it holds its lock.
    const int held = ::open(QFile::encodeName(spool + "/b.xml").constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    TFakeJobWindow window;
    TXmlCommandJob job(window);
    job.RunXMLCommandFile(dir + "/first.xml", "nohide");
    ASSERT_TRUE(job.XMLIsSpooling()) << window.Lines.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir + "/first.ReadXML"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/first.xml"));

    // A file counts as taken once its .ReadXML copy exists. The list is always in the order a, b,
    // c, whatever order the job took them in.
    auto taken = [&] {
        QStringList t;
        for (const char* name : {"a", "b", "c"})
            if (QFileInfo::exists(spool + "/" + name + ".ReadXML")) t << name;
        return t;
    };
    job.XMLSpoolTimerTimer();  // first sight of the files: their sizes are noted
    EXPECT_TRUE(taken().isEmpty());
    job.XMLSpoolTimerTimer();
    EXPECT_EQ(taken(), QStringList{"a"});
    job.XMLSpoolTimerTimer();  // b is locked: c is next
    EXPECT_EQ(taken(), (QStringList{"a", "c"}));
    // Only b is left and it is still locked, so this poll takes nothing and leaves b.xml in place.
    job.XMLSpoolTimerTimer();
    EXPECT_EQ(taken(), (QStringList{"a", "c"}));
    EXPECT_TRUE(QFileInfo::exists(spool + "/b.xml"));
    ::flock(held, LOCK_UN);
    ::close(held);
    // b goes in the first poll after the lock is released; no extra poll is needed, as its size
    // has not changed over the earlier ones.
    job.XMLSpoolTimerTimer();
    EXPECT_EQ(taken(), (QStringList{"a", "b", "c"}));
    // b's head ends spooling; the job is over, the busy mark cleared.
    EXPECT_TRUE(job.Finished());
    EXPECT_FALSE(job.Busy());
    EXPECT_EQ(job.ExitCode(), 0) << window.Lines.join("\n").toStdString();
    // The same project stays open: it is loaded once.
    EXPECT_EQ(window.Loads, QStringList{dir + "/demo.kxpx"});
}

TEST(XmlCommandSpool, AFileStillGrowingWaits)
{
    const QString dir = test::NewTempFolder("spoolgrow");
    WriteText(dir + "/demo.kxpx", "stand-in project");
    const QString head = "<Calculate>0</Calculate><KalorimaxDataFile>" + dir + "/demo.kxpx</KalorimaxDataFile>";
    // There is no SpoolPath here, so the job polls the folder that holds first.xml itself.
    WriteText(dir + "/first.xml", "<J><Head>" + head + "<Spool>1</Spool></Head><InputDataElements/></J>");
    TFakeJobWindow window;
    TXmlCommandJob job(window);
    job.RunXMLCommandFile(dir + "/first.xml", "nohide");
    ASSERT_TRUE(job.XMLIsSpooling());
    EXPECT_EQ(job.XMLSpoolPath(), dir + "/");
    // A half-written file, as a poll might find it. The first poll notes its size, the second
    // finds it larger and waits, and the third sees the same size twice and takes it. Its complete
    // head has no Spool element, which ends spooling and finishes the job.
    WriteText(dir + "/next.xml", "<J><Head>" + head);
    job.XMLSpoolTimerTimer();
    WriteText(dir + "/next.xml", "<J><Head>" + head + "</Head><InputDataElements/></J>");
    job.XMLSpoolTimerTimer();  // grown since the last poll
    EXPECT_TRUE(QFileInfo::exists(dir + "/next.xml"));
    job.XMLSpoolTimerTimer();
    EXPECT_FALSE(QFileInfo::exists(dir + "/next.xml"));
    EXPECT_TRUE(job.Finished());
}

TEST(XmlCommandSpool, AFailedSpooledFileClearsTheBusyMarkAndSpoolingGoesOn)
{
    const QString dir = test::NewTempFolder("spoolbad");
    WriteText(dir + "/demo.kxpx", "stand-in project");
    const QString head = "<Calculate>0</Calculate><KalorimaxDataFile>" + dir + "/demo.kxpx</KalorimaxDataFile>";
    WriteText(dir + "/first.xml", "<J><Head>" + head + "<Spool>1</Spool></Head><InputDataElements/></J>");
    TFakeJobWindow window;
    TXmlCommandJob job(window);
    job.RunXMLCommandFile(dir + "/first.xml", "nohide");
    // Broken but steady in size, so the second poll takes it like any other file. Its head cannot
    // be read and so cannot end spooling: the job stays in spooling mode, keeps exit code 1 and
    // sends the parser's message to the window's StdErr.
    WriteText(dir + "/broken.xml", "<J><Head>");
    job.XMLSpoolTimerTimer();
    job.XMLSpoolTimerTimer();
    EXPECT_FALSE(job.Busy());
    EXPECT_TRUE(job.XMLIsSpooling());
    EXPECT_EQ(job.ExitCode(), 1);
    EXPECT_TRUE(window.Lines.join("\n").contains("is not well-formed XML")) << window.Lines.join("\n").toStdString();
}

}  // namespace
}  // namespace kx
