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

}  // namespace kx
