// The local SQLite store and its provider against the sqlite3 command-line program: what
// the program writes sqlite3 reads (layout, rows, time texts) and the other way round,
// the period rules of reads and writes, failed writes that leave the table as it was,
// and the provider's tables of bids and reserves.
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/files/DataProviderSqliteHandler.h"

#include "document/ObjectStreaming.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "tests/support/Sqlite3Cli.h"
#include "tests/support/TestSupport.h"
#include "tests/trading/TradingFixture.h"
#include "trading/DayAheadBlockBids.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace kx {
namespace {

using H = TDataProviderSqliteHandler;
using test::Sqlite3;

TDateTime At(int d, int h, int m = 0, int s = 0) { return EncodeDateTime(2024, 3, d, h, m, s, 0); }

TTimeValue Series(std::initializer_list<std::pair<TDateTime, double>> Points)
{
    TTimeValue tv;
    for (const auto& [t, v] : Points) tv.InsertTimeValue(t, v);
    return tv;
}

std::vector<std::pair<TDateTime, double>> Points(const TTimeValue& tv)
{
    std::vector<std::pair<TDateTime, double>> out;
    for (size_t i = 0; i < tv.Times().size(); ++i) out.emplace_back(tv.Times()[i], tv.ValuesArray()[i]);
    return out;
}

class SqliteStore : public ::testing::Test {
protected:
    QTemporaryDir FTmp;
    QString File() const { return FTmp.path() + QStringLiteral("/store.db"); }
};

TEST_F(SqliteStore, WrittenStoreIsReadBySqlite3WithItsLayoutAndTimeTexts)
{
    H h(File(), QString());
    QString emsg = QStringLiteral("old");
    ASSERT_TRUE(h.WriteDeliverDataStr("Heat demand", At(5, 0), At(6, 0),
                                      Series({{At(5, 0), 1.5}, {At(5, 6, 30, 15), 2}, {At(7, 0), 9}}), emsg))
        << emsg.toStdString();
    EXPECT_TRUE(emsg.isEmpty());
    TDayAheadBlockBids bids;
    bids.Add(45.5, 3, At(5, 8), At(5, 12), 17, true);
    ASSERT_TRUE(h.WriteBlockBidDataStr("BlockBid_17", At(5, 0), At(6, 0), bids, emsg)) << emsg.toStdString();

    EXPECT_EQ(Sqlite3(File(), ".schema"),
              QStringList({"CREATE TABLE IF NOT EXISTS \"Heat demand\" (\"TimeStamp\" TIMESTAMP NOT NULL PRIMARY KEY, "
                           "\"Value\" Flow NOT NULL);",
                           "CREATE TABLE IF NOT EXISTS \"BlockBid_17\" (\"StartTimeStamp\" TIMESTAMP NOT NULL PRIMARY "
                           "KEY, \"EndTimeStamp\" TIMESTAMP NOT NULL, \"Price\" Flow NOT NULL, \"Amount\" Flow NOT "
                           "NULL);"}));
    // Midnight is the bare date; the point outside the period is not written.
    EXPECT_EQ(Sqlite3(File(), "SELECT TimeStamp, typeof(TimeStamp), Value FROM \"Heat demand\" ORDER BY 1;"),
              QStringList({"2024-03-05|text|1.5", "2024-03-05 06:30:15|text|2"}));
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM BlockBid_17;"),
              QStringList({"2024-03-05 08:00:00|2024-03-05 12:00:00|45.5|3"}));
}

TEST_F(SqliteStore, StoreWrittenBySqlite3IsReadByThePeriodsRules)
{
    Sqlite3(File(), "CREATE TABLE Prices (TimeStamp TIMESTAMP NOT NULL PRIMARY KEY, Value Flow NOT NULL);"
                    "INSERT INTO Prices VALUES ('2024-03-04 23:00:00', 1), ('2024-03-05', 2), "
                    "('2024-03-05 13:00:00', 3.25), ('2024-03-06', 4), ('2024-03-06 00:00:01', 5);"
                    "CREATE TABLE Bids (StartTimeStamp TIMESTAMP NOT NULL PRIMARY KEY, EndTimeStamp TIMESTAMP NOT NULL,"
                    " Price Flow NOT NULL, Amount Flow NOT NULL);"
                    "INSERT INTO Bids VALUES ('2024-03-05 08:00:00', '2024-03-05 12:00:00', 40, 2),"
                    " ('2024-03-07', '2024-03-07 04:00:00', 41, 3);");
    H h(File(), QString());
    QString emsg;
    TTimeValue tv = Series({{At(1, 1), 99}});
    // A period from midnight to midnight holds both bare dates and nothing beyond.
    ASSERT_TRUE(h.UpdateProviderDataStr("Prices", At(5, 0), At(6, 0), tv, emsg)) << emsg.toStdString();
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{{At(5, 0), 2}, {At(5, 13), 3.25}, {At(6, 0), 4}}));
    // An empty period gives an empty series and true.
    ASSERT_TRUE(h.UpdateProviderDataStr("Prices", At(9, 0), At(10, 0), tv, emsg));
    EXPECT_EQ(tv.Count(), 0);

    TDayAheadBlockBids bids;
    bids.Add(1, 1, At(1, 0), At(1, 4), 5, false);  // not cleared by the read
    ASSERT_TRUE(h.UpdateBlockBidDataStr("Bids", At(5, 0), At(6, 0), bids, emsg)) << emsg.toStdString();
    ASSERT_EQ(bids.Count(), 2);
    const TDayAheadBlockBidItem& b = bids.GetItems(1);
    EXPECT_EQ(b.StartTime(), At(5, 8));
    EXPECT_EQ(b.EndTime(), At(5, 12));
    EXPECT_EQ(b.Price(), 40);
    EXPECT_EQ(b.Amount(), 2);
    EXPECT_FALSE(b.ConvertedToNoPrice());
}

TEST_F(SqliteStore, SeriesWriteReplacesOnlyThePeriod)
{
    H h(File(), QString());
    QString emsg;
    ASSERT_TRUE(h.WriteDeliverDataStr("S", At(4, 0), At(8, 0),
                                      Series({{At(4, 12), 1}, {At(5, 0), 2}, {At(5, 6), 3}, {At(6, 0), 4}, {At(7, 0), 5}}),
                                      emsg));
    // The new series for the 5th to the 6th (midnight included) lacks 05 06:00 and 06 00:00.
    ASSERT_TRUE(h.WriteDeliverDataStr("S", At(5, 0), At(6, 0), Series({{At(5, 0), 20}, {At(5, 7), 30}}), emsg));
    EXPECT_EQ(Sqlite3(File(), "SELECT TimeStamp, Value FROM S ORDER BY TimeStamp;"),
              QStringList({"2024-03-04 12:00:00|1", "2024-03-05|20", "2024-03-05 07:00:00|30", "2024-03-07|5"}));
}

TEST_F(SqliteStore, FailedWritesLeaveTheTableAsItWas)
{
    H h(File(), QString());
    QString emsg;
    TDayAheadBlockBids bids;
    bids.Add(40, 2, At(5, 20), At(6, 4), 1, false);  // starts in the 5th, ends on the 6th
    ASSERT_TRUE(h.WriteBlockBidDataStr("B", At(5, 0), At(6, 0), bids, emsg));
    const QStringList before = Sqlite3(File(), "SELECT * FROM B;");
    ASSERT_EQ(before, QStringList({"2024-03-05 20:00:00|2024-03-06 04:00:00|40|2"}));
    // The write of the 5th keeps that bid (it ends after the period), so a new one with its
    // start breaks the key; the first bid of the write is rolled back too.
    TDayAheadBlockBids again;
    again.Add(10, 1, At(5, 8), At(5, 12), 2, false);
    again.Add(50, 3, At(5, 20), At(5, 23), 3, false);
    EXPECT_FALSE(h.WriteBlockBidDataStr("B", At(5, 0), At(6, 0), again, emsg));
    EXPECT_TRUE(emsg.contains("UNIQUE")) << emsg.toStdString();
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM B;"), before);

    // A series row that the table refuses (the other program's check) rolls back the delete.
    Sqlite3(File(), "CREATE TABLE P (TimeStamp TIMESTAMP NOT NULL PRIMARY KEY, Value Flow NOT NULL CHECK (Value < 100));"
                    "INSERT INTO P VALUES ('2024-03-05 01:00:00', 7);");
    EXPECT_FALSE(h.WriteDeliverDataStr("P", At(5, 0), At(6, 0), Series({{At(5, 2), 1}, {At(5, 3), 500}}), emsg));
    EXPECT_FALSE(emsg.isEmpty());
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM P;"), QStringList({"2024-03-05 01:00:00|7"}));
}

TEST_F(SqliteStore, BadFilesAndTextsGiveMessages)
{
    QString emsg;
    TTimeValue tv;
    H missingDir(FTmp.path() + "/no/such/dir/store.db", QString());
    EXPECT_FALSE(missingDir.UpdateProviderDataStr("S", At(5, 0), At(6, 0), tv, emsg));
    EXPECT_EQ(emsg, "Unable to connect to local database!");

    QFile junk(File());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a database, only some text that is long enough to be looked at\n");
    junk.close();
    H damaged(File(), QString());
    EXPECT_FALSE(damaged.UpdateProviderDataStr("S", At(5, 0), At(6, 0), tv, emsg));
    EXPECT_FALSE(emsg.isEmpty());
    QFile::remove(File());

    Sqlite3(File(), "CREATE TABLE S (TimeStamp TIMESTAMP NOT NULL PRIMARY KEY, Value Flow NOT NULL);"
                    "INSERT INTO S VALUES ('2024-03-05 1x:00', 1);");
    H h(File(), QString());
    EXPECT_FALSE(h.UpdateProviderDataStr("S", At(5, 0), At(6, 0), tv, emsg));
    EXPECT_EQ(emsg, "'2024-03-05 1x:00' is not a valid date and time");
}

TEST_F(SqliteStore, NamesAndPathsAreTakenAsTheyAre)
{
    // A table name with quotes and SQL in it is one name; the store keeps its other table.
    QString emsg;
    const QString odd = QStringLiteral("x\"; DROP TABLE \"Keep\"; --");
    H h(File(), QString());
    ASSERT_TRUE(h.WriteDeliverDataStr("Keep", At(5, 0), At(6, 0), Series({{At(5, 1), 1}}), emsg));
    ASSERT_TRUE(h.WriteDeliverDataStr(odd, At(5, 0), At(6, 0), Series({{At(5, 2), 2}}), emsg)) << emsg.toStdString();
    TTimeValue tv;
    ASSERT_TRUE(h.UpdateProviderDataStr(odd, At(5, 0), At(6, 0), tv, emsg));
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{{At(5, 2), 2}}));
    QStringList names;
    ASSERT_TRUE(h.SeriesTableNames(names, emsg));
    EXPECT_EQ(names, QStringList({"Keep", odd}));

    // A backslash is part of a file name here: the file of exactly that name is opened.
    const QString slashed = FTmp.path() + QStringLiteral("/a\\b.db");
    H s(slashed, QString());
    ASSERT_TRUE(s.WriteDeliverDataStr("S", At(5, 0), At(6, 0), Series({{At(5, 3), 3}}), emsg)) << emsg.toStdString();
    EXPECT_EQ(QDir(FTmp.path()).entryList({"*.db"}, QDir::Files), QStringList({"a\\b.db", "store.db"}));
    EXPECT_EQ(Sqlite3(slashed, "SELECT * FROM S;"), QStringList({"2024-03-05 03:00:00|3"}));
}

// A reserve sending: the four tables in one transaction, times to the millisecond; two
// points a rounding error apart give one row (the later value); a failing table leaves
// every table as it was.
TEST_F(SqliteStore, ASeriesSetIsWrittenWholeOrNotAtAll)
{
    H h(File(), QString());
    QString emsg;
    const TDateTime hour = At(5, 11);
    const TTimeValue up = Series({{hour - 1.0 / 86400, 0}, {hour - 1.0 / 86400 + 1e-11, 0.5}, {hour, 3.6}, {hour + 0.5 / 86400, 3.5}});
    const TTimeValue price = Series({{hour - 1.0 / 86400, 0}, {hour, 41.5}});
    ASSERT_TRUE(h.WriteDeliverDataSetStr({{"UpAmount_5", &up}, {"UpPrice_5", &price}}, At(5, 0), At(6, 0), emsg))
        << emsg.toStdString();
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM UpAmount_5 ORDER BY 1;"),
              QStringList({"2024-03-05 10:59:59|0.5", "2024-03-05 11:00:00|3.6", "2024-03-05 11:00:00.500|3.5"}));
    EXPECT_EQ(Sqlite3(File(), "SELECT * FROM UpPrice_5 ORDER BY 1;"),
              QStringList({"2024-03-05 10:59:59|0", "2024-03-05 11:00:00|41.5"}));
    // SQLite's own date functions read the texts.
    EXPECT_EQ(Sqlite3(File(), "SELECT strftime('%s', TimeStamp) FROM UpAmount_5 ORDER BY 1 LIMIT 1;"),
              QStringList({"1709636399"}));
    // A table that cannot take the rows (a view of that name) rolls the others back.
    Sqlite3(File(), "CREATE VIEW DownAmount_5 AS SELECT 1 AS TimeStamp, 2 AS Value;");
    const TTimeValue later = Series({{hour, 9}});
    EXPECT_FALSE(h.WriteDeliverDataSetStr({{"UpAmount_5", &later}, {"DownAmount_5", &later}}, At(5, 0), At(6, 0), emsg));
    EXPECT_FALSE(emsg.isEmpty());
    EXPECT_EQ(Sqlite3(File(), "SELECT count(*) FROM UpAmount_5;"), QStringList({"3"}));
}

TEST_F(SqliteStore, ThePlacesOfTimeStampTexts)
{
    struct Case {
        TDateTime T;
        const char* Text;
    };
    for (const Case& c : {Case{At(5, 0), "2024-03-05"}, Case{At(5, 0, 0, 1), "2024-03-05 00:00:01"},
                          Case{EncodeDateTime(999, 1, 2, 23, 59, 59, 0), "0999-01-02 23:59:59"},
                          Case{At(5, 13, 5, 7) + 0.4 / 86400, "2024-03-05 13:05:07.400"},
                          // A second before the hour and the hour itself, as a regulating
                          // list holds them: two texts.
                          Case{At(5, 11) - 1.0 / 86400, "2024-03-05 10:59:59"},
                          Case{At(5, 11) - 0.0004 / 86400, "2024-03-05 11:00:00"},
                          Case{At(5, 10, 59, 59) + 0.9996 / 86400, "2024-03-05 11:00:00"},
                          Case{At(5, 23, 59, 59) + 0.001 / 86400, "2024-03-05 23:59:59.001"}}) {
        EXPECT_EQ(H::TimeStampText(c.T), c.Text);
        EXPECT_NEAR(H::TimeStampFromText(c.Text), c.T, 0.0005 / 86400) << c.Text;
    }
    // Texts other programs write: without seconds, with a "T".
    EXPECT_EQ(H::TimeStampFromText("2024-03-05 13:05"), At(5, 13, 5));
    EXPECT_EQ(H::TimeStampFromText("2024-03-05T13:05:07"), At(5, 13, 5, 7));
    EXPECT_THROW(H::TimeStampFromText("2024-02-30"), EConvertError);
}

// ---- the provider ----------------------------------------------------------------------------

class SqliteProvider : public SqliteStore {
protected:
    void SetUp() override { P.SetFilename(File()); }
    TDataProviderQelStoreSqlite P;
    TPriceAmountData Up, Down;
    TPriceAmountDataList Reserve{&Up, &Down};
};

TEST_F(SqliteProvider, ItemsAreReadFromTheirTablesAndDeliveredByUid)
{
    QString emsg = "old";
    EXPECT_TRUE(P.UpdateProviderData(At(5, 0), At(6, 0), emsg));
    EXPECT_TRUE(emsg.isEmpty());
    EXPECT_FALSE(QFile::exists(File()));  // no items: the store is not opened

    TDataProviderItem& a = P.ProviderItems().Add("Outdoor", 11);
    EXPECT_FALSE(P.WriteDeliverData(12, At(5, 0), At(6, 0), Series({{At(5, 1), 1}}), emsg));
    EXPECT_FALSE(emsg.isEmpty());
    EXPECT_FALSE(QFile::exists(File()));
    ASSERT_TRUE(P.WriteDeliverData(11, At(5, 0), At(6, 0), Series({{At(5, 1), -3.5}}), emsg)) << emsg.toStdString();
    ASSERT_TRUE(P.UpdateProviderData(At(5, 0), At(6, 0), emsg));
    EXPECT_EQ(Points(a.TS()), (std::vector<std::pair<TDateTime, double>>{{At(5, 1), -3.5}}));
}

// A store in a Copenhagen project.
class SqliteProviderInZone : public test::TradingFixture {
protected:
    void SetUp() override
    {
        TradingFixture::SetUp();
        AddAlternativeInZone(QTimeZone("Europe/Copenhagen"), 2024);
        P.SetFilename(File());
    }
    QString File() const { return FTmp.path() + QStringLiteral("/store.db"); }
    QTemporaryDir FTmp;
    TDataProviderQelStoreSqlite P;
};

// The store holds the times the program gives it: a series of the Danish autumn day on the
// grid (25 distinct hours from 26 October 23:00) is 25 rows, as sqlite3 reads them, and
// comes back whole; stamps moved to the wall clock would give its repeated hour one row.
TEST_F(SqliteProviderInZone, TheAutumnDaysGridHoursAreRowsOfTheirOwn)
{
    const TDateTime start = EncodeDateTime(2024, 10, 26, 23, 0, 0, 0);
    TTimeValue day;
    for (int g = 0; g < 25; ++g) day.InsertTimeValue(IncHour(start, g), g + 1);
    TDataProviderItem& a = P.ProviderItems().Add("Heat", 11);
    QString emsg;
    ASSERT_TRUE(P.WriteDeliverData(11, start, IncHour(start, 24), day, emsg)) << emsg.toStdString();
    const QStringList rows = Sqlite3(File(), "SELECT TimeStamp, Value FROM \"Heat\" ORDER BY 1;");
    ASSERT_EQ(rows.size(), 25);
    EXPECT_EQ(rows.front(), "2024-10-26 23:00:00|1");
    EXPECT_EQ(rows[1], "2024-10-27|2");
    EXPECT_EQ(rows[3], "2024-10-27 02:00:00|4");
    EXPECT_EQ(rows.back(), "2024-10-27 23:00:00|25");
    ASSERT_TRUE(P.UpdateProviderData(start, IncHour(start, 24), emsg)) << emsg.toStdString();
    EXPECT_EQ(Points(a.TS()), Points(day));
}

TEST_F(SqliteProvider, DayAheadBidsGoAndComeBackWithNewIdentities)
{
    TDayAheadData none;
    none.BlockBids().Add(1, 1, At(5, 2), At(5, 6), 4, false);
    none.BlockBids().Add(1, 1, At(8, 2), At(8, 6), 5, false);  // outside the period: kept
    QString emsg;
    ASSERT_TRUE(P.UpdateDayAheadData(99, At(5, 0), At(6, 0), none, false, emsg)) << emsg.toStdString();
    ASSERT_EQ(none.BlockBids().Count(), 1);
    EXPECT_EQ(none.BlockBids().GetItems(0).UID(), 5u);
    EXPECT_EQ(none.HourlyBids().Amount().Count(), 0);
    EXPECT_EQ(Sqlite3(File(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
              QStringList({"BlockBid_99", "NoPrice_99"}));

    TDayAheadData out;
    out.BlockBids().Add(42.5, 3, At(5, 8), At(5, 12), 1001, true);
    out.BlockBids().Add(55, 2, At(5, 17), At(5, 21), 1002, false);
    out.HourlyBids().Amount().InsertTimeValue(At(5, 1), 4);
    out.HourlyBids().Price().InsertTimeValue(At(5, 1), 30);
    ASSERT_TRUE(P.DeliverDayAheadData(7, At(5, 0), At(6, 0), out, true, true, emsg)) << emsg.toStdString();
    EXPECT_EQ(Sqlite3(File(), "SELECT count(*) FROM NoPrice_7;"), QStringList({"1"}));  // no price table

    TDayAheadData in;
    ASSERT_TRUE(P.UpdateDayAheadData(7, At(5, 0), At(6, 0), in, false, emsg));
    ASSERT_EQ(in.BlockBids().Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const TDayAheadBlockBidItem& o = out.BlockBids().GetItems(i);
        const TDayAheadBlockBidItem& r = in.BlockBids().GetItems(i);
        EXPECT_EQ(r.StartTime(), o.StartTime());
        EXPECT_EQ(r.EndTime(), o.EndTime());
        EXPECT_EQ(r.Price(), o.Price());
        EXPECT_EQ(r.Amount(), o.Amount());
        EXPECT_NE(r.UID(), o.UID());
        EXPECT_FALSE(r.ConvertedToNoPrice());
    }
    EXPECT_EQ(Points(in.HourlyBids().Amount()), (std::vector<std::pair<TDateTime, double>>{{At(5, 1), 4}}));
}

TEST_F(SqliteProvider, ReserveTablesInOneTransaction)
{
    Up.Amount().InsertTimeValue(At(5, 1), 1);
    Up.Price().InsertTimeValue(At(5, 1), 500);
    Down.Amount().InsertTimeValue(At(5, 1), 3);
    Down.Price().InsertTimeValue(At(5, 1), 4);
    QString emsg;
    // The up-price table refuses the price: the sending is one transaction, so no table
    // of it is written or made.
    Sqlite3(File(), "CREATE TABLE UpPrice_3 (TimeStamp TIMESTAMP NOT NULL PRIMARY KEY, "
                    "Value Flow NOT NULL CHECK (Value < 100));");
    EXPECT_FALSE(P.DeliverReserveMarketData(3, At(5, 0), At(6, 0), Reserve, emsg));
    EXPECT_FALSE(emsg.isEmpty());
    EXPECT_EQ(Sqlite3(File(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
              QStringList({"UpPrice_3"}));
    EXPECT_EQ(Sqlite3(File(), "SELECT count(*) FROM UpPrice_3;"), QStringList({"0"}));

    ASSERT_TRUE(P.DeliverReserveMarketData(4, At(5, 0), At(6, 0), Reserve, emsg)) << emsg.toStdString();
    TPriceAmountData up, down;
    ASSERT_TRUE(P.UpdateReserveMarketData(4, At(5, 0), At(6, 0), {&up, &down}, emsg));
    EXPECT_EQ(Points(up.Price()), Points(Up.Price()));
    EXPECT_EQ(Points(down.Amount()), Points(Down.Amount()));
    EXPECT_EQ(Points(down.Price()), Points(Down.Price()));
    EXPECT_FALSE(P.UpdateReserveMarketData(4, At(5, 0), At(6, 0), {&up}, emsg));
    EXPECT_FALSE(emsg.isEmpty());
}

TEST_F(SqliteProvider, SettingsStreamAndCopy)
{
    P.SetDatabase("main");
    P.ProviderItems().Add("Outdoor", 11);
    TMemoryStream s;
    WriteObjectToStream(s, P);
    s.SetPosition(0);
    TDataProviderQelStoreSqlite r;
    ReadObjectFromStream(s, r, true);
    EXPECT_EQ(r.Filename(), File());
    EXPECT_EQ(r.Database(), "main");
    ASSERT_EQ(r.ProviderItems().Count(), 1);
    EXPECT_EQ(r.ProviderItems().GetItems(0).Name(), "Outdoor");

    TDataProviderQelStoreSqlite copy;
    copy.Assign(P);
    EXPECT_EQ(copy.Filename(), File());
    EXPECT_EQ(copy.Database(), "main");
}

}  // namespace
}  // namespace kx
