// Day-ahead bids of a traded unit sent to the SQLite store provider: the sending's own
// period rule (after 11:00 the day after tomorrow), the rows that the sqlite3 program reads
// from the store, and the offered bands fetched back into the unit.
#include "providers/files/DataProviderQelStoreSqlite.h"

#include "foundation/axsDialogs.h"
#include "tests/foundation/FakeClock.h"
#include "tests/support/Sqlite3Cli.h"
#include "tests/trading/SendingAutoRuns.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "trading/BidSending.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/KmarktClock.h"
#include "trading/providers/DataProviderCalc.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class SqliteBidSending : public TradingFixture {
protected:
    static constexpr TDateTime Day = 46384;  // 2026-12-28
    static TDateTime At(int Days, int Hour) { return Day + Days + Hour / 24.0; }

    // An alternative whose traded unit bids through a SQLite store.
    TKmTradedUnit& StoreProject()
    {
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        RegisterSqliteStoreProvider();
        TKVMain& m = AddAlternative();
        M = &m;
        TKVSubData& ext = Node(m.Root(), "TExtCond");
        ext.SetBaseID(ridExtCondCalc);
        TKVSubData& group = Node(ext.SubData(), "TDataProviderBaseBaseData");
        Store = static_cast<TDataProviderQelStoreSqlite*>(Node(group.SubData(), "TDataProviderQelStoreSqlite").BaseData());
        Store->SetDataName("Store");
        Store->SetFilename(Folder + "/bids.db");
        TKmTradedUnit& u = AddTradedUnit(m, "CHP");
        u.FData.DayAheadProvider = Store->UniqueID();
        u.FData.DayAheadProviderItem = 7;
        return u;
    }
    void Refresh()
    {
        Calc(*M).UpdateInternalData(0, 0);
        GetDataProviderCalc()->UpdateInternalData(0, 0);
    }
    void ClockAt(TDateTime T)
    {
        SimulatedTimeTestMode = true;
        SimulatedNow = T;
        KmarktClock().Reset();
        KmarktClock().SetNow(T);
    }
    void TearDown() override
    {
        KmarktClock().Reset();
        TradingFixture::TearDown();
    }
    TKVMain* M = nullptr;
    TDataProviderQelStoreSqlite* Store = nullptr;
};

TEST_F(SqliteBidSending, DayAheadBidsReachTheStoreAndComeBackAsOfferedBands)
{
    TKmTradedUnit& u = StoreProject();
    TKVMain& m = *M;
    TDataProviderQelStoreSqlite& store = *Store;
    u.CalcDayAheadData.BlockBids().Add(42.5, 3, At(2, 8), At(2, 12), 1001, false);
    u.CalcDayAheadData.BlockBids().Add(55.25, 2, At(2, 17), At(2, 21), 1002, false);
    u.CalcDayAheadData.HourlyBids().Amount().InsertTimeValue(At(2, 1), 4);
    u.CalcDayAheadData.HourlyBids().Price().InsertTimeValue(At(2, 1), 30);
    Refresh();

    TFakeClock clock;
    ClockAt(At(0, 12));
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

// An unattended morning and afternoon: the schedule's calculations run at 10:00 and 13:00,
// each sends the day-ahead bids of the bid table's day into the store, and the
// notifications list both sendings.
TEST_F(SqliteBidSending, TheScheduleSendsIntoTheStoreUnattended)
{
    TKmTradedUnit& u = StoreProject();
    for (double h : {10.0, 13.0}) {
        TKmarktAutoCalcItem& r = Setup(*M).AutoCalcItems().Add();
        r.DaysInWeekFilter = "All";
        r.Intervals = 3600;
        r.Dt = h / 24;
        r.SendDayAhead = kmdtNextDay;
    }
    Setup(*M).SetAutoRecalculationEnabled(true);
    Refresh();
    // The calculation stands in for the day-ahead run: one block on each of the next days.
    struct TRuns : TSendingAutoRuns {
        TKmTradedUnit* Unit = nullptr;
        int Calculations = 0;
        bool CalculateDayAhead() override
        {
            ++Calculations;
            Unit->CalcDayAheadData.BlockBids().Clear();
            for (int d = 1; d <= 2; ++d)
                Unit->CalcDayAheadData.BlockBids().Add(40 + d + Calculations / 10.0, 2, At(d, 8), At(d, 12),
                                                       uint32_t(100 + d), false);
            return true;
        }
        bool CalculateRegulating(bool, TKmarktHourType) override { return true; }
        void RefreshTradeData() override {}
    } runs;
    runs.Unit = &u;
    runs.CalcEnd = [] { return At(3, 0); };
    TFakeClock clock;
    ClockAt(At(0, 9) + 59.0 / 1440);
    TKmarktAutoOperation op(runs);
    runs.Op = &op;
    op.Start();
    // From 09:59 to 13:01, a second at a time.
    for (int s = 0; s < (3 * 60 + 2) * 60; ++s) {
        clock.Advance(1000);
        if (op.tiAutoCalc().Enabled()) op.tiAutoCalcTimer();
        op.tiUpdateStatusbarTimer();
    }
    EXPECT_EQ(runs.Calculations, 2);
    THeadlessDialogs::Clear();
    // 10:00 is before the deadline: tomorrow; 13:00 is after it: the day after tomorrow.
    EXPECT_EQ(Sqlite3(Store->Filename(), "SELECT StartTimeStamp, Price FROM BlockBid_7 ORDER BY StartTimeStamp;"),
              (QStringList{"2026-12-29 08:00:00|41.1", "2026-12-30 08:00:00|42.2"}));
    int sent = 0;
    const TKmarktNotifications& list = Setup(*M).Notifications();
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.Items(i)->TypeGuid() == QLatin1String(KmarktTypeGuids::DayAheadSent)) ++sent;
    EXPECT_EQ(sent, 2);
    EXPECT_NEAR(Setup(*M).DayAheadLastSentTime, At(0, 13), 2.0 / 86400);
    // The bids read back are those of the day last sent.
    ASSERT_EQ(u.PlannedDayAheadData.BlockBids().Count(), 2);
}


// A sending is one transaction: when the hourly amounts cannot be written, the block bids
// of the same sending are not written either, and the store keeps the earlier sending.
// An unattended sending asks nobody; its failure is listed with the store's text.
TEST_F(SqliteBidSending, AFailedSendingLeavesTheStoreAsItWas)
{
    TKmTradedUnit& u = StoreProject();
    u.CalcDayAheadData.BlockBids().Add(42.5, 3, At(2, 8), At(2, 12), 1001, false);
    u.CalcDayAheadData.HourlyBids().Amount().InsertTimeValue(At(2, 1), 4);
    Refresh();
    TFakeClock clock;
    ClockAt(At(0, 12));
    THeadlessDialogs::Clear();
    ASSERT_TRUE(TKmarktBidSender().SendDayAhead(true, false, false).Success);

    // Another program's trigger refuses every new hourly row.
    EXPECT_EQ(Sqlite3(Store->Filename(), "CREATE TRIGGER refuse BEFORE INSERT ON NoPrice_7 "
                                         "BEGIN SELECT RAISE(ABORT, 'hourly rows refused'); END;"),
              QStringList{});
    u.CalcDayAheadData.BlockBids().Clear();
    u.CalcDayAheadData.BlockBids().Add(60, 1, At(2, 14), At(2, 20), 1003, false);
    u.CalcDayAheadData.HourlyBids().Amount().InsertTimeValue(At(2, 2), 5);
    const TBidSendResult r = TKmarktBidSender().SendDayAhead(true, false, false);
    KmarktClock().Reset();
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_EQ(Sqlite3(Store->Filename(), "SELECT StartTimeStamp, Price, Amount FROM BlockBid_7;"),
              QStringList{"2026-12-30 08:00:00|42.5|3"});
    EXPECT_EQ(Sqlite3(Store->Filename(), "SELECT TimeStamp, Value FROM NoPrice_7;"),
              QStringList{"2026-12-30 01:00:00|4"});
    const TKmarktNotifications& list = Setup(*M).Notifications();
    ASSERT_GT(list.Count(), 0);
    const TKmarktNotification& last = *list.Items(list.Count() - 1);
    EXPECT_EQ(last.TypeGuid(), QLatin1String(KmarktTypeGuids::SendingFailed));
    QStringList details;
    last.GetDetails(details);
    EXPECT_TRUE(details.join(' ').contains("hourly rows refused")) << details.join('|').toStdString();
}

}  // namespace
}  // namespace kx::test
