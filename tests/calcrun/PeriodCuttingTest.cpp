// Cutting the planning period: month and 12-month windows, extra days, the one-year
// and optimiser runs, and the window refreshes.
#include "calcrun/CalcPeriodCutting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::test {
namespace {

using Opl = TOptimizationPeriodLength;

// One expected period. The cases fill it by position, so the two flags stand side by side as first
// then last, and swapping them still compiles. Month counts calendar months from the planning
// period's first month, starting at 0, and does not restart with a window.
struct CutExpect {
    TDateTime Start;
    TDateTime End;
    bool FirstRun;
    bool LastRun;
    int Month;
};

// Name becomes part of the test's name, so it has to be unique in the list and hold nothing but
// letters, digits and underscores. An empty Want means that the cut must give no period at all.
struct CutCase {
    std::string Name;
    TCalcCutInput In;
    std::vector<CutExpect> Want;
};

TDateTime D(int Y, int M, int Day) { return EncodeDate(Y, M, Day); }

// Input fields not set here keep the defaults of TCalcCutInput; the one-year and optimiser cases
// change theirs on the returned value.
TCalcCutInput CutIn(TDateTime S, TDateTime E, int X, bool Monthly, Opl Len = Opl::oplMonth)
{
    TCalcCutInput In;
    In.CalcStart = S;
    In.CalcEnd = E;
    In.ExtraDays = X;
    In.CalcMonthly = Monthly;
    In.OptPeriodLength = Len;
    return In;
}

// The twelve expected months of one closed window. Extra days lengthen a period's end but do not
// move the next start: with X = 3 January runs from 1 January to 4 February, while February still
// starts on the 1st. December ends on 1 January 2025 whatever X is.
std::vector<CutExpect> MonthlyYear2024(int X)
{
    std::vector<CutExpect> W;
    for (int M = 1; M <= 12; ++M) {
        const TDateTime S = D(2024, M, 1);
        const TDateTime Next = M == 12 ? D(2025, 1, 1) : D(2024, M + 1, 1);
        W.push_back({S, M == 12 ? Next : Next + X, M == 1, M == 12, M - 1});
    }
    return W;
}

std::vector<CutCase> CuttingCases()
{
    std::vector<CutCase> C;
    C.push_back({"MonthlyTransfer3Days", CutIn(D(2024, 1, 1), D(2025, 1, 1), 3, true), MonthlyYear2024(3)});
    C.push_back({"MonthlyNoExtraDays", CutIn(D(2024, 1, 1), D(2025, 1, 1), 0, true), MonthlyYear2024(0)});
    // Without monthly calculation a period is a whole window, so Month steps by 12. Each one is a
    // first run; the length of the optimisation period decides whether it is a last run too, as
    // the next case shows.
    C.push_back({"YearlyThreeYearsMonthOpt", CutIn(D(2024, 1, 1), D(2027, 1, 1), 0, false),
                 {{D(2024, 1, 1), D(2025, 1, 1), true, false, 0},
                  {D(2025, 1, 1), D(2026, 1, 1), true, false, 12},
                  {D(2026, 1, 1), D(2027, 1, 1), true, false, 24}}});
    C.push_back({"YearlyThreeYearsYearOpt", CutIn(D(2024, 1, 1), D(2027, 1, 1), 0, false, Opl::oplYear),
                 {{D(2024, 1, 1), D(2025, 1, 1), true, true, 0},
                  {D(2025, 1, 1), D(2026, 1, 1), true, true, 12},
                  {D(2026, 1, 1), D(2027, 1, 1), true, true, 24}}});
    // Extra days never reach past a window that closes with a yearly optimisation.
    C.push_back({"YearlyYearOptWithExtraDays", CutIn(D(2024, 1, 1), D(2026, 1, 1), 3, false, Opl::oplYear),
                 {{D(2024, 1, 1), D(2025, 1, 1), true, true, 0}, {D(2025, 1, 1), D(2026, 1, 1), true, true, 12}}});
    // Just the first period is shortened by the late start: it ends at the month's end, and the
    // later ones follow calendar months.
    C.push_back({"MonthlyMidMonthStart", CutIn(D(2024, 1, 15), D(2024, 4, 1), 0, true),
                 {{D(2024, 1, 15), D(2024, 2, 1), true, false, 0},
                  {D(2024, 2, 1), D(2024, 3, 1), false, false, 1},
                  {D(2024, 3, 1), D(2024, 4, 1), false, true, 2}}});
    // The first window ends with the calendar year, not twelve months after 15 January, and the
    // second still gets Month 12.
    C.push_back({"YearlyMidMonthStart", CutIn(D(2024, 1, 15), D(2026, 1, 1), 0, false),
                 {{D(2024, 1, 15), D(2025, 1, 1), true, false, 0}, {D(2025, 1, 1), D(2026, 1, 1), true, false, 12}}});
    // Eighteen months with transfer: the 12th month closes its window exactly at its end,
    // the next window starts there.
    {
        CutCase Long{"MonthlyTransferEighteenMonths", CutIn(D(2024, 1, 1), D(2025, 7, 1), 2, true), {}};
        for (int K = 0; K < 18; ++K) {
            const TDateTime S = IncMonth(D(2024, 1, 1), K);
            const TDateTime Next = IncMonth(S, 1);
            // K = 11 is December 2024, the twelfth month, and K = 17 is June 2025, where the
            // planning period ends. Both end without the 2 extra days; November (K = 10) runs to 3
            // December.
            const bool Closes = K == 11 || K == 17;
            Long.Want.push_back({S, Closes ? Next : Next + 2, K % 12 == 0, Closes, K});
        }
        C.push_back(Long);
    }
    {
        TCalcCutInput In = CutIn(D(2024, 1, 1), D(2027, 1, 1), 3, true);
        In.DoCalcOneYear = true;
        In.CalculateFullPeriod = false;
        // One month comes out of three years, first and last run at once, and the 3 extra days
        // asked for are not added.
        C.push_back({"DoCalcOneYear", In, {{D(2024, 1, 1), D(2024, 2, 1), true, true, 0}}});
    }
    {
        TCalcCutInput In = CutIn(D(2024, 1, 1), D(2027, 1, 1), 0, false);
        In.OptiRunning = true;
        In.OptiYearNdx = 1;
        In.CalculateFullPeriod = false;
        // The year index starts at 0, so 1 picks 2025. Month stays counted from the planning
        // start, hence 12.
        C.push_back({"OptimiserSecondYear", In, {{D(2025, 1, 1), D(2026, 1, 1), true, true, 12}}});
    }
    C.push_back({"EmptyPeriod", CutIn(D(2024, 1, 1), D(2024, 1, 1), 0, true), {}});
    // The extra days must not turn a reversed range into a period.
    C.push_back({"ReversedPeriod", CutIn(D(2024, 5, 1), D(2024, 1, 1), 3, true), {}});
    return C;
}

class PeriodCutting : public ::testing::TestWithParam<CutCase> {};

TEST_P(PeriodCutting, GivesTheExpectedPeriods)
{
    const CutCase& Case = GetParam();
    const std::vector<TCalcPeriodSpan> Got = CutPlanningPeriod(Case.In);
    // Has to be an assertion that stops the test, as the loop indexes both lists by the same
    // number.
    ASSERT_EQ(Got.size(), Case.Want.size());
    for (size_t I = 0; I < Got.size(); ++I) {
        SCOPED_TRACE("period " + std::to_string(I));
        EXPECT_DOUBLE_EQ(Got[I].Start, Case.Want[I].Start);
        EXPECT_DOUBLE_EQ(Got[I].End, Case.Want[I].End);
        EXPECT_EQ(Got[I].FirstRun, Case.Want[I].FirstRun);
        EXPECT_EQ(Got[I].LastRun, Case.Want[I].LastRun);
        EXPECT_EQ(Got[I].Month, Case.Want[I].Month);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodCutting, ::testing::ValuesIn(CuttingCases()),
                         [](const ::testing::TestParamInfo<CutCase>& Info) { return Info.param.Name; });

TEST(PeriodCuttingHooks, RefreshEveryWindowAndCheckTimeStepOnce)
{
    std::vector<std::pair<TDateTime, TDateTime>> Windows;
    std::vector<bool> Firsts;
    std::vector<TDateTime> Samples;
    int Checks = 0;
    TCalcCutHooks Hooks;
    Hooks.RefreshWindow = [&](TDateTime S, TDateTime W, bool First) {
        Windows.emplace_back(S, W);
        Firsts.push_back(First);
    };
    Hooks.CheckTimeStep = [&] { ++Checks; };
    Hooks.SampleAtNominalEnd = [&](TDateTime E) { Samples.push_back(E); };
    const auto Got = CutPlanningPeriod(CutIn(D(2024, 1, 1), D(2025, 7, 1), 2, true), Hooks);
    ASSERT_EQ(Got.size(), 18u);
    ASSERT_EQ(Windows.size(), 2u);
    EXPECT_DOUBLE_EQ(Windows[0].first, D(2024, 1, 1));
    EXPECT_DOUBLE_EQ(Windows[0].second, D(2025, 1, 1));
    EXPECT_DOUBLE_EQ(Windows[1].first, D(2025, 1, 1));
    EXPECT_DOUBLE_EQ(Windows[1].second, D(2025, 7, 1));  // clipped to the planning period
    EXPECT_EQ(Firsts, (std::vector<bool>{true, false}));
    EXPECT_EQ(Checks, 1);
    // A sample at the nominal end of every period that reaches into the next month.
    ASSERT_EQ(Samples.size(), 16u);
    EXPECT_DOUBLE_EQ(Samples[0], D(2024, 2, 1));
    // December 2024 closes its window and gives no sample, so the twelfth sample belongs to
    // January 2025. Samples lie at the month's end without the 2 extra days.
    EXPECT_DOUBLE_EQ(Samples[11], D(2025, 2, 1));
}

// The optimiser's year is the run's only window: its refresh is the run's first, though it
// does not start at the planning period's start.
TEST(PeriodCuttingHooks, OptimiserYearIsTheFirstWindow)
{
    TCalcCutInput In = CutIn(D(2024, 1, 1), D(2027, 1, 1), 0, false);
    In.OptiRunning = true;
    In.OptiYearNdx = 1;
    In.CalculateFullPeriod = false;
    std::vector<std::pair<TDateTime, bool>> Windows;
    // The other two hooks stay unset here, so the cut has to work with the refresh alone.
    TCalcCutHooks Hooks;
    Hooks.RefreshWindow = [&](TDateTime S, TDateTime, bool First) { Windows.emplace_back(S, First); };
    ASSERT_EQ(CutPlanningPeriod(In, Hooks).size(), 1u);
    ASSERT_EQ(Windows.size(), 1u);
    EXPECT_DOUBLE_EQ(Windows[0].first, D(2025, 1, 1));
    EXPECT_TRUE(Windows[0].second);
}

}  // namespace
}  // namespace kx::test
