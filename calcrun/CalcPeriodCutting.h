// Cutting the planning period into calculation periods of one or twelve months. With
// storage transfer between months a period that does not close its optimisation
// window reaches a few extra days into the next month; the next one starts at the
// nominal month end.
#pragma once

#include "document/ProjectIDData.h"
#include "platform/rtl/DateUtils.h"

#include <functional>
#include <vector>

namespace kx {

// TOptimizationPeriodLength: the project identification's.

struct TCalcCutInput {
    TDateTime CalcStart = 0;
    TDateTime CalcEnd = 0;
    int ExtraDays = 0;  // the settings' extra days in force for the run (0 without transfer)
    bool CalcMonthly = true;
    bool MarketModule = false;
    bool MainAppMarkt = false;  // main application is the trading program
    bool OptiRunning = false;   // the capacity optimiser is calculating
    int OptiYearNdx = 0;
    bool DoCalcOneYear = false;
    TOptimizationPeriodLength OptPeriodLength = TOptimizationPeriodLength::oplMonth;
    bool CalculateFullPeriod = true;
};

// One period as cut: what a period record is set up with.
struct TCalcPeriodSpan {
    TDateTime Start = 0;
    TDateTime End = 0;
    bool FirstRun = false;  // starts a 12-month window
    bool LastRun = false;   // closes its optimisation window
    int Month = 0;
};

// What the cutting asks of the calculation-side objects while it cuts. Each may be empty.
struct TCalcCutHooks {
    // A 12-month window begins: refresh the calculation-side objects for [Start, WindowEnd].
    // FirstWindow: the cut's first refresh; the later ones follow it with nothing run in
    // between (all windows are refreshed before any period starts).
    std::function<void(TDateTime Start, TDateTime WindowEnd, bool FirstWindow)> RefreshWindow;
    // The first period is formed: the time-step resolution check.
    std::function<void()> CheckTimeStep;
    // A period that does not close its window ends (nominally) at NominalEnd: the
    // electricity markets' priority-group series get a sample there.
    std::function<void(TDateTime NominalEnd)> SampleAtNominalEnd;
};

// The periods in order; empty for an empty or reversed planning period.
std::vector<TCalcPeriodSpan> CutPlanningPeriod(const TCalcCutInput& In, const TCalcCutHooks& Hooks = {});

}  // namespace kx
