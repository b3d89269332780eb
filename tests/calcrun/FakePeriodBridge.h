// A bridge stand-in for the calculation run's tests: logs the begin and end of every
// phase in one global order and fails, blocks or waits on request.
#pragma once

#include "calcrun/KVCalculation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kx::test {

enum class FakePhase { Build, Solve, Collate, PrepareCollation };
enum class FakeFailKind { None, Throw, FailStatus, FailStatusNoText };

struct FakePeriodPlan {
    FakePhase FailPhase = FakePhase::Build;
    FakeFailKind Fail = FakeFailKind::None;
    int WaitForFailureOf = -1;  // the failing phase waits until that period has failed
    bool SolveUntilStopped = false;  // in a run in turn it calls the run's poll meanwhile, as the engine does
    int PollForMs = 0;               // the solve calls the run's poll without pause for that long
    int WaitSolveStartOf = -1;  // the solve waits until that period's solve has begun
    int WaitBuildStartOf = -1;  // the build waits until that period's build has begun
    int BuildAfterSolveStartOf = -1;  // the build waits until that period's solve has begun
    int WaitPrepareCollationOf = -1;  // the collation waits until that period has prepared its own
};

struct FakeLogEntry {
    int Period;
    FakePhase Phase;
    bool Begin;
};

// The phase log shared by the fake bridges of one run.
class FakeBridgeLog {
public:
    std::map<int, FakePeriodPlan> Plans;
    std::function<void(int Period)> OnSolveBegin;
    std::atomic<bool> TimedOut{false};

    // The threads that built and freed each period's bridge.
    void NoteThread(int Period, bool Built)
    {
        std::lock_guard Lock(FMutex);
        (Built ? FBuiltOn : FFreedOn)[Period] = std::this_thread::get_id();
    }
    std::thread::id BuiltOn(int Period) const
    {
        std::lock_guard Lock(FMutex);
        return FBuiltOn.count(Period) ? FBuiltOn.at(Period) : std::thread::id();
    }
    std::thread::id FreedOn(int Period) const
    {
        std::lock_guard Lock(FMutex);
        return FFreedOn.count(Period) ? FFreedOn.at(Period) : std::thread::id();
    }

    void Add(int Period, FakePhase Phase, bool Begin)
    {
        {
            std::lock_guard Lock(FMutex);
            FEntries.push_back({Period, Phase, Begin});
        }
        FCond.notify_all();
    }
    void MarkFailed(int Period)
    {
        {
            std::lock_guard Lock(FMutex);
            FFailed.push_back(Period);
        }
        FCond.notify_all();
    }
    // Bounded so that a wrong order shows as a failure, not a hang: well within the run's
    // deadlock bound, so that a wait for an order the scheduler rightly never gives ends
    // the run and the test names what it waited for (at the run's bound the program ends).
    template <class Pred> void WaitUntil(Pred P)
    {
        std::unique_lock Lock(FMutex);
        if (!FCond.wait_for(Lock, std::chrono::seconds(30), [&] { return P(FEntries, FFailed); }))
            TimedOut = true;
    }
    std::vector<FakeLogEntry> Entries() const
    {
        std::lock_guard Lock(FMutex);
        return FEntries;
    }
    // Position of a phase's begin or end in the log; -1 when absent.
    long Pos(int Period, FakePhase Phase, bool Begin) const
    {
        std::lock_guard Lock(FMutex);
        for (size_t I = 0; I < FEntries.size(); ++I)
            if (FEntries[I].Period == Period && FEntries[I].Phase == Phase && FEntries[I].Begin == Begin)
                return static_cast<long>(I);
        return -1;
    }

private:
    mutable std::mutex FMutex;
    std::condition_variable FCond;
    std::vector<FakeLogEntry> FEntries;
    std::map<int, std::thread::id> FBuiltOn, FFreedOn;
    std::vector<int> FFailed;
};

class FakePeriodBridge : public TCalcPeriodBridge {
public:
    FakePeriodBridge(FakeBridgeLog& Log, int Index) : FLog(Log), FIndex(Index) {}
    ~FakePeriodBridge() override { FLog.NoteThread(FIndex, false); }

    void BuildModel(const TEngCalcData&, TeEngDataCalcContext& Ctx) override
    {
        FLog.NoteThread(FIndex, true);
        Phase(FakePhase::Build, Ctx);
    }
    TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Ctx) override
    {
        FPoll = Period.InTurnPoll;
        return Phase(FakePhase::Solve, Ctx);
    }
    void PrepareCollation(const TEngCalcData&, TeEngDataCalcContext& Ctx) override
    {
        Phase(FakePhase::PrepareCollation, Ctx);
    }
    void Collate(const TEngCalcData& Period, TeEngDataCalcContext& Ctx) override
    {
        const FakePeriodPlan Plan = FLog.Plans.count(FIndex) ? FLog.Plans.at(FIndex) : FakePeriodPlan{};
        if (Plan.WaitPrepareCollationOf >= 0) {
            const int Other = Plan.WaitPrepareCollationOf;
            FLog.WaitUntil([Other](const std::vector<FakeLogEntry>& E, const std::vector<int>&) {
                for (const FakeLogEntry& X : E)
                    if (X.Period == Other && X.Phase == FakePhase::PrepareCollation && !X.Begin)
                        return true;
                return false;
            });
        }
        Phase(FakePhase::Collate, Ctx);
        Ctx.FMilpResultObjective = 1000.0 * Period.AMonth + 1;
    }

private:
    TCalculationStatus Phase(FakePhase P, TeEngDataCalcContext& Ctx)
    {
        FLog.Add(FIndex, P, true);
        const FakePeriodPlan Plan = FLog.Plans.count(FIndex) ? FLog.Plans.at(FIndex) : FakePeriodPlan{};
        TCalculationStatus Result = TCalculationStatus::csOK;
        if (P == FakePhase::Build && Plan.WaitBuildStartOf >= 0) {
            const int Other = Plan.WaitBuildStartOf;
            FLog.WaitUntil([Other](const std::vector<FakeLogEntry>& E, const std::vector<int>&) {
                for (const FakeLogEntry& X : E)
                    if (X.Period == Other && X.Phase == FakePhase::Build && X.Begin)
                        return true;
                return false;
            });
        }
        if (P == FakePhase::Build && Plan.BuildAfterSolveStartOf >= 0) {
            const int Other = Plan.BuildAfterSolveStartOf;
            FLog.WaitUntil([Other](const std::vector<FakeLogEntry>& E, const std::vector<int>&) {
                for (const FakeLogEntry& X : E)
                    if (X.Period == Other && X.Phase == FakePhase::Solve && X.Begin)
                        return true;
                return false;
            });
        }
        if (P == FakePhase::Solve) {
            if (FLog.OnSolveBegin)
                FLog.OnSolveBegin(FIndex);
            if (Plan.WaitSolveStartOf >= 0) {
                const int Other = Plan.WaitSolveStartOf;
                FLog.WaitUntil([Other](const std::vector<FakeLogEntry>& E, const std::vector<int>&) {
                    for (const FakeLogEntry& X : E)
                        if (X.Period == Other && X.Phase == FakePhase::Solve && X.Begin)
                            return true;
                    return false;
                });
            }
            if (Plan.PollForMs > 0 && FPoll) {
                const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Plan.PollForMs);
                while (std::chrono::steady_clock::now() < End) {
                    FPoll(false);
                    ++Polls;
                }
            }
            if (Plan.SolveUntilStopped) {
                for (int I = 0; I < 60000 && !Ctx.StopRequested(); ++I) {
                    if (FPoll)
                        FPoll(false);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                Result = TCalculationStatus::csStopped;
            }
            Ctx.Prog.Raise(50);
        }
        if (Plan.Fail != FakeFailKind::None && Plan.FailPhase == P) {
            if (Plan.WaitForFailureOf >= 0) {
                const int Other = Plan.WaitForFailureOf;
                FLog.WaitUntil([Other](const std::vector<FakeLogEntry>&, const std::vector<int>& F) {
                    return std::find(F.begin(), F.end(), Other) != F.end();
                });
            }
            FLog.MarkFailed(FIndex);
            FLog.Add(FIndex, P, false);
            if (Plan.Fail == FakeFailKind::Throw)
                throw std::runtime_error("period " + std::to_string(FIndex) + " failed");
            Ctx.FCalcErrMsg = Plan.Fail == FakeFailKind::FailStatus ? "solve " + std::to_string(FIndex) + " failed" : "";
            return TCalculationStatus::csFailed;
        }
        FLog.Add(FIndex, P, false);
        return Result;
    }

    FakeBridgeLog& FLog;
    int FIndex;
    std::function<void(bool)> FPoll;

public:
    inline static std::atomic<long> Polls{0};  // calls of the run's poll by PollForMs
};

// The guarantees of a parallel run, read from the log of one run whose periods all ran
// every phase: the run's first build ends before any other build or collation begins;
// collations never overlap (a collation may run beside builds, and builds beside each
// other); with Transfer, within a 12-month window a period builds only after the
// previous one has taken its collation's reads (which hand its end state on); each
// period collates after the previous one; each takes its collation's reads after its
// solve and before its collation.
inline void ExpectChainOrder(const FakeBridgeLog& Log, const std::vector<bool>& StartsWindow, bool Transfer)
{
    const std::vector<FakeLogEntry> Entries = Log.Entries();
    ASSERT_FALSE(Entries.empty());
    ASSERT_EQ(Entries.front().Phase, FakePhase::Build);
    const int First = Entries.front().Period;
    for (size_t I = 1; I < Entries.size(); ++I) {
        const FakeLogEntry& E = Entries[I];
        if (E.Period == First && E.Phase == FakePhase::Build && !E.Begin)
            break;
        ASSERT_TRUE(E.Period == First) << "period " << E.Period << " began beside the run's first build";
    }
    int Open = 0;
    for (const FakeLogEntry& E : Entries) {
        if (E.Phase != FakePhase::Collate)
            continue;
        Open += E.Begin ? 1 : -1;
        ASSERT_LE(Open, 1) << "collations overlap at period " << E.Period;
    }
    const int Count = static_cast<int>(StartsWindow.size());
    for (int I = 0; I < Count; ++I) {
        SCOPED_TRACE("period " + std::to_string(I));
        ASSERT_GE(Log.Pos(I, FakePhase::Collate, false), 0);
        if (Transfer && I > 0 && !StartsWindow[I]) {
            EXPECT_GT(Log.Pos(I, FakePhase::Build, true), Log.Pos(I - 1, FakePhase::PrepareCollation, false));
        }
        if (I > 0) {
            EXPECT_GT(Log.Pos(I, FakePhase::Collate, true), Log.Pos(I - 1, FakePhase::Collate, false));
        }
        EXPECT_GT(Log.Pos(I, FakePhase::PrepareCollation, true), Log.Pos(I, FakePhase::Solve, false));
        EXPECT_LT(Log.Pos(I, FakePhase::PrepareCollation, false), Log.Pos(I, FakePhase::Collate, true));
    }
}

// Runs the calculation with a bound: a run that has not ended after 60 s is a deadlock,
// and the program ends, since a blocked run cannot be joined.
inline void RunWithDeadlockBound(TKVCalculation& Calc)
{
    auto Done = std::async(std::launch::async, [&] { Calc.RunCalculation(); });
    if (Done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "calculation run did not end within 60 s: deadlock\n");
        std::fflush(stderr);
        std::_Exit(3);
    }
    Done.get();
}

}  // namespace kx::test
