#include "calcrun/KVCalculation.h"

#include "bridge/EngDataCollateTargets.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/systools/FreeBeside.h"
#include "platform/systools/LargeBlocks.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <tuple>

namespace kx {

TKVCalculation::TKVCalculation(TCalcRunOptions Options, TCalcRunServices Services, TCalcPeriodBridgeFactory Bridges)
    : FOptions(std::move(Options)), FServices(std::move(Services)), FBridges(std::move(Bridges))
{
    SetCurrentCalculationLog(FCalculationLog.get());
}

TKVCalculation::~TKVCalculation()
{
    if (CurrentCalculationLog() == FCalculationLog.get())
        SetCurrentCalculationLog(nullptr);
}

QString TKVCalculation::CheckTimeStepResolution()
{
    FTimeStepWarningStr = kx::CheckTimeStepResolution(FServices.SummaryServices);
    // What is assumed of coarse series is noted in every run, also a test run, which
    // leaves the resolution warning out.
    if (const auto& Notes = FServices.SummaryServices.SeriesAssumptions)
        for (const QString& N : Notes())
            AddCalculationNote(N, true);
    return FTimeStepWarningStr;
}

void TKVCalculation::Summarise(std::chrono::steady_clock::time_point Started)
{
    const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started);
    const int32_t TotalMs = static_cast<int32_t>(std::min<int64_t>(Ms.count(), INT32_MAX));
    std::vector<TMilpCalcRes> List = FMilpResults;  // the run keeps its own for inspection
    // A fresh log per run: a calculation object may run more than once.
    *FCalculationLog = TCalculationLog();
    try {
        RunCalculationSummary(List, FTotalObjective, TotalMs, FTimeStepWarningStr, CalcOk, *FCalculationLog,
                              FServices.SummaryServices);
    } catch (const std::exception& E) {
        // The summary never ends the run; what it could not do is reported.
        if (FServices.ReportError)
            FServices.ReportError(std::string("The calculation log could not be written: ") + E.what());
    }
}

bool TKVCalculation::CanCalculateInParallel() const
{
    if (FOptions.HasCrossMonthImpact || FOptions.Cut.MarketModule || FOptions.AnyStorageHasCycleFormula)
        return false;
    // With storage contents passed between months each month of a 12-month window waits
    // for the month before it (its end state is the month's start); a window's first
    // month starts from the given start contents and waits for no earlier month, so the
    // years run side by side (TCalcPeriodScheduler). A single year's months would only
    // run one after another on the scheduler's threads: that stays a run in turn.
    if (FOptions.Cut.OptPeriodLength == TOptimizationPeriodLength::oplMonth && FOptions.TransferInMonthCalc &&
        FOptions.MonthsInCalculation <= 12)
        return false;
    return FOptions.Threading;
}

namespace {

// A solved period waiting for its turn to collate keeps its engine model and the
// collation's reads: about 0.7 kilobytes a calculation step for a plant of a few units
// (2.2 MB for a month at 15-minute steps). The run holds no more such steps after the
// oldest open window than this: some 39 months at 15-minute steps (seven years at once
// where windows wait to be admitted), 160 at hourly ones. Without a bound every open
// window held up to a year of them, with transfer in every window at once, so the
// memory grew with the cores.
constexpr double HeldStepsBudget = 125000;

// The 12-month windows of the periods (a period that starts one, or the first) and the
// most periods of one.
std::pair<size_t, size_t> WindowsAndLongest(const std::vector<std::unique_ptr<TEngCalcData>>& Periods)
{
    size_t Windows = 0, Longest = 0, Length = 0;
    for (size_t I = 0; I < Periods.size(); ++I) {
        if (I == 0 || Periods[I]->AFirstRun) {
            ++Windows;
            Length = 0;
        }
        Longest = std::max(Longest, ++Length);
    }
    return {Windows, Longest};
}

}  // namespace

TKVCalculation::TParallelBounds TKVCalculation::ParallelBounds() const
{
    TParallelBounds B;
    B.Threads = std::max(1u, FOptions.ThreadCount ? FOptions.ThreadCount : UsableProcessors());
    // Up to eight periods take their fronts at once (more slowed every phase).
    B.MaxFronts = std::min(B.Threads, 8u);
    double LongestSteps = 1;
    const double StepMinutes = FOptions.StepMinutes > 0 ? FOptions.StepMinutes : 60;
    for (const auto& Period : FCalcDataList)
        LongestSteps = std::max(LongestSteps, (Period->AEndDt - Period->AStartDt) * 24 * 60 / StepMinutes);
    B.MaxHeldPeriods = size_t(HeldStepsBudget / LongestSteps);
    size_t Longest = 0;
    std::tie(B.Windows, Longest) = WindowsAndLongest(FCalcDataList);
    B.WindowsInFlight = unsigned(
        TCalcPeriodScheduler::HeldAllowances(Longest, B.MaxFronts, B.MaxHeldPeriods, B.Windows).size());
    B.MemoryBounds = TCalcPeriodScheduler::MemoryBounds(Longest, B.MaxFronts, B.MaxHeldPeriods);
    // With the transfer each open window has one month in hand at a time: more threads
    // than the windows in flight and one beside them (for the collations) would only
    // wait, and each thread that once built a model keeps its heap and the engine's pool
    // chunk (some 4 MB at 15-minute steps).
    if (FOptions.TransferInMonthCalc)
        B.Threads = std::min(B.Threads, B.WindowsInFlight + 1);
    return B;
}

std::string TKVCalculation::ParallelStatusText() const
{
    const size_t Count = FCalcDataList.size();
    if (Count == 1)
        return "Calculating";
    if (FOptions.Cut.OptPeriodLength == TOptimizationPeriodLength::oplYear)
        return "Calculating years in parallel";
    if (!FOptions.TransferInMonthCalc)
        return "Calculating months in parallel";
    // What the run waits for: each month for the month before it, a year for none but
    // the memory its months solved before their turn take, or the processors.
    const TParallelBounds B = ParallelBounds();
    if (!B.MemoryBounds && B.WindowsInFlight >= B.Windows)
        return "Calculating years in parallel, months in turn (storage transfer)";
    return "Calculating years in parallel, " + std::to_string(B.WindowsInFlight) + " at a time (" +
           (B.MemoryBounds ? "memory" : "processors") + "), months in turn (storage transfer)";
}

void TKVCalculation::Status(const std::string& Text) const
{
    if (FServices.SetStatusText)
        FServices.SetStatusText(Text);
}

void TKVCalculation::ReleaseStatusEvents()
{
    if (!FStatusEventsHeld)
        return;
    FStatusEventsHeld = false;
    if (FServices.HoldStatusEvents)
        FServices.HoldStatusEvents(false);
}

void TKVCalculation::InitCalculationProgress()
{
    if (!FOptions.MainAppKaloriMax)
        return;
    if (FOptions.Cut.CalcMonthly) {
        if (FOptions.Cut.MarketModule)
            return;
        FProgressMax = std::max(100.0, 100.0 * FOptions.MonthsInCalculation);
        if (!CalculateFullPeriod())
            FProgressMax = std::min(1200.0, FProgressMax);
    } else {
        FProgressMax = std::max(100.0, 100.0 * FOptions.YearsInCalculation);
        if (!CalculateFullPeriod())
            FProgressMax = 100;
    }
    FProgressPos = 0;
    if (FServices.SetProgress)
        FServices.SetProgress(0, FProgressMax);
}

void TKVCalculation::SetUpPeriods(const std::vector<TCalcPeriodSpan>& Spans, bool Parallel)
{
    TeEngDataCalcContext* Shared = nullptr;
    if (FOptions.Cut.MarketModule) {
        Shared = FServices.MarketCalcContext ? FServices.MarketCalcContext : &MarketCalcContext();
        Shared->StopCalc.store(false);
        Shared->Prog.Reset();
        // The shared context outlives projects and alternatives: each run binds it to
        // the alternative its periods calculate (the model a trading step keeps between
        // its runs stays; the step frees it before another alternative could run).
        Shared->FKVMain = nullptr;
        Shared->FSources = nullptr;
        Shared->FOwnSources.reset();
        Shared->FModelData = nullptr;
        Shared->FOwnModelData.reset();
        Shared->FCollateTargets = nullptr;
        Shared->FOwnCollateTargets.reset();
    }
    for (const TCalcPeriodSpan& Span : Spans) {
        auto Period = std::make_unique<TEngCalcData>();
        Period->AStartDt = Span.Start;
        Period->AEndDt = Span.End;
        Period->AFirstRun = Span.FirstRun;
        Period->ALastRun = Span.LastRun;
        Period->AMonth = Span.Month;
        Period->Context = std::make_unique<TeEngDataCalcContext>();
        Period->Context->Threaded = Parallel;
        Period->WorkContext = Shared ? Shared : Period->Context.get();
        if (!Parallel)
            Period->InTurnPoll = [this](bool Now) { PollInTurn(Now); };
        // The run's first build updates the units' curve tables for every period: nothing
        // a period does changes what they are made from. Not the market module's shared
        // context, which outlives the run.
        if (!Shared) {
            Period->WorkContext->RunCurveTablesUpdated = &FCurveTablesUpdated;
            Period->WorkContext->RunFormulaSymbols = FFormulaSymbols.get();
        }
        if (Parallel) {
            Period->Links = std::make_unique<TCalcChainLinks>();
            Period->Links->CollateMutex = &FCollateMutex;
            Period->WorkContext->SharedObjectsMutex = &FCollateMutex;
            Period->WorkContext->CurveFormulasMutex = &FCurveFormulasMutex;
            Period->Links->StopAll = [this] { StopAllPeriods(); };
        }
        FCalcDataList.push_back(std::move(Period));
    }
    FCalcDataList.back()->AVeryLastRun = true;
    // The bridges see the final record (the last one knows it is the last).
    for (auto& Period : FCalcDataList)
        Period->calc = FBridges(*Period);
}

void TKVCalculation::StopAllPeriods()
{
    for (auto& Period : FCalcDataList) {
        Period->Context->StopCalc.store(true);
        Period->WorkContext->StopCalc.store(true);
    }
}

bool TKVCalculation::UserAborted() const
{
    return FServices.Aborted && FServices.Aborted();
}

bool TKVCalculation::StopAsked() const
{
    return UserAborted()
           || (FOptions.TestCalcCMD && FServices.TestStopRequested && FServices.TestStopRequested());
}

bool TKVCalculation::ProcessEventsInTurn(std::chrono::steady_clock::time_point Time)
{
    if (Time - FLastPoll < std::chrono::milliseconds(FOptions.WaitTickMs))
        return false;
    FLastPoll = Time;
    if (FOptions.Interactive && FServices.ProcessEvents)
        FServices.ProcessEvents();
    return true;
}

void TKVCalculation::PollInTurnCounted(bool Now)
{
    // The engine's calls come a microsecond or less apart: the clock is read on every 16th
    // call only (a read costs about as much as a step's bookkeeping), the events and the
    // stop services at most once a tick. Where a solve's first call or a period's end asks
    // now, the stop requests are looked at all the same, but the events wait for their
    // tick too: a month's period takes a few milliseconds, and handling the events at each
    // one's start, solve and end cost a run of 300 periods about 900 passes of the event
    // loop.
    if (!ProcessEventsInTurn(std::chrono::steady_clock::now()) && !Now)
        return;
    if (StopAsked()) {
        if (CalcOk && UserAborted())
            Status("Stopping calculations");
        CalcOk = false;
        StopAllPeriods();
    }
}

namespace {

// What the summary takes of a period that has ended.
TMilpCalcRes PeriodMilpResult(const TEngCalcData& Period)
{
    const TeEngDataCalcContext& Ctx = Period.UsedContext();
    TMilpCalcRes Res;
    Res.DT = Period.AStartDt;
    Res.DTTo = Period.AEndDt;
    Res.StoppedOnTimeLimit = Ctx.FMilpStoppedOnTimeLimit;
    Res.ResultGap = Ctx.FMilpResultGap;
    Res.PreProces = Ctx.FMilpPreProcessTime;
    Res.CalcTime = Ctx.FMilpCalcTime;
    Res.PostProces = Ctx.FMilpPostProcessTime;
    Res.ResultObjective = Ctx.FMilpResultObjective;
    Res.ObjectiveOfExtraDays = Ctx.FMilpObjectiveOfExtraDays;
    Res.ObjectiveAsMoney = Ctx.FMilpObjectiveAsMoney;
    Res.ObjectiveOfStandIns = Ctx.FMilpObjectiveOfStandIns;
    Res.WarnMissDemand = Ctx.MissDemandItems.empty() ? SplitMissDemandText(Ctx.fMissDemand) : Ctx.MissDemandItems;
    Res.WarnProdNotPossible =
        Ctx.ProdNotPossibleItems.isEmpty() ? SplitProdNotPossibleText(Ctx.fProdNotPossible) : Ctx.ProdNotPossibleItems;
    Res.WarnStorageContent = Ctx.StoreContentNotMetItems.empty() ? SplitStorageContentText(Ctx.fStoreContentNotMet)
                                                                 : Ctx.StoreContentNotMetItems;
    Res.SimulMarketSteps = Ctx.fSimulMarketSteps;
    Res.SimulMarketFirstDt = Ctx.fSimulMarketFirstDt;
    return Res;
}

}  // namespace

void TKVCalculation::Collect(const TEngCalcData& Period) { Collect(Period, PeriodMilpResult(Period)); }

void TKVCalculation::Collect(const TEngCalcData& Period, TMilpCalcRes Res)
{
    FTotalObjective += Period.UsedContext().FMilpResultObjective;
    FMilpResults.push_back(std::move(Res));
}

void TKVCalculation::RunParallel()
{
    const size_t Count = FCalcDataList.size();
    if (FOptions.ShowsProgress)
        Status(ParallelStatusText());

    std::mutex DoneMutex;
    std::condition_variable DoneCond;
    std::vector<char> Done(Count, 0);
    // A collated period's summary figures, taken by the thread that freed its bridge,
    // which then frees the context's working parts: both were the run's end's work.
    std::vector<std::optional<TMilpCalcRes>> SpentResults(Count);
    size_t Completed = 0;
    bool Stopping = false;
    const auto Stop = [&](bool WithText) {
        if (WithText && !Stopping)
            Status("Stopping calculations");
        Stopping = Stopping || WithText;
        CalcOk = false;
        StopAllPeriods();
    };
    {
        const TParallelBounds Bounds = ParallelBounds();
        std::vector<TEngCalcData*> Periods;
        for (const auto& Period : FCalcDataList)
            Periods.push_back(Period.get());
        TCalcPeriodScheduler Scheduler(std::move(Periods), FOptions.TransferInMonthCalc, Bounds.Threads,
                                       Bounds.MaxFronts, Bounds.MaxHeldPeriods,
                                       [&](size_t I) {
                                           // The waiting thread wakes before its tick only
                                           // for the run's end (failures and progress are
                                           // looked at every tick): a wake-up per period
                                           // cost the ordered collations a system call
                                           // each, and the cores a switch.
                                           bool Last = false;
                                           {
                                               std::lock_guard Lock(DoneMutex);
                                               Done[I] = 1;
                                               Last = ++Completed == Count;
                                           }
                                           if (Last) DoneCond.notify_all();
                                       },
                                       [&](size_t I) {
                                           TEngCalcData& Period = *FCalcDataList[I];
                                           SpentResults[I] = PeriodMilpResult(Period);
                                           if (Period.WorkContext == Period.Context.get())
                                               Period.Context->ReleaseWorkParts();
                                       });
        // The events the start's texts left waiting (the frozen controls' repaints among
        // them) are handled by the first tick, while the periods run.
        ReleaseStatusEvents();

        // Every tick looks at failures, progress, events and the abort flag, also
        // while the progress stands still (a long solve).
        for (bool AllDone = false; !AllDone;) {
            {
                std::unique_lock Lock(DoneMutex);
                DoneCond.wait_for(Lock, std::chrono::milliseconds(FOptions.WaitTickMs),
                                  [&] { return Completed == Count; });
                AllDone = Completed == Count;
                for (size_t I = 0; I < Count; ++I) {
                    const TEngCalcData& Period = *FCalcDataList[I];
                    if ((Done[I] && Period.Excp)
                        || Period.UsedContext().FCalcStatus.load() == TCalculationStatus::csFailed)
                        Stop(true);
                }
            }
            int64_t Progress = 0;
            for (const auto& Period : FCalcDataList)
                Progress += Period->UsedContext().Prog.Get();
            if (static_cast<double>(Progress) != FProgressPos) {
                FProgressPos = static_cast<double>(Progress);
                if (FServices.SetProgress)
                    FServices.SetProgress(FProgressPos, FProgressMax);
            }
            if (FOptions.Interactive && FServices.ProcessEvents)
                FServices.ProcessEvents();
            if (UserAborted())
                Stop(true);
            if (FOptions.TestCalcCMD && FServices.TestStopRequested && FServices.TestStopRequested())
                Stop(false);
        }
    }

    if (CalcOk) {
        for (size_t I = 0; I < Count; ++I) {
            if (SpentResults[I])
                Collect(*FCalcDataList[I], std::move(*SpentResults[I]));
            else
                Collect(*FCalcDataList[I]);
        }
        return;
    }
    for (const auto& Period : FCalcDataList) {
        if (Period->Excp)
            std::rethrow_exception(Period->Excp);
        const std::string& Msg = Period->UsedContext().FCalcErrMsg;
        if (!Msg.empty()) {
            if (FServices.ReportError)
                FServices.ReportError(Msg);
            return;
        }
    }
}

void TKVCalculation::RunInTurn()
{
    ReleaseStatusEvents();
    // The first period's start handles what the start left waiting.
    FLastPoll = {};
    size_t Number = 0;
    for (const auto& Period : FCalcDataList) {
        ++Number;
        ProcessEventsInTurn(std::chrono::steady_clock::now());
        const bool AbortedBefore = StopAsked();
        if (AbortedBefore && UserAborted())
            Status("Stopping calculations");
        // The phase by name: the period's calculation, then its collation (which sets
        // its own text), so the row does not read "Collating" from the first period on.
        if (!AbortedBefore && FOptions.ShowsProgress && FCalcDataList.size() > 1)
            Status("Calculating period " + std::to_string(Number) + " of " + std::to_string(FCalcDataList.size()) +
                   " (" + FormatDateTime(QStringLiteral("mm/yyyy"), Period->AStartDt).toStdString() + ")");
        if (!AbortedBefore)
            CalculatePeriod(*Period, FOptions.TransferInMonthCalc);
        const TCalculationStatus St = Period->UsedContext().FCalcStatus.load();
        if (AbortedBefore || StopAsked() || St != TCalculationStatus::csOK) {
            CalcOk = false;
            if (!AbortedBefore && St == TCalculationStatus::csFailed && FServices.ReportError)
                FServices.ReportError(Period->UsedContext().FCalcErrMsg);
            return;
        }
        Collect(*Period);
    }
}

void TKVCalculation::ShowCalculationTime(double Seconds) const
{
    if (!FOptions.ShowCalcTime && !FOptions.IsCalcAutoTest)
        return;
    if (FServices.SetCalcDuration)
        FServices.SetCalcDuration(Seconds);
    if (FOptions.ShowCalcTime && !FOptions.IsCalcAutoTest && FServices.ShowMessage)
        FServices.ShowMessage("Calculation time: " + Format("%.1n", {Seconds}).toStdString() + " seconds"
                              + FOptions.CalcTimeSuffix);
}

void TKVCalculation::RunCalculation()
{
    const auto Started = std::chrono::steady_clock::now();
    // The allocator keeps what the run frees: the last run's results, freed as the
    // objects make their result arrays anew, and each period's models, whose memory the
    // next periods allocate again. Pages given back come back faulted and zeroed, on
    // all threads at once.
    const TAllocatorKeepScope KeepFreedMemory(size_t(64) << 20);
    SetCalculateFullPeriod(!(FOptions.Cut.DoCalcOneYear || FOptions.Cut.OptiRunning));
    FCalcDataList.clear();
    FMilpResults.clear();
    FPeriods.clear();
    FCurveTablesUpdated = false;
    FFormulaSymbols = std::make_unique<TRunFormulaSymbols>();
    FTotalObjective = 0;
    FProgressPos = -1;
    FTimeStepWarningStr.clear();
    StartCalculationNotes(FServices.SummaryServices);
    if (FServices.Prepare)
        FServices.Prepare();
    CalcOk = true;
    FMnInCalc = FOptions.MonthsInCalculation;
    if (!CalculateFullPeriod() && !FOptions.Cut.OptiRunning)
        FMnInCalc = std::min(FMnInCalc, 12);
    InitCalculationProgress();

    const int ConfiguredExtraDays = FOptions.Cut.ExtraDays;
    const int ExtraDays = FOptions.TransferInMonthCalc ? ConfiguredExtraDays : 0;
    if (!FOptions.TransferInMonthCalc && FServices.SetExtraDays)
        FServices.SetExtraDays(0);
    if (FServices.SetCalculationInProgress)
        FServices.SetCalculationInProgress(true);
    if (FOptions.ShowsProgress) {
        if (FServices.HoldStatusEvents) {
            FServices.HoldStatusEvents(true);
            FStatusEventsHeld = true;
        }
        if (FServices.ActivateStatus)
            FServices.ActivateStatus(true);
        Status("");
        // Activating shows any other open status item, with that item's scale.
        if (FProgressPos >= 0 && FServices.SetProgress)
            FServices.SetProgress(FProgressPos, FProgressMax);
    }

    // Runs however the run ends: frees the periods, restores the settings and the
    // project flags, hands the figures to the summary.
    const auto Finish = [&](bool NormalEnd) {
        ReleaseStatusEvents();
        // The periods whose working parts the run freed hold their own records only:
        // those are freed beside what follows (the rest here, as their bridges and
        // formula objects may read what the run owns).
        std::vector<std::unique_ptr<TEngCalcData>> Spent;
        for (auto& Period : FCalcDataList)
            if (!Period->calc && Period->Context && Period->Context->WorkPartsReleased)
                Spent.push_back(std::move(Period));
        FCalcDataList.clear();
        if (!Spent.empty())
            FreeBeside(std::move(Spent));
        if (NormalEnd && UserAborted())
            CalcOk = false;
        if (FServices.SetExtraDays)
            FServices.SetExtraDays(ConfiguredExtraDays);
        if (FServices.SetCalculationInProgress)
            FServices.SetCalculationInProgress(false);
        if (FOptions.ShowsProgress) {
            if (FServices.ActivateStatus)
                FServices.ActivateStatus(false);
            Status("");
        }
        if (FServices.Summary)
            FServices.Summary(FMilpResults, CalcOk);
        Summarise(Started);
    };

    try {
        TCalcCutInput Cut = FOptions.Cut;
        Cut.ExtraDays = ExtraDays;
        Cut.CalculateFullPeriod = CalculateFullPeriod();
        TCalcCutHooks Hooks = FServices.Cut;
        const auto Refresh = Hooks.RefreshWindow;
        Hooks.RefreshWindow = [&](TDateTime S, TDateTime W, bool FirstWindow) {
            Status(FOptions.StrategyMinimizeNPC ? "Calculating Strategies" : "Initializing calculation");
            if (Refresh)
                Refresh(S, W, FirstWindow);
        };
        const auto CheckTimeStep = Hooks.CheckTimeStep;
        Hooks.CheckTimeStep = [&] {
            if (CheckTimeStep)
                CheckTimeStep();
            CheckTimeStepResolution();
        };
        FPeriods = CutPlanningPeriod(Cut, Hooks);
        if (FPeriods.empty()) {
            // Nothing was calculated: that is no success.
            CalcOk = false;
            if (FServices.ReportError)
                FServices.ReportError(NoCalculationPeriodsMsg);
            Finish(false);
            return;
        }
        const bool Parallel = CanCalculateInParallel();
        SetUpPeriods(FPeriods, Parallel);
        if (Parallel)
            RunParallel();
        else
            RunInTurn();
    } catch (...) {
        CalcOk = false;
        Finish(false);
        throw;
    }
    Finish(true);
    // Only a run that ended normally and succeeded has a calculation time.
    if (CalcOk)
        ShowCalculationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count());
}

}  // namespace kx
