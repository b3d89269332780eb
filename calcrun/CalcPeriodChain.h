// The calculation periods of one run and the scheduler that orders their phases.
//
// Each period builds its engine model, solves it and collates the results into the
// calculation-side objects. In a parallel run a scheduler of the run's own
// (TCalcPeriodScheduler) runs the periods on a few threads and keeps:
//   - the run's first build runs alone (it updates the units' curve tables that every
//     later build and collation reads); later builds, the solves and a collation run
//     side by side (the transmissions of several sites are added under a run-wide lock
//     every collation holds);
//   - when storage contents pass between months, a period of a 12-month window builds
//     only after the previous one has taken its front (solve and PrepareCollation, which
//     hands the month's end state on); without that, nothing of a month's build depends
//     on the month before it. A window's first month starts from the given contents and
//     waits for no earlier month;
//   - collation runs strictly in period order; what it reads of the period's own solved
//     model is taken before (PrepareCollation), so only its writes wait for the turn.
// Several 12-month windows are in flight at once; no thread ever waits for a period's
// turn (see TCalcPeriodScheduler).
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "calcrun/CalcPeriodCutting.h"
#include "calcrun/KXCalculationLog.h"
#include "engine/EngCalculation.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx {

// TCalculationStatus: the engine's (csOK, csStopped, csFailed).

struct TEngCalcData;

// The engine data bridge of one period: the three phases, each on the context it is
// given. Solve reports a failed solve through its result (and FCalcErrMsg), not by an
// exception; it should look at the context's StopCalc while it runs and stop early.
class TCalcPeriodBridge {
public:
    virtual ~TCalcPeriodBridge() = default;
    virtual void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) = 0;
    virtual TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Context) = 0;
    virtual void Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context) = 0;
    // Called after a successful solve, before Collate: what the collation reads of the
    // period's own solved model alone may be taken here. A parallel run calls it before
    // the period waits for the earlier periods' collations, so it must write nothing
    // that another period reads or writes.
    virtual void PrepareCollation(const TEngCalcData& Period, TeEngDataCalcContext& Context)
    {
        (void)Period;
        (void)Context;
    }
};

// Makes the bridge object of one period.
using TCalcPeriodBridgeFactory = std::function<std::unique_ptr<TCalcPeriodBridge>(const TEngCalcData& Period)>;

// What a period of a parallel run shares with the others (absent in a run in turn).
struct TCalcChainLinks {
    // Run-wide: held by every collation, and by a build while it adds transmissions (the
    // period context's SharedObjectsMutex points at it).
    std::mutex* CollateMutex = nullptr;
    std::function<void()> StopAll;     // asks every period of the run to stop
};

// One calculation period.
struct TEngCalcData {
    TDateTime AStartDt = 0;
    TDateTime AEndDt = 0;
    bool AFirstRun = false;
    bool ALastRun = false;
    bool AVeryLastRun = false;
    int AMonth = 0;
    // The period's own context; owned by the record.
    std::unique_ptr<TeEngDataCalcContext> Context;
    // The context the bridge works on: the own one, or the shared one of the market
    // module. Status, errors and figures are read from here.
    TeEngDataCalcContext* WorkContext = nullptr;
    std::unique_ptr<TCalcPeriodBridge> calc;
    std::unique_ptr<TCalcChainLinks> Links;  // set in a parallel run only
    std::exception_ptr Excp;                 // the exception that ended it in a parallel run
    // A run in turn only (empty in a parallel run, whose waiting thread does this): the
    // bridge calls it while a phase runs (the engine's progress callback, on the run's
    // thread), so that the run processes events and sees a stop request during a solve.
    // Cheap on every call: the run does its work at most once a tick, unless Now (the
    // first call of a solve, and the period's own call before it collates).
    std::function<void(bool Now)> InTurnPoll;

    TeEngDataCalcContext& UsedContext() const { return *WorkContext; }
};

// The period body, in turn (no links): build, solve, collate; an exception leaves
// unchanged. With links it runs the phases below one after the other (the scheduler
// orders them across periods; alone it orders nothing).
void CalculatePeriod(TEngCalcData& Period, bool TransferInMonthCalc);

// The phases of a period of a parallel run, in this order. None throws: an exception
// is kept in Excp, and the run is asked to stop before the phase returns, so no later
// period builds or collates over the gap; a phase after one that threw does nothing.
// Each skips the bridge's work that begins after a stop.
// The build.
void RunPeriodBuild(TEngCalcData& Period);
// The solve; progress 95.
void RunPeriodSolve(TEngCalcData& Period);
// What the collation reads of the period's own solved model alone, when the solve
// succeeded (before the period's turn to collate).
void RunPeriodPrepareCollation(TEngCalcData& Period);
// The collation (under the collation lock) when the solve succeeded; progress 100.
void RunPeriodCollation(TEngCalcData& Period);

// Runs the periods of a parallel run (in period order in Periods) on ThreadCount
// threads of its own, started by the constructor; the destructor waits until every
// period has ended and every collated period's bridge has been freed. OnPeriodEnd(I) is called once per period, on a worker thread,
// after its collation; the periods end in period order.
//
// A period becomes ready when it may build: every period of a 12-month window once the
// window is admitted; with TransferInMonthCalc only its first, and each later one when
// the previous period's front is done (its end state, handed on by the bridge's
// PrepareCollation, is the next one's start). A free thread takes the earliest ready
// period it may take;
// the run's first build runs alone (no other build begins before it ends: it updates
// what every later build and collation reads), later builds run side by side. The
// thread that built a period solves it and takes the collation's reads (the period's
// front). A thread that finishes a front runs the collations of the next periods in
// order as long as their fronts are done and nobody else collates (one collator at a
// time); it never waits for a period's turn. No more than MaxOpenWindows periods take
// their fronts at once (more side by side slowed every phase, the ordered collations
// above all, more than they added).
//
// What the run holds is bounded by MaxHeldPeriods: the solved periods of windows after
// the oldest open one (the one whose periods collate now), which wait with their models
// for every earlier window's collations. The oldest window's periods go first and are
// never held back. Windows are admitted in order while fewer than WindowsInFlight are
// open (a window is open until its last period has collated); a later window may take
// all its periods where the held bound allows every open window whole, else as many as
// HeldAllowances gives its place after the oldest (fewer the later it comes: each
// window becomes the oldest once the one before it has collated, and what it solved
// before then it holds). With transfer its months would otherwise all be solved and
// waiting when the window before it closes, in every open window at once.
//
// Why it cannot deadlock: a thread waits only for the scheduler's mutex (never held
// across a phase), for the end of the run's first build, or for the collation lock,
// whose holder runs one phase of the bridge that waits for no other period; so every
// phase that starts ends, and the first build's end and the lock come. Let E be the
// earliest period that has not ended. All earlier periods have ended, so E's gate is
// open: E's window is admitted, since every earlier window has closed (at most the
// windows from E's own on are open, and windows are admitted in order), and with the
// transfer its in-window predecessor has ended, so its front is done. E's window is
// the oldest open one, which the held bound never holds back. So E's front is running,
// done, or ready, and then the earliest ready period, which may be taken: the next free
// thread takes it, at the latest once a running front ends (a front waits for nothing
// but the first build). Once its
// front is done, the thread that finished it or the collator that finished E-1 sees it
// under the mutex and collates it. E ends, for any number of threads, any
// MaxOpenWindows >= 1 and any MaxHeldPeriods.
//
// A collated period's bridge is freed by the thread that built it, when that thread
// next comes to the scheduler: the model, its formula objects and the collation's
// reads were allocated there, and a thread that frees another thread's blocks waits
// for that thread's allocator (a tenth of the parallel run's waits were such frees).
// OnPeriodSpent(I) (optional) follows there, on that thread: what the run still wants
// of the collated period is taken, and what it does not is freed, off the collation
// sequence and before the run's end.
class TCalcPeriodScheduler {
public:
    TCalcPeriodScheduler(std::vector<TEngCalcData*> Periods, bool TransferInMonthCalc, unsigned ThreadCount,
                         unsigned MaxOpenWindows, size_t MaxHeldPeriods, std::function<void(size_t)> OnPeriodEnd,
                         std::function<void(size_t)> OnPeriodSpent = {});
    ~TCalcPeriodScheduler();  // waits until every period has ended
    TCalcPeriodScheduler(const TCalcPeriodScheduler&) = delete;
    TCalcPeriodScheduler& operator=(const TCalcPeriodScheduler&) = delete;

    // The windows of LongestWindow periods open at once under the bounds: the most, up to
    // MaxOpenWindows, whose staircase of held allowances stays within MaxHeldPeriods.
    static unsigned WindowsInFlight(size_t LongestWindow, unsigned MaxOpenWindows, size_t MaxHeldPeriods);
    // The periods a window may have taken (solved or in hand) by its place after the
    // oldest open one (place 0, the oldest: all), for a run of RunWindows windows; as many
    // places as windows are open at once. Together the later places hold no more than
    // MaxHeldPeriods: whole windows where it holds them all, else the staircase where
    // windows wait to be admitted, else the bound spread over the run's windows.
    static std::vector<size_t> HeldAllowances(size_t LongestWindow, unsigned MaxOpenWindows, size_t MaxHeldPeriods,
                                              size_t RunWindows);
    // The held bound keeps windows from running whole side by side (else the processors
    // bound them): with the transfer the scheduler then also gives a window's freed pages
    // back once all its models are gone.
    static bool MemoryBounds(size_t LongestWindow, unsigned MaxOpenWindows, size_t MaxHeldPeriods);

private:
    // One per thread: the spent bridges of the periods it built, and its own wake-up.
    struct TWorker {
        std::condition_variable Cond;
        bool Waiting = false;  // waits, and nobody has woken it since
        std::vector<size_t> ToFree;
    };

    void Work(size_t W);
    // Under FMutex.
    bool StartsWindow(size_t I) const;
    size_t WindowLength(size_t Window) const;
    void MakeReady(size_t I);
    void AdmitWindows();
    bool MayTake(size_t I) const;          // the held bound lets that ready period go
    size_t FirstToTake() const;            // the earliest ready period it may take, or Count
    bool MayTakeReady() const;             // a ready period to take, and room for its front
    bool HasWork(const TWorker& W) const;  // what that thread may take
    void WakeOne();        // after a change: wakes a waiter when there is work for it
    bool Finished() const;

    std::vector<TEngCalcData*> FPeriods;
    bool FTransfer;
    unsigned FMaxFronts;
    unsigned FWindowsInFlight = 1;
    std::vector<size_t> FAllowance;     // by place after the oldest open window (0: the oldest)
    std::function<void(size_t)> FOnPeriodEnd;
    std::function<void(size_t)> FOnPeriodSpent;
    std::vector<size_t> FWindowStarts;  // the first period of each window
    std::vector<size_t> FWindowOf;

    std::mutex FMutex;
    std::vector<size_t> FReady;        // period indexes in ascending order
    std::vector<size_t> FTaken;        // per window: its periods taken so far
    std::vector<size_t> FFreed;        // per window: its collated periods' bridges freed
    bool FGiveBackFreed = false;       // MemoryBounds, with the transfer
    std::vector<std::atomic<char>> FFrontDone;  // set under FMutex; the collator reads ahead without it
    std::vector<char> FFreeBridge;              // the collator's: the period's bridge is to be freed
    std::vector<size_t> FBuiltBy;      // the thread that built each period
    std::vector<std::unique_ptr<TWorker>> FWorkers;
    size_t FSpent = 0;                 // collated periods whose bridges still wait to be freed
    unsigned FFreeing = 0;             // bridges being freed now
    size_t FNextCollate = 0;
    bool FCollating = false;
    bool FFirstBuilt = false;          // the run's first build has begun
    bool FFirstBuilding = false;       // ... and not ended: no other build begins meanwhile
    size_t FNextWindow = 0;            // the next window to admit
    unsigned FOpenWindows = 0;
    unsigned FInFront = 0;             // periods between their take and their front's end
    std::vector<std::thread> FThreads;
};

}  // namespace kx

namespace kx {
// The one context every period works on in the market module: engine state carries
// over from period to period and from run to run.
TeEngDataCalcContext& MarketCalcContext();
}  // namespace kx
