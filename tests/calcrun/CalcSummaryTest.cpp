// The calculation summary's warnings (missing demands joined over consecutive periods,
// storage contents, simultaneous market import and export, the time limit), the
// time-step resolution check, and the run writing its log at its end over a bridge
// that reports figures and warnings.
#include "calcrun/CalcSummary.h"
#include "calcrun/KVCalculation.h"
#include "document/ProjectIDData.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Base of most tests here. The service callbacks capture the fixture, so a test steers the summary
// by setting a member such as Sites or Offending, and the next call sees the new value without the
// services being built again.
class SummaryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format settings are global to the process and the expected texts hold US dates such
        // as 1/9/2025 6:00:00 AM. The old settings are kept first so that TearDown can put them
        // back for the tests that follow.
        FSavedFormat = FormatSettings();
        SetFormatSettings(TFormatSettings::EnUS());
        Svc.ProjectID = [this] { return &PID; };
        Svc.AltName = [] { return QStringLiteral("Alt"); };
        Svc.SiteCount = [this] { return Sites; };
        Svc.ElectricityMarkets = [this] { return Markets; };
        Svc.TimeStepOffendingItems = [this] { return Offending; };
        Svc.IsCalcAutoTest = [this] { return AutoTest; };
        Svc.XMLModCMD = [this] { return XmlMode; };
        Svc.ReportInformation = [this](const QString& M) { Infos << M; };
    }
    void TearDown() override { SetFormatSettings(FSavedFormat); }

    // Builds the result of one period with only its dates and missing demands filled. A test sets
    // further fields, such as StoppedOnTimeLimit, on the returned value.
    static TMilpCalcRes Span(TDateTime From, TDateTime To, std::vector<TMissDemandItem> Missing = {})
    {
        TMilpCalcRes R;
        R.DT = From;
        R.DTTo = To;
        R.WarnMissDemand = std::move(Missing);
        return R;
    }
    // Takes the list by value because the summary empties the one it is given, so a caller can
    // pass the same list twice. The returned warnings are the project's whole list, which grows
    // from call to call: clear it with PID.ClearWarnings() before a second call that is to be
    // judged alone.
    QStringList Summarise(std::vector<TMilpCalcRes> List, bool CalcOk = true)
    {
        TCalculationLog Log;
        RunCalculationSummary(List, 0, 0, {}, CalcOk, Log, Svc);
        EXPECT_TRUE(List.empty());
        // The log is local to this call, so a copy is kept for tests that also check the records
        // behind the warnings.
        LastLog = Log;
        return PID.WarningList();
    }

    TProjectID PID;
    TCalcSummaryServices Svc;
    TCalculationLog LastLog;
    int32_t Sites = 1;
    std::vector<TCalcSummaryMarket> Markets;
    QStringList Offending;
    bool AutoTest = false;
    bool XmlMode = false;
    // Collects the messages sent through ReportInformation. Nothing clears it within a test, so it
    // shows every message since SetUp.
    QStringList Infos;

private:
    TFormatSettings FSavedFormat;
};

TDateTime SummaryDay(int M, int D) { return EncodeDate(2025, M, D); }

TEST_F(SummaryFixture, MissingDemandJoinsConsecutivePeriods)
{
    const std::vector<TMissDemandItem> Heat{{"Heat", ""}};
    struct JoinCase {
        const char* Name;
        std::vector<TMilpCalcRes> List;
        QStringList Expected;
    };
    // Periods join only where one ends exactly where the next begins. January to March gives one
    // warning for 1/1 - 4/1, while a period ending 2/4 does not join one starting 2/1, so
    // overlapping periods keep a warning each. The same demand listed twice in a period is
    // reported once.
    const JoinCase Cases[] = {
        {"three months in a row",
         {Span(SummaryDay(1, 1), SummaryDay(2, 1), Heat), Span(SummaryDay(2, 1), SummaryDay(3, 1), Heat),
          Span(SummaryDay(3, 1), SummaryDay(4, 1), Heat)},
         {"Heat demand not met for period: 1/1/2025 - 4/1/2025"}},
        {"a gap month",
         {Span(SummaryDay(1, 1), SummaryDay(2, 1), Heat), Span(SummaryDay(2, 1), SummaryDay(3, 1)),
          Span(SummaryDay(3, 1), SummaryDay(4, 1), Heat)},
         {"Heat demand not met for period: 1/1/2025 - 2/1/2025",
          "Heat demand not met for period: 3/1/2025 - 4/1/2025"}},
        {"extra days overlap the next month",
         {Span(SummaryDay(1, 1), SummaryDay(2, 4), Heat), Span(SummaryDay(2, 1), SummaryDay(3, 4), Heat),
          Span(SummaryDay(3, 1), SummaryDay(4, 1), Heat)},
         {"Heat demand not met for period: 1/1/2025 - 2/4/2025",
          "Heat demand not met for period: 2/1/2025 - 3/4/2025",
          "Heat demand not met for period: 3/1/2025 - 4/1/2025"}},
        {"named twice in one period",
         {Span(SummaryDay(1, 1), SummaryDay(2, 1), {{"Heat", ""}, {"Heat", ""}})},
         {"Heat demand not met for period: 1/1/2025 - 2/1/2025"}},
    };
    for (const JoinCase& C : Cases) {
        PID.ClearWarnings();
        EXPECT_EQ(Summarise(C.List), C.Expected) << C.Name;
    }
}

// Where the calculation names the steps that missed the demand, the warning names those
// hours, not the period; steps running on across two periods join.
TEST_F(SummaryFixture, MissingDemandNamesTheHoursThatMissedIt)
{
    // A date-time counts in days, so an hour is 1/24. The periods below start on 14 April 2025 or
    // a following day.
    const TDateTime d = SummaryDay(4, 14), h = 1.0 / 24;
    // Builds the expected warning with the same date formatting the fixture has set; a time of
    // midnight prints as the date alone.
    const auto text = [](TDateTime A, TDateTime B) {
        return QStringLiteral("Heat demand not met for period: ") + DateTimeToStr(A) + QStringLiteral(" - ") +
               DateTimeToStr(B);
    };
    // The period runs from 10:00 for most of a week, but only the hour from 14:00 to 15:00 missed
    // the demand, and only that hour may be named.
    EXPECT_EQ(Summarise({Span(d + 10 * h, d + 7, {{"Heat", "", d + 14 * h, d + 15 * h}})}),
              QStringList{text(d + 14 * h, d + 15 * h)});
    PID.ClearWarnings();
    // The first item ends at midnight where the second starts, so 22:00 - 24:00 and 0:00 - 3:00
    // become one warning. The third starts at 5:00 a day later and stays apart, although its
    // period follows directly on the second.
    EXPECT_EQ(Summarise({Span(d, d + 1, {{"Heat", "", d + 22 * h, d + 1}}),
                         Span(d + 1, d + 2, {{"Heat", "", d + 1, d + 1 + 3 * h}}),
                         Span(d + 2, d + 3, {{"Heat", "", d + 2 + 5 * h, d + 2 + 6 * h}})}),
              QStringList({text(d + 22 * h, d + 1 + 3 * h), text(d + 2 + 5 * h, d + 2 + 6 * h)}));
}

TEST_F(SummaryFixture, SiteIsNamedOnlyWithTwoOrMoreSites)
{
    // The item carries its site name in both runs; only the number of sites decides whether the
    // text shows it.
    const std::vector<TMilpCalcRes> List{Span(SummaryDay(1, 1), SummaryDay(2, 1), {{"Heat", "North"}})};
    Sites = 1;
    EXPECT_EQ(Summarise(List), QStringList{"Heat demand not met for period: 1/1/2025 - 2/1/2025"});
    PID.ClearWarnings();
    Sites = 2;
    EXPECT_EQ(Summarise(List), QStringList{"Heat demand not met in North for period: 1/1/2025 - 2/1/2025"});
}

TEST_F(SummaryFixture, TimeLimitWarningAndRecords)
{
    PID.SetUseMilpSolver(true);
    TMilpCalcRes Stopped = Span(SummaryDay(1, 1), SummaryDay(2, 1));
    Stopped.StoppedOnTimeLimit = true;
    // The gap is already in percent: 3 is written as Precision=3.0000% below.
    Stopped.ResultGap = 3;
    const TMilpCalcRes Fine = Span(SummaryDay(2, 1), SummaryDay(3, 1));

    EXPECT_TRUE(Summarise({Fine}).isEmpty());
    EXPECT_FALSE(LastLog.AnyStoppedOnTimeLimit);

    // The project gets one warning, opened by the name from the AltName service, while the log
    // keeps a record for each of the two periods. Only the stopped period's record carries a text.
    ASSERT_EQ(Summarise({Stopped, Fine}).size(), 1);
    EXPECT_TRUE(PID.WarningList()[0].startsWith("Alt:The following calculations exceeded"));
    ASSERT_EQ(LastLog.MilpCalcInfoList().size(), 2u);
    EXPECT_EQ(LastLog.MilpCalcInfoList()[0].WarnStoppedOnTimeLimit, ">1/1/2025 : 2/1/2025 Precision=3.0000%");
    EXPECT_TRUE(LastLog.MilpCalcInfoList()[1].WarnStoppedOnTimeLimit.isEmpty());

    PID.ClearWarnings();
    // Ignoring the time limit silences the project's warning only. The log's record and its
    // AnyStoppedOnTimeLimit flag must still tell of the stop.
    PID.SetMilpIgnoreMaxRunTimeExceed(true);
    EXPECT_TRUE(Summarise({Stopped}).isEmpty());
    ASSERT_EQ(LastLog.MilpCalcInfoList().size(), 1u);
    EXPECT_FALSE(LastLog.MilpCalcInfoList()[0].WarnStoppedOnTimeLimit.isEmpty());
    EXPECT_TRUE(LastLog.AnyStoppedOnTimeLimit);

    // A failed run has no MILP part, but its log is still written.
    PID.SetMilpIgnoreMaxRunTimeExceed(false);
    // The ignore setting is off again, so the missing warning comes from the failed run and not
    // from that setting. The list was empty before this call and needs no clearing.
    Summarise({Stopped}, false);
    EXPECT_TRUE(PID.WarningList().isEmpty());
    EXPECT_TRUE(LastLog.MilpCalcInfoList().empty());
    EXPECT_EQ(PID.CalcLogSLGeneral().size(), 7);
}

TEST_F(SummaryFixture, SimultaneousMarketWarnings)
{
    // The flag marks a market that gets no warning: Guarded has 5 + 1 steps below and is still
    // left out. Quiet is left out because it has no such steps.
    Markets = {{"Spot", false}, {"Guarded", true}, {"Quiet", false}, {"Late", false}};
    TMilpCalcRes A = Span(SummaryDay(1, 1), SummaryDay(2, 1));
    A.SimulMarketSteps = {2, 5, 0};  // shorter than the market list: "Late" is skipped here
    // Entries match the step counts and the markets by position. A market without steps has 0 as
    // its first time.
    A.SimulMarketFirstDt = {EncodeDateTime(2025, 1, 9, 6, 0, 0, 0), SummaryDay(1, 2), 0};
    TMilpCalcRes B = Span(SummaryDay(2, 1), SummaryDay(3, 1));
    // This period has an entry for all four markets, so the 4 steps of Late come from here alone.
    B.SimulMarketSteps = {1, 1, 0, 4};
    B.SimulMarketFirstDt = {SummaryDay(2, 3), SummaryDay(2, 3), 0, SummaryDay(2, 7)};
    const QStringList W = Summarise({A, B});
    // Steps are added up over the periods and the first time is kept: Spot has 2 + 1 = 3, first on
    // January 9, not February 3. The order is that of the market list.
    EXPECT_EQ(W, (QStringList{"Spot: Simultaneous import and export in 3 time step(s), first on 1/9/2025 6:00:00 AM. "
                              "Consider enabling 'Prevent simultaneous market import-export' on the market",
                              "Late: Simultaneous import and export in 4 time step(s), first on 2/7/2025. "
                              "Consider enabling 'Prevent simultaneous market import-export' on the market"}));
    ASSERT_EQ(LastLog.SimulMarketWarnings.size(), 2u);
    EXPECT_EQ(LastLog.SimulMarketWarnings[0].MarketName, "Spot");
}

TEST_F(SummaryFixture, WarningOrderDemandsMarketsStorages)
{
    Markets = {{"Spot", false}};
    TMilpCalcRes A = Span(SummaryDay(1, 1), SummaryDay(2, 1), {{"Heat", ""}});
    // Tank has no amounts and gets the general text. Pit has the flag and both amounts: 1500 -
    // 812.34 = 687.66, shown as 687.7 MWh less. Both are dated by the period's end, 2/1/2025.
    A.WarnStorageContent = {{"Tank", "Main"}, {"Pit", "Main", true, 812.34, 1500}};
    A.SimulMarketSteps = {1};
    A.SimulMarketFirstDt = {SummaryDay(1, 5)};
    const QStringList W = Summarise({A});
    // The order checked is demands, markets, storages, whatever the order in which the fields were
    // filled above.
    ASSERT_EQ(W.size(), 4);
    EXPECT_TRUE(W[0].startsWith("Heat demand not met"));
    EXPECT_TRUE(W[1].startsWith("Spot: Simultaneous"));
    EXPECT_EQ(W[2], "Tank in Main: The content on 2/1/2025 differs from the wanted content");
    // The collation's amounts, where it had them.
    EXPECT_EQ(W[3], "Pit in Main: The content on 2/1/2025 is 812.3 MWh, the wanted content 1500.0 MWh (687.7 MWh less)");
}

// A store's end content is named only where its difference shows at the message's 0.1 MWh:
// a solve's rounding asks no question before every calculation.
TEST_F(SummaryFixture, AStoreEndContentWarnsOnlyWhereTheDifferenceShows)
{
    PID.SetUseMilpSolver(true);
    // The cases lie on both sides of what one decimal can show: a difference of 0.04 rounds to 0.0
    // and is dropped, 0.06 rounds to 0.1 and is reported. More and less are both covered, as is a
    // content slightly below zero.
    const struct {
        double Content, Wanted;
        const char* Expected;  // nullptr: no warning
    } cases[] = {
        {0.0033, 0, nullptr},
        {-0.0033, 0, nullptr},
        {250.04, 250, nullptr},
        {0.06, 0, "Tank in Main: The content on 2/1/2025 is 0.1 MWh, the wanted content 0.0 MWh (0.1 MWh more)"},
        {249.8, 250, "Tank in Main: The content on 2/1/2025 is 249.8 MWh, the wanted content 250.0 MWh (0.2 MWh less)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content);
        TMilpCalcRes A = Span(SummaryDay(1, 1), SummaryDay(2, 1), {});
        A.WarnStorageContent = {{"Tank", "Main", true, c.Content, c.Wanted}};
        const QStringList W = Summarise({A});
        EXPECT_EQ(W, c.Expected ? QStringList{QString::fromLatin1(c.Expected)} : QStringList());
        // Nor does the log list a store it does not warn of.
        ASSERT_FALSE(LastLog.MilpCalcInfoList().empty());
        // The emptiness check above has to come first, since back() on an empty list is undefined.
        EXPECT_EQ(LastLog.MilpCalcInfoList().back().WarnStorageContentNotMet.size(), c.Expected ? 1u : 0u);
    }
}

TEST_F(SummaryFixture, PackedBridgeTextsSplitIntoRecords)
{
    // Demands are separated by line breaks, with the site after a semicolon. A demand without a
    // site gets an empty one, and blank lines make no record.
    EXPECT_EQ(SplitMissDemandText("Heat\nCooling;Site B\n\n"),
              (std::vector<TMissDemandItem>{{"Heat", ""}, {"Cooling", "Site B"}}));
    // Storages use the two separators the other way round: a line break between name and site, a
    // semicolon between records. The closing semicolon adds no empty record.
    EXPECT_EQ(SplitStorageContentText("Tank\nSite A;Pit\nSite B;"),
              (std::vector<TStorageContentItem>{{"Tank", "Site A"}, {"Pit", "Site B"}}));
    EXPECT_EQ(SplitProdNotPossibleText("Boiler\n\nCHP"), (QStringList{"Boiler", "CHP"}));
    EXPECT_TRUE(SplitMissDemandText("").empty());
}

TEST_F(SummaryFixture, TimeStepResolutionCheck)
{
    Offending = {"Outdoor temp", "Heat demand"};
    // Each item goes on its own line behind a > sign, with no line break after the last.
    const QString Text = ">Outdoor temp\n>Heat demand";
    EXPECT_EQ(CheckTimeStepResolution(Svc), Text);
    EXPECT_EQ(PID.WarningList(),
              QStringList{"The following items have a resolution that doesn't match the calculation step:\n" + Text
                          + " \nThis check can be disabled in Calculation Setup."});

    PID.ClearWarnings();
    PID.SetWarnTimeStepResolution(false);
    EXPECT_EQ(CheckTimeStepResolution(Svc), Text);  // still reaches the log
    EXPECT_TRUE(PID.WarningList().isEmpty());

    // The warning is switched on again, so its absence from the project's list is due to the XML
    // mode, which sends the text to ReportInformation instead. As Infos is never cleared, its
    // single entry also shows that the two calls before sent nothing there.
    PID.SetWarnTimeStepResolution(true);
    XmlMode = true;
    EXPECT_EQ(CheckTimeStepResolution(Svc), Text);
    EXPECT_TRUE(PID.WarningList().isEmpty());
    EXPECT_EQ(Infos, QStringList{"The following items have a resolution that doesn't match the calculation step:\n\r"
                                 + Text + "\n\r\n\rThis check can be disabled in Calculation Setup."});

    XmlMode = false;
    // The items still offend here, yet an automatic test gets neither a text nor a warning.
    AutoTest = true;
    EXPECT_TRUE(CheckTimeStepResolution(Svc).isEmpty());
    EXPECT_TRUE(PID.WarningList().isEmpty());

    // With the automatic test off again, the empty result can only come from there being no
    // offending items.
    AutoTest = false;
    Offending.clear();
    EXPECT_TRUE(CheckTimeStepResolution(Svc).isEmpty());
    EXPECT_TRUE(PID.WarningList().isEmpty());
}

// The note on a series coarser than the step goes by the finest spacing of its points,
// wherever in the series it lies.
TEST(SeriesAssumptionNote, FinestSpacingOfThePointsAgainstTheStep)
{
    struct TCase {
        const char* Name;
        std::vector<double> Minutes;  // the points' times
        int32_t Step;
        QString Want;  // after "S: "; empty for no note
    };
    // Template of the expected note: %1 is the finest spacing found and %2 the calculation step,
    // both in minutes.
    const QString per = QStringLiteral("one value per %1 minutes; each value holds for the %2-minute calculation "
                                       "steps until the next");
    // A note is due only where the finest gap is larger than the step. Points at 0, 180, 360 and
    // 420 have gaps of 180, 180 and 60: no note at a step of 60, one at 30. A gap of 60.4 counts
    // as 60, a step of 0 gives no note, and a single point has a text of its own.
    const TCase Cases[] = {
        {"one point", {0}, 60, QStringLiteral("the series holds one value only; it is used for the whole planning period")},
        {"hourly at hourly steps", {0, 60, 120, 180}, 60, {}},
        {"hourly at quarter hours", {0, 60, 120}, 15, per.arg(60).arg(15)},
        {"finest at the end", {0, 180, 360, 420}, 60, {}},
        {"finest at the end, still coarse", {0, 180, 360, 420}, 30, per.arg(60).arg(30)},
        {"coarse first, then fine", {0, 120, 125, 300}, 30, {}},
        {"rounded to whole minutes", {0, 60.4, 120.8}, 60, {}},
        {"no step", {0, 60}, 0, {}},
    };
    for (const TCase& C : Cases) {
        TTimeValue S;
        // Times are stored in days, hence the division by the 1440 minutes of a day. The values
        // are all 1 since only the spacing matters.
        for (const double M : C.Minutes) S.InsertTimeValue(M / 1440.0, 1);
        EXPECT_EQ(SeriesAssumptionNote(QStringLiteral("S"), S, C.Step),
                  C.Want.isEmpty() ? QString() : QStringLiteral("S: ") + C.Want)
            << C.Name;
    }
}

// A bridge that reports solver figures and warnings the way the engine data bridge
// does: packed texts in one period, records in the other.
class SummaryBridge : public TCalcPeriodBridge {
public:
    // The index is the period's place in the run, from 0, and picks what the bridge reports.
    explicit SummaryBridge(int Index) : FIndex(Index) {}
    void BuildModel(const TEngCalcData&, TeEngDataCalcContext& Ctx) override { Ctx.FMilpPreProcessTime = 1; }
    TCalculationStatus Solve(const TEngCalcData&, TeEngDataCalcContext& Ctx) override
    {
        // Gives 100 for the first period and 200 for the second, so the log's total must be 300.
        // Only the second stops on the time limit, with a gap of 4 percent.
        Ctx.FMilpResultObjective = 100.0 * (FIndex + 1);
        Ctx.FMilpCalcTime = 2;
        Ctx.FMilpStoppedOnTimeLimit = FIndex == 1;
        Ctx.FMilpResultGap = FIndex == 1 ? 4 : 0;
        return TCalculationStatus::csOK;
    }
    // Both forms name the same missing demand, Heat in North, so the run can show that packed
    // texts and records end up alike and join across periods.
    void Collate(const TEngCalcData&, TeEngDataCalcContext& Ctx) override
    {
        if (FIndex == 0) {
            Ctx.fMissDemand = "Heat;North\n";
            Ctx.fStoreContentNotMet = "Tank\nNorth";
        } else {
            Ctx.MissDemandItems = {{"Heat", "North"}};
            // The semicolon is part of the name. It is also the log's field separator, so the log
            // has to put this name in quotes.
            Ctx.ProdNotPossibleItems = {"Boiler;2"};
        }
    }

private:
    int FIndex;
};

TEST_F(SummaryFixture, RunWritesTheLogAtItsEnd)
{
    PID.SetUseMilpSolver(true);
    Sites = 2;
    Offending = {"Outdoor temp"};
    TCalcRunOptions Opt;
    Opt.Cut.CalcStart = SummaryDay(1, 1);
    Opt.Cut.CalcEnd = SummaryDay(3, 1);
    // Monthly periods from January 1 to March 1 make two, one for each index of the bridge.
    Opt.Cut.CalcMonthly = true;
    Opt.Cut.OptPeriodLength = TOptimizationPeriodLength::oplMonth;
    Opt.MonthsInCalculation = 2;
    Opt.Threading = false;
    Opt.WaitTickMs = 2;
    TCalcRunServices RunSvc;
    RunSvc.SummaryServices = Svc;
    int Made = 0;
    // The last run's log goes; a note written while a period is made stays.
    PID.CalcLogSLWarnings() = {"a note of the last run"};
    // Called once for each period. The note is written before Made is raised, so the notes and the
    // bridges both count 0, 1.
    TKVCalculation Calc(Opt, RunSvc, [&](const TEngCalcData&) {
        PID.CalcLogSLWarnings() << QStringLiteral("note %1").arg(Made);
        return std::make_unique<SummaryBridge>(Made++);
    });
    // The log is already the current one once the calculation is constructed, before it runs.
    EXPECT_EQ(CurrentCalculationLog(), &Calc.CalculationLog());
    Calc.RunCalculation();
    ASSERT_TRUE(Calc.CalcOk);

    TCalculationLog& Log = Calc.CalculationLog();
    EXPECT_EQ(Log.TimeStepWarnings(), ">Outdoor temp");
    EXPECT_DOUBLE_EQ(Log.TotalObjective(), 300);
    EXPECT_TRUE(Log.AnyStoppedOnTimeLimit && Log.AnyWarnMissDemand && Log.AnyWarnProdNotPos
                && Log.AnyWarnStorageContent);
    EXPECT_EQ(PID.CalcLogSLMilp().size(), 5);
    // The second period's row holds, among others, its gap 4.0000, solve time 2.0, preparation
    // time 1.0 and objective 200.0, as set by the bridge.
    EXPECT_EQ(PID.CalcLogSLMilp()[4], "02-2025 - 03-2025;-1;4.0000;2.0;1.0;0.0;200.0");
    // Each group opens with an empty line and a heading. The last run's note is gone, while the
    // two notes written during this run follow at the end. Heat;North reads the same for both
    // periods, whichever form the bridge used.
    EXPECT_EQ(PID.CalcLogSLWarnings(),
              (QStringList{"", "WARNING: Stopped on time limit", "02-2025 - 03-2025;>2/1/2025 : 3/1/2025 Precision=4.0000%",
                           "", "WARNING: Demands not met", "01-2025 - 02-2025;Heat;North", "02-2025 - 03-2025;Heat;North",
                           "", "WARNING: Productions not possible", "02-2025 - 03-2025;\"Boiler;2\"", "",
                           "WARNING: The following items has a resolution that doesn't match the calculation step:",
                           "->Outdoor temp", "", "", "WARNING: Wanted storage content not met", "01-2025-02-2025;Tank",
                           "", "Notes of the calculation:", "note 0", "note 1"}));
    // Time step, time limit, one joined missing demand, one storage.
    const QStringList& W = PID.WarningList();
    // The production that was not possible and the notes stay in the log and add no project
    // warning. January and February are joined for Heat, and Tank is dated by the end of the first
    // period, the only one that reported it.
    ASSERT_EQ(W.size(), 4);
    EXPECT_TRUE(W[0].startsWith("The following items have a resolution"));
    EXPECT_TRUE(W[1].startsWith("Alt:The following calculations exceeded"));
    EXPECT_EQ(W[2], "Heat demand not met in North for period: 1/1/2025 - 3/1/2025");
    EXPECT_EQ(W[3], "Tank in North: The content on 2/1/2025 differs from the wanted content");
}

}  // namespace
}  // namespace kx
