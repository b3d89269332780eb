// What the program's calculation run reads of an alternative before it cuts the
// planning period and starts the periods, in plain fields (the run sits above the
// bridge and reaches the calculation-side objects through it).
#pragma once

#include "platform/rtl/DateUtils.h"

namespace kx {

class TKVMain;

struct TBridgeRunInputs {
    TDateTime CalcStart = 0;
    TDateTime CalcEnd = 0;
    int ExtraDays = 0;
    bool CalcMonthly = true;
    bool MarketModule = false;
    bool MainAppMarkt = false;
    bool OptiRunning = false;
    bool DoCalcOneYear = false;
    bool OptPeriodYear = false;
    bool TransferInMonthCalc = false;
    bool Threading = true;
    bool HasCrossMonthImpact = false;
    bool AnyStorageHasCycleFormula = false;
    bool StrategyMinimizeNPC = false;
    bool TestCalcCMD = false;
    bool ShowCalcTime = false;
    bool IsCalcAutoTest = false;
};

TBridgeRunInputs ReadBridgeRunInputs(TKVMain& Alternative);
// The settings' extra days of a month period (the run zeroes them without transfer and
// restores them afterwards).
void SetBridgeExtraDays(int Days);

// Before the periods: the power curves brought to the current power units, the
// production units' maximum values and the inlet/outlet stores' capacities evaluated,
// the result arrays of markets, units, transmissions, fuels, demands, storages and
// economy sized and zeroed for Months months, the sites' result series freed, the
// production plans cleared down to their locks and the full-period flags set. The
// markets' CO2 factor series are left to the run's first window (RefreshBridgeRunWindow).
void PrepareBridgeRun(TKVMain& Alternative, int Months, bool FullPeriod);
// A 12-month window begins: every calculation-side object of the alternative refreshes
// itself for [Start, WindowEnd] (the demands build their window series), then the units
// once more. After the run's first window (FirstWindow false) the markets keep the CO2
// factor series that window made: they cover the whole calculation, and nothing has
// changed since (the windows are all refreshed before the periods start).
void RefreshBridgeRunWindow(TKVMain& Alternative, TDateTime Start, TDateTime WindowEnd, bool FirstWindow);

}  // namespace kx
