#include "calcrun/CalcPeriodChain.h"

#include "platform/systools/LargeBlocks.h"

#include <algorithm>

namespace kx {

namespace {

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

void AskToStop(TEngCalcData& Period)
{
    if (Period.Links->StopAll)
        Period.Links->StopAll();
}

}  // namespace

void RunPeriodBuild(TEngCalcData& Period)
{
    TeEngDataCalcContext& Ctx = Period.UsedContext();
    try {
        Ctx.ResetStatus();
        if (!Ctx.StopRequested())
            Period.calc->BuildModel(Period, Ctx);
    } catch (...) {
        Period.Excp = std::current_exception();
        AskToStop(Period);
    }
}

void RunPeriodSolve(TEngCalcData& Period)
{
    if (Period.Excp)
        return;
    TeEngDataCalcContext& Ctx = Period.UsedContext();
    try {
        if (Ctx.StopRequested())
            Ctx.FCalcStatus.store(TCalculationStatus::csStopped);
        else
            Ctx.FCalcStatus.store(Period.calc->Solve(Period, Ctx));
        if (Ctx.FCalcStatus.load() == TCalculationStatus::csFailed)
            AskToStop(Period);
        Ctx.Prog.Raise(95);
    } catch (...) {
        Period.Excp = std::current_exception();
        AskToStop(Period);
    }
}

void RunPeriodPrepareCollation(TEngCalcData& Period)
{
    if (Period.Excp)
        return;
    TeEngDataCalcContext& Ctx = Period.UsedContext();
    try {
        // The collation's reads of this period's own model do not wait for the earlier
        // periods; only its writes into the shared results do.
        if (Ctx.FCalcStatus.load() == TCalculationStatus::csOK && !Ctx.StopRequested())
            Period.calc->PrepareCollation(Period, Ctx);
    } catch (...) {
        Period.Excp = std::current_exception();
        AskToStop(Period);
    }
}

void RunPeriodCollation(TEngCalcData& Period)
{
    if (Period.Excp)
        return;
    TeEngDataCalcContext& Ctx = Period.UsedContext();
    try {
        // The lock keeps the transmission part of a build (networks of sites) off it.
        if (Ctx.FCalcStatus.load() == TCalculationStatus::csOK && !Ctx.StopRequested()) {
            std::lock_guard Lock(*Period.Links->CollateMutex);
            if (!Ctx.StopRequested())
                Period.calc->Collate(Period, Ctx);
        }
        Ctx.Prog.Raise(100);
    } catch (...) {
        Period.Excp = std::current_exception();
        AskToStop(Period);
    }
}

void CalculatePeriod(TEngCalcData& Period, bool TransferInMonthCalc)
{
    (void)TransferInMonthCalc;  // the order between periods is the scheduler's
    if (!Period.Links) {
        RunPeriodInTurn(Period);
        Period.calc.reset();
        return;
    }
    RunPeriodBuild(Period);
    RunPeriodSolve(Period);
    RunPeriodPrepareCollation(Period);
    RunPeriodCollation(Period);
    if (!Period.Excp)
        Period.calc.reset();
}

namespace {

// A staircase of Windows - 1 steps: with the windows' chains running side by side, a
// window Place after the oldest comes to its turn about Place / Windows of a window's
// time later, and holds what it solved before; it may go that much less far ahead.
size_t StairStep(size_t N, unsigned Windows, unsigned Place)
{
    return (N * (Windows - Place) + Windows - 1) / Windows;
}

}  // namespace

unsigned TCalcPeriodScheduler::WindowsInFlight(size_t LongestWindow, unsigned MaxOpenWindows, size_t MaxHeldPeriods)
{
    const size_t N = std::max<size_t>(1, LongestWindow);
    for (unsigned Windows = std::max(1u, MaxOpenWindows); Windows > 1; --Windows) {
        size_t Held = 0;
        for (unsigned Place = 1; Place < Windows; ++Place) Held += StairStep(N, Windows, Place);
        if (Held <= MaxHeldPeriods) return Windows;
    }
    return 1;
}

bool TCalcPeriodScheduler::MemoryBounds(size_t LongestWindow, unsigned MaxOpenWindows, size_t MaxHeldPeriods)
{
    return std::max(1u, MaxOpenWindows) > 1 &&
           (std::max(1u, MaxOpenWindows) - 1) * std::max<size_t>(1, LongestWindow) > MaxHeldPeriods;
}

std::vector<size_t> TCalcPeriodScheduler::HeldAllowances(size_t LongestWindow, unsigned MaxOpenWindows,
                                                         size_t MaxHeldPeriods, size_t RunWindows)
{
    const size_t N = std::max<size_t>(1, LongestWindow);
    const unsigned Windows = WindowsInFlight(N, MaxOpenWindows, MaxHeldPeriods);
    const size_t Open = std::max<size_t>(1, std::min<size_t>(Windows, RunWindows));
    std::vector<size_t> Allowances(Open, N);
    const size_t Places = Open - 1;
    // Every open window whole where the bound holds them all.
    if (Places * N <= MaxHeldPeriods) return Allowances;
    if (RunWindows > Windows) {
        // Windows wait to be admitted: each comes to its turn after the one before it.
        for (unsigned Place = 1; Place < Open; ++Place) Allowances[Place] = StairStep(N, Windows, Place);
        return Allowances;
    }
    // Every window of the run is open from the start: the bound spread over them, the
    // earlier ones first (the run holds as much as a longer one, and no later window
    // comes whose turn a staircase would prepare).
    for (size_t Place = 1; Place < Open; ++Place)
        Allowances[Place] = std::min(N, MaxHeldPeriods / Places + (Place <= MaxHeldPeriods % Places ? 1 : 0));
    return Allowances;
}

TCalcPeriodScheduler::TCalcPeriodScheduler(std::vector<TEngCalcData*> Periods, bool TransferInMonthCalc,
                                           unsigned ThreadCount, unsigned MaxOpenWindows, size_t MaxHeldPeriods,
                                           std::function<void(size_t)> OnPeriodEnd,
                                           std::function<void(size_t)> OnPeriodSpent)
    : FPeriods(std::move(Periods)),
      FTransfer(TransferInMonthCalc),
      FMaxFronts(std::max(1u, MaxOpenWindows)),
      FOnPeriodEnd(std::move(OnPeriodEnd)),
      FOnPeriodSpent(std::move(OnPeriodSpent))
{
    const size_t Count = FPeriods.size();
    FWindowOf.resize(Count);
    size_t Longest = 0;
    for (size_t I = 0; I < Count; ++I) {
        if (I == 0 || FPeriods[I]->AFirstRun)
            FWindowStarts.push_back(I);
        FWindowOf[I] = FWindowStarts.size() - 1;
        Longest = std::max(Longest, I + 1 - FWindowStarts.back());
    }
    FAllowance = HeldAllowances(Longest, FMaxFronts, MaxHeldPeriods, FWindowStarts.size());
    FWindowsInFlight = unsigned(FAllowance.size());
    FTaken.assign(FWindowStarts.size(), 0);
    FFreed.assign(FWindowStarts.size(), 0);
    // Without the transfer a window's months run side by side and collate soon after: the
    // give-back cost more time than the pages it gave were worth.
    FGiveBackFreed = FTransfer && MemoryBounds(Longest, FMaxFronts, MaxHeldPeriods);
    FFrontDone = std::vector<std::atomic<char>>(Count);
    FFreeBridge.assign(Count, 0);
    FBuiltBy.assign(Count, 0);
    FReady.reserve(Count);  // inserting never allocates once the threads run
    ThreadCount = std::max(1u, ThreadCount);
    for (unsigned W = 0; W < ThreadCount; ++W) {
        FWorkers.push_back(std::make_unique<TWorker>());
        FWorkers.back()->ToFree.reserve(Count);
    }
    {
        std::lock_guard Lock(FMutex);
        AdmitWindows();
    }
    FThreads.reserve(ThreadCount);
    try {
        for (size_t W = 0; W < ThreadCount; ++W)
            FThreads.emplace_back([this, W] { Work(W); });
    } catch (...) {
        // Any number of threads finishes the run; none cannot.
        if (FThreads.empty())
            throw;
    }
}

TCalcPeriodScheduler::~TCalcPeriodScheduler()
{
    for (std::thread& T : FThreads)
        T.join();
}

bool TCalcPeriodScheduler::StartsWindow(size_t I) const
{
    return FWindowStarts[FWindowOf[I]] == I;
}

size_t TCalcPeriodScheduler::WindowLength(size_t Window) const
{
    const size_t End = Window + 1 < FWindowStarts.size() ? FWindowStarts[Window + 1] : FPeriods.size();
    return End - FWindowStarts[Window];
}

void TCalcPeriodScheduler::MakeReady(size_t I)
{
    FReady.insert(std::lower_bound(FReady.begin(), FReady.end(), I), I);
}

void TCalcPeriodScheduler::AdmitWindows()
{
    while (FNextWindow < FWindowStarts.size() && FOpenWindows < FWindowsInFlight) {
        const size_t Start = FWindowStarts[FNextWindow++];
        // Without the transfer a month's build reads nothing of the month before it: the
        // whole window may build at once. With it, each month waits for the front of the
        // one before (whose end state it starts from).
        const size_t End = FTransfer ? Start + 1
                                     : (FNextWindow < FWindowStarts.size() ? FWindowStarts[FNextWindow]
                                                                           : FPeriods.size());
        for (size_t I = Start; I < End; ++I) MakeReady(I);
        ++FOpenWindows;
    }
}

bool TCalcPeriodScheduler::MayTake(size_t I) const
{
    // Open windows are the oldest one and the ones after it, fewer than FWindowsInFlight.
    const size_t Window = FWindowOf[I];
    const size_t Oldest = FNextCollate < FPeriods.size() ? FWindowOf[FNextCollate] : Window;
    const size_t Place = Window - std::min(Window, Oldest);
    return Place == 0 || FTaken[Window] < FAllowance[std::min<size_t>(Place, FAllowance.size() - 1)];
}

size_t TCalcPeriodScheduler::FirstToTake() const
{
    // The earliest first: the oldest window's periods go before any later window's.
    for (const size_t I : FReady)
        if (MayTake(I)) return I;
    return FPeriods.size();
}

bool TCalcPeriodScheduler::MayTakeReady() const
{
    return !FFirstBuilding && FInFront < FMaxFronts && FirstToTake() < FPeriods.size();
}

bool TCalcPeriodScheduler::HasWork(const TWorker& W) const
{
    return MayTakeReady() || !W.ToFree.empty();
}

void TCalcPeriodScheduler::WakeOne()
{
    // One waiter per change: a thread that takes work calls this again, so work left
    // over wakes the next one; a thread that is busy finds the work when it comes back.
    // Waking every thread at every change made the run's threads fight for the mutex.
    if (Finished()) {
        for (const auto& W : FWorkers) W->Cond.notify_one();
        return;
    }
    // A waiting thread with bridges of its own to free, else any waiting one when there
    // is a period to take (only a thread that does not start may never come: it waits
    // for nothing, and it built nothing).
    TWorker* Any = nullptr;
    for (const auto& W : FWorkers) {
        if (!W->Waiting) continue;
        if (!W->ToFree.empty()) {
            W->Waiting = false;
            W->Cond.notify_one();
            return;
        }
        if (!Any) Any = W.get();
    }
    if (Any && MayTakeReady()) {
        Any->Waiting = false;
        Any->Cond.notify_one();
    }
}

bool TCalcPeriodScheduler::Finished() const
{
    // Also no model still being freed: the threads end after their objects are gone (a
    // model's objects may belong to a thread that would otherwise end meanwhile).
    return FNextCollate == FPeriods.size() && FSpent == 0 && FFreeing == 0;
}

void TCalcPeriodScheduler::Work(size_t W)
{
    const size_t Count = FPeriods.size();
    TWorker& Me = *FWorkers[W];
    std::unique_lock Lock(FMutex);
    for (;;) {
        while (!HasWork(Me) && !Finished()) {
            Me.Waiting = true;
            Me.Cond.wait(Lock);
            Me.Waiting = false;  // also after a spurious wake-up
        }
        if (!Me.ToFree.empty()) {
            // A collated period's model is freed off the collation sequence, by the thread
            // that built it.
            const size_t SpentIndex = Me.ToFree.back();
            TEngCalcData& Spent = *FPeriods[SpentIndex];
            Me.ToFree.pop_back();
            --FSpent;
            ++FFreeing;
            WakeOne();
            Lock.unlock();
            Spent.calc.reset();
            if (FOnPeriodSpent) FOnPeriodSpent(SpentIndex);
            Lock.lock();
            --FFreeing;
            const size_t Window = FWindowOf[SpentIndex];
            const bool WindowFreed = ++FFreed[Window] == WindowLength(Window);
            WakeOne();
            // Where the memory bounds the run, a window's models leave holes between the
            // results the collations made meanwhile on the same threads; given back once
            // the window is gone, they do not stay resident to the run's end (after the
            // last window's, the results are whole: a give-back could only cost the time).
            if (WindowFreed && FGiveBackFreed && Window + 1 < FWindowStarts.size()) {
                Lock.unlock();
                GiveBackFreePages();
                Lock.lock();
            }
            continue;
        }
        if (Finished())
            return;
        // The earliest ready period builds first, which keeps the oldest windows moving
        // and the collations fed. The run's first build runs alone: it updates the units'
        // curve tables that every later build and collation reads.
        const size_t I = FirstToTake();
        FReady.erase(std::lower_bound(FReady.begin(), FReady.end(), I));
        ++FTaken[FWindowOf[I]];
        ++FInFront;
        FBuiltBy[I] = W;
        const bool First = !FFirstBuilt;
        FFirstBuilding = First;
        FFirstBuilt = true;
        WakeOne();
        Lock.unlock();
        RunPeriodBuild(*FPeriods[I]);
        if (First) {
            Lock.lock();
            FFirstBuilding = false;
            WakeOne();
            Lock.unlock();
        }
        RunPeriodSolve(*FPeriods[I]);
        RunPeriodPrepareCollation(*FPeriods[I]);
        Lock.lock();
        --FInFront;
        WakeOne();
        FFrontDone[I].store(1, std::memory_order_release);
        // The front handed the month's end state on (the bridge's PrepareCollation): the
        // next month of the window may build, before this one's turn to collate.
        if (FTransfer && I + 1 < Count && !StartsWindow(I + 1)) MakeReady(I + 1);
        // Collate in period order while the next front is done, unless someone else is
        // at it: whoever is sees this front under the mutex once it gets here.
        if (!FCollating) {
            FCollating = true;
            while (FNextCollate < Count && FFrontDone[FNextCollate].load(std::memory_order_relaxed)) {
                // The periods whose fronts are done, up to the end of a window, collate
                // one after the other without the mutex (the collator waited for it at
                // every period while the others took and handed back work), and are
                // booked together after them.
                const size_t First = FNextCollate;
                size_t End = First;
                Lock.unlock();
                do {
                    TEngCalcData& Period = *FPeriods[End];
                    RunPeriodCollation(Period);
                    FFreeBridge[End] = !Period.Excp;
                    FOnPeriodEnd(End);
                    ++End;
                } while (End < Count && !StartsWindow(End) &&
                         FFrontDone[End].load(std::memory_order_acquire));
                Lock.lock();
                for (size_t K = First; K < End; ++K) {
                    ++FNextCollate;
                    if (FFreeBridge[K]) {
                        FWorkers[FBuiltBy[K]]->ToFree.push_back(K);
                        ++FSpent;
                    }
                    if (K + 1 == Count || StartsWindow(K + 1)) {
                        --FOpenWindows;
                        AdmitWindows();
                    }
                }
                WakeOne();
            }
            FCollating = false;
        }
        WakeOne();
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
