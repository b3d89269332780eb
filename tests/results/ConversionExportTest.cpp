// The conversion export over a calculated project that starts in July: header lines,
// column groups, number forms and resolutions, checked with Python's csv module.
#include "tests/results/ResultsFixture.h"

#include "foundation/GridClock.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "results/ConversionExport.h"
#include "results/FuelImbalance.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

class ConversionExportTest : public ResultsProject {};

TEST_F(ConversionExportTest, HeadLinesColumnsAndMonthRows)
{
    const QChar processDecimal = FormatSettings().DecimalSeparator;
    TConversionExport e(Options(rMonth, ddSL));
    e.Now = &ConversionExportTest::FixedNow;
    QStringList sl;
    ASSERT_TRUE(e.Run(0, 0, &sl));
    EXPECT_EQ(FormatSettings().DecimalSeparator, processDecimal);  // the process's format is untouched
    ASSERT_EQ(sl.size(), 8 + 18);
    EXPECT_EQ(sl[0], "plant.kxpx");  // one alternative: no alternative name
    EXPECT_EQ(sl[1], "Export energy conversion;14.12.2026;17:45");
    // The times' clock: the project zone's standard time (a new project's is the machine's).
    const QString clock = GridClockName(GetExtCondCalc()->TimeZoneInfo());
    EXPECT_TRUE(clock.startsWith("standard time, UTC")) << clock.toStdString();
    EXPECT_EQ(sl[2], "Start (" + clock + ");End (" + clock + ")");
    // The missing production of the second year has its column although year 0 has none.
    EXPECT_EQ(sl[3], "Site:;;North;North;All sites");
    EXPECT_EQ(sl[4], "Name:;;Boiler;Boiler;Missing Heat production");
    EXPECT_EQ(sl[5], "Category:;;Output;Input;Missing production");
    EXPECT_EQ(sl[6], "Resource:;;Heat;Gas;Heat");
    EXPECT_EQ(sl[7], "Unit:;;[MWh];[MWh];[MWh]");
    // July 2024: 744 hours; the cells use the export's decimal comma.
    double heat = 0;
    for (int64_t h = 0; h < 744; ++h) heat += ConvHeatAt(h);
    EXPECT_EQ(sl[8], "01.07.2024;01.08.2024;3345,5;5018,25;0");
    EXPECT_DOUBLE_EQ(heat, 3345.5);
    EXPECT_TRUE(sl[25].startsWith("01.12.2025;01.01.2026;"));
    EXPECT_TRUE(sl[22].endsWith(";0")) << sl[22].toStdString();      // September 2025
    EXPECT_TRUE(sl[23].endsWith(";1488")) << sl[23].toStdString();   // October 2025: 2 MW x 744 h

    KVMainList().Add().SetAltName(QStringLiteral("Other"));
    EXPECT_EQ(e.Lines()[0], "plant.kxpx;Base");
}

TEST_F(ConversionExportTest, ValueCellsAndMonthHelpers)
{
    TConversionExport e(Options(rMonth));
    EXPECT_EQ(e.ValueText(12.5, 1), "12,5");
    EXPECT_EQ(e.ValueText(3, 1), "3");
    EXPECT_EQ(e.ValueText(0.00004, 1), "0");
    EXPECT_EQ(e.ValueText(-0.00004, 1), "0");
    EXPECT_EQ(e.ValueText(1234567.123456, 1), "1234567,1235");  // no thousands separator
    EXPECT_EQ(e.ValueText(2, 1000), "2000");
    struct QuarterCase { int Month, ToEnd; };
    for (QuarterCase c : {QuarterCase{1, 3}, {2, 2}, {3, 1}, {7, 3}, {12, 1}})
        EXPECT_EQ(MonthsToQuarterEnd(EncodeDate(2024, c.Month, 15)), c.ToEnd) << c.Month;
    EXPECT_FALSE(QuarterBoundaryReached(0, EncodeDate(2024, 2, 1)));
    EXPECT_FALSE(QuarterBoundaryReached(1, EncodeDate(2024, 2, 1)));
    EXPECT_TRUE(QuarterBoundaryReached(2, EncodeDate(2024, 2, 1)));
    EXPECT_TRUE(QuarterBoundaryReached(12, EncodeDate(2024, 1, 1)));
}

TEST_F(ConversionExportTest, TimeRowsKeepToTheWindow)
{
    TConversionExport e(Options(rHour, ddSL));
    const QStringList two = e.Lines(EncodeDate(2024, 8, 1), EncodeDate(2024, 8, 3));
    ASSERT_EQ(two.size(), 8 + 48);
    EXPECT_TRUE(two[8].startsWith("01.08.2024 00:00;01.08.2024 01:00;"));
    EXPECT_TRUE(two.last().startsWith("02.08.2024 23:00;03.08.2024 00:00;"));
    // Inside a day only the whole intervals between start and end.
    const TDateTime d = EncodeDate(2024, 8, 1);
    EXPECT_EQ(e.Lines(d + 6.5 / 24, d + 9.25 / 24).size(), 8 + 2);
    TConversionExport step(Options(rStep, ddSL)), quarter(Options(rQuarter, ddSL));
    EXPECT_EQ(step.Lines(d, d + 1).size(), 8 + 96);
    EXPECT_EQ(step.Lines(d, d + 1).mid(8), quarter.Lines(d, d + 1).mid(8));
    TConversionExport none(Options(rTSMonth, ddSL));
    EXPECT_EQ(none.Lines().size(), 8);
}

TEST_F(ConversionExportTest, QuarterAndYearRowsFollowTheCalculation)
{
    const QStringList q = TConversionExport(Options(rQuarterYear, ddSL)).Lines();
    ASSERT_EQ(q.size(), 8 + 6);
    EXPECT_TRUE(q[8].startsWith("01.07.2024;01.10.2024;"));
    const QStringList y = TConversionExport(Options(rYear, ddSL)).Lines();
    ASSERT_EQ(y.size(), 8 + 2);
    EXPECT_TRUE(y[9].startsWith("01.07.2025;01.07.2026;"));  // not cut at the calculation's end
}

TEST_F(ConversionExportTest, CsvFilesReadWithPythonAndSumsAgree)
{
    const QString dir = NewTempFolder(QStringLiteral("convcsv"));
    QStringList files;
    auto write = [&](TResolution r, const QString& name, TDateTime a = 0, TDateTime b = 0) {
        TConversionExportOptions o = Options(r);
        o.FileName = dir + "/" + name;
        TConversionExport e(o);
        ASSERT_TRUE(e.Run(a, b));
        files << o.FileName;
    };
    const TDateTime w0 = EncodeDate(2025, 2, 27), w1 = EncodeDate(2025, 3, 2);
    write(rMonth, "month.csv");
    write(rHour, "hour.csv");
    write(rQuarterYear, "quarter.csv");
    write(rYear, "year.csv");
    write(rStep, "step.csv", w0, w1);
    write(rHour, "hourwin.csv", w0, w1);
    QFile f(files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().endsWith("\r\n"));
    QProcess py;
    py.start(Python3(), QStringList{DataFile("results/check_conversion_csv.py")} + files);
    ASSERT_TRUE(py.waitForFinished(WaitLimitMs));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardOutput().toStdString() << py.readAllStandardError().toStdString();
}

TEST_F(ConversionExportTest, DerivedFileNames)
{
    TConversionExport e(Options(rMonth));
    EXPECT_EQ(e.FileName(FixedNow()), "plant-14_12_26-17_45.csv");
    Pid->SetCSVDumpPath(QStringLiteral("C:\\dumps\\flows.txt"));
    EXPECT_EQ(e.FileName(FixedNow()), "C:/dumps/flows.csv");
    Pid->SetCSVDumpPath(QStringLiteral("/dumps/"));
    EXPECT_EQ(e.FileName(FixedNow()), "/dumps/plant-14_12_26-17_45.csv");
}

// A file named by the program (no name given): the user is told where it went.
TEST_F(ConversionExportTest, AFileTheProgramNamesIsToldWhereItWent)
{
    const QString dir = NewTempFolder(QStringLiteral("convnamed"));
    Pid->SetCSVDumpPath(dir + QStringLiteral("/flows.txt"));
    TConversionExportOptions o = Options(rYear);
    o.Destination = ddFile;
    o.FileName.clear();
    THeadlessDialogs::Clear();
    ASSERT_TRUE(TConversionExport(o).Run());
    EXPECT_TRUE(QFileInfo::exists(dir + "/flows.csv"));
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg,
              QStringLiteral("The energy conversion was exported to \"%1\".").arg(QDir::toNativeSeparators(dir + "/flows.csv")));
    // A name given by the caller is not told again.
    o.FileName = dir + "/given.csv";
    THeadlessDialogs::Clear();
    ASSERT_TRUE(TConversionExport(o).Run());
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
}

TEST_F(ConversionExportTest, DashboardExtractionUsesItsOwnFormats)
{
    const TFormatSettings before = FormatSettings();
    QStringList sl{"stale"};
    ExtractInternalHourlyValues(sl, rHour, QStringLiteral("/projects/plant.kxpx"));
    ASSERT_EQ(sl.size(), 8 + 549 * 24);  // every hour of the 18 months
    const QString d = QString(FormatSettings().DateSeparator);
    EXPECT_TRUE(sl[8].startsWith("01" + d + "07" + d + "2024 00:00;01" + d + "07" + d + "2024 01:00;3;4,5")) << sl[8].toStdString();
    EXPECT_EQ(FormatSettings().ShortDateFormat, before.ShortDateFormat);
    EXPECT_EQ(FormatSettings().DecimalSeparator, before.DecimalSeparator);
}

TEST_F(ConversionExportTest, ImbalanceFiguresOverSitesAndYears)
{
    EXPECT_TRUE(HasMissingDemand(100));
    EXPECT_FALSE(HasMissingDemand(900));
    EXPECT_FALSE(HasMissingProduction(100));
    EXPECT_EQ(GetMissingDemand(100, 0, -1), nullptr);
    TTimeValue* all = GetMissingDemand(100, 1, -1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(GetMissingDemand(100, 1, -1), all);  // the cached sum
    // Month 15 is October 2025: the month's energy, without an extra hour of the
    // value at the month's end.
    EXPECT_DOUBLE_EQ(GetMonthMissingDemand(100, 15, -1), 2 * 744.0);
    EXPECT_DOUBLE_EQ(GetMonthMissingDemand(100, 15, 0), 2 * 744.0);
    EXPECT_EQ(GetMonthMissingDemand(100, 14, -1), 0);
    EXPECT_EQ(GetMonthMissingDemand(100, 3, -1), 0);   // year 0 has no series
    EXPECT_EQ(GetMonthMissingDemand(100, 15, 5), 0);   // no such site
    EXPECT_EQ(GetMonthMissingProduction(100, 15, -1), 0);
}

TEST_F(ConversionExportTest, FileDestinationFailures)
{
    const QString dir = NewTempFolder(QStringLiteral("convfail"));
    TConversionExportOptions o = Options(rYear);
    o.FileName = dir + "/locked.csv";
    QFile locked(o.FileName);
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.write("keep");
    locked.close();
    locked.setPermissions(QFileDevice::ReadOwner);
    const QString missing = dir + "/missing/flows.csv";
    {
        TConversionExportOptions m = o;
        m.FileName = missing;
        EXPECT_THROW(TConversionExport(m).Run(), EInOutError);
    }
    if (locked.open(QIODevice::ReadWrite)) GTEST_SKIP() << "this user may write a write-protected file";
    THeadlessDialogs::Clear();
    EXPECT_FALSE(TConversionExport(o).Run());
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg, "The file is either used by another user or it is write protected");
    ASSERT_TRUE(locked.open(QIODevice::ReadOnly));
    EXPECT_EQ(locked.readAll(), "keep");  // nothing written
}

// After a failed calculation (or before any) the export says so instead of stopping on
// the first market or unit whose results are missing.
TEST_F(ConversionExportTest, AnAlternativeThatIsNotCalculatedIsNamed)
{
    Main->ForceCalulation = true;  // as a failed run leaves the alternative
    THeadlessDialogs::Clear();
    TConversionExportOptions o = Options(rYear);
    o.Destination = ddClipboard;
    EXPECT_FALSE(TConversionExport(o).Run());
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg,
              "The alternative \"Base\" is not calculated. Calculate it before exporting its energy conversion.");
    Main->ForceCalulation = false;
    EXPECT_TRUE(TConversionExport(o).Run());
}

}  // namespace
}  // namespace kx::test
