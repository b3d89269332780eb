#include "calcrun/CalcPeriodChain.h"

#include <algorithm>

namespace kx {

void TCalcPhaseEvent::Fire() noexcept
{
    {
        std::lock_guard Lock(FMutex);
        FFired = true;
    }
    FCond.notify_all();
}

void TCalcPhaseEvent::Wait() const
{
    std::unique_lock Lock(FMutex);
    FCond.wait(Lock, [this] { return FFired; });
}

bool TCalcPhaseEvent::Fired() const
{
    std::lock_guard Lock(FMutex);
    return FFired;
}

namespace {

// Fires the period's events however the body ends; a period that fails asks the run
// to stop first, so that no later period collates over the gap it leaves.
class TPeriodEventsGuard {
public:
    explicit TPeriodEventsGuard(TCalcChainLinks& Links) : FLinks(Links) {}
    ~TPeriodEventsGuard()
    {
        if (!FDone && FLinks.StopAll)
            FLinks.StopAll();
        FLinks.MyPre.Fire();
        FLinks.MyPost.Fire();
    }
    TPeriodEventsGuard(const TPeriodEventsGuard&) = delete;
    TPeriodEventsGuard& operator=(const TPeriodEventsGuard&) = delete;
    void Done() { FDone = true; }

private:
    TCalcChainLinks& FLinks;
    bool FDone = false;
};

void RunPeriodInTurn(TEngCalcData& Period)
{
    TeEngDataCalcContext& Ctx = Period.UsedContext();
    TCalcPeriodBridge& Bridge = *Period.calc;
    Ctx.ResetStatus();
    if (!Ctx.StopRequested())
        Bridge.BuildModel(Period, Ctx);
    if (Ctx.StopRequested())
        Ctx.FCalcStatus.store(TCalculationStatus::csStopped);
    else
        Ctx.FCalcStatus.store(Bridge.Solve(Period, Ctx));
    // The run looks at its stop requests once more before collating: a stop that came
    // after the solver's last look ends the period as stopped too, not collated.
    if (Period.InTurnPoll)
        Period.InTurnPoll(true);
    if (Ctx.FCalcStatus.load() == TCalculationStatus::csOK && Ctx.StopRequested())
        Ctx.FCalcStatus.store(TCalculationStatus::csStopped);
    Ctx.Prog.Raise(95);
    if (Ctx.FCalcStatus.load() == TCalculationStatus::csOK) {
        Bridge.PrepareCollation(Period, Ctx);
        Bridge.Collate(Period, Ctx);
    }
    Ctx.Prog.Raise(100);
}

void RunPeriodChained(TEngCalcData& Period, bool TransferInMonthCalc)
{
    TCalcChainLinks& Links = *Period.Links;
    TeEngDataCalcContext& Ctx = Period.UsedContext();
    TCalcPeriodBridge& Bridge = *Period.calc;
    TPeriodEventsGuard Guard(Links);

    Ctx.ResetStatus();
    if (Links.PrePrev)
        Links.PrePrev->Wait();
    if (!Ctx.StopRequested()) {
        std::lock_guard Lock(*Links.BuildMutex);
        if (!Ctx.StopRequested())
            Bridge.BuildModel(Period, Ctx);
    }
    if (Ctx.StopRequested())
        Ctx.FCalcStatus.store(TCalculationStatus::csStopped);
    else
        Ctx.FCalcStatus.store(Bridge.Solve(Period, Ctx));
    if (Ctx.FCalcStatus.load() == TCalculationStatus::csFailed && Links.StopAll)
        Links.StopAll();
    Ctx.Prog.Raise(95);
    if (!TransferInMonthCalc)
        Links.MyPre.Fire();
    // The collation's reads of this period's own model do not wait for the earlier
    // periods; only its writes into the shared results do.
    if (Ctx.FCalcStatus.load() == TCalculationStatus::csOK && !Ctx.StopRequested())
        Bridge.PrepareCollation(Period, Ctx);
    if (Links.PostPrev)
        Links.PostPrev->Wait();
    // Collations follow one another in period order (PostPrev); their lock keeps the
    // transmission part of a build (networks of sites) off them.
    if (Ctx.FCalcStatus.load() == TCalculationStatus::csOK && !Ctx.StopRequested()) {
        std::lock_guard Lock(*Links.CollateMutex);
        if (!Ctx.StopRequested())
            Bridge.Collate(Period, Ctx);
    }
    Guard.Done();
    Links.MyPre.Fire();
    Links.MyPost.Fire();
    Ctx.Prog.Raise(100);
}

}  // namespace

void CalculatePeriod(TEngCalcData& Period, bool TransferInMonthCalc)
{
    if (!Period.Links) {
        RunPeriodInTurn(Period);
        Period.calc.reset();
        return;
    }
    try {
        RunPeriodChained(Period, TransferInMonthCalc);
        Period.calc.reset();
    } catch (...) {
        // The guard has fired the events and the locks are released with their scopes.
        Period.Excp = std::current_exception();
    }
}

TCalcFifoPool::TCalcFifoPool(unsigned ThreadCount)
{
    ThreadCount = std::max(1u, ThreadCount);
    FThreads.reserve(ThreadCount);
    for (unsigned I = 0; I < ThreadCount; ++I)
        FThreads.emplace_back([this] { Work(); });
}

TCalcFifoPool::~TCalcFifoPool()
{
    {
        std::lock_guard Lock(FMutex);
        FClosing = true;
    }
    FCond.notify_all();
    for (std::thread& T : FThreads)
        T.join();
}

void TCalcFifoPool::Post(std::function<void()> Task)
{
    {
        std::lock_guard Lock(FMutex);
        FTasks.push_back(std::move(Task));
    }
    FCond.notify_one();
}

void TCalcFifoPool::Work()
{
    for (;;) {
        std::function<void()> Task;
        {
            std::unique_lock Lock(FMutex);
            FCond.wait(Lock, [this] { return FClosing || !FTasks.empty(); });
            if (FTasks.empty())
                return;
            Task = std::move(FTasks.front());
            FTasks.pop_front();
        }
        Task();
    }
}

}  // namespace kx

namespace kx {
TeEngDataCalcContext& MarketCalcContext()
{
    static TeEngDataCalcContext Shared;
    return Shared;
}
}  // namespace kx
