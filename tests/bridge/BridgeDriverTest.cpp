/*
 * Runs whole bridge calls on in-memory sources and checks what they leave on the calculation
 * context: status, error text, gap, objective, the engine model and the count of engines. One
 * subclass of the bridge plays scripted solver outcomes for a single period, another logs the
 * phases of six linked periods that run on threads of their own. The semaphore and chain tests
 * check who may free a lock and in which order linked periods build, solve and collate. A context
 * is pointed at its sources before the bridge is called, and the sources must outlive that call.
 */
#include "BridgeFixture.h"

#include "bridge/PeriodChain.h"
#include "solvers/SolverCalc.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include "bridge/TradeState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace kx {

namespace {

using test::TFixtureSources;

// A bridge whose solver answers from a script: one outcome per run, then csOK.
class TScriptedSolveBridge : public TeEngDataCalc {
public:
    using TeEngDataCalc::TeEngDataCalc;
    using TOutcome = TMilpOutcome;
    // Must be filled before DataToEngine: run n reads entry n - 1, and a run past the end gets a
    // default outcome.
    std::vector<TMilpOutcome> Script;
    int32_t SolverRuns = 0;
    int32_t Collations = 0;
    bool DummiesAtSecondRun = false;

    void Collate(TDateTime AStartDt, TDateTime AEndDt, bool ALastRun) override
    {
        // Counts just the calls that arrive with status csOK and no stop requested, so a count of
        // 0 means no good result was collated, not that the call never came. The base class runs
        // either way.
        if (FContext->FCalcStatus.load() == TCalculationStatus::csOK && !FContext->StopRequested()) ++Collations;
        TeEngDataCalc::Collate(AStartDt, AEndDt, ALastRun);
    }

protected:
    TMilpOutcome RunMilpSolver() override
    {
        ++SolverRuns;
        if (SolverRuns == 2) DummiesAtSecondRun = FContext->DummyUnitsAdded;
        return size_t(SolverRuns) <= Script.size() ? Script[size_t(SolverRuns - 1)] : TMilpOutcome{};
    }
};

// gtest constructs this anew for each test, so flags, markets and context state don't leak between
// tests. Src is declared before Ctx and so outlives it on destruction.
struct DriverFixture : ::testing::Test {
    TFixtureSources Src;
    TeEngDataCalcContext Ctx;
    // TDateTime counts in days, so Start + 1 in the tests is the next midnight and each call
    // covers one day.
    TDateTime Start = EncodeDate(2024, 1, 1);
    DriverFixture()
    {
        Ctx.FSources = &Src;
        Src.F.UseMilpSolver = true;
    }
};

}  // namespace

// One infeasible result earns one more run; a second one ends in csFailed. In the third row a
// third run would get the default outcome and show up as SolverRuns 3 and a csOK status.
TEST_F(DriverFixture, InfeasibleMilpRetriesOnceWithDummyUnits)
{
    Src.SiteList = {{1, "Site A", nullptr}};
    struct {
        std::vector<int32_t> Errs;
        int32_t Runs;
        TCalculationStatus Status;
    } const Cases[] = {
        {{solvErrOk}, 1, TCalculationStatus::csOK},
        {{solvErrProblemIsInfeasible, solvErrOk}, 2, TCalculationStatus::csOK},
        {{solvErrProblemIsInfeasible, solvErrProblemIsInfeasible}, 2, TCalculationStatus::csFailed},
    };
    for (const auto& C : Cases) {
        // A context per row, because status, error text and engine count would otherwise carry
        // over from the row before.
        TeEngDataCalcContext Period;
        Period.FSources = &Src;
        TScriptedSolveBridge B(&Period);
        for (int32_t E : C.Errs) {
            TScriptedSolveBridge::TOutcome O;
            O.Err = E;
            O.Status = E == solvErrOk ? TCalculationStatus::csOK : TCalculationStatus::csFailed;
            // Successful outcomes carry this text too, so the later check proves that the context
            // takes it over only when the period ends as failed.
            O.ErrMsg = "infeasible";
            O.ResultGap = 0.02;
            O.ResultObjective = 125;
            B.Script.push_back(O);
        }
        B.DataToEngine(Start, Start + 1, true, true, 0, false);
        EXPECT_EQ(B.SolverRuns, C.Runs);
        EXPECT_EQ(Period.FCalcStatus.load(), C.Status);
        // The gap arrives as a fraction and is kept as a percentage (0.02 gives 2.0); the
        // objective changes sign (125 gives -125). Both hold for the failed row as well.
        EXPECT_EQ(Period.FMilpResultGap, 2.0);
        EXPECT_EQ(Period.FMilpResultObjective, -125.0);
        EXPECT_EQ(Period.FCalcErrMsg, C.Status == TCalculationStatus::csFailed ? "infeasible" : "");
        EXPECT_EQ(B.Collations, C.Status == TCalculationStatus::csOK ? 1 : 0);
        EXPECT_EQ(Period.FCalc, nullptr);  // disposed
        EXPECT_EQ(Period.CreatedEnginesCount, 0);
    }
}

TEST_F(DriverFixture, StopBeforeTheCallSolvesAndCollatesNothing)
{
    // Set before the call, so the stop has to be noticed ahead of the first solver run, and the
    // status must be csStopped rather than a failure.
    Ctx.StopCalc = true;
    TScriptedSolveBridge B(&Ctx);
    B.DataToEngine(Start, Start + 1, true, true, 0, false);
    EXPECT_EQ(Ctx.FCalcStatus.load(), TCalculationStatus::csStopped);
    EXPECT_EQ(B.SolverRuns, 0);
    EXPECT_EQ(B.Collations, 0);
    EXPECT_EQ(Ctx.FCalc, nullptr);
}

TEST_F(DriverFixture, MilpSolvesUserDefinedMarketsAsAutomaticWithoutTouchingTheProject)
{
    Src.F.StrategyMode = bsmUserDefined;
    // 103 is the UID of Electricity in the fixture's fuel list.
    Src.Markets = {{900, 103, true, true, "0", "0"}};
    // The source owns the unit on the heap, so this reference stays good. Its Engine pointer is
    // filled through SetCalcConnect while the model is built.
    test::TFixtureUnit& U = Src.AddUnit(1, "HeatPump", 1);
    U.ElConsumption = true;
    TScriptedSolveBridge B(&Ctx);
    // BuildModel alone, because DataToEngine would dispose of the model at its end and U.Engine
    // would then point at a freed unit.
    B.BuildModel(Start, Start + 1, true, true, 0);
    EXPECT_TRUE(B.SolveMarketsAsAuto());
    EXPECT_EQ(B.Flags().StrategyMode, bsmMinimizeNPC);
    // The solve's strategy decides the unit set-up ...
    EXPECT_TRUE(static_cast<TeEngEnergyConversionUnit*>(U.Engine)->UseReverseChronological());
    // ... while the project's own switches stay as the user set them.
    EXPECT_EQ(Src.Flags().StrategyMode, bsmUserDefined);
    EXPECT_TRUE(Src.Markets[0].SpotUserDefined);

    // Counterpart without a wholesale market: nothing is to be solved as automatic, so the call
    // keeps the user-defined strategy.
    TeEngDataCalcContext NoMarket;
    NoMarket.FSources = &Src;
    Src.Markets.clear();
    TScriptedSolveBridge B2(&NoMarket);
    B2.BuildModel(Start, Start + 1, true, true, 0);
    EXPECT_FALSE(B2.SolveMarketsAsAuto());
    EXPECT_EQ(B2.Flags().StrategyMode, bsmUserDefined);
}

// A trading walk as the bridge sees it, running.
struct TWalkingState : TBridgeTradeState {
    TWalkingState() { Walking = true; }
    int32_t StepsInDay() const override { return 24; }
    bool IsSpotTradedInThisTimeStep() const override { return false; }
    bool AnyPriceDependent() const override { return false; }
    bool SpotTradePlanned() const override { return false; }
    TBiddingType SpotBiddingPriceMethod() const override { return btCalculated; }
    // Returns false and leaves both dates as the caller passed them.
    bool RunWindow(TDateTime&, TDateTime&) const override { return false; }
};

TEST_F(DriverFixture, MarketModuleKeepsTheModelUntilTheFinalCall)
{
    Src.F.MarketModuleSelected = true;
    TWalkingState walk;
    SetBridgeTradeState(&walk);
    // Clears the registered pointer on every way out, including the early return of ASSERT_NE. It
    // is declared after walk and so runs before walk is destroyed; otherwise later tests would
    // reach a dead local.
    struct TReset {
        ~TReset() { SetBridgeTradeState(nullptr); }
    } reset;
    {
        // The inner scope destroys the bridge before the checks, so a model that is still there is
        // held by the context.
        TScriptedSolveBridge B(&Ctx);
        B.DataToEngine(Start, Start + 1, true, true, 0, false);
    }
    TeEngCalculation* Kept = Ctx.FCalc.get();
    ASSERT_NE(Kept, nullptr);
    EXPECT_EQ(Ctx.CreatedEnginesCount, 1);
    Ctx.fCalcModeType = cmtSpotInit;
    {
        TScriptedSolveBridge B(&Ctx);
        B.DataToEngine(Start, Start + 1, true, true, 0, false);
    }
    // Each run of the walk solves a model of its own, and keeps it for what the walk reads
    // before its next run: one model at a time, never two. (A test of the address alone
    // passed by the allocator's reuse of the freed block.)
    EXPECT_NE(Ctx.FCalc, nullptr);
    EXPECT_EQ(Ctx.CreatedEnginesCount, 1);
    // The mode alone tells this call from the one before: cmtFinal ends the keeping, and the
    // engine count falls from 1 to 0.
    Ctx.fCalcModeType = cmtFinal;
    {
        TScriptedSolveBridge B(&Ctx);
        B.DataToEngine(Start, Start + 1, true, true, 0, false);
    }
    EXPECT_EQ(Ctx.FCalc, nullptr);
    EXPECT_EQ(Ctx.CreatedEnginesCount, 0);

    // Outside a walk every call builds its own model and lets it go.
    walk.Walking = false;
    Ctx.fCalcModeType = cmtClassic;
    {
        TScriptedSolveBridge B(&Ctx);
        B.DataToEngine(Start, Start + 1, true, true, 0, false);
    }
    EXPECT_EQ(Ctx.FCalc, nullptr);
    EXPECT_EQ(Ctx.CreatedEnginesCount, 0);
}

TEST_F(DriverFixture, ExternalMarketNeeded)
{
    // The rows fill these fields by position, so a new field has to be added to each row at the
    // same place. Rows five and six differ only in the island mode, which alone turns the result
    // from false to true.
    struct {
        bool Milp, Market, TradingMain;
        TBridgeStrategyMode Mode;
        TBridgeIslandMode Island;
        bool Expected;
    } const Cases[] = {
        {true, true, false, bsmMinimizeNPC, biomNone, true},
        {true, false, false, bsmMinimizeNPC, biomNone, false},        // no wholesale market
        {true, true, true, bsmMinimizeNPC, biomNone, false},          // trading is the main program
        {true, true, false, bsmMinimizeNPC, biomPure, false},         // pure island
        {false, true, false, bsmUserDefined, biomNone, false},        // user strategy without exchange
        {false, true, false, bsmUserDefined, biomNeededExchange, true},
        {false, true, false, bsmMinimizeNPC, biomNone, false},
    };
    for (const auto& C : Cases) {
        TFixtureSources S;
        S.F.UseMilpSolver = C.Milp;
        S.F.TradingIsMainApp = C.TradingMain;
        S.F.StrategyMode = C.Mode;
        S.F.IslandOperMode = C.Island;
        if (C.Market) S.Markets = {{900, 103, false, false, "0", "0"}};
        TeEngDataCalcContext P;
        P.FSources = &S;
        TScriptedSolveBridge B(&P);
        B.BuildModel(Start, Start + 1, true, true, 0);
        // C refers into Cases, so the pointer difference prints the index of the failing row.
        EXPECT_EQ(P.fExternalMarketAdded, C.Expected) << &C - Cases;
    }
}

TEST(MySemaphoreHolder, OnlyTheHolderReleasesAfterAFailure)
{
    TMySemaphore S;
    // A holder is a plain number, not a thread, which lets one piece of code ask on behalf of
    // another holder.
    S.Acquire(1);
    EXPECT_FALSE(S.ReleaseIfHeldBy(2));
    EXPECT_TRUE(S.HasLock());
    EXPECT_EQ(S.Holder(), 1u);
    // The lock must also be seen as taken from a thread that did not acquire it.
    std::thread Other([&] { EXPECT_TRUE(S.HasLock()); });
    Other.join();
    EXPECT_TRUE(S.ReleaseIfHeldBy(1));
    // A second release by the same holder reports false, so clean-up code may call it again
    // without freeing a later holder's lock.
    EXPECT_FALSE(S.ReleaseIfHeldBy(1));
    EXPECT_FALSE(S.HasLock());

    // A period that fails while another one builds its model leaves that lock alone.
    TeEngDataCalcContext Building, Failing;
    TBridgePeriodChain Chain;
    // Both flags are true, so each period opens a window of its own.
    Chain.Link({&Building, &Failing}, {true, true});
    Chain.GlbPreMutex.Acquire(Building.ChainHolder());
    TBridgePeriodChain::ReleaseAfterFailure(Failing);
    EXPECT_EQ(Chain.GlbPreMutex.Holder(), Building.ChainHolder());
    EXPECT_FALSE(Failing.MyPreSema->HasLock());
    EXPECT_FALSE(Failing.MyPostSema->HasLock());
    // The test never acquires this one, so it has been held since Link; the other period's failure
    // must not open it.
    EXPECT_TRUE(Building.MyPreSema->HasLock());
}

namespace {

// The order of the chain's phases over all periods, and the failures to inject.
struct TChainLog {
    std::mutex M;
    std::vector<std::pair<char, int>> Events;  // 'B' build begin, 'b' build end, 'S' solved, 'C' collate
    // Number of periods inside BuildModel at this moment. Overlap is set once two meet and stays
    // set.
    std::atomic<int> Building{0};
    std::atomic<bool> Overlap{false};
    void Add(char What, int Period)
    {
        std::lock_guard L(M);
        Events.emplace_back(What, Period);
    }
    // The position serves as a clock: a smaller index happened earlier. A phase that was never
    // logged gives -1, which callers must rule out before comparing.
    int IndexOf(char What, int Period)
    {
        std::lock_guard L(M);
        for (size_t i = 0; i < Events.size(); ++i)
            if (Events[i] == std::make_pair(What, Period)) return int(i);
        return -1;
    }
};

class TChainBridge : public TeEngDataCalc {
public:
    TChainBridge(TeEngDataCalcContext* C, TChainLog& Log, int Period, bool FailBuild, bool FailSolve)
        : TeEngDataCalc(C), FLog(Log), FPeriod(Period), FFailBuild(FailBuild), FFailSolve(FailSolve)
    {
    }
    void BuildModel(TDateTime S, TDateTime E, bool F, bool L, int32_t M) override
    {
        FLog.Add('B', FPeriod);
        // fetch_add returns the old value: 0 for a lone builder, 1 or more when another is still
        // inside.
        if (FLog.Building.fetch_add(1) != 0) FLog.Overlap = true;
        // Gives other threads a chance to enter here, so that a missing lock shows.
        std::this_thread::yield();
        // Counts down on a throw as well; otherwise a failed build would leave the counter at 1
        // and the next period would be reported as an overlap.
        struct TLeave {
            TChainLog& Log;
            ~TLeave() { Log.Building.fetch_sub(1); }
        } Leave{FLog};
        if (FFailBuild) throw Exception(QStringLiteral("build failed"));
        TeEngDataCalc::BuildModel(S, E, F, L, M);
        FLog.Add('b', FPeriod);
    }
    void Collate(TDateTime S, TDateTime E, bool L) override
    {
        // Logged before the work, so the log holds the order in which periods enter collation.
        FLog.Add('C', FPeriod);
        TeEngDataCalc::Collate(S, E, L);
    }

protected:
    TMilpOutcome RunMilpSolver() override
    {
        // Thrown before 'S' is logged, so checks against this period's solve find -1 and are
        // skipped.
        if (FFailSolve) throw Exception(QStringLiteral("solver crashed"));
        for (int i = 0; i < 3; ++i) std::this_thread::yield();
        FLog.Add('S', FPeriod);
        return {};
    }

private:
    TChainLog& FLog;
    int FPeriod;
    bool FFailBuild, FFailSolve;
};

}  // namespace

TEST(BridgePeriodChain, ParallelPeriodsKeepTheirOrderUnderFailures)
{
    // Six periods in two 12-month windows (0-2, 3-5); each row fails other periods.
    struct {
        bool Transfer;
        std::vector<int> FailBuild, FailSolve;
    } const Cases[] = {{false, {}, {}}, {true, {}, {}}, {false, {2}, {4}}, {true, {1}, {3}}};
    // Thread interleavings differ from run to run, so each row is tried five times.
    for (int Repeat = 0; Repeat < 5; ++Repeat)
        for (const auto& Case : Cases) {
            TFixtureSources Src;
            Src.F.UseMilpSolver = true;
            Src.F.TransferInMonthCalc = Case.Transfer;
            constexpr int Count = 6;
            // The contexts live on the heap so that the pointers in Raw, which the chain links,
            // stay valid while this vector grows.
            std::vector<std::unique_ptr<TeEngDataCalcContext>> Ctx;
            std::vector<TeEngDataCalcContext*> Raw;
            std::vector<bool> First;
            for (int i = 0; i < Count; ++i) {
                Ctx.push_back(std::make_unique<TeEngDataCalcContext>());
                Ctx.back()->FSources = &Src;
                Raw.push_back(Ctx.back().get());
                First.push_back(i % 3 == 0);
            }
            TBridgePeriodChain Chain;
            Chain.Link(Raw, First);
            TChainLog Log;
            // int rather than bool: threads write neighbouring entries at once, and vector<bool>
            // packs them into shared words, which would be a data race.
            std::vector<int> Failed(Count, 0);
            std::vector<std::thread> Threads;
            const auto Has = [](const std::vector<int>& V, int i) { return std::find(V.begin(), V.end(), i) != V.end(); };
            for (int i = 0; i < Count; ++i)
                Threads.emplace_back([&, i] {
                    const TDateTime S = EncodeDate(2024, 1, 1) + i;
                    TChainBridge B(Raw[size_t(i)], Log, i, Has(Case.FailBuild, i), Has(Case.FailSolve, i));
                    // The exception has to end inside the thread, since one that leaves a thread
                    // function calls std::terminate.
                    try {
                        // The first-of-window flag must be the one given to Link for this period.
                        B.DataToEngine(S, S + 1, First[size_t(i)], false, i, false);
                    } catch (const Exception&) {
                        Failed[size_t(i)] = 1;
                        // Frees what the failed period still holds; the periods waiting for it
                        // would otherwise block and the joins below never return.
                        TBridgePeriodChain::ReleaseAfterFailure(*Raw[size_t(i)]);
                    }
                });
            for (std::thread& T : Threads) T.join();  // a lock left behind hangs here

            EXPECT_FALSE(Log.Overlap) << "two models were built at once";
            for (int i = 0; i < Count; ++i) {
                const bool Fails = Has(Case.FailBuild, i) || Has(Case.FailSolve, i);
                EXPECT_EQ(Failed[size_t(i)], Fails ? 1 : 0) << i;
                if (!Fails) {
                    // Holds for a period whose predecessor failed too, such as period 3 in the
                    // third row.
                    EXPECT_EQ(Raw[size_t(i)]->Prog.Get(), 100) << i;
                }
                if (i == 0) continue;
                // Collation strictly in period order.
                const int C = Log.IndexOf('C', i), PrevC = Log.IndexOf('C', i - 1);
                // Pairs with a period that never collated are skipped: where period 2 fails,
                // neither 1-2 nor 2-3 is compared.
                if (C >= 0 && PrevC >= 0) {
                    EXPECT_LT(PrevC, C) << i;
                }
                // Within a window a period builds after the previous one solved (after it
                // collated with storage transfer); a window's first period does not wait.
                if (First[size_t(i)]) continue;
                const int B = Log.IndexOf('B', i);
                // In the last row period 5 must begin after the 'C' of period 4, while period 2
                // has nothing to compare with because period 1 failed in its build.
                const int Prev = Log.IndexOf(Case.Transfer ? 'C' : 'S', i - 1);
                if (Prev >= 0) {
                    EXPECT_LT(Prev, B) << i;
                }
            }
            // Failed periods count here as well: none may keep its model.
            for (TeEngDataCalcContext* C : Raw) EXPECT_EQ(C->FCalc, nullptr);
            EXPECT_FALSE(Chain.GlbPreMutex.HasLock());
            EXPECT_FALSE(Chain.GlbMutex.HasLock());
        }
}

}  // namespace kx

namespace kx {

TEST(BridgeDriverInput, AStepOfNoMinutesIsAClearErrorAndLeavesNoModel)
{
    test::TFixtureSources Src;
    Src.F.CalcPeriodLengthMinutes = 0;
    TeEngDataCalcContext Ctx;
    Ctx.FSources = &Src;
    TeEngDataCalc B(&Ctx);
    try {
        B.DataToEngine(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), true, true, 0, false);
        // FAIL returns from the test at once, so the checks below run only after the expected
        // exception.
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains("longer than 0 minutes")) << E.Message().toStdString();
    }
    EXPECT_EQ(Ctx.FCalc, nullptr);

    // This context was never given sources, and the call has to end in an Exception too.
    TeEngDataCalcContext NoProject;
    EXPECT_THROW(TeEngDataCalc(&NoProject).DataToEngine(0, 1, true, true, 0, false), Exception);
}

}  // namespace kx
