// The hydraulic-transmission export on a two-site project: a simple line followed by
// two pipes, the head lines and columns, the values at each resolution (checked
// against the fixture's own figures), the export's own decimal mark, a locked file,
// and the file read back with Python's csv module.
#include "tests/results/ResultsFixture.h"

#include "results/TransmissionExport.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"

#include <sys/file.h>

namespace kx::test {
namespace {

// Quarter-hour k of the calculation: A to B sends 2, 3, 4, 5 MW in the four quarters
// of every hour.
double PipeAB(int64_t k) { return 2 + double(k % 4); }

// Adds a second site and three heat lines from North to South to the calculated project, then sets
// their results directly. The monthly arrays and the time series disagree on purpose of the
// checks: July is 100 in the array, but 3.5 MW over 744 hours, 2604 MWh, in the series. A cell's
// value therefore shows which source the export read.
class TransmissionExportTest : public ResultsProject {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the lines need its Main and its site North.
        ResultsProject::SetUp();
        TKVSubData* sites = nullptr;
        for (int32_t i = 0; i < Main->Root().Count(); ++i)
            if (Main->Root().Items(i).BaseID() == ridSitesDataCalc) sites = &Main->Root().Items(i);
        // A failed assertion leaves SetUp at once, and GoogleTest then skips the test body, so the
        // null pointer is never used.
        ASSERT_TRUE(sites);
        auto& sn = static_cast<TKVSubData&>(sites->SubData().AddItem());
        sn.SetDataClassName(QStringLiteral("TSitedata"));
        South = static_cast<TSitedata*>(sn.BaseData());
        South->SetDataName(QStringLiteral("South"));
        TKVSubData& lines = ConvRootNode(*Main, "TKVBaseData", ridTransmissionCalc);
        // Only BothWays and Kind differ between the lines. The returned pointer stays owned by the
        // project tree.
        const auto add = [&](const char* Name, TTransType Kind, bool BothWays) {
            auto& n = static_cast<TKVSubData&>(lines.SubData().AddItem());
            n.SetDataClassName(QStringLiteral("TTransmissionData"));
            auto& t = *static_cast<TTransmissionData*>(n.BaseData());
            t.SetDataName(QString::fromLatin1(Name));
            t.SetDemandType(dtHeat);
            t.SetFuelId(100);
            t.SetTransType(Kind);
            t.SetSiteA(Site->UniqueID());
            t.SetSiteB(South->UniqueID());
            t.SetSiteBCanTransmitToA(BothWays);
            return &t;
        };
        Simple = add("Simple", ttSimple, false);
        Pipe1 = add("Pipe1", ttHydraulic, false);
        Pipe2 = add("Pipe2", ttHydraulic, true);
        Main->RootDataRegister().UpdateInternalData(0, 0);
        const TDateTime start = EncodeDate(2024, 7, 1);
        for (TTransmissionData* t : {Simple, Pipe1, Pipe2}) {
            // The arrays get their 18 months before SetItem fills indexes 0 to 17.
            t->InitializeResultArray(18);
            for (int32_t m = 0; m < 18; ++m) {
                t->MTransmittedAB().SetItem(m, 100 + m);
                t->MLossAB().SetItem(m, 1 + m);
                if (t == Pipe2) t->MTransmittedBA().SetItem(m, 50 + m);
                // Pump work rises by 0.5 a month, so month 15, October 2025, holds 7.5.
                if (t != Simple) t->MWorkOfPumps().SetItem(m, 0.5 * m);
            }
            for (int32_t y = 0; y < 2; ++y) {
                const TDateTime y0 = IncMonth(start, 12 * y), y1 = std::min(IncMonth(y0, 12), EncodeDate(2026, 1, 1));
                // k counts quarter hours from the calculation's start, 96 a day: 0 to 35039 in the
                // first year slot, 35040 to 52703 in the second.
                const int64_t k0 = std::llround((y0 - start) * 96), k1 = std::llround((y1 - start) * 96);
                // Builds one series over the current year slot from a function of k, closed by a
                // zero at the slot's end.
                const auto series = [&](auto value) {
                    auto s = std::make_unique<TTimeValue>();
                    for (int64_t k = k0; k < k1; ++k) s->InsertTimeValue(start + double(k) / 96, value(k));
                    s->InsertTimeValue(y1, 0);
                    return s;
                };
                t->SetATransmittedTimeSeriesAB(y, series(PipeAB));
                t->SetALossTimeSeriesAB(y, series([](int64_t) { return 0.25; }));
                // The simple line has no hydraulic results and gets only transmission and loss.
                if (t == Simple) continue;
                if (t == Pipe2) t->SetATransmittedTimeSeriesBA(y, series([](int64_t) { return 1.0; }));
                t->SetAWorkOfPumpsTimeSeries(y, series([](int64_t) { return 0.1; }));
                // The gradient differs between the years, so a row that read the wrong year's
                // series would show it.
                t->SetAPressureGradientTimeSeries(y, series([y](int64_t) { return y == 0 ? 100.0 : 200.0; }));
                t->SetAPressureDifferenceTimeSeries(y, series([](int64_t) { return 1.5; }));
                t->SetAFlowVelocityTimeSeries(y, series([](int64_t) { return 12.5; }));
                // Alternates between 0 and 1, which gives a mean of 0.5 over a month.
                t->SetAVolumeFlowRateTimeSeries(y, series([](int64_t k) { return double(k % 2); }));
            }
        }
    }

    // The default ddSL hands the lines to the string list passed to Run. A file export needs
    // ddFile and a FileName.
    static TTransmissionExportOptions ExportOptions(TResolution Res, TDataDestination Dest = ddSL)
    {
        TTransmissionExportOptions o;
        o.Format.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        o.Format.DateSeparator = QLatin1Char('.');
        o.Format.ShortTimeFormat = QStringLiteral("hh:nn");
        o.Format.LongTimeFormat = QStringLiteral("hh:nn");
        o.DecimalChar = QLatin1Char(',');
        o.Resolution = Res;
        o.Destination = Dest;
        o.ProjectFile = QStringLiteral("/projects/plant.kxpx");
        return o;
    }
    // EXPECT does not stop here, so after a failed Run the caller still gets the list; the size
    // checks in the tests then catch it.
    QStringList Lines(TResolution Res)
    {
        TTransmissionExport e(ExportOptions(Res));
        e.Now = FixedNow;
        QStringList sl;
        EXPECT_TRUE(e.Run(&sl));
        return sl;
    }
    // Empty parts are kept, so a line that ends with the separator yields one empty cell more than
    // it has columns.
    static QStringList Cells(const QString& Line) { return Line.split(QLatin1Char(';')); }

    TSitedata* South = nullptr;
    TTransmissionData *Simple = nullptr, *Pipe1 = nullptr, *Pipe2 = nullptr;
};

TEST_F(TransmissionExportTest, HeadLinesAndColumns)
{
    // Kept to check at the end that the export, which writes its own decimal mark, leaves the
    // global separators as they were.
    const TFormatSettings before = FormatSettings();
    const QStringList sl = Lines(rMonth);
    ASSERT_EQ(sl.size(), 6 + 18);
    EXPECT_EQ(sl[0], "plant.kxpx");
    EXPECT_EQ(sl[1], "Exported hydraulic transmissions;14.12.2026;17:45");
    EXPECT_EQ(sl[2], "");
    // Simple: AB and loss AB; Pipe1: AB, loss AB and five hydraulic; Pipe2 also BA.
    const QStringList names = Cells(sl[3]);
    // Two time columns, then Simple at 2 and 3, Pipe1 at 4 to 10, Pipe2 at 11 to 18, and the empty
    // cell at 19.
    ASSERT_EQ(names.size(), 2 + 2 + 7 + 8 + 1);
    EXPECT_EQ(names.mid(0, 5), (QStringList{"", "", "Simple", "Simple", "Pipe1"}));
    EXPECT_EQ(names[11], "Pipe2");
    EXPECT_EQ(names.last(), "");  // every line from the fourth on ends with the separator
    const QStringList headers = Cells(sl[4]);
    EXPECT_EQ(headers.mid(2, 9),
              (QStringList{"Transmission from North to South", "Transmission Losses North to South",
                           "Transmission from North to South", "Transmission Losses North to South", "Work of Pumps - ",
                           "Pressure Gradient", "Total Pressure Drop - ", "Flow Velocity - ", "Volume Flow Rate - "}));
    // In a line that sends both ways, the opposite direction stands right after the first, before
    // the losses.
    EXPECT_EQ(headers[12], "Transmission from South to North");
    EXPECT_EQ(Cells(sl[5]).mid(2, 9), (QStringList{"MWh", "MWh", "MWh", "MWh", "MWh", "Pa/m", "bar", "m/s", "m³/h"}));
    // Month rows: the monthly arrays for energy, the year's own series for the means,
    // the export's decimal mark, a midnight start without time.
    const QStringList jul = Cells(sl[6]);
    EXPECT_EQ(jul.mid(0, 4), (QStringList{"01.07.2024", "01.08.2024", "100", "1"}));
    EXPECT_EQ(jul.mid(6, 5), (QStringList{"0", "100", "1,5", "12,5", "0,5"}));
    // Six head lines, then month 15 counted from July 2024.
    const QStringList oct25 = Cells(sl[6 + 15]);
    EXPECT_EQ(oct25[0], "01.10.2025");
    EXPECT_EQ(oct25.mid(6, 3), (QStringList{"7,5", "200", "1,5"}));  // second year's gradient
    EXPECT_EQ(FormatSettings().DecimalSeparator, before.DecimalSeparator);
    EXPECT_EQ(FormatSettings().ThousandSeparator, before.ThousandSeparator);

    // Two alternatives: the alternative's name follows the file name.
    KVMainList().Add().SetAltName(QStringLiteral("Variant"));
    // Makes the first project current again, so that "Base" is the name expected in the head line.
    SetCurrentKVMain(Main);
    EXPECT_EQ(Lines(rYear)[0], "plant.kxpx;Base");
}

TEST_F(TransmissionExportTest, ResolutionsAndTheirValues)
{
    struct TCase {
        // Rows leaves out the six head lines. Zero rows means that only the head lines come out
        // for that resolution.
        TResolution Res;
        int32_t Rows;
        QString FirstStart, FirstEnd, PipeAB;
    };
    // The sum of 100 to 111 is 1266. The year row takes the monthly array, whereas the
    // quarter-year row below expects the integral of the series, 7728.
    const double year0 = (100 + 111) * 12 / 2.0;  // months 0..11 of the monthly array
    // The first quarter hour is 2 MW. rStep shows that power itself, rQuarter its energy, 2 * 0.25
    // = 0.5. The first hour averages 3.5 MW, and a day makes 3.5 * 24 = 84.
    const TCase cases[] = {
        {rYear, 2, "01.07.2024", "01.07.2025", FloatToStr(year0)},
        // July to September is one quarter: the integral of 3.5 MW over 92 days.
        {rQuarterYear, 6, "01.07.2024", "01.10.2024", FloatToStr(3.5 * 92 * 24)},
        {rDay, 549, "01.07.2024", "02.07.2024", "84"},
        {rHour, 549 * 24, "01.07.2024", "01.07.2024 01:00", "3,5"},
        {rStep, 549 * 96, "01.07.2024", "01.07.2024 00:15", "2"},
        {rQuarter, 549 * 96, "01.07.2024", "01.07.2024 00:15", "0,5"},
        {rTSMonth, 0, "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Res));
        const QStringList sl = Lines(c.Res);
        ASSERT_EQ(sl.size(), 6 + c.Rows);
        // Without rows there is no sl[6] to read.
        if (!c.Rows) continue;
        const QStringList first = Cells(sl[6]);
        EXPECT_EQ(first[0], c.FirstStart);
        EXPECT_EQ(first[1], c.FirstEnd);
        // The expected text is turned to the decimal comma that the export writes.
        EXPECT_EQ(first[4], c.PipeAB.contains('.') ? QString(c.PipeAB).replace('.', ',') : c.PipeAB);
        EXPECT_EQ(first.size(), 2 + 2 + 7 + 8 + 1);
    }
    // The last quarter row ends at the calculation's end.
    EXPECT_EQ(Cells(Lines(rQuarterYear).last())[1], "01.01.2026");
    // With an hourly step the hour's cell is the step's value, not the integral.
    Pid->SetCalcPeriodLengthMinutes(60);
    EXPECT_EQ(Cells(Lines(rHour)[7])[4], "2");
}

TEST_F(TransmissionExportTest, FileIsReadByPythonAndALockedFileIsKept)
{
    const QString dir = NewTempFolder(QStringLiteral("transexport"));
    TTransmissionExportOptions o = ExportOptions(rMonth, ddFile);
    o.FileName = dir + "/pipes.csv";
    TTransmissionExport e(o);
    e.Now = FixedNow;
    ASSERT_TRUE(e.Run());
    QFile f(o.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Closed here because the same QFile is opened again at the end to compare the content.
    f.close();
    EXPECT_TRUE(bytes.startsWith("plant.kxpx\r\nExported hydraulic transmissions;"));
    // In UTF-8 another byte would stand between the "m" and \xb3, so this match fails for a UTF-8
    // file.
    EXPECT_TRUE(bytes.contains("m\xb3/h;"));  // the system code page, not UTF-8
    // A second, independent reader checks the 24 lines, the blank third one, equal widths from the
    // fourth on, and the Simple column, whose months add up to 1953.
    const QString script = QStringLiteral(
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),delimiter=';'))\n"
        "assert len(rows)==24,len(rows)\n"
        "assert rows[2]==[],rows[2]\n"
        "w=len(rows[3])\n"
        "assert all(len(r)==w and r[-1]=='' for r in rows[3:]),'widths'\n"
        "assert rows[5][10]=='m\\u00b3/h',rows[5][10]\n"
        "assert sum(float(r[2].replace(',','.')) for r in rows[6:])==sum(100+m for m in range(18))\n"
        "print('ok')\n");
    QProcess py;
    // With -c, Python puts the file name in sys.argv[1], where the script looks for it.
    py.start(Python3(), {"-c", script, o.FileName});
    ASSERT_TRUE(py.waitForFinished(WaitLimitMs));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    // Another program holds the file: a message, the file as it was.
    QFile other(o.FileName);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    // A flock lock belongs to the open file, not to the process, so this handle conflicts with the
    // export's own even inside one program. LOCK_NB makes the call fail instead of waiting.
    ASSERT_EQ(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
    // Emptied so that the count below covers just the messages of this export.
    THeadlessDialogs::Clear();
    TTransmissionExportOptions o2 = o;
    // Another resolution would give other content, so an overwritten file could not pass the
    // comparison at the end.
    o2.Resolution = rYear;
    EXPECT_FALSE(TTransmissionExport(o2).Run());
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg, o.FileName + " is locked");
    ::flock(other.handle(), LOCK_UN);
    other.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

}  // namespace
}  // namespace kx::test
