// How the program calculates an alternative: the calculation run TKVCalculation with
// its options read from the current alternative and the settings, its services filled
// from the status window, the settings and the project identification, and the engine
// data bridge of CalcBridgeRegistry.h for each period.
#pragma once

#include "document/Calculation.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <memory>

namespace kx {

// What a run reads of the current alternative, the settings and the context.
struct TProgramCalcInputs {
    TDateTime CalcStart = 0;
    TDateTime CalcEnd = 0;
    int MonthsInCalculation = 12;
    int YearsInCalculation = 1;
    bool MarketModule = false;
    bool DoCalcOneYear = false;
    bool OptPeriodYear = false;  // the optimisation period is a year (else a month)
    bool TransferInMonthCalc = false;
    bool ShowCalcTime = false;
    int StepMinutes = 60;
    int ExtraDays = 0;
    bool MainAppMarkt = false;
    bool Threading = true;
    bool OptiRunning = false;
    bool TestCalcCMD = false;
    bool IsCalcAutoTest = false;
    bool Interactive = false;
};
TProgramCalcInputs ReadProgramCalcInputs();

// The run's services on the program's side.
void ProgramCalcReportError(const QString& Text);
void ProgramCalcShowMessage(const QString& Text);
void ProgramCalcSetCalculationInProgress(bool Value);
void ProgramCalcSetCalcDuration(double Seconds);

// The program's stop flag: a request to stop the calculation that runs (in a test
// calculation: the main window's time limit). Any thread may set it; the run looks at
// it while it waits and while a period solves, and a new run starts without it.
void RequestProgramCalcStop();
bool ProgramCalcStopRequested();

// A fresh calculation run of the current alternative (the alternatives' calculation class).
std::unique_ptr<TCalculation> MakeProgramCalculation();

// How many runs MakeProgramCalculation has made in this process (main thread).
int ProgramCalculationRuns();

// Every new alternative calculates with MakeProgramCalculation, through the real engine
// data bridge.
void RegisterProgramCalculation();

}  // namespace kx
