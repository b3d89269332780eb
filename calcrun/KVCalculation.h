// The project's calculation run: cuts the planning period, runs every period in
// parallel (the period scheduler) or in turn on the calling thread, waits,
// propagates the first failure in period order, collects the periods' figures and
// hands them to the summary. Everything outside the run itself (calculation-side
// objects, status window, settings, log) is reached through TCalcRunServices.
#pragma once

#include "calcrun/CalcPeriodChain.h"
#include "calcrun/CalcSummary.h"
#include "calcrun/KXCalculationLog.h"
#include "document/Calculation.h"
#include "platform/systools/ParallelFor.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kx {

// The inputs of one run, read once at its start.
struct TCalcRunOptions {
    TCalcCutInput Cut;                    // ExtraDays: the configured value; the run zeroes it without transfer
    bool TransferInMonthCalc = false;
    bool Threading = true;                // the settings' developer switch
    bool HasCrossMonthImpact = false;     // the economy
    bool AnyStorageHasCycleFormula = false;
    bool StrategyMinimizeNPC = false;
    bool ShowsProgress = true;            // drive the status window
    bool MainAppKaloriMax = true;
    bool Interactive = false;             // windows exist: process events while waiting
    bool TestCalcCMD = false;
    int MonthsInCalculation = 12;
    int YearsInCalculation = 1;
    unsigned ThreadCount = 0;             // 0: the processors the process may run on
    int StepMinutes = 60;                 // the project's calculation step
    int WaitTickMs = 10;
    bool ShowCalcTime = false;            // the project's "show calculation time"
    bool IsCalcAutoTest = false;
    // Appended to the calculation-time message (beta and debug versions: version and
    // solver lines, starting with a line break); empty otherwise.
    std::string CalcTimeSuffix;
};

// The run's hooks into the program; every member may be empty.
struct TCalcRunServices {
    std::function<void()> Prepare;  // refresh power curves, result arrays, caches
    TCalcCutHooks Cut;
    std::function<void(const std::string&)> SetStatusText;
    std::function<void(double Position, double Maximum)> SetProgress;
    std::function<void(bool Active)> ActivateStatus;
    // Held from the status's activation until the periods have started: the texts of the
    // run's start are set without handling the waiting events (at most every 100 ms), which
    // the first tick of the periods then handles (a parallel run's beside its periods).
    std::function<void(bool Hold)> HoldStatusEvents;
    std::function<bool()> Aborted;           // the status window's "Abort"
    std::function<bool()> TestStopRequested;  // the program's stop request; looked at in test calculations
    // With Interactive: called every tick while the run waits, and while a period of a
    // run in turn solves (from the engine's progress callback).
    std::function<void()> ProcessEvents;
    std::function<void(const std::string&)> ReportError;
    std::function<void(int)> SetExtraDays;    // the settings' extra days in month calculations
    std::function<void(bool)> SetCalculationInProgress;
    // Sees the periods' figures before the summary turns them into the log.
    std::function<void(const std::vector<TMilpCalcRes>&, bool CalcOk)> Summary;
    // What the summary and the time-step check read of the program.
    TCalcSummaryServices SummaryServices;
    std::function<void(const std::string&)> ShowMessage;
    std::function<void(double Seconds)> SetCalcDuration;  // the settings' calculation duration
    // The shared context of the market module; when empty the run keeps one of its own.
    TeEngDataCalcContext* MarketCalcContext = nullptr;
};

inline constexpr const char* NoCalculationPeriodsMsg =
    "No calculation periods found. Exiting calculation. Try updating calculation starttime and endtime";

class TKVCalculation : public TCalculation {
public:
    TKVCalculation(TCalcRunOptions Options, TCalcRunServices Services, TCalcPeriodBridgeFactory Bridges);
    ~TKVCalculation() override;
    void RunCalculation() override;

    // True when the periods may run as parallel tasks.
    bool CanCalculateInParallel() const;
    // The status text of a parallel run: what runs side by side and what waits.
    std::string ParallelStatusText() const;
    double TotalObjective() const { return FTotalObjective; }
    const std::vector<TMilpCalcRes>& MilpResults() const { return FMilpResults; }
    // The periods as cut in the last run (kept for inspection; bridges are gone).
    const std::vector<TCalcPeriodSpan>& Periods() const { return FPeriods; }
    int MonthsInCalc() const { return FMnInCalc; }
    // The progress bar's maximum as the run set it up.
    double ProgressMaximum() const { return FProgressMax; }
    // The log of the last run; it lives as long as the calculation object.
    TCalculationLog& CalculationLog() { return *FCalculationLog; }
    // The time-step resolution check (the run makes it when it sets up its first
    // period and keeps the text for the log).
    QString CheckTimeStepResolution();
    const QString& TimeStepWarningStr() const { return FTimeStepWarningStr; }

    // A parallel run's bounds: its threads, the periods taking their fronts at once, the
    // solved periods after the oldest open window it may hold (TCalcPeriodScheduler), and
    // the windows that are open at once under them among the run's windows.
    struct TParallelBounds {
        unsigned Threads = 1;
        unsigned MaxFronts = 1;
        size_t MaxHeldPeriods = 0;
        unsigned WindowsInFlight = 1;  // of the run's windows
        size_t Windows = 0;
        bool MemoryBounds = false;     // TCalcPeriodScheduler::MemoryBounds
    };
    TParallelBounds ParallelBounds() const;

private:
    void SetUpPeriods(const std::vector<TCalcPeriodSpan>& Spans, bool Parallel);
    void RunParallel();
    void RunInTurn();
    void Collect(const TEngCalcData& Period);
    void Collect(const TEngCalcData& Period, TMilpCalcRes Res);
    void StopAllPeriods();
    // The status window's "Abort" was pressed.
    bool UserAborted() const;
    // Aborted, or in a test calculation the test stop.
    bool StopAsked() const;
    // Called several times on every step of the engine: the count is inline, the rest
    // (PollInTurnCounted) runs on every 16th call or when asked now.
    void PollInTurn(bool Now)
    {
        if (!Now && (++FPollCalls & 15) != 0) return;
        PollInTurnCounted(Now);
    }
    void PollInTurnCounted(bool Now);
    // A run in turn handles the events at most once a tick (true where it did).
    bool ProcessEventsInTurn(std::chrono::steady_clock::time_point Time);
    void Status(const std::string& Text) const;
    // Ends the hold of the start's status events, once.
    void ReleaseStatusEvents();
    void InitCalculationProgress();
    void ShowCalculationTime(double Seconds) const;
    void Summarise(std::chrono::steady_clock::time_point Started);

    TCalcRunOptions FOptions;
    TCalcRunServices FServices;
    TCalcPeriodBridgeFactory FBridges;
    std::vector<std::unique_ptr<TEngCalcData>> FCalcDataList;
    std::vector<TCalcPeriodSpan> FPeriods;
    std::vector<TMilpCalcRes> FMilpResults;
    // Written by the run's first build, which runs alone; read by the later builds.
    bool FCurveTablesUpdated = false;
    std::unique_ptr<TRunFormulaSymbols> FFormulaSymbols;
    std::mutex FCollateMutex;          // a collation, or a build adding transmissions
    std::mutex FCurveFormulasMutex;    // a build evaluating a unit's curve formulas
    double FTotalObjective = 0;
    double FProgressPos = -1;
    double FProgressMax = 100;
    int FMnInCalc = 0;
    std::unique_ptr<TCalculationLog> FCalculationLog = std::make_unique<TCalculationLog>();
    QString FTimeStepWarningStr;
    std::chrono::steady_clock::time_point FLastPoll;
    uint32_t FPollCalls = 0;
    bool FStatusEventsHeld = false;
};

}  // namespace kx
