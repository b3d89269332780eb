// The period scheduler alone over fake periods: its order, the bounds on open windows and
// on the solved periods it holds, and the periods' ends, for thread counts and bounds the
// run itself does not pick.
#include <future>
#include <numeric>

#include "tests/calcrun/FakePeriodBridge.h"

namespace kx::test {
namespace {

struct SchedulerCase {
    const char* Name;
    unsigned Threads;
    unsigned MaxWindows;
    bool Transfer;
    size_t MaxHeld = SIZE_MAX;
};

class PeriodScheduler : public ::testing::TestWithParam<SchedulerCase> {};

TEST_P(PeriodScheduler, KeepsTheOrderAndTheWindowBound)
{
    const SchedulerCase& Case = GetParam();
    // Seven windows; the second and the last are short (a window need not have 12 months).
    std::vector<bool> StartsWindow;
    for (int W = 0; W < 7; ++W)
        for (int M = 0, N = W == 1 ? 2 : (W == 6 ? 1 : 12); M < N; ++M) StartsWindow.push_back(M == 0);
    const size_t Count = StartsWindow.size();

    FakeBridgeLog Log;
    std::mutex CollateMutex;
    std::vector<std::unique_ptr<TEngCalcData>> Owned;
    std::vector<TEngCalcData*> Periods;
    for (size_t I = 0; I < Count; ++I) {
        auto P = std::make_unique<TEngCalcData>();
        P->AFirstRun = StartsWindow[I];
        P->Context = std::make_unique<TeEngDataCalcContext>();
        P->WorkContext = P->Context.get();
        P->calc = std::make_unique<FakePeriodBridge>(Log, static_cast<int>(I));
        P->Links = std::make_unique<TCalcChainLinks>();
        P->Links->CollateMutex = &CollateMutex;
        Periods.push_back(P.get());
        Owned.push_back(std::move(P));
    }
    std::mutex EndMutex;
    std::vector<size_t> Ended;
    // Per period: how often it was spent, whether it had ended then, and on which thread.
    std::vector<int> Spent(Count, 0);
    std::vector<char> EndedBeforeSpent(Count, 0);
    std::vector<std::thread::id> SpentOn(Count);
    auto Done = std::async(std::launch::async, [&] {
        TCalcPeriodScheduler Scheduler(
            Periods, Case.Transfer, Case.Threads, Case.MaxWindows, Case.MaxHeld,
            [&](size_t I) {
                std::lock_guard Lock(EndMutex);
                Ended.push_back(I);
            },
            [&](size_t I) {
                std::lock_guard Lock(EndMutex);
                ++Spent[I];
                EndedBeforeSpent[I] = std::find(Ended.begin(), Ended.end(), I) != Ended.end();
                SpentOn[I] = std::this_thread::get_id();
            });
    });
    ASSERT_EQ(Done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "deadlock";

    ExpectChainOrder(Log, StartsWindow, Case.Transfer);
    std::vector<size_t> InOrder(Count);
    for (size_t I = 0; I < Count; ++I) InOrder[I] = I;
    EXPECT_EQ(Ended, InOrder) << "every period ends once, in period order";
    for (size_t I = 0; I < Count; ++I) {
        EXPECT_EQ(Owned[I]->Context->Prog.Get(), 100) << "period " << I;
        EXPECT_EQ(Owned[I]->calc, nullptr) << "period " << I << " kept its bridge";
        // Its model's blocks came from that thread's allocator.
        EXPECT_EQ(Log.FreedOn(int(I)), Log.BuiltOn(int(I))) << "period " << I << " freed on another thread";
        EXPECT_EQ(Spent[I], 1) << "period " << I;
        EXPECT_TRUE(EndedBeforeSpent[I]) << "period " << I << " spent before its end";
        EXPECT_EQ(SpentOn[I], Log.BuiltOn(int(I))) << "period " << I << " spent on another thread";
    }
    // A window is open from its first build to its last collation; never more than the
    // bounds allow at once. The periods begun and not yet collated in the windows after
    // the oldest open one (the one of the earliest period not collated) never exceed the
    // held bound.
    std::vector<int> WindowOf;
    int Windows = 0;
    for (size_t I = 0; I < Count; ++I) WindowOf.push_back(StartsWindow[I] ? Windows++ : Windows - 1);
    std::vector<char> Open(Windows, 0), Closed(Windows, 0), Begun(Count, 0), Collated(Count, 0);
    unsigned OpenNow = 0, MostOpen = 0;
    size_t MostHeld = 0;
    for (const FakeLogEntry& E : Log.Entries()) {
        const int W = WindowOf[E.Period];
        if (E.Phase == FakePhase::Build && E.Begin && !Open[W]) {
            Open[W] = 1;
            MostOpen = std::max(MostOpen, ++OpenNow);
        }
        const bool LastOfWindow = E.Period + 1 == static_cast<int>(Count) || StartsWindow[E.Period + 1];
        if (E.Phase == FakePhase::Collate && !E.Begin && LastOfWindow && !Closed[W]) {
            Closed[W] = 1;
            --OpenNow;
        }
        if (E.Phase == FakePhase::Collate && !E.Begin) Collated[E.Period] = 1;
        if (E.Phase != FakePhase::Build || !E.Begin) continue;
        Begun[E.Period] = 1;
        const size_t Oldest = std::find(Collated.begin(), Collated.end(), 0) - Collated.begin();
        size_t Held = 0;
        for (size_t I = 0; I < Count; ++I)
            Held += Begun[I] && !Collated[I] && WindowOf[I] > WindowOf[Oldest];
        MostHeld = std::max(MostHeld, Held);
    }
    EXPECT_LE(MostOpen, TCalcPeriodScheduler::WindowsInFlight(12, Case.MaxWindows, Case.MaxHeld));
    EXPECT_LE(MostHeld, Case.MaxHeld);
    // No more fronts (a build to the end of its collation's reads) at once than the bound.
    unsigned InFront = 0, MostInFront = 0;
    for (const FakeLogEntry& E : Log.Entries()) {
        if (E.Phase == FakePhase::Build && E.Begin) MostInFront = std::max(MostInFront, ++InFront);
        if (E.Phase == FakePhase::PrepareCollation && !E.Begin) --InFront;
    }
    EXPECT_LE(MostInFront, Case.MaxWindows);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodScheduler,
                         ::testing::Values(SchedulerCase{"OneThreadOneWindow", 1, 1, false},
                                           SchedulerCase{"OneThreadManyWindows", 1, 7, true},
                                           SchedulerCase{"TwoThreadsOneWindow", 2, 1, true},
                                           SchedulerCase{"TwoThreadsThreeWindows", 2, 3, false},
                                           SchedulerCase{"EightThreadsTwoWindows", 8, 2, true},
                                           SchedulerCase{"EightThreadsTwoWindowsAtOnce", 8, 2, false},
                                           SchedulerCase{"EightThreadsEightWindows", 8, 8, false},
                                           SchedulerCase{"EightThreadsHeldBound", 8, 8, false, 12},
                                           SchedulerCase{"EightThreadsHeldBoundTransfer", 8, 8, true, 12},
                                           SchedulerCase{"TwoThreadsNothingHeld", 2, 8, true, 0}),
                         [](const ::testing::TestParamInfo<SchedulerCase>& I) { return std::string(I.param.Name); });

// How far each open window may go by its place after the oldest (the oldest: all its
// periods): whole windows where the held bound holds them all; a staircase summing to no
// more than the bound where windows wait to be admitted; the bound spread over a run
// whose windows are all open at once.
TEST(PeriodSchedulerBounds, AllowancesWithinTheHeldBound)
{
    struct Case {
        size_t Longest;
        unsigned MaxOpen;
        size_t MaxHeld;
        size_t RunWindows;
        std::vector<size_t> Allowances;  // by place 0 (the oldest), 1, ...
    };
    for (const Case& C : std::vector<Case>{{12, 8, 30, 20, {12, 10, 8, 6, 4, 2}},
                                           {12, 8, 48, 20, {12, 11, 9, 8, 6, 5, 3, 2}},
                                           {12, 8, 200, 20, {12, 12, 12, 12, 12, 12, 12, 12}},
                                           {12, 8, 30, 5, {12, 8, 8, 7, 7}},
                                           {12, 8, 48, 5, {12, 12, 12, 12, 12}},
                                           {12, 2, 30, 20, {12, 12}},
                                           {12, 8, 0, 20, {12}},
                                           {1, 8, 3, 20, {1, 1, 1, 1}}}) {
        const std::vector<size_t> Allowances =
            TCalcPeriodScheduler::HeldAllowances(C.Longest, C.MaxOpen, C.MaxHeld, C.RunWindows);
        EXPECT_EQ(Allowances, C.Allowances) << C.Longest << " " << C.MaxOpen << " " << C.MaxHeld << " " << C.RunWindows;
        EXPECT_LE(std::accumulate(Allowances.begin() + 1, Allowances.end(), size_t(0)), C.MaxHeld);
    }
}

}  // namespace
}  // namespace kx::test
