// The automatic operation's timers under a hand-moved clock: a scheduled calculation runs
// once at its time and sends as its record says, the bid table's date around 13:00 and
// 23:00, the postpone question, the provider interval and its waiting texts, the "bids not
// sent yet" notifications and the watch of the planned production.
#include "tests/trading/SendingFixture.h"

#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KmarktAutoOperation.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <deque>

namespace kx::test {
namespace {

// Records what the operation asks of the trading main window.
class TRecordingRuns : public IKmarktAutoRuns {
public:
    QStringList Calls;
    std::deque<int> Answers;  // of the postpone dialog; 7 when none is queued
    QString Panel1, Panel2;

    bool CalculateDayAhead() override
    {
        Calls << "calculate";
        return true;
    }
    bool CalculateRegulating(bool Silent, TKmarktHourType H) override
    {
        Calls << QStringLiteral("regulating %1 %2").arg(Silent).arg(int(H));
        return true;
    }
    void RefreshTradeData() override
    {
        Calls << "refresh";
        if (TDataProviderCalc* p = GetDataProviderCalc()) p->LastProviderUpdate = KmarktClock().Now();
    }
    void SetBidTableDate(TDateTime D) override { Calls << "table " + FormatDateTime("yyyy-mm-dd", D); }
    void SendDayAhead(bool S, bool A, bool P) override { Calls << QStringLiteral("day-ahead %1%2%3").arg(S).arg(A).arg(P); }
    void SendRegBids(bool S, bool A, bool P) override { Calls << QStringLiteral("regulating bids %1%2%3").arg(S).arg(A).arg(P); }
    void SendPrimBids() override { Calls << "primary bids"; }
    int ShowStartCalcDialog(bool ForProviderUpdate) override
    {
        Calls << (ForProviderUpdate ? "ask provider update" : "ask calculation");
        if (Answers.empty()) return KmarktAnswerNo;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void ShowStatusPanels(const QString& P1, const QString& P2) override
    {
        Panel1 = P1;
        Panel2 = P2;
    }
};

class AutoOperation : public SendingFixture {
protected:
    void SetUp() override
    {
        SendingFixture::SetUp();
        Setup(*M).SetAutoRecalculationEnabled(true);
    }
    void StartAt(TDateTime T)
    {
        TradingAt(T);
        KmarktClock().SetNow(T);
    }
    TKmarktAutoCalcItem& Row(TDateTime TimeOfDay)
    {
        TKmarktAutoCalcItem& r = Setup(*M).AutoCalcItems().Add();
        r.DaysInWeekFilter = "All";
        r.Intervals = 3600;
        r.Dt = TimeOfDay;
        return r;
    }
    // Seconds of the clock, each ending with the ticks of the one-second timers that are
    // on, in the window's order (the shared timers themselves: TimersTickOnTheSharedClock).
    void Run(TKmarktAutoOperation& Op, int Seconds)
    {
        for (int i = 0; i < Seconds; ++i) {
            Clock.Advance(1000);
            if (Op.tiAutoCalc().Enabled()) Op.tiAutoCalcTimer();
            if (Op.tiUpdateProviders().Enabled()) Op.tiUpdateProvidersTimer();
            Op.tiUpdateStatusbarTimer();
        }
    }
    TRecordingRuns Runs;
};

TEST_F(AutoOperation, AScheduledCalculationRunsOnceAtItsTimeAfterTheCountdown)
{
    AddUnit("1", nullptr, 1);
    Row(10.0 / 24).SendDayAhead = kmdtNextDay;
    Refresh();
    StartAt(At(9, 58));
    TKmarktAutoOperation op(Runs);
    op.Start();
    Run(op, 1);
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc in 2 minutes");
    Run(op, 59);
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc in 1 minute");
    Run(op, 14);  // 09:59:14: 46 seconds are still a minute
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc in 1 minute");
    EXPECT_EQ(op.mrResultCalc, 0);
    Run(op, 1);
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc in 45 seconds");
    EXPECT_TRUE(Runs.Calls.isEmpty());
    Run(op, 15);  // 09:59:30: 30 seconds left, the operator is asked once
    EXPECT_EQ(Runs.Calls, QStringList{"ask calculation"});
    EXPECT_EQ(op.mrResultCalc, KmarktAnswerNo);
    Run(op, 29);
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc in 1 second");
    Run(op, 1);  // 10:00:00 is not after 10:00
    EXPECT_EQ(Runs.Calls, QStringList{"ask calculation"});
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc in 0 seconds");
    EXPECT_EQ(Runs.Panel1, "Next Autocalc in 0 seconds");  // the status bar shows it
    Run(op, 1);
    EXPECT_EQ(Runs.Calls, (QStringList{"ask calculation", "calculate", "table 2026-12-29", "day-ahead 100"}));
    EXPECT_TRUE(Calc(*M).KmarktAutoCalcAr()[0].ThisAutoCalcRecUsed);
    EXPECT_FALSE(op.CalculationInProgress);
    EXPECT_TRUE(op.tiAutoCalc().Enabled());
    Run(op, 120);
    EXPECT_EQ(Runs.Calls.count("calculate"), 1);
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc at: ....");
}

// An edit of the schedule is not a run: a record that fell due while the set-up was
// edited runs once after it, one that has run stays done, and a time the edit brings in
// that is already past is not run at once.
TEST_F(AutoOperation, AnEditOfTheScheduleKeepsADueRecordThatHasNotRun)
{
    AddUnit("1", nullptr, 1);
    Row(10.0 / 24).SendDayAhead = kmdtNextDay;
    Refresh();
    StartAt(At(9, 59, 40));
    TKmarktAutoOperation op(Runs);
    op.Start();
    Run(op, 1);
    // The set-up window holds the timer while the record falls due.
    op.tiAutoCalc().SetEnabled(false);
    Run(op, 30);
    Setup(*M).ForceAutoCalcItemsUpdate = true;
    op.tiAutoCalc().SetEnabled(true);
    Run(op, 1);
    EXPECT_EQ(Runs.Calls.count("calculate"), 1) << Runs.Calls.join(", ").toStdString();
    EXPECT_TRUE(Calc(*M).KmarktAutoCalcAr()[0].ThisAutoCalcRecUsed);
    // Edited again after the run, and with a time of the past added (10:02 at 10:03):
    // neither runs.
    Run(op, 150);
    Row(10.0 / 24 + 2.0 / 1440).SendDayAhead = kmdtNextDay;
    Setup(*M).ForceAutoCalcItemsUpdate = true;
    Run(op, 120);
    ASSERT_EQ(Calc(*M).KmarktAutoCalcAr().size(), 2u);
    EXPECT_EQ(Runs.Calls.count("calculate"), 1) << Runs.Calls.join(", ").toStdString();
}

TEST_F(AutoOperation, TheTableDateFollowsTheHourOfTheCalculation)
{
    AddUnit("1", nullptr, 1);
    TKmarktAutoCalcItem& reg = Row(23.0 / 24);
    reg.IncludeRegBids = kmhtAllHours;
    reg.SendRegBids = true;
    Row(12.0 / 24 + 59.0 / 1440).SendDayAhead = kmdtAllDays;
    Row(13.0 / 24).SendProg = true;
    Refresh();
    {
        StartAt(At(12, 58, 50));
        TKmarktAutoOperation op(Runs);
        op.Start();
        Run(op, 100);  // to 13:00:30: both ran, the second after the 60-second pause
        EXPECT_EQ(Runs.Calls, (QStringList{"ask calculation", "calculate", "table 2026-12-29", "day-ahead 110",
                                           "ask calculation", "calculate", "table 2026-12-30", "day-ahead 111"}));
    }
    Runs.Calls.clear();
    StartAt(At(22, 59, 50));
    TKmarktAutoOperation op(Runs);
    op.Start();
    Run(op, 15);
    // In the hour 23 the regulating bids are of tomorrow and of one day only.
    EXPECT_EQ(Runs.Calls, (QStringList{"ask calculation", "calculate", "table 2026-12-30", "regulating 1 3",
                                       "table 2026-12-29", "regulating bids 100"}));
}

TEST_F(AutoOperation, YesPostponesTheCalculationAndACancelledRunSendsNothing)
{
    AddUnit("1", nullptr, 1);
    Row(10.0 / 24).SendDayAhead = kmdtNextDay;
    Row(11.0 / 24).SendDayAhead = kmdtNextDay;
    Refresh();
    StartAt(At(9, 59, 20));
    TKmarktAutoOperation op(Runs);
    op.Start();
    Runs.Answers = {KmarktAnswerYes};
    Run(op, 60);
    EXPECT_EQ(Runs.Calls, QStringList{"ask calculation"});
    EXPECT_TRUE(Calc(*M).KmarktAutoCalcAr()[0].ThisAutoCalcRecUsed);
    EXPECT_EQ(op.mrResultCalc, 0);  // consumed by the next tick
    EXPECT_EQ(op.sbAutoCalcStr, "Next Autocalc in 60 minutes");
    // The run at 11:00 is cancelled by the calculation: no sending follows.
    struct TCancelling : TRecordingRuns {
        TKmarktAutoOperation* Op = nullptr;
        bool CalculateDayAhead() override
        {
            TRecordingRuns::CalculateDayAhead();
            Op->KmarktCalculationCancelled = true;
            return true;
        }
    } cancelling;
    TKmarktAutoOperation op2(cancelling);
    cancelling.Op = &op2;
    op.tiAutoCalc().SetEnabled(false);
    StartAt(At(10, 59, 55));
    op2.Start();
    Run(op2, 10);
    EXPECT_EQ(cancelling.Calls, QStringList{"calculate"});
    EXPECT_FALSE(op2.CalculationInProgress);
}

// The status bar names the scheduled run from its first moment, before its status timer
// ticks again (which it does not while the run waits for its solver).
TEST_F(AutoOperation, TheStatusBarNamesTheScheduledRunWhileItRuns)
{
    struct TWatching : TRecordingRuns {
        QString ShownDuringRun;
        bool CalculateDayAhead() override
        {
            ShownDuringRun = Panel1;
            return TRecordingRuns::CalculateDayAhead();
        }
    } runs;
    AddUnit("1", nullptr, 1);
    Row(10.0 / 24).SendDayAhead = kmdtNextDay;
    Refresh();
    StartAt(At(10, 0, 30));
    TKmarktAutoOperation op(runs);
    op.Start();
    Clock.Advance(1000);
    op.tiAutoCalcTimer();
    EXPECT_EQ(runs.Calls.count("calculate"), 1);
    EXPECT_EQ(runs.ShownDuringRun, "Updating calculation");
}

TEST_F(AutoOperation, ProviderUpdateCountsDownAsksAndWaitsForTheCalculation)
{
    TKaloriMarktData& s = Setup(*M);
    s.SetAutoRecalculationEnabled(false);
    s.SetAutoDataProviderUpDateEnabled(true);
    s.SetAutoDataProviderIntervalMinutes(15);
    s.ReceiveUpdateWarning = true;
    Refresh();
    StartAt(At(8));
    TDataProviderCalc& providers = *GetDataProviderCalc();
    TKmarktAutoOperation op(Runs);
    op.Start();
    Run(op, 5);
    EXPECT_TRUE(Runs.Calls.isEmpty());  // no update before a first one happened
    // Switched on in the set-up window: the interval starts now.
    KaloriMarktSetupServices().EnableUpdateProvidersTimer(true);
    EXPECT_EQ(providers.LastProviderUpdate, KmarktClock().Now());
    providers.LastProviderUpdate = KmarktClock().Now() - (14 * 60 + 50) / 86400.0;
    Run(op, 1);
    EXPECT_EQ(op.sbAutoUpdateProvStr, "Next Data update in 9 seconds");
    EXPECT_EQ(Runs.Calls, QStringList{"ask provider update"});
    Run(op, 8);
    EXPECT_EQ(op.sbAutoUpdateProvStr, "Next Data update in 1 second");
    Run(op, 2);
    EXPECT_EQ(op.sbAutoUpdateProvStr, "Next Data update in 0 seconds");
    Run(op, 2);  // a second after the interval has passed the update runs
    EXPECT_EQ(Runs.Calls, (QStringList{"ask provider update", "refresh"}));
    EXPECT_NEAR(op.LastEndOfAutoCalculateOrProviderUpdate, KmarktClock().Now() - OneSecond, 1e-9);
    Run(op, 2);
    EXPECT_EQ(op.sbAutoUpdateProvStr, "Next Autocalc in 15 minutes");
    // With the recalculation due 30 seconds after the update: the update waits.
    s.SetAutoRecalculationEnabled(true);
    providers.LastProviderUpdate = KmarktClock().Now() - 15 * 60 / 86400.0;
    op.SecToNexAutocalc = 30;
    op.tiUpdateProvidersTimer();
    EXPECT_EQ(op.sbAutoUpdateProvStr, "Will wait for auto recalculation");
    EXPECT_EQ(Runs.Calls.count("refresh"), 1);
    // While a calculation runs the update only says so.
    op.CalculationInProgress = true;
    op.tiUpdateProvidersTimer();
    EXPECT_EQ(op.sbAutoUpdateProvStr, "Provider update waiting for calc.");
}

// A set-up whose interval was never chosen stores 0, which the window shows as 15: the
// update runs every 15 minutes, not on every tick.
TEST_F(AutoOperation, AStoredZeroIntervalUpdatesEveryFifteenMinutes)
{
    TKaloriMarktData& s = Setup(*M);
    s.SetAutoRecalculationEnabled(false);
    s.SetAutoDataProviderUpDateEnabled(true);
    s.SetAutoDataProviderIntervalMinutes(0);
    s.ReceiveUpdateWarning = false;
    Refresh();
    StartAt(At(8));
    TDataProviderCalc& providers = *GetDataProviderCalc();
    TKmarktAutoOperation op(Runs);
    op.Start();
    KaloriMarktSetupServices().EnableUpdateProvidersTimer(true);
    providers.LastProviderUpdate = KmarktClock().Now() - 5 * 60 / 86400.0;
    op.tiUpdateProvidersTimer();
    EXPECT_EQ(Runs.Calls.count("refresh"), 0);
    providers.LastProviderUpdate = KmarktClock().Now() - 16 * 60 / 86400.0;
    op.tiUpdateProvidersTimer();
    EXPECT_EQ(Runs.Calls.count("refresh"), 1);
    EXPECT_EQ(s.AutoDataProviderIntervalMinutes(), 0);
}

TEST_F(AutoOperation, BidsNotSentYetAreNotifiedOnceADay)
{
    TRecordingProvider& p = AddProvider("P");
    AddUnit("1", &p, 1);
    Refresh();
    TKaloriMarktData& s = Setup(*M);
    s.RegulatingLastSentTime = At(0, 30);  // sent today already
    const TDateTime dayAheadDeadline = s.NotificationTypes().GetDayAheadNotSentTime();
    StartAt(Day + dayAheadDeadline - 2 / 86400.0);
    TKmarktAutoOperation op(Runs);
    op.Start();
    Run(op, 1);
    EXPECT_EQ(Notified(KmarktTypeGuids::DayAheadNotSent), 0);
    Run(op, 5);
    EXPECT_EQ(Notified(KmarktTypeGuids::DayAheadNotSent), 1);
    Run(op, 5);
    EXPECT_EQ(Notified(KmarktTypeGuids::DayAheadNotSent), 1);
    EXPECT_EQ(Notified(KmarktTypeGuids::RegulatingNotSent), 0);
    EXPECT_TRUE(op.dayAHeadNotiFlag);
    // After midnight the flags are cleared.
    op.tiUpdateStatusbar().SetEnabled(false);
    KmarktClock().SetNow(At(0, 5, 0, 1));
    op.tiUpdateStatusbarTimer();
    EXPECT_FALSE(op.dayAHeadNotiFlag);
}

TEST_F(AutoOperation, APlanChangeFiveMinutesAheadIsNotifiedAndLogged)
{
    TKVSubData& series = Node(Ext->SubData(), "TExtCondSubDataTimeSeries");
    auto& plan = *static_cast<TExtCondWeather*>(Node(series.SubData(), "TExtCondWeather").BaseData());
    plan.SetDataName("Plan");
    TKmTradedUnit& u = AddUnit("CHP", nullptr, 1);
    u.FData.TSPlannedElProd = plan.UniqueID();
    TKmTradedUnit& ignored = AddUnit("Ignored", nullptr, 2);
    ignored.FData.TSPlannedElProd = plan.UniqueID();
    ignored.FData.IgnoreProdPlanChange = true;
    M->RootDataRegister().UpdateInternalData(0, 0);
    Refresh();
    Setup(*M).NotificationTypes().GetItem(KmarktTypeGuids::PlanValueChanged)->Confs.Items(0).SetValue(1);
    Reg->AXWriteBoolean("kMarkt", "LogProdPlanNotifications", true);
    plan.WeatherData().InsertTimeValue(At(7), 10);
    StartAt(At(8));
    TKmarktAutoOperation op(Runs);
    op.tiProdPlanValueTimer();  // the first look only stores the value
    EXPECT_EQ(u.LastProdPlanVal, 10);
    EXPECT_EQ(ignored.LastProdPlanVal, -1);
    EXPECT_EQ(op.tiProdPlanValue().Interval(), 100000u);
    plan.WeatherData().InsertTimeValue(At(8, 20), 10.5);  // within the deviation
    Run(op, 30);
    op.tiProdPlanValueTimer();
    EXPECT_EQ(Notified(KmarktTypeGuids::PlanValueChanged), 0);
    plan.WeatherData().InsertTimeValue(At(8, 3), 12);
    op.tiProdPlanValueTimer();
    EXPECT_EQ(Notified(KmarktTypeGuids::PlanValueChanged), 1);
    EXPECT_EQ(u.LastProdPlanVal, 12);
    EXPECT_EQ(op.tiProdPlanValue().Interval(), 300000u);
    // The debug log beside the project.
    const QStringList logs = QDir(Folder).entryList({"sitedebug_*_CHP.log"});
    ASSERT_EQ(logs.size(), 1);
    const QStringList lines = ReadText(Folder + "/" + logs[0]).split('\n');
    EXPECT_EQ(lines.value(5), "LastTraded\t" + FloatToStr(10));
    EXPECT_EQ(lines.value(6), "Plan\t" + FloatToStr(12));
    EXPECT_EQ(lines.value(7), "");
    // Then every point of the series in time order (a new series also has a point at the
    // calculation's start, here the current year's start: before or after the test's
    // day), and the closing line end.
    ASSERT_EQ(lines.size(), 8 + plan.WeatherData().Count() + 1) << lines.join("|").toStdString();
    const qsizetype seven = lines.indexOf(DateTimeToStr(At(7)) + "\t" + FloatToStr(10));
    ASSERT_GE(seven, 8) << lines.join("|").toStdString();
    EXPECT_EQ(lines.value(seven + 1), DateTimeToStr(At(8, 3)) + "\t" + FloatToStr(12));
    EXPECT_EQ(lines.value(seven + 2), DateTimeToStr(At(8, 20)) + "\t" + FloatToStr(10.5));
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(AutoOperation, TimersTickOnTheSharedClock)
{
    AddUnit("1", nullptr, 1);
    Row(10.0 / 24).SendDayAhead = kmdtNextDay;
    Refresh();
    StartAt(At(9, 59, 50));
    struct TWatching : TRecordingRuns {
        TKmarktAutoOperation* Op = nullptr;
        bool TimerOffDuringTheRun = false;
        bool CalculateDayAhead() override
        {
            TRecordingRuns::CalculateDayAhead();
            TimerOffDuringTheRun = !Op->tiAutoCalc().Enabled();
            return true;
        }
    } runs;
    TKmarktAutoOperation op(runs);
    runs.Op = &op;
    EXPECT_FALSE(op.tiAutoCalc().Enabled());  // created off
    op.Start();
    EXPECT_EQ(op.tiProdPlanValue().Interval(), 10000u);
    EXPECT_EQ(op.tiAutoCalcSend().Interval(), 10000u);
    EXPECT_TRUE(op.tiAutoCalcSend().Enabled());
    EXPECT_TRUE(op.tiUpdateStatusbar().Enabled());
    EXPECT_FALSE(op.tiUpdateProviders().Enabled());
    EXPECT_EQ(op.sbAutoUpdateProvStr, "Auto Data update not enabled");
    for (int i = 0; i < 80; ++i) Clock.Tick(250);
    EXPECT_EQ(runs.Calls.count("calculate"), 1);
    EXPECT_TRUE(runs.TimerOffDuringTheRun);
    EXPECT_TRUE(op.tiAutoCalc().Enabled());
    EXPECT_EQ(runs.Panel1, "Next Autocalc at: ....");
    // Switched off in the set-up window.
    KaloriMarktSetupServices().EnableAutoCalcTimer(false);
    EXPECT_FALSE(op.tiAutoCalc().Enabled());
    EXPECT_EQ(op.sbAutoCalcStr, "Autocalc not enabled");
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// Under the real clock the trading clock is the wall clock and the simulated time stays
// where it was set; under a hand-moved clock both count on with it.
TEST(KmarktClock, FollowsAHandMovedClockOnly)
{
    KmarktClock().Reset();
    const TDateTime before = kx::Now();
    const TDateTime read = KmarktClock().Now();
    EXPECT_GE(read, before);
    EXPECT_LE(read, kx::Now());
    SimulatedTimeTestMode = true;
    SimulatedNow = 46384.5;
    EXPECT_EQ(KmarktClock().TradingNow(), 46384.5);
    {
        TFakeClock clock;
        KmarktClock().SetNow(46000.25);
        EXPECT_EQ(KmarktClock().TradingNow(), 46384.5);
        clock.Advance(90 * 1000);
        EXPECT_NEAR(KmarktClock().Now(), 46000.25 + 90 / 86400.0, 1e-9);
        EXPECT_NEAR(KmarktClock().TradingNow(), 46384.5 + 90 / 86400.0, 1e-9);
        SimulatedNow = 46390;  // set anew: counted from here
        EXPECT_EQ(KmarktClock().TradingNow(), 46390);
    }
    EXPECT_EQ(KmarktClock().TradingNow(), 46390);
    SimulatedTimeTestMode = false;
    KmarktClock().Reset();
}

}  // namespace
}  // namespace kx::test
