// Day-ahead bids of a traded unit sent to the SQLite store provider: the sending's own
// period rule (after 11:00 the day after tomorrow), the rows that the sqlite3 program reads
// from the store, and the offered bands fetched back into the unit.
#include "providers/files/DataProviderQelStoreSqlite.h"

#include "foundation/axsDialogs.h"
#include "tests/foundation/FakeClock.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "trading/BidSending.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KmarktClock.h"
#include "trading/providers/DataProviderCalc.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

QStringList Sqlite3(const QString& File, const QString& Sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
    if (!p.waitForStarted()) return {QStringLiteral("<sqlite3 did not start>")};
    p.write(Sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (!err.isEmpty()) out << QStringLiteral("<error> ") + err;
    return out;
}

class SqliteBidSending : public TradingFixture {
protected:
    static constexpr TDateTime Day = 46384;  // 2026-12-28
    static TDateTime At(int Days, int Hour) { return Day + Days + Hour / 24.0; }
};

TEST_F(SqliteBidSending, DayAheadBidsReachTheStoreAndComeBackAsOfferedBands)
{
    RegisterSubDataClasses();
    RegisterExtCondClasses();
    RegisterSqliteStoreProvider();
    TKVMain& m = AddAlternative();
    TKVSubData& ext = Node(m.Root(), "TExtCond");
    ext.SetBaseID(ridExtCondCalc);
    TKVSubData& group = Node(ext.SubData(), "TDataProviderBaseBaseData");
    auto& store = *static_cast<TDataProviderQelStoreSqlite*>(
        Node(group.SubData(), "TDataProviderQelStoreSqlite").BaseData());
    store.SetDataName("Store");
    store.SetFilename(Folder + "/bids.db");
    TKmTradedUnit& u = AddTradedUnit(m, "CHP");
    u.FData.DayAheadProvider = store.UniqueID();
    u.FData.DayAheadProviderItem = 7;
    u.CalcDayAheadData.BlockBids().Add(42.5, 3, At(2, 8), At(2, 12), 1001, false);
    u.CalcDayAheadData.BlockBids().Add(55.25, 2, At(2, 17), At(2, 21), 1002, false);
    u.CalcDayAheadData.HourlyBids().Amount().InsertTimeValue(At(2, 1), 4);
    u.CalcDayAheadData.HourlyBids().Price().InsertTimeValue(At(2, 1), 30);
    Calc(m).UpdateInternalData(0, 0);
    GetDataProviderCalc()->UpdateInternalData(0, 0);

    TFakeClock clock;
    SimulatedTimeTestMode = true;
    SimulatedNow = At(0, 12);
    KmarktClock().Reset();
    KmarktClock().SetNow(At(0, 12));
    THeadlessDialogs::Clear();
    TKmarktBidSender sender;
    const TBidSendResult r = sender.SendDayAhead(true, false, false);
    KmarktClock().Reset();
    ASSERT_TRUE(r.Success) << r.Errors.join("; ").toStdString();
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());  // silent
    EXPECT_EQ(r.Start, At(2, 0));
    EXPECT_EQ(r.End, At(3, 0));

    EXPECT_EQ(Sqlite3(store.Filename(),
                      "SELECT StartTimeStamp, EndTimeStamp, Price, Amount FROM BlockBid_7 ORDER BY StartTimeStamp;"),
              (QStringList{"2026-12-30 08:00:00|2026-12-30 12:00:00|42.5|3",
                           "2026-12-30 17:00:00|2026-12-30 21:00:00|55.25|2"}));
    EXPECT_EQ(Sqlite3(store.Filename(), "SELECT TimeStamp, Value FROM NoPrice_7;"),
              QStringList{"2026-12-30 01:00:00|4"});

    const TDayAheadBlockBids& back = u.PlannedDayAheadData.BlockBids();
    ASSERT_EQ(back.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const TDayAheadBlockBidItem& o = u.CalcDayAheadData.BlockBids().GetItems(i);
        const TDayAheadBlockBidItem& b = back.GetItems(i);
        EXPECT_EQ(b.StartTime(), o.StartTime());
        EXPECT_EQ(b.EndTime(), o.EndTime());
        EXPECT_EQ(b.Price(), o.Price());
        EXPECT_EQ(b.Amount(), o.Amount());
    }
    EXPECT_EQ(u.PlannedDayAheadData.HourlyBids().Amount().Value(At(2, 1)), 4);
    EXPECT_EQ(Setup(m).DayAheadLastSentTime, At(0, 12));
    EXPECT_EQ(Setup(m).Notifications().Count(), 1);
}

}  // namespace
}  // namespace kx::test
