// The run itself; what it reads of the document is in ProgramCalcInputs.cpp.
#include "app/CalcBridgeRegistry.h"
#include "app/ProgramCalculation.h"
#include "bridge/EngDataCalcRunInputs.h"
#include "bridge/TradeState.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "document/KVMain.h"

#include "foundation/ApplicationEvents.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <atomic>

namespace kx {

namespace {

TCalcPeriodBridgeFactory& BridgeFactorySlot()
{
    static TCalcPeriodBridgeFactory factory;
    return factory;
}

std::atomic<bool> ProgramCalcStopFlag{false};

}  // namespace

void RequestProgramCalcStop() { ProgramCalcStopFlag.store(true); }

bool ProgramCalcStopRequested() { return ProgramCalcStopFlag.load(); }

void SetCalcPeriodBridgeFactory(TCalcPeriodBridgeFactory Factory) { BridgeFactorySlot() = std::move(Factory); }

const TCalcPeriodBridgeFactory& CalcPeriodBridgeFactory() { return BridgeFactorySlot(); }

TCalcPeriodBridgeFactory EngineDataBridgeFactory()
{
    return [](const TEngCalcData&) -> std::unique_ptr<TCalcPeriodBridge> {
        return std::make_unique<TEngDataCalcPeriodBridge>(CurrentKVMain());
    };
}

TCalcRunOptions ProgramCalcRunOptions()
{
    const TProgramCalcInputs in = ReadProgramCalcInputs();
    TCalcRunOptions o;
    o.Cut.CalcStart = in.CalcStart;
    o.Cut.CalcEnd = in.CalcEnd;
    o.Cut.ExtraDays = in.ExtraDays;
    o.Cut.MarketModule = in.MarketModule;
    o.Cut.MainAppMarkt = in.MainAppMarkt;
    o.Cut.OptiRunning = in.OptiRunning;
    o.Cut.DoCalcOneYear = in.DoCalcOneYear;
    o.Cut.OptPeriodLength = in.OptPeriodYear ? TOptimizationPeriodLength::oplYear : TOptimizationPeriodLength::oplMonth;
    o.Cut.CalcMonthly = !in.MarketModule && !in.DoCalcOneYear && !in.OptPeriodYear;
    o.TransferInMonthCalc = in.TransferInMonthCalc;
    o.Threading = in.Threading;
    o.MainAppKaloriMax = !in.MainAppMarkt;
    o.Interactive = in.Interactive;
    o.TestCalcCMD = in.TestCalcCMD;
    o.IsCalcAutoTest = in.IsCalcAutoTest;
    o.MonthsInCalculation = in.MonthsInCalculation;
    o.YearsInCalculation = in.YearsInCalculation;
    o.ShowCalcTime = in.ShowCalcTime;
    o.StepMinutes = in.StepMinutes;
    // A run of the trading walk calculates the walk's window (the optimisation window
    // from its step, or the whole period for its final calculation).
    if (TBridgeTradeState* walk = BridgeTradeState(); walk && in.MarketModule) {
        TDateTime start = 0, end = 0;
        if (walk->RunWindow(start, end)) {
            o.Cut.CalcStart = start;
            o.Cut.CalcEnd = end;
        }
    }
    // What the bridge reads of the alternative's strategy and stores.
    if (TKVMain* alt = CurrentKVMain()) {
        const TBridgeRunInputs b = ReadBridgeRunInputs(*alt);
        o.Cut.CalcMonthly = b.CalcMonthly;
        o.HasCrossMonthImpact = b.HasCrossMonthImpact;
        o.AnyStorageHasCycleFormula = b.AnyStorageHasCycleFormula;
        o.StrategyMinimizeNPC = b.StrategyMinimizeNPC;
    }
    return o;
}

namespace {
std::atomic<int> ProgramCalculationRunCount{0};
}

int ProgramCalculationRuns() { return ProgramCalculationRunCount; }

std::unique_ptr<TCalculation> MakeProgramCalculation()
{
    ++ProgramCalculationRunCount;
    TCalcRunServices sv;
    sv.SetStatusText = [](const std::string& Text) {
        if (TStatusMsg* st = GetStatusMsg()) st->SetStatus(QString::fromStdString(Text));
    };
    // The run's progress on the status service's bars (the main window's status row
    // among them); its end hides the status window of an operation that showed it.
    sv.SetProgress = [](double Position, double Maximum) {
        if (TStatusMsg* st = GetStatusMsg()) {
            st->progressBar().Properties().SetMax(Maximum);
            st->progressBar().SetPosition(Position);
        }
    };
    sv.ActivateStatus = [](bool Active) {
        TStatusMsg* st = GetStatusMsg();
        if (!st) return;
        if (!Active) st->Hide();
        st->SetActive(Active);
    };
    sv.HoldStatusEvents = [](bool Hold) {
        if (TStatusMsg* st = GetStatusMsg()) st->HoldEvents(Hold);
    };
    sv.Aborted = [] {
        const TStatusMsg* st = GetStatusMsg();
        return st && st->Aborted;
    };
    // A request left from an earlier run does not stop this one.
    ProgramCalcStopFlag.store(false);
    sv.TestStopRequested = [] { return ProgramCalcStopRequested(); };
    sv.ProcessEvents = [] { ProcessEventsWhileWaiting(); };
    sv.ReportError = [](const std::string& Text) { ProgramCalcReportError(QString::fromStdString(Text)); };
    sv.ShowMessage = [](const std::string& Text) { ProgramCalcShowMessage(QString::fromStdString(Text)); };
    sv.SetExtraDays = [](int Days) { SetBridgeExtraDays(Days); };
    sv.SetCalculationInProgress = [](bool Value) { ProgramCalcSetCalculationInProgress(Value); };
    sv.SetCalcDuration = [](double Seconds) { ProgramCalcSetCalcDuration(Seconds); };
    // The calculation log and the warnings of the run go to the project identification.
    sv.SummaryServices = ProgramCalcSummaryServices();
    // The registered bridge (the start-up's real one, or a test's); before the start-up
    // the real one.
    TCalcPeriodBridgeFactory bridges = CalcPeriodBridgeFactory();
    if (!bridges) bridges = EngineDataBridgeFactory();
    TCalcRunOptions options = ProgramCalcRunOptions();
    // The calculation-side objects of the alternative being calculated: result arrays
    // before the periods, the window refresh at each 12-month window.
    if (TKVMain* alt = CurrentKVMain()) {
        sv.Prepare = [alt, options] {
            const bool full = !(options.Cut.DoCalcOneYear || options.Cut.OptiRunning);
            int months = options.MonthsInCalculation;
            if (!full && !options.Cut.OptiRunning) months = std::min(months, 12);
            PrepareBridgeRun(*alt, months, full);
        };
        sv.Cut.RefreshWindow = [alt](TDateTime Start, TDateTime WindowEnd, bool FirstWindow) {
            RefreshBridgeRunWindow(*alt, Start, WindowEnd, FirstWindow);
        };
    }
    return std::make_unique<TKVCalculation>(std::move(options), std::move(sv), std::move(bridges));
}

}  // namespace kx
