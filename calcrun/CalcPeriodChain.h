// The calculation periods of one run and the chain that orders their phases.
//
// Each period builds its engine model, solves it and collates the results into the
// calculation-side objects. In a parallel run the periods run on a private FIFO pool
// and are ordered by one-shot phase events:
//   - one period at a time builds its model (a run-wide lock: the builds share the
//     calculation-side objects' lazy caches); solves run in parallel, and a collation
//     runs beside another period's build and solve (what a build writes that
//     collations read is written by the run's first build only, or, for the
//     transmissions of several sites, under a second run-wide lock every collation
//     holds);
//   - within a 12-month window a period builds only after the previous one has solved
//     (after it has collated when storage contents pass between months);
//   - collation runs strictly in period order; what it reads of the period's own solved
//     model is taken before (PrepareCollation), so only its writes wait for the turn.
// A period's events are fired by a scope guard on every exit path, so a failing
// period never leaves a later one waiting.
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "calcrun/CalcPeriodCutting.h"
#include "calcrun/KXCalculationLog.h"
#include "engine/EngCalculation.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx {

// TCalculationStatus: the engine's (csOK, csStopped, csFailed).

// Fires once and stays fired; waiting on a fired event returns at once. Firing twice
// is harmless, so every exit path may fire.
class TCalcPhaseEvent {
public:
    void Fire() noexcept;
    void Wait() const;
    bool Fired() const;

private:
    mutable std::mutex FMutex;
    mutable std::condition_variable FCond;
    bool FFired = false;
};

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

// The links of a period into the chain of a parallel run (all empty in a run in turn).
struct TCalcChainLinks {
    TCalcPhaseEvent MyPre;   // this period lets the next one build
    TCalcPhaseEvent MyPost;  // this period has collated
    const TCalcPhaseEvent* PrePrev = nullptr;
    const TCalcPhaseEvent* PostPrev = nullptr;
    std::mutex* BuildMutex = nullptr;  // run-wide: model building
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

// The period body. TransferInMonthCalc: storage contents pass between months, so the
// next period builds only after this one has collated. In a run in turn (no links)
// an exception leaves unchanged; in a parallel run it is kept in Excp.
void CalculatePeriod(TEngCalcData& Period, bool TransferInMonthCalc);

// A fixed set of threads taking tasks strictly in the order they were posted, so the
// earliest periods get threads first and the chain (later periods wait only for
// earlier ones) always progresses.
class TCalcFifoPool {
public:
    explicit TCalcFifoPool(unsigned ThreadCount);
    ~TCalcFifoPool();  // runs what was posted, then joins
    TCalcFifoPool(const TCalcFifoPool&) = delete;
    TCalcFifoPool& operator=(const TCalcFifoPool&) = delete;
    void Post(std::function<void()> Task);

private:
    void Work();
    std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<std::function<void()>> FTasks;
    bool FClosing = false;
    std::vector<std::thread> FThreads;
};

}  // namespace kx

namespace kx {
// The one context every period works on in the market module: engine state carries
// over from period to period and from run to run.
TeEngDataCalcContext& MarketCalcContext();
}  // namespace kx
