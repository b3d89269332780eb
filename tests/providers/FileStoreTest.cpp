// The folder store provider's dated text files, read by Python's csv module as another
// program would, and read back: a full day and a clock-change day of hourly points, the
// bids of two units on one day, bids ending at midnight, missing files and bad lines.
#include "providers/files/DataProviderQelStoreFile.h"

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "trading/DayAheadBlockBids.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace kx {
namespace {

// The rows of a tab-separated file as Python's csv module reads them, fields joined by "|".
QStringList CsvRows(const QString& File)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys\nwith open(sys.argv[1], newline='') as f:\n"
                            "    for r in csv.reader(f, delimiter='\\t'): print('|'.join(r))\n"),
             File});
    p.waitForFinished();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (!err.isEmpty()) out << QStringLiteral("<error> ") + err;
    return out;
}

class FileStore : public ::testing::Test {
protected:
    void SetUp() override { P.SetFolder(FTmp.path()); }  // without a closing "/"
    QString F(const QString& Name) const { return FTmp.path() + QLatin1Char('/') + Name; }
    QTemporaryDir FTmp;
    TDataProviderQelStoreFile P;
    QString Emsg;
};

const TDateTime Mar5 = EncodeDate(2024, 3, 5);
const TDateTime Mar31 = EncodeDate(2024, 3, 31);  // the clock goes forward: no 02:00

TEST_F(FileStore, ADayOfHourlyPointsIsOneFileEndingAt2359AndReadsBack)
{
    struct Case {
        TDateTime Day;
        bool SkipTwo;
        int Lines;
    };
    for (const Case& c : {Case{Mar5, false, 26}, Case{Mar31, true, 25}}) {
        TTimeValue tv;
        for (int h = 0; h < 24; ++h)
            if (!(c.SkipTwo && h == 2)) tv.InsertTimeValue(c.Day + h / 24.0, 10 + h + 0.25);
        ASSERT_TRUE(P.WriteDeliverDataStr("Heat", c.Day, c.Day + 1, tv, Emsg));
        const QString name = "Heat_" + TDataProviderQelStoreFile::DateText(c.Day) + ".txt";
        const QStringList rows = CsvRows(F(name));
        ASSERT_EQ(rows.size(), c.Lines) << rows.join('\n').toStdString();
        EXPECT_EQ(rows.first(), TDataProviderQelStoreFile::DateText(c.Day));
        EXPECT_EQ(rows[1], "00:00|10.25");
        EXPECT_EQ(rows.last(), "23:59|0");
        // The next day (the period's end) gets no file.
        EXPECT_FALSE(QFile::exists(F("Heat_" + TDataProviderQelStoreFile::DateText(c.Day + 1) + ".txt")));

        TTimeValue back;
        ASSERT_TRUE(P.UpdateProviderDataStr("Heat", c.Day, c.Day + 1, back, Emsg));
        EXPECT_EQ(back.Count(), c.Lines - 1 + 1);  // the day's lines and the next midnight's 0
        EXPECT_EQ(back.Value(c.Day + 3 / 24.0), 13.25);
        EXPECT_EQ(back.Value(c.Day + (23 * 60 + 59) / 1440.0), 0);
        EXPECT_EQ(back.IndexOf(c.Day + 1), back.Count() - 1);
        EXPECT_EQ(back.ValuesArray().back(), 0);
    }
    EXPECT_EQ(CsvRows(F("Heat_05-03-2024.txt"))[1 + 13], "13:00|23.25");
}

TEST_F(FileStore, ReadsWithoutFilesGiveZeroAtEveryMidnightAndBadTextsRaise)
{
    TTimeValue tv;
    tv.InsertTimeValue(Mar5 + 0.5, 7);  // not cleared
    ASSERT_TRUE(P.UpdateProviderDataStr("None", Mar5, Mar5 + 2, tv, Emsg));
    EXPECT_EQ(tv.Times(), (std::vector<double>{Mar5, Mar5 + 0.5, Mar5 + 1, Mar5 + 2}));

    QFile f(F("Bad_05-03-2024.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("05-03-2024\n01:00  \t 1.5\n02:00\t1,5\n");
    f.close();
    TTimeValue bad;
    EXPECT_THROW(P.UpdateProviderDataStr("Bad", Mar5, Mar5 + 1, bad, Emsg), EConvertError);
    EXPECT_EQ(bad.Value(Mar5 + 1 / 24.0), 1.5);  // runs of blanks and tabs separate
}

TEST_F(FileStore, TwoUnitsOneDayTheSecondsBidsRemainAndBidsReadBack)
{
    TDayAheadData first, second;
    first.BlockBids().Add(40, 1, Mar5 + 8 / 24.0, Mar5 + 12 / 24.0, 11, false);
    first.HourlyBids().Amount().InsertTimeValue(Mar5 + 1 / 24.0, 5);
    second.BlockBids().Add(45.5, 2, Mar5 + 20 / 24.0, Mar5 + 1, 0x7fff0000, true);  // ends at midnight
    second.BlockBids().Add(50, 3, Mar5 + 1 + 1 / 24.0, Mar5 + 1 + 5 / 24.0, 13, false);  // the next day
    second.HourlyBids().Amount().InsertTimeValue(Mar5 + 2 / 24.0, 6);
    ASSERT_TRUE(P.DeliverDayAheadData(1, Mar5, Mar5 + 1, first, false, false, Emsg));
    ASSERT_TRUE(P.DeliverDayAheadData(2, Mar5, Mar5 + 1, second, false, false, Emsg));
    EXPECT_EQ(CsvRows(F("BlockBids_05-03-2024.txt")), QStringList({"20:00|00:00|45.5|2|2147418112|-1"}));
    EXPECT_FALSE(QFile::exists(F("BlockBids_06-03-2024.txt")));
    EXPECT_EQ(CsvRows(F("NoPrice_05-03-2024.txt"))[2], "02:00|6");

    // A day whose bids are gone keeps its file.
    TDayAheadData none;
    ASSERT_TRUE(P.DeliverDayAheadData(3, Mar5, Mar5 + 1, none, false, false, Emsg));
    EXPECT_EQ(CsvRows(F("BlockBids_05-03-2024.txt")).size(), 1);

    TDayAheadData in;
    in.BlockBids().Add(1, 1, Mar5 + 3 / 24.0, Mar5 + 4 / 24.0, 99, false);  // in the period: removed
    ASSERT_TRUE(P.UpdateDayAheadData(0, Mar5, Mar5 + 1, in, false, Emsg));
    ASSERT_EQ(in.BlockBids().Count(), 1);
    const TDayAheadBlockBidItem& b = in.BlockBids().GetItems(0);
    EXPECT_EQ(b.StartTime(), Mar5 + 20 / 24.0);
    EXPECT_EQ(b.EndTime(), Mar5 + 1);  // the midnight after its day, not before it
    EXPECT_EQ(b.Price(), 45.5);
    EXPECT_EQ(b.UID(), 0x7fff0000u);
    EXPECT_TRUE(b.ConvertedToNoPrice());
    EXPECT_EQ(in.HourlyBids().Amount().Value(Mar5 + 2 / 24.0), 0);  // the hourly amounts are the none delivery's

    // Lines of other writers: a seventh field, words for the flag, a UID of 0; a line of
    // five fields ends the read with false before the hourly amounts.
    QFile f(F("BlockBids_07-03-2024.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("01:00\t03:00\t10\t1\t0\ttrue\textra\n04:00\t06:00\t11\t1\t8\tfalse\n");
    f.close();
    TDayAheadData other;
    ASSERT_TRUE(P.UpdateDayAheadData(0, Mar5 + 2, Mar5 + 3, other, false, Emsg));
    ASSERT_EQ(other.BlockBids().Count(), 2);
    EXPECT_TRUE(other.BlockBids().GetItems(0).ConvertedToNoPrice());
    EXPECT_NE(other.BlockBids().GetItems(0).UID(), 0u);
    EXPECT_FALSE(other.BlockBids().GetItems(1).ConvertedToNoPrice());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("01:00\t03:00\t10\t1\t0\n");
    f.close();
    Emsg = "kept";
    TDayAheadData shortLine;
    shortLine.HourlyBids().Amount().InsertTimeValue(Mar5, 1);
    EXPECT_FALSE(P.UpdateDayAheadData(0, Mar5 + 2, Mar5 + 3, shortLine, false, Emsg));
    EXPECT_EQ(Emsg, "kept");
    EXPECT_EQ(shortLine.HourlyBids().Amount().Count(), 1);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("01:00\t03:00\t10\t1\t-4\t0\n");
    f.close();
    // A line that does not read is the read's false with its words; the bids stay as they were.
    EXPECT_FALSE(P.UpdateDayAheadData(0, Mar5 + 2, Mar5 + 3, shortLine, false, Emsg));
    EXPECT_NE(Emsg, "kept");
    EXPECT_FALSE(Emsg.isEmpty());
    EXPECT_EQ(shortLine.HourlyBids().Amount().Count(), 1);
}

TEST_F(FileStore, ReservesByTheItemsNameAndUnknownIdsTouchNothing)
{
    P.PriceAmountItems().Add("FCR", 21);
    TPriceAmountData up, down;
    up.Amount().InsertTimeValue(Mar5, 2);
    up.Price().InsertTimeValue(Mar5, 30);
    down.Amount().InsertTimeValue(Mar5, 4);
    down.Price().InsertTimeValue(Mar5, 5);
    ASSERT_TRUE(P.DeliverReserveMarketData(21, Mar5, Mar5 + 1, {&up, &down}, Emsg));
    EXPECT_EQ(QDir(FTmp.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"FCR_DownAmount_05-03-2024.txt", "FCR_DownPrice_05-03-2024.txt",
                           "FCR_UpAmount_05-03-2024.txt", "FCR_UpPrice_05-03-2024.txt"}));
    TPriceAmountData u, d;
    u.Price().InsertTimeValue(Mar5, 77);
    Emsg = "kept";
    EXPECT_FALSE(P.UpdateReserveMarketData(22, Mar5, Mar5 + 1, {&u, &d}, Emsg));
    EXPECT_EQ(Emsg, "kept");
    EXPECT_EQ(u.Price().Count(), 1);
    EXPECT_EQ(d.Amount().Count(), 0);
    ASSERT_TRUE(P.UpdateReserveMarketData(21, Mar5, Mar5 + 1, {&u, &d}, Emsg));
    EXPECT_EQ(u.Price().Value(Mar5 + 0.5), 30);
    EXPECT_EQ(d.Price().Value(Mar5 + 0.5), 5);

    // A delivery by an unknown item id writes nothing and says so; a folder that is not
    // there raises with the file's name.
    EXPECT_FALSE(P.WriteDeliverData(5, Mar5, Mar5 + 1, up.Price(), Emsg));
    EXPECT_FALSE(Emsg.isEmpty());
    P.SetFolder(FTmp.path() + "/missing/");
    P.ProviderItems().Add("Heat", 5);
    EXPECT_THROW(P.WriteDeliverData(5, Mar5, Mar5 + 1, up.Price(), Emsg), Exception);
    EXPECT_EQ(P.SeriesNames(), QStringList());
    P.SetFolder(FTmp.path());
    EXPECT_EQ(P.SeriesNames(), QStringList({"FCR_DownAmount", "FCR_DownPrice", "FCR_UpAmount", "FCR_UpPrice"}));
}

}  // namespace
}  // namespace kx
