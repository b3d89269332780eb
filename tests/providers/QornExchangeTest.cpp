// The partner's exchange folder: delivery files on winter, summer and clock-change days
// (read by Python's csv module), the file sent last read back, the partner's plans and
// heat bid curves, and the choice of the best point of a curve.
#include "providers/files/DataProviderQorn.h"

#include "foundation/QELTimeZoneRules.h"
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "document/ObjectStreaming.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Drives the exchange provider against a temporary folder and checks both the files it writes and
// what it reads back from them. The fixture builds the folder tree and points a provider with a
// settable clock at it; tests then deliver data or place partner files there and call the update
// methods. Outgoing files are named by the clock, so it has to be set before a delivery. Other
// tests cover streaming and copying of the settings and, without any folder, the choice of a point
// on a bid curve.
QStringList PythonCsvRows(const QString& File)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys\nwith open(sys.argv[1], newline='') as f:\n"
                            "    for r in csv.reader(f, delimiter=';'): print('|'.join(r))\n"),
             File});
    p.waitForFinished();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    // Python's error text becomes an extra row, so a failed read shows up in the caller's
    // comparison instead of looking like a short file.
    if (!err.isEmpty()) out << QStringLiteral("<error> ") + err;
    return out;
}

// Returns void because ASSERT_TRUE requires it. A failed open leaves only this helper, and the
// calling test carries on.
void WriteText(const QString& File, const QByteArray& Text)
{
    QDir().mkpath(QFileInfo(File).absolutePath());
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
}

// The exchange with a clock of the test's choosing.
class TTestQorn : public TDataProviderQorn {
public:
    // Set this before each delivery: the time ends up in the file name, and two deliveries at the
    // same time would get the same name.
    TDateTime At = 0;

protected:
    TDateTime CurrentTime() const override { return At; }
};

class QornExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The outgoing folder must exist beforehand, as a delivery raises an exception without it.
        QDir(FTmp.path()).mkpath("til_qorn");
        QDir(FTmp.path()).mkpath("til_qorn_historisk");
        QDir(FTmp.path()).mkpath("fra_qorn");
        P.SetQornPath(FTmp.path());
        P.SetPlantPrefix("ZKW");
    }
    QString F(const QString& Name) const { return FTmp.path() + QLatin1Char('/') + Name; }
    QTemporaryDir FTmp;
    TTestQorn P;
    QString Emsg;
};

TEST_F(QornExchange, DeliveryLinesOnWinterSummerAndClockChangeDays)
{
    const TTZI cph = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
    struct Case {
        TDateTime Day;
        int Hours;
        const char* First;
        const char* Last;
    };
    TTimeValue amount;
    // Times in the file stay at UTC+1 all year. Local midnight on 15 June is UTC+2, hence 23:00
    // the day before. 27 October starts in summer time and ends in winter time, giving 25 hours
    // from 23:00 to 23:00; 31 March does the reverse and has 23, from 00:00 to 22:00.
    for (const Case& c : {Case{EncodeDate(2024, 1, 15), 24, "2024-01-15 00:00:00", "2024-01-15 23:00:00"},
                          Case{EncodeDate(2024, 6, 15), 24, "2024-06-14 23:00:00", "2024-06-15 22:00:00"},
                          Case{EncodeDate(2024, 10, 27), 25, "2024-10-26 23:00:00", "2024-10-27 23:00:00"},
                          Case{EncodeDate(2024, 3, 31), 23, "2024-03-31 00:00:00", "2024-03-31 22:00:00"}}) {
        amount.Clear();
        for (int h = 0; h < 24; ++h) amount.InsertTimeValue(c.Day + h / 24.0, h + 0.5);
        const QStringList lines = P.DeliveryLines(c.Day, c.Day + 1, amount, false, cph);
        // Two heading lines come before the hours. The assertion stops the test before the
        // indexing below could run past a shorter list.
        ASSERT_EQ(lines.size(), c.Hours + 2) << FormatDateTime("yyyy-mm-dd", c.Day).toStdString();
        EXPECT_EQ(lines[0], "TIMEPOINT;ZKW_VARMEPROGNOSE_KOEB");
        EXPECT_EQ(lines[1], "UTC+1;MWh");
        EXPECT_EQ(lines[2], QString(c.First) + ";0.50000");
        EXPECT_TRUE(lines.last().startsWith(c.Last)) << lines.last().toStdString();
    }
    // The day the clocks go back repeats the last value.
    const QStringList back = P.DeliveryLines(EncodeDate(2024, 10, 27), EncodeDate(2024, 10, 28), amount, true, cph);
    // The fourth argument, true here and false in the loop, selects the heading without _KOEB.
    EXPECT_EQ(back[0], "TIMEPOINT;ZKW_VARMEPROGNOSE");
    EXPECT_EQ(back.last().section(';', 1), back[back.size() - 2].section(';', 1));
}

TEST_F(QornExchange, ADeliveryGoesOutWithItsHistoryAndTheLastSentIsReadBack)
{
    const TDateTime day = EncodeDate(2024, 1, 15);
    TDayAheadData first, second;
    for (int h = 0; h < 24; ++h) {
        first.HourlyBids().Amount().InsertTimeValue(day + h / 24.0, 1);
        // Eighths are exact in binary and survive the five decimals of the file, so the values can
        // be compared for equality: hour 1 gives 2.125 and hour 12 gives 3.5.
        second.HourlyBids().Amount().InsertTimeValue(day + h / 24.0, 2 + h / 8.0);
    }
    P.At = EncodeDateTime(2024, 1, 14, 9, 5, 0, 0);
    ASSERT_TRUE(P.DeliverDayAheadData(0, day, day + 1, first, false, false, Emsg));
    P.At = EncodeDateTime(2024, 1, 14, 9, 45, 30, 0);
    ASSERT_TRUE(P.DeliverDayAheadData(0, day, day + 1, second, false, false, Emsg));
    EXPECT_EQ(QDir(F("til_qorn")).entryList(QDir::Files),
              QStringList({"ZKW_Koeb_20240114090500.csv", "ZKW_Koeb_20240114094530.csv"}));
    const QStringList rows = PythonCsvRows(F("til_qorn_historisk/ZKW_Koeb_20240114094530.csv"));
    // Two headings and 24 hours. Row 2 is hour 0, so row 3 below is 01:00.
    ASSERT_EQ(rows.size(), 26);
    EXPECT_EQ(rows[0], "TIMEPOINT|ZKW_VARMEPROGNOSE_KOEB");
    EXPECT_EQ(rows[3], "2024-01-15 01:00:00|2.12500");

    TDayAheadData in;
    in.HourlyBids().Amount().InsertTimeValue(day + 0.5, 99);  // in the period: removed
    ASSERT_TRUE(P.UpdateDayAheadData(0, day, day + 1, in, false, Emsg));
    const TTimeValue& a = in.HourlyBids().Amount();
    // 2.125 comes from the second delivery; the first held 1 for every hour, so the later file is
    // the one read.
    EXPECT_EQ(a.Value(day + 1 / 24.0), 2.125);
    EXPECT_EQ(a.Value(day + 12 / 24.0), 3.5);
    EXPECT_EQ(a.Times().back(), day + 1);  // closed with a 0 an hour after the last hour
    EXPECT_EQ(a.ValuesArray().back(), 0);
    // The series also gets a point one hour before the period, at 23:00 on the 14th.
    EXPECT_EQ(a.Times().front(), day - 1 / 24.0);

    // Nothing sent as a prognosis: nothing read; a missing outgoing folder raises.
    TDayAheadData prog;
    ASSERT_TRUE(P.UpdateDayAheadData(0, day, day + 1, prog, true, Emsg));
    EXPECT_EQ(prog.HourlyBids().Amount().Count(), 0);
    QDir(F("til_qorn")).removeRecursively();
    EXPECT_THROW(P.DeliverDayAheadData(0, day, day + 1, second, false, true, Emsg), Exception);
}

// A simulated trading day names its files by the trading clock, not the wall clock.
TEST_F(QornExchange, OutgoingFilesAreNamedByTheTradingClock)
{
    const TDateTime day = EncodeDate(2024, 1, 15);
    TDayAheadData plan;
    for (int h = 0; h < 24; ++h) plan.HourlyBids().Amount().InsertTimeValue(day + h / 24.0, 1);
    // Uses the plain provider, not TTestQorn, whose override would bypass the clock under test.
    TDataProviderQorn real;
    real.SetQornPath(FTmp.path());
    real.SetPlantPrefix("ZKW");
    SimulatedTimeTestMode = true;
    SimulatedNow = EncodeDateTime(2024, 1, 14, 10, 1, 0, 0);
    // The result is kept rather than asserted at once: a failing assertion leaves the test, and
    // the global simulation switch would stay on for the tests that follow.
    const bool sent = real.DeliverDayAheadData(0, day, day + 1, plan, false, false, Emsg);
    SimulatedTimeTestMode = false;
    ASSERT_TRUE(sent) << Emsg.toStdString();
    EXPECT_EQ(QDir(F("til_qorn")).entryList(QDir::Files), QStringList({"ZKW_Koeb_20240114100100.csv"}));
}

TEST_F(QornExchange, PlansFillTheFiveItemsAndEndWithZero)
{
    ASSERT_EQ(P.ProviderItems().Count(), 5);
    EXPECT_EQ(P.ProviderItems().GetItems(1).Name(), "ZKW_HEAT_PROD");
    EXPECT_EQ(P.ProviderItems().GetItems(1).UID(), P.HeatDeliveryUid());
    EXPECT_TRUE(P.HeatTrader());
    EXPECT_FALSE(P.SupportsBlockBid(false));
    // The time of day passed in is dropped: 15 January plus 0.7 still gives 10:30 on that day.
    EXPECT_EQ(P.DayAheadDeadLine(EncodeDate(2024, 1, 15) + 0.7), EncodeDate(2024, 1, 15) + 10.5 / 24);
    // Numbers use a decimal comma, and NAN leaves out the point for that column only: 01:00 gets
    // no production while its price of 301 is kept.
    WriteText(F("fra_qorn/QORN_ZKW_HEAT_PREL_2024-01-14-a.csv"),
              "TIME;ZKW_HEAT_PROD;ZKW_HEAT_PRICE_AVERAGE\nunit;MWh;DKK\n"
              "2024-01-15 00:00;1,5;300\n2024-01-15 01:00;NAN;301\n2024-01-15 23:00;4;302\n");
    // Gives 23:00 a second time; its 5 replaces the 4 of the preliminary file.
    WriteText(F("fra_qorn/QORN_ZKW_HEAT_PROD_2024-01-14-b.csv"),
              "TIME;ZKW_HEAT_PROD\nunit;MWh\n2024-01-15 23:00;5,0\n");
    ASSERT_TRUE(P.UpdateProviderData(EncodeDate(2024, 1, 15), EncodeDate(2024, 1, 16), Emsg));
    const TTimeValue& prod = P.ProviderItems().GetItems(1).TS();
    EXPECT_EQ(prod.Times(), (std::vector<double>{EncodeDate(2024, 1, 15), EncodeDate(2024, 1, 15) + 23 / 24.0,
                                                 EncodeDate(2024, 1, 16)}));
    EXPECT_EQ(prod.ValuesArray(), (std::vector<double>{1.5, 5, 0}));
    // Three prices plus the closing point. The item checked next has no column in either file and
    // stays empty, without even a closing zero.
    EXPECT_EQ(P.ProviderItems().GetItems(0).TS().Count(), 4);
    EXPECT_EQ(P.ProviderItems().GetItems(2).TS().Count(), 0);
}

TEST_F(QornExchange, HeatBidCurvesInMWhFromTheLastFileOfTheDayBefore)
{
    WriteText(F("fra_qorn/QORN_ZKW_HEAT_BID_2024-01-14-1.csv"), "h\nh\n1;36;36;36\n");
    // Two heading lines are skipped, and a row counts only with exactly four fields and a nonzero
    // amount, so B, C and D drop out. Amounts are divided by 3.6 and prices multiplied by it: row
    // A gives 360 / 3.6 = 100, 100 x 3.6 = 360 and 200 x 3.6 = 720. The unreadable x in row E
    // becomes 0.
    WriteText(F("fra_qorn/QORN_ZKW_HEAT_BID_2024-01-14-2.csv"),
              "head\nhead\nA;360;100;200\nB;0;1;1\nC;1;2\nD;1;2;3;4\nE;720;110,5;x\n");
    THeatBidCurveItems curves;
    // A curve already present for the 15th, which the update must replace and not extend.
    curves.Add(EncodeDate(2024, 1, 15)).AddValues(1, 1, 1, true);
    ASSERT_TRUE(P.UpdateHeatBidCurve(0, EncodeDate(2024, 1, 15), EncodeDate(2024, 1, 17), curves, Emsg));
    ASSERT_EQ(curves.Count(), 1);  // the 16th has no file
    const THeatBidCurveItem& c = curves.GetItems(0);
    EXPECT_EQ(c.Amount(), (std::vector<double>{100, 200}));
    EXPECT_EQ(c.PriceAvg(), (std::vector<double>{360, 110.5 * 3.6}));
    EXPECT_EQ(c.PriceMarginal(), (std::vector<double>{720, 0}));
}

TEST_F(QornExchange, SettingsStreamAndCopyWithTheirItems)
{
    TMemoryStream s;
    WriteObjectToStream(s, P);
    s.SetPosition(0);
    TDataProviderQorn r;
    ReadObjectFromStream(s, r, true);
    EXPECT_EQ(r.QornPath(), FTmp.path());
    EXPECT_EQ(r.PlantPrefix(), "ZKW");
    EXPECT_EQ(r.HeatProdUid(), P.HeatProdUid());
    ASSERT_EQ(r.ProviderItems().Count(), 5);  // the read items replace those of the creation
    // The stored identifier must still lead to the same item after reading, not just equal the old
    // one.
    EXPECT_EQ(r.ProviderItems().GetItems(2).UID(), P.HeatProdUid());
    EXPECT_EQ(r.DayAheadItems().Count(), 1);
    TDataProviderQorn copy;
    copy.Assign(P);
    EXPECT_EQ(copy.AccTankUid(), P.AccTankUid());
    EXPECT_EQ(copy.QornPath(), FTmp.path());
}

TEST(QornChoice, TheCheapestPointOfTheCurveAgainstTheOwnUnits)
{
    struct Case {
        double UnitEffect;
        double BestPrice;
        double BestAmount;
    };
    for (const Case& c : {Case{12, 210, 144}, Case{6, 0, 0}}) {
        THeatBidCurveItem curve;
        curve.AddValues(144, 210, 200, true);
        curve.AddValues(240, 290, 400, false);
        QStringList debug;
        // The curve is both input and output: BestPrice and BestAmount are written to it, so each
        // case builds a new one. For the 12 unit, no purchase costs 10 x 300 = 3000, the first
        // step 6 x 200 + 4 x 300 = 2400, and both steps 6 x 200 + 4 x 400 = 2800, so the first
        // point wins.
        TDataProviderQorn::ChooseBestHeatBid(10, {TProdItem{300, c.UnitEffect, "Boiler", false}}, curve, &debug);
        EXPECT_EQ(curve.BestPrice, c.BestPrice) << c.UnitEffect;
        EXPECT_EQ(curve.BestAmount, c.BestAmount);
        EXPECT_EQ(debug.size(), 4);
        // The daily amount is spread over 24 hours: 144 / 24 = 6. The step is weighed at the third
        // value, 200, while BestPrice reports the second, 210.
        EXPECT_EQ(debug[1], "Bid_0;6;200;-1");
    }
    // Units are weighed by their price, lowest first, after every bought step.
    THeatBidCurveItem curve;
    curve.AddValues(48, 50, 250, true);  // 2 MW at 250
    // The dearer unit is listed first on purpose of the input only; the costs below still use up
    // Cheap's 8 before Dear covers the remaining 2.
    TDataProviderQorn::ChooseBestHeatBid(
        10, {TProdItem{400, 20, "Dear", false}, TProdItem{100, 8, "Cheap", false}}, curve);
    // k = 0: 8 x 100 + 2 x 400 = 1600; k = 1: 2 x 250 + 8 x 100 = 1300.
    EXPECT_EQ(curve.BestAmount, 48);
}

}  // namespace
}  // namespace kx
