// The calculation run over a fake bridge: the ordering chain, failures in each phase,
// the first-error rule, abort and the test stop, runs in turn and the market module.
#include "tests/calcrun/FakePeriodBridge.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QProcess>

#include <algorithm>
#include <sched.h>

namespace kx::test {
namespace {

class CalcRunFixture : public ::testing::Test {
protected:
    FakeBridgeLog Log;
    TCalcRunOptions Opt;
    TCalcRunServices Svc;
    std::vector<std::string> Errors;
    std::vector<std::string> Statuses;
    std::vector<int> ExtraDaysSet;
    bool InProgress = false;
    bool SummaryOk = true;
    int Summaries = 0;
    std::atomic<bool> AbortFlag{false};
    std::mutex StatusMutex;

    void SetUp() override
    {
        Opt.Cut.CalcStart = EncodeDate(2024, 1, 1);
        Opt.Cut.CalcEnd = EncodeDate(2024, 6, 1);
        Opt.Cut.CalcMonthly = true;
        Opt.Cut.OptPeriodLength = TOptimizationPeriodLength::oplYear;
        Opt.Cut.ExtraDays = 3;
        Opt.MonthsInCalculation = 5;
        Opt.ThreadCount = 4;
        Opt.WaitTickMs = 2;
        Svc.ReportError = [this](const std::string& M) { Errors.push_back(M); };
        Svc.SetStatusText = [this](const std::string& T) {
            std::lock_guard Lock(StatusMutex);
            Statuses.push_back(T);
        };
        Svc.SetExtraDays = [this](int X) { ExtraDaysSet.push_back(X); };
        Svc.SetCalculationInProgress = [this](bool B) { InProgress = B; };
        Svc.Aborted = [this] { return AbortFlag.load(); };
        Svc.Summary = [this](const std::vector<TMilpCalcRes>&, bool Ok) {
            ++Summaries;
            SummaryOk = Ok;
        };
    }

    std::unique_ptr<TKVCalculation> Make()
    {
        return std::make_unique<TKVCalculation>(Opt, Svc, [this](const TEngCalcData&) {
            return std::make_unique<FakePeriodBridge>(Log, static_cast<int>(Calls++));
        });
    }
    // Runs; returns the text of the exception that left the run, empty when none.
    std::string Run(TKVCalculation& Calc)
    {
        Calls = 0;
        try {
            RunWithDeadlockBound(Calc);
        } catch (const std::exception& E) {
            return E.what();
        }
        return {};
    }
    bool Collated(int Period) const { return Log.Pos(Period, FakePhase::Collate, true) >= 0; }
    bool HasStatus(const std::string& T)
    {
        std::lock_guard Lock(StatusMutex);
        return std::find(Statuses.begin(), Statuses.end(), T) != Statuses.end();
    }
    // The run's end state holds however it ended.
    void ExpectRestored()
    {
        EXPECT_FALSE(InProgress);
        ASSERT_FALSE(ExtraDaysSet.empty());
        EXPECT_EQ(ExtraDaysSet.back(), 3);
        EXPECT_EQ(Summaries, 1);
        EXPECT_FALSE(Log.TimedOut);
    }

    size_t Calls = 0;
};

// ---- ordering -------------------------------------------------------------------------

struct OrderCase {
    const char* Name;
    bool Transfer;
    unsigned Threads;
    int Months;  // from January 2024
};

class CalcRunOrder : public CalcRunFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CalcRunOrder, ChainKeepsItsGuarantees)
{
    const OrderCase& Case = GetParam();
    Opt.TransferInMonthCalc = Case.Transfer;
    Opt.ThreadCount = Case.Threads;
    Opt.Cut.CalcEnd = EncodeDate(2024 + Case.Months / 12, 1 + Case.Months % 12, 1);
    Opt.MonthsInCalculation = Case.Months;
    auto Calc = Make();
    ASSERT_TRUE(Calc->CanCalculateInParallel());
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    ExpectRestored();
    const auto& Periods = Calc->Periods();
    ASSERT_EQ(Periods.size(), static_cast<size_t>(Case.Months));
    std::vector<bool> StartsWindow;
    for (const TCalcPeriodSpan& P : Periods)
        StartsWindow.push_back(P.FirstRun);
    ExpectChainOrder(Log, StartsWindow, Case.Transfer);
    // Figures are collected in period order.
    ASSERT_EQ(Calc->MilpResults().size(), Periods.size());
    for (int I = 0; I < Case.Months; ++I)
        EXPECT_DOUBLE_EQ(Calc->MilpResults()[I].ResultObjective, 1000.0 * I + 1);
    EXPECT_EQ(ExtraDaysSet.front(), Case.Transfer ? 3 : 0);
}

// 14 months: the 13th starts a window; 50 months: five windows, more than threads.
INSTANTIATE_TEST_SUITE_P(Cases, CalcRunOrder,
                         ::testing::Values(OrderCase{"NoTransferOneThread", false, 1, 14},
                                           OrderCase{"NoTransferFourThreads", false, 4, 14},
                                           OrderCase{"TransferOneThread", true, 1, 14},
                                           OrderCase{"TransferFourThreads", true, 4, 14},
                                           OrderCase{"FiveWindowsOneThread", false, 1, 50},
                                           OrderCase{"FiveWindowsTwoThreads", false, 2, 50},
                                           OrderCase{"FiveWindowsEightThreads", false, 8, 50},
                                           OrderCase{"FiveWindowsTransferOneThread", true, 1, 50},
                                           OrderCase{"FiveWindowsTransferTwoThreads", true, 2, 50},
                                           OrderCase{"FiveWindowsTransferEightThreads", true, 8, 50}),
                         [](const ::testing::TestParamInfo<OrderCase>& I) { return std::string(I.param.Name); });

// On two threads the second window's chain goes on while the first window's first month
// still solves: period 0 finishes its solve only once period 13 has begun its own.
TEST(CalcRunThreads, OneThreadPerProcessorTheProcessMayUse)
{
    // A run restricted to fewer processors (taskset, a container's cpuset) starts no
    // threads for the others; threads started later take the mask of their starter.
    cpu_set_t Old;
    CPU_ZERO(&Old);
    ASSERT_EQ(sched_getaffinity(0, sizeof(Old), &Old), 0);
    EXPECT_EQ(UsableProcessors(), unsigned(CPU_COUNT(&Old)));
    int First = 0;
    while (!CPU_ISSET(First, &Old))
        ++First;
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(First, &One);
    ASSERT_EQ(sched_setaffinity(0, sizeof(One), &One), 0);
    const unsigned Narrowed = UsableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof(Old), &Old), 0);
    EXPECT_EQ(Narrowed, 1u);
}

TEST_F(CalcRunFixture, TwoThreadsCarryTwoWindows)
{
    Opt.ThreadCount = 2;
    Opt.Cut.CalcEnd = EncodeDate(2026, 1, 1);
    Opt.MonthsInCalculation = 24;
    Log.Plans[0].WaitSolveStartOf = 13;
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "the second window waited for the first";
    EXPECT_LT(Log.Pos(13, FakePhase::Solve, true), Log.Pos(0, FakePhase::Solve, false));
    EXPECT_EQ(Calc->MilpResults().size(), 24u);
}

TEST_F(CalcRunFixture, SolvesOfSeparateWindowsRunTogether)
{
    // Yearly periods each start a window; the first solve ends only once the second has begun.
    Opt.Cut.CalcMonthly = false;
    Opt.Cut.CalcEnd = EncodeDate(2027, 1, 1);
    Log.Plans[0].WaitSolveStartOf = 1;
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "solves were serialised";
    EXPECT_LT(Log.Pos(1, FakePhase::Solve, true), Log.Pos(0, FakePhase::Solve, false));
}

TEST_F(CalcRunFixture, BuildsOfSeparateWindowsRunTogetherAfterTheFirstBuild)
{
    // Three yearly windows: period 1 builds only once period 2 has begun its build; both
    // begin after the run's first build has ended.
    Opt.ThreadCount = 3;
    Opt.Cut.CalcMonthly = false;
    Opt.Cut.CalcEnd = EncodeDate(2027, 1, 1);
    Log.Plans[1].WaitBuildStartOf = 2;
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "builds were serialised";
    EXPECT_LT(Log.Pos(2, FakePhase::Build, true), Log.Pos(1, FakePhase::Build, false));
    for (const int I : {1, 2})
        EXPECT_GT(Log.Pos(I, FakePhase::Build, true), Log.Pos(0, FakePhase::Build, false)) << "period " << I;
}

TEST_F(CalcRunFixture, MonthsOfAWindowBuildSideBySideWithoutTheTransfer)
{
    // Five months of one window: month 1 builds only once month 2 has begun its build,
    // which waits for no solve of month 1.
    Opt.ThreadCount = 3;
    Log.Plans[1].WaitBuildStartOf = 2;
    auto Calc = Make();
    ASSERT_TRUE(Calc->CanCalculateInParallel());
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "a month waited for the month before it";
    EXPECT_LT(Log.Pos(2, FakePhase::Build, true), Log.Pos(1, FakePhase::Build, false));
    for (int I = 1; I < 5; ++I)
        EXPECT_GT(Log.Pos(I, FakePhase::Collate, true), Log.Pos(I - 1, FakePhase::Collate, false)) << "period " << I;
}

TEST_F(CalcRunFixture, AYearWhoseStoresStartFromTheirGivenContentWaitsForNoEarlierYear)
{
    // Monthly optimisation, contents passed on, two years: the first year's last month
    // builds only once the second year's second month has begun its build. That month
    // starts from the end of the year's first month, which starts from the given
    // contents: it must wait neither for the first year's collations nor for its months.
    Opt.TransferInMonthCalc = true;
    Opt.Cut.OptPeriodLength = TOptimizationPeriodLength::oplMonth;
    Opt.Cut.CalcEnd = EncodeDate(2026, 1, 1);
    Opt.MonthsInCalculation = 24;
    Opt.ShowsProgress = true;
    Opt.ThreadCount = 3;
    Log.Plans[11].WaitBuildStartOf = 13;
    auto Calc = Make();
    ASSERT_TRUE(Calc->CanCalculateInParallel());
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "the second year waited for the first";
    EXPECT_LT(Log.Pos(13, FakePhase::Build, true), Log.Pos(11, FakePhase::Build, false));
    std::vector<bool> StartsWindow;
    for (const TCalcPeriodSpan& P : Calc->Periods())
        StartsWindow.push_back(P.FirstRun);
    ASSERT_EQ(StartsWindow.size(), 24u);
    EXPECT_TRUE(StartsWindow[12]);
    ExpectChainOrder(Log, StartsWindow, true);
    EXPECT_TRUE(HasStatus("Calculating years in parallel, months in turn (storage transfer)"));
}

struct HeldYearsCase {
    const char* Name;
    int StepMinutes;
    int SecondYearAhead;  // the second year's months that may be solved before its turn
    const char* Status;
};

class CalcRunHeldYears : public CalcRunFixture, public ::testing::WithParamInterface<HeldYearsCase> {};

TEST_P(CalcRunHeldYears, LaterYearsGoAheadOnlyAsFarAsTheMemoryAllows)
{
    // Twelve years of months with the contents passed on, eight threads. The first month
    // solves until the second year's last month that may go before its turn has begun its
    // solve: a year's months wait with their models for the earlier years' collations. At
    // 15-minute steps the bound lets six years run at once and the second one go ten
    // months ahead, its next one only once the first year has collated; at hourly steps
    // eight whole years.
    const HeldYearsCase& Case = GetParam();
    Opt.TransferInMonthCalc = true;
    Opt.Cut.OptPeriodLength = TOptimizationPeriodLength::oplMonth;
    Opt.Cut.CalcEnd = EncodeDate(2036, 1, 1);
    Opt.MonthsInCalculation = 144;
    Opt.ShowsProgress = true;
    Opt.ThreadCount = 8;
    Opt.StepMinutes = Case.StepMinutes;
    Log.Plans[0].WaitSolveStartOf = 12 + Case.SecondYearAhead - 1;
    auto Calc = Make();
    ASSERT_TRUE(Calc->CanCalculateInParallel());
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "the second year did not get as far as the memory allows";
    if (Case.SecondYearAhead < 12) {
        EXPECT_GT(Log.Pos(12 + Case.SecondYearAhead, FakePhase::Build, true), Log.Pos(11, FakePhase::Collate, false));
    }
    std::vector<bool> StartsWindow;
    for (const TCalcPeriodSpan& P : Calc->Periods())
        StartsWindow.push_back(P.FirstRun);
    ExpectChainOrder(Log, StartsWindow, true);
    EXPECT_TRUE(HasStatus(Case.Status));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CalcRunHeldYears,
    ::testing::Values(
        HeldYearsCase{"QuarterHours", 15, 10,
                      "Calculating years in parallel, 6 at a time (memory), months in turn (storage transfer)"},
        HeldYearsCase{"Hours", 60, 12,
                      "Calculating years in parallel, 8 at a time (processors), months in turn (storage transfer)"}),
    [](const ::testing::TestParamInfo<HeldYearsCase>& I) { return std::string(I.param.Name); });

TEST_F(CalcRunFixture, ACollationsReadsDoNotWaitForTheEarlierCollations)
{
    // Period 0 collates only once period 1 has taken its reads: they must not wait for it.
    Opt.ThreadCount = 4;
    Log.Plans[0].WaitPrepareCollationOf = 1;
    auto Calc = Make();
    ASSERT_TRUE(Calc->CanCalculateInParallel());
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "the reads waited for the earlier collation";
    EXPECT_LT(Log.Pos(1, FakePhase::PrepareCollation, false), Log.Pos(0, FakePhase::Collate, true));
    EXPECT_GT(Log.Pos(1, FakePhase::Collate, true), Log.Pos(0, FakePhase::Collate, false));
}

// ---- failures ---------------------------------------------------------------------------

struct FailCase {
    const char* Name;
    FakePhase Phase;
    FakeFailKind Kind;
    bool Parallel;
};

class CalcRunFailure : public CalcRunFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CalcRunFailure, FailureOfPeriodTwoEndsTheRun)
{
    const FailCase& Case = GetParam();
    Opt.Threading = Case.Parallel;
    Log.Plans[2].FailPhase = Case.Phase;
    Log.Plans[2].Fail = Case.Kind;
    auto Calc = Make();
    const std::string Thrown = Run(*Calc);
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_FALSE(SummaryOk);
    ExpectRestored();
    if (Case.Kind == FakeFailKind::Throw) {
        EXPECT_EQ(Thrown, "period 2 failed");
        EXPECT_TRUE(Errors.empty());
    } else {
        EXPECT_EQ(Thrown, "");
        EXPECT_EQ(Errors, std::vector<std::string>{"solve 2 failed"});
    }
    if (Case.Parallel) {
        EXPECT_TRUE(HasStatus("Stopping calculations"));
    }
    for (int I = 3; I < 5; ++I)
        EXPECT_FALSE(Collated(I)) << "period " << I << " collated after the failure";
    if (!Case.Parallel) {
        EXPECT_TRUE(Collated(0));
        EXPECT_TRUE(Collated(1));
        EXPECT_LT(Log.Pos(3, FakePhase::Build, true), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalcRunFailure,
    ::testing::Values(FailCase{"BuildThrowsParallel", FakePhase::Build, FakeFailKind::Throw, true},
                      FailCase{"SolveThrowsParallel", FakePhase::Solve, FakeFailKind::Throw, true},
                      FailCase{"SolveFailsParallel", FakePhase::Solve, FakeFailKind::FailStatus, true},
                      FailCase{"CollateThrowsParallel", FakePhase::Collate, FakeFailKind::Throw, true},
                      FailCase{"BuildThrowsInTurn", FakePhase::Build, FakeFailKind::Throw, false},
                      FailCase{"SolveFailsInTurn", FakePhase::Solve, FakeFailKind::FailStatus, false},
                      FailCase{"CollateThrowsInTurn", FakePhase::Collate, FakeFailKind::Throw, false}),
    [](const ::testing::TestParamInfo<FailCase>& I) { return std::string(I.param.Name); });

// Three windows of months; period 26 (the third window) fails while earlier windows may
// still be in flight. Nothing from it on collates and every period ends.
struct LaterWindowFailCase {
    const char* Name;
    unsigned Threads;
    FakePhase Phase;
    FakeFailKind Kind;
};

class CalcRunLaterWindowFailure : public CalcRunFixture, public ::testing::WithParamInterface<LaterWindowFailCase> {};

TEST_P(CalcRunLaterWindowFailure, EndsTheRunWithItsError)
{
    const LaterWindowFailCase& Case = GetParam();
    Opt.ThreadCount = Case.Threads;
    Opt.Cut.CalcEnd = EncodeDate(2027, 1, 1);
    Opt.MonthsInCalculation = 36;
    Log.Plans[26].FailPhase = Case.Phase;
    Log.Plans[26].Fail = Case.Kind;
    auto Calc = Make();
    const std::string Thrown = Run(*Calc);
    EXPECT_FALSE(Calc->CalcOk);
    ExpectRestored();
    if (Case.Kind == FakeFailKind::Throw) {
        EXPECT_EQ(Thrown, "period 26 failed");
        EXPECT_TRUE(Errors.empty());
    } else {
        EXPECT_EQ(Thrown, "");
        EXPECT_EQ(Errors, std::vector<std::string>{"solve 26 failed"});
    }
    for (int I = 26; I < 36; ++I)
        EXPECT_FALSE(Collated(I)) << "period " << I << " collated after the failure";
    // The earlier windows' periods were ahead in the order: with one thread all of them
    // collated before the third window started.
    if (Case.Threads == 1) {
        EXPECT_TRUE(Collated(23));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalcRunLaterWindowFailure,
    ::testing::Values(LaterWindowFailCase{"BuildThrowsOneThread", 1, FakePhase::Build, FakeFailKind::Throw},
                      LaterWindowFailCase{"BuildThrowsTwoThreads", 2, FakePhase::Build, FakeFailKind::Throw},
                      LaterWindowFailCase{"SolveFailsOneThread", 1, FakePhase::Solve, FakeFailKind::FailStatus},
                      LaterWindowFailCase{"SolveFailsTwoThreads", 2, FakePhase::Solve, FakeFailKind::FailStatus}),
    [](const ::testing::TestParamInfo<LaterWindowFailCase>& I) { return std::string(I.param.Name); });

// On two threads the third window's build fails while the second window's period 14
// still solves; period 14 then fails too. The earlier period's error is the run's.
TEST_F(CalcRunFixture, EarlierWindowsErrorDecidesOverALaterWindowsFailure)
{
    Opt.ThreadCount = 2;
    Opt.Cut.CalcEnd = EncodeDate(2027, 1, 1);
    Opt.MonthsInCalculation = 36;
    Log.Plans[26].FailPhase = FakePhase::Build;
    Log.Plans[26].Fail = FakeFailKind::Throw;
    // Else the third window may fail before period 14 begins its solve: the run then
    // stops before 14 fails, and 26's failure is rightly the one reported.
    Log.Plans[26].BuildAfterSolveStartOf = 14;
    Log.Plans[14].FailPhase = FakePhase::Solve;
    Log.Plans[14].Fail = FakeFailKind::FailStatus;
    Log.Plans[14].WaitForFailureOf = 26;
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut) << "the third window never built while period 14 solved";
    EXPECT_EQ(Errors, std::vector<std::string>{"solve 14 failed"});
    EXPECT_LT(Log.Pos(26, FakePhase::Build, true), Log.Pos(14, FakePhase::Solve, false));
    ExpectRestored();
}

struct FirstErrorCase {
    const char* Name;
    FakeFailKind Second;  // how period 2 fails, after period 3 has thrown
    const char* Thrown;
    const char* Reported;
};

class CalcRunFirstError : public CalcRunFixture, public ::testing::WithParamInterface<FirstErrorCase> {};

TEST_P(CalcRunFirstError, EarliestPeriodDecides)
{
    const FirstErrorCase& Case = GetParam();
    // Yearly periods: period 3 builds without waiting for period 2. Both fail in their
    // solves, period 3 first, each only once the other is solving (so neither is skipped).
    Opt.Cut.CalcMonthly = false;
    Opt.Cut.CalcEnd = EncodeDate(2029, 1, 1);
    Opt.ThreadCount = 5;
    Log.Plans[3].FailPhase = FakePhase::Solve;
    Log.Plans[3].Fail = FakeFailKind::Throw;
    Log.Plans[3].WaitSolveStartOf = 2;
    Log.Plans[2].FailPhase = FakePhase::Solve;
    Log.Plans[2].Fail = Case.Second;
    Log.Plans[2].WaitForFailureOf = 3;
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), Case.Thrown);
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_FALSE(Log.TimedOut);
    if (*Case.Reported) {
        EXPECT_EQ(Errors, std::vector<std::string>{Case.Reported});
    } else {
        EXPECT_TRUE(Errors.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalcRunFirstError,
    ::testing::Values(FirstErrorCase{"EarlierExceptionWins", FakeFailKind::Throw, "period 2 failed", ""},
                      FirstErrorCase{"EarlierErrorTextWins", FakeFailKind::FailStatus, "", "solve 2 failed"},
                      FirstErrorCase{"EmptyErrorTextPassedOver", FakeFailKind::FailStatusNoText, "period 3 failed", ""}),
    [](const ::testing::TestParamInfo<FirstErrorCase>& I) { return std::string(I.param.Name); });

// ---- stopping ---------------------------------------------------------------------------

// Period 0's solve runs until stopped and the progress stands still meanwhile: the stop
// must be seen on a tick without any progress change.
TEST_F(CalcRunFixture, AbortDuringALongSolveStopsIt)
{
    Opt.Cut.CalcEnd = EncodeDate(2024, 3, 1);
    Log.Plans[0].SolveUntilStopped = true;
    Log.OnSolveBegin = [this](int) { AbortFlag = true; };
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_TRUE(HasStatus("Stopping calculations"));
    EXPECT_FALSE(Collated(0));
    EXPECT_FALSE(Collated(1));
    ExpectRestored();
}

// An abort while a month of the second window solves, with several windows in flight:
// every period ends, nothing collates after the stop.
class CalcRunAbortAcrossWindows : public CalcRunFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(CalcRunAbortAcrossWindows, StopsEveryWindow)
{
    Opt.ThreadCount = GetParam();
    Opt.Cut.CalcEnd = EncodeDate(2027, 1, 1);
    Opt.MonthsInCalculation = 36;
    Log.Plans[13].SolveUntilStopped = true;
    Log.OnSolveBegin = [this](int Period) {
        if (Period == 13)
            AbortFlag = true;
    };
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_TRUE(HasStatus("Stopping calculations"));
    EXPECT_TRUE(Errors.empty());
    for (int I = 13; I < 36; ++I)
        EXPECT_FALSE(Collated(I)) << "period " << I << " collated after the stop";
    ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(Threads, CalcRunAbortAcrossWindows, ::testing::Values(1u, 2u, 8u));

TEST_F(CalcRunFixture, TestStopEndsTheRunWithoutStatusText)
{
    Opt.Cut.CalcEnd = EncodeDate(2024, 3, 1);
    Opt.TestCalcCMD = true;
    Log.Plans[0].SolveUntilStopped = true;
    std::atomic<bool> TestStop{false};
    Log.OnSolveBegin = [&](int) { TestStop = true; };
    Svc.TestStopRequested = [&] { return TestStop.load(); };
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_FALSE(HasStatus("Stopping calculations"));
    ExpectRestored();
}

// The stop requests are looked at at every period's start and end, however long the
// tick the events wait for (the fixture's short one, a minute).
class CalcRunAbortInTurn : public CalcRunFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CalcRunAbortInTurn, SkipsTheRemainingPeriods)
{
    Opt.Threading = false;
    Opt.WaitTickMs = GetParam();
    Log.OnSolveBegin = [this](int P) {
        if (P == 1)
            AbortFlag = true;
    };
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_TRUE(HasStatus("Stopping calculations"));
    EXPECT_TRUE(Collated(0));
    EXPECT_FALSE(Collated(1));
    EXPECT_LT(Log.Pos(2, FakePhase::Build, true), 0);
    ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(Ticks, CalcRunAbortInTurn, ::testing::Values(2, 60000),
                         [](const ::testing::TestParamInfo<int>& I) { return "Tick" + std::to_string(I.param) + "ms"; });

// A run in turn solves on the run's thread: the bridge's progress callback (here the
// fake's loop) must let the run see the abort and the test stop during the solve, which
// ends as a stopped period that is not collated; no later period is built and no error
// is reported.
class CalcRunStopInTurn : public CalcRunFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CalcRunStopInTurn, StopDuringASolveEndsItsPeriodAsStopped)
{
    const bool TestStop = GetParam();
    std::atomic<bool> TestStopFlag{false};
    Opt.Threading = false;
    Opt.TestCalcCMD = TestStop;
    Svc.TestStopRequested = [&] { return TestStopFlag.load(); };
    Log.Plans[1].SolveUntilStopped = true;
    Log.OnSolveBegin = [&](int P) {
        if (P == 1)
            (TestStop ? TestStopFlag : AbortFlag) = true;
    };
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_TRUE(Collated(0));
    EXPECT_GE(Log.Pos(1, FakePhase::Solve, false), 0);
    EXPECT_FALSE(Collated(1));
    EXPECT_LT(Log.Pos(2, FakePhase::Build, true), 0);
    EXPECT_TRUE(Errors.empty());
    // The user's abort says so on the status line; the test stop is silent.
    EXPECT_EQ(HasStatus("Stopping calculations"), !TestStop);
    ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(Stops, CalcRunStopInTurn, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "TestStop" : "Abort"; });

// The poll runs on every step of a solve; events are processed at most once a tick,
// and only when the run is interactive.
TEST_F(CalcRunFixture, InTurnPollProcessesEventsAtABoundedRate)
{
    Opt.Threading = false;
    Opt.Cut.CalcEnd = EncodeDate(2024, 2, 1);
    Opt.WaitTickMs = 5;
    std::atomic<int> Events{0};
    Svc.ProcessEvents = [&] { ++Events; };
    // Long against the tick: on a busy machine the solve's thread may lose its core for
    // much of a short span, and its polls then fall within one tick.
    Log.Plans[0].PollForMs = 300;
    for (const bool Interactive : {true, false}) {
        SCOPED_TRACE(Interactive ? "interactive" : "headless");
        Opt.Interactive = Interactive;
        Events = 0;
        FakePeriodBridge::Polls = 0;
        auto Calc = Make();
        const auto Started = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(*Calc), "");
        const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Started).count();
        EXPECT_TRUE(Calc->CalcOk);
        EXPECT_GT(FakePeriodBridge::Polls.load(), 1000);
        if (Interactive) {
            // One before the period; the solve's polls a tick apart.
            EXPECT_GE(Events.load(), 3);
            EXPECT_LE(Events.load(), 1 + static_cast<int>(Ms / Opt.WaitTickMs));
        } else {
            EXPECT_EQ(Events.load(), 0);
        }
    }
    // A year of periods that each take less than a tick: the events are handled at the
    // first period's start only, not at every period's start and end.
    Opt.Interactive = true;
    Opt.WaitTickMs = 60000;
    Opt.Cut.CalcEnd = EncodeDate(2025, 1, 1);
    Log.Plans[0].PollForMs = 0;
    Events = 0;
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_EQ(Events.load(), 1);
}

// ---- whole runs -------------------------------------------------------------------------

TEST_F(CalcRunFixture, NoPeriodIsAFailureWithAClearMessage)
{
    Opt.Cut.CalcEnd = Opt.Cut.CalcStart;
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_EQ(Errors, std::vector<std::string>{NoCalculationPeriodsMsg});
    EXPECT_TRUE(Log.Entries().empty());
    ExpectRestored();
}

TEST_F(CalcRunFixture, ParallelAndInTurnGiveTheSameFigures)
{
    auto Parallel = Make();
    ASSERT_EQ(Run(*Parallel), "");
    Opt.Threading = false;
    auto InTurn = Make();
    ASSERT_EQ(Run(*InTurn), "");
    ASSERT_TRUE(Parallel->CalcOk && InTurn->CalcOk);
    ASSERT_EQ(Parallel->MilpResults().size(), 5u);
    ASSERT_EQ(InTurn->MilpResults().size(), 5u);
    for (size_t I = 0; I < 5; ++I) {
        EXPECT_DOUBLE_EQ(Parallel->MilpResults()[I].DT, InTurn->MilpResults()[I].DT);
        EXPECT_DOUBLE_EQ(Parallel->MilpResults()[I].DTTo, InTurn->MilpResults()[I].DTTo);
        EXPECT_DOUBLE_EQ(Parallel->MilpResults()[I].ResultObjective, InTurn->MilpResults()[I].ResultObjective);
    }
    EXPECT_DOUBLE_EQ(Parallel->TotalObjective(), InTurn->TotalObjective());
}

// The run's hand-over to its pool stays intact after the run's thread has started child
// processes (a solver, a tool): under ThreadSanitizer the start of a child once hid that
// thread's later locks, and the run then reported races on its own queue. A program that
// cannot be started is still told as such.
TEST_F(CalcRunFixture, ParallelRunAfterChildProcesses)
{
    const QString Missing = NewTempFolder("calcrunchild") + "/missing-program";
    QProcess::ProcessError MissingError = QProcess::UnknownError;
    QByteArray ToolOutput;
    Svc.Prepare = [&] {
        QProcess NotThere;
        NotThere.start(Missing, {});
        NotThere.waitForStarted(WaitLimitMs);
        MissingError = NotThere.error();
        QProcess Tool;
        Tool.start(Python3(), {"-c", "print(6 * 7)"});
        Tool.waitForFinished(WaitLimitMs);
        ToolOutput = Tool.readAllStandardOutput().trimmed();
    };
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_EQ(MissingError, QProcess::FailedToStart);
    EXPECT_EQ(ToolOutput, "42");
    EXPECT_TRUE(Calc->CalcOk);
    EXPECT_EQ(Calc->MilpResults().size(), 5u);
}

// The market module runs in turn on one shared context; a failed solve there fails the
// run, since status and errors are read from the context the bridge worked on.
TEST_F(CalcRunFixture, MarketModuleReadsTheSharedContext)
{
    Opt.Cut.MarketModule = true;
    Opt.Cut.CalcEnd = EncodeDate(2025, 1, 1);
    Opt.Cut.CalcMonthly = false;
    Opt.Cut.OptPeriodLength = TOptimizationPeriodLength::oplMonth;
    Opt.Cut.CalcEnd = EncodeDate(2027, 1, 1);
    TeEngDataCalcContext Shared;
    Svc.MarketCalcContext = &Shared;
    Log.Plans[1].FailPhase = FakePhase::Solve;
    Log.Plans[1].Fail = FakeFailKind::FailStatus;
    auto Calc = Make();
    EXPECT_FALSE(Calc->CanCalculateInParallel());
    EXPECT_EQ(Run(*Calc), "");
    EXPECT_FALSE(Calc->CalcOk);
    EXPECT_EQ(Errors, std::vector<std::string>{"solve 1 failed"});
    EXPECT_EQ(Shared.FCalcStatus.load(), TCalculationStatus::csFailed);
    EXPECT_TRUE(Collated(0));
    EXPECT_LT(Log.Pos(2, FakePhase::Build, true), 0);
}

TEST_F(CalcRunFixture, CalculationTimeOnlyAfterASuccessfulRun)
{
    Opt.ShowCalcTime = true;
    std::vector<std::string> Messages;
    int Durations = 0;
    Svc.ShowMessage = [&](const std::string& M) { Messages.push_back(M); };
    Svc.SetCalcDuration = [&](double) { ++Durations; };
    auto Ok = Make();
    Run(*Ok);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].rfind("Calculation time: ", 0), 0u);
    EXPECT_EQ(Messages[0].substr(Messages[0].size() - 8), " seconds");
    EXPECT_EQ(Durations, 1);
    Log.Plans[1].Fail = FakeFailKind::FailStatus;
    Log.Plans[1].FailPhase = FakePhase::Solve;
    auto Failed = Make();
    Run(*Failed);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Durations, 1);
}

TEST_F(CalcRunFixture, ParallelRunsOnlyWhereAllowed)
{
    struct ParCase {
        const char* Name;
        std::function<void(TCalcRunOptions&)> Change;
        bool Want;
    };
    const std::vector<ParCase> Cases = {
        {"Default", [](TCalcRunOptions&) {}, true},
        {"ThreadingOff", [](TCalcRunOptions& O) { O.Threading = false; }, false},
        {"CrossMonthEconomy", [](TCalcRunOptions& O) { O.HasCrossMonthImpact = true; }, false},
        {"StorageCycleFormula", [](TCalcRunOptions& O) { O.AnyStorageHasCycleFormula = true; }, false},
        {"MarketModule", [](TCalcRunOptions& O) { O.Cut.MarketModule = true; }, false},
        {"TransferYearOpt", [](TCalcRunOptions& O) { O.TransferInMonthCalc = true; }, true},
        // Each month waits for the month before it; the years run side by side, and one
        // year alone in turn.
        {"TransferMonthOpt",
         [](TCalcRunOptions& O) {
             O.TransferInMonthCalc = true;
             O.Cut.OptPeriodLength = TOptimizationPeriodLength::oplMonth;
         },
         false},
        {"TransferMonthOptYears",
         [](TCalcRunOptions& O) {
             O.TransferInMonthCalc = true;
             O.Cut.OptPeriodLength = TOptimizationPeriodLength::oplMonth;
             O.Cut.CalcEnd = EncodeDate(2025, 2, 1);
             O.MonthsInCalculation = 13;
         },
         true},
    };
    for (const ParCase& C : Cases) {
        TCalcRunOptions O = Opt;
        C.Change(O);
        EXPECT_EQ(TKVCalculation(O, Svc, {}).CanCalculateInParallel(), C.Want) << C.Name;
    }
}

TEST_F(CalcRunFixture, ProgressMaximumPerExpectedPeriod)
{
    Opt.MonthsInCalculation = 30;
    Opt.Cut.CalcEnd = EncodeDate(2026, 7, 1);
    auto Full = Make();
    Run(*Full);
    EXPECT_DOUBLE_EQ(Full->ProgressMaximum(), 3000);
    EXPECT_EQ(Full->MonthsInCalc(), 30);
    Opt.Cut.DoCalcOneYear = true;
    auto OneYear = Make();
    Run(*OneYear);
    EXPECT_DOUBLE_EQ(OneYear->ProgressMaximum(), 1200);
    EXPECT_EQ(OneYear->MonthsInCalc(), 12);
    EXPECT_EQ(OneYear->Periods().size(), 1u);
}

// Activating the status shows any other open item (the "Calculate all" one) with that
// item's scale of 100; the run's own scale follows the activation, before any progress.
TEST_F(CalcRunFixture, TheRunsScaleFollowsTheStatusActivation)
{
    Opt.MonthsInCalculation = 30;
    Opt.Cut.CalcEnd = EncodeDate(2026, 7, 1);
    std::mutex M;
    std::vector<std::string> Seen;
    Svc.ActivateStatus = [&](bool Active) {
        std::lock_guard Lock(M);
        Seen.push_back(Active ? "on" : "off");
    };
    Svc.SetProgress = [&](double Position, double Maximum) {
        std::lock_guard Lock(M);
        Seen.push_back(std::to_string(int(Position)) + "/" + std::to_string(int(Maximum)));
    };
    auto Calc = Make();
    EXPECT_EQ(Run(*Calc), "");
    const auto On = std::find(Seen.begin(), Seen.end(), "on");
    ASSERT_NE(On, Seen.end());
    ASSERT_NE(On + 1, Seen.end());
    EXPECT_EQ(*(On + 1), "0/3000");
    EXPECT_EQ(Seen.back(), "off");
}

// The start's status texts (the activation's, each window's refresh) are set with the
// status's events held; the hold ends once the periods have started, before any event is
// handled by the run, and however the run ends: in turn, in parallel, with a build that
// throws and with nothing to calculate.
struct StatusHoldCase {
    const char* Name;
    bool Threading;
    bool BuildThrows;
    bool NoPeriods;
};

class CalcRunStatusHold : public CalcRunFixture, public ::testing::WithParamInterface<StatusHoldCase> {};

TEST_P(CalcRunStatusHold, TheStartsTextsWaitForThePeriodsToHandleEvents)
{
    const StatusHoldCase& Case = GetParam();
    Opt.Threading = Case.Threading;
    Opt.Interactive = true;
    if (Case.NoPeriods)
        Opt.Cut.CalcEnd = Opt.Cut.CalcStart;
    if (Case.BuildThrows)
        Log.Plans[1].Fail = FakeFailKind::Throw;
    std::mutex M;
    std::vector<std::string> Seen;
    int Held = 0;
    const auto Note = [&](const std::string& What) {
        std::lock_guard Lock(M);
        Seen.push_back(What + (Held > 0 ? " held" : ""));
    };
    // Noted and counted under one lock: a parallel run's period may note its solve between
    // the two, and would read as held after the release.
    Svc.HoldStatusEvents = [&](bool Hold) {
        std::lock_guard Lock(M);
        Seen.push_back(std::string(Hold ? "hold" : "release") + (Held > 0 ? " held" : ""));
        Held += Hold ? 1 : -1;
    };
    Svc.ActivateStatus = [&](bool Active) { Note(Active ? "on" : "off"); };
    Svc.SetStatusText = [&](const std::string& T) { Note("text " + T); };
    Svc.ProcessEvents = [&] { Note("events"); };
    Svc.Cut.RefreshWindow = [](TDateTime, TDateTime, bool) {};
    Log.OnSolveBegin = [&](int) { Note("solve"); };
    auto Calc = Make();
    (void)Run(*Calc);
    std::lock_guard Lock(M);
    EXPECT_EQ(Held, 0);
    ASSERT_GE(Seen.size(), 4u);
    EXPECT_EQ(Seen[0], "hold");
    EXPECT_EQ(Seen[1], "on held");
    EXPECT_EQ(Seen[2], "text  held");
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), "release held"), 1);
    const auto Release = std::find(Seen.begin(), Seen.end(), "release held");
    if (!Case.NoPeriods) {
        EXPECT_TRUE(std::find(Seen.begin(), Release, "text Initializing calculation held") != Release);
    }
    // No event is handled before the release; a run in turn solves nothing before it
    // either, a parallel run's periods may already run.
    for (auto It = Seen.begin(); It != Release; ++It)
        EXPECT_TRUE(It->rfind("hold", 0) == 0 || It->rfind("on", 0) == 0 || It->rfind("text", 0) == 0
                    || (Case.Threading && It->rfind("solve", 0) == 0))
            << *It;
    for (auto It = Release + 1; It != Seen.end(); ++It)
        EXPECT_EQ(It->find("held"), std::string::npos) << *It;
    EXPECT_EQ(Seen.back(), "text ");
    EXPECT_TRUE(std::find(Release, Seen.end(), "off") != Seen.end());
    // A run in turn names each period as it calculates it, the first before its solve.
    if (!Case.Threading && !Case.NoPeriods) {
        const auto First = std::find_if(Seen.begin(), Seen.end(),
                                        [](const std::string& S) { return S.rfind("text Calculating period 1 of ", 0) == 0; });
        ASSERT_NE(First, Seen.end());
        EXPECT_NE(std::find(First, Seen.end(), "solve"), Seen.end());
        if (!Case.BuildThrows) {
            EXPECT_NE(std::find_if(First, Seen.end(),
                                   [](const std::string& S) { return S.rfind("text Calculating period 2 of ", 0) == 0; }),
                      Seen.end());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalcRunStatusHold,
                         ::testing::Values(StatusHoldCase{"InTurn", false, false, false},
                                           StatusHoldCase{"Parallel", true, false, false},
                                           StatusHoldCase{"BuildThrowsInTurn", false, true, false},
                                           StatusHoldCase{"BuildThrowsParallel", true, true, false},
                                           StatusHoldCase{"NothingToCalculate", true, false, true}),
                         [](const ::testing::TestParamInfo<StatusHoldCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx::test
