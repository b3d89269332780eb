/*
 * Gathers what a calculation run needs from the project, the calculation period, the settings and
 * the application context into one plain record, and carries errors, messages, the progress flag
 * and the duration back the other way. The project, the period object and the settings may each be
 * absent: a read then keeps the record's defaults, and a write is dropped.
 */
#include "app/CalcBridgeRegistry.h"
#include "app/ProgramCalculation.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {
TProjectID* ProgramCalcProjectID()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}
}  // namespace

TProgramCalcInputs ReadProgramCalcInputs()
{
    TProgramCalcInputs in;
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        in.CalcStart = ext->CalcStartTime();
        in.CalcEnd = ext->CalcEndTime();
        in.MonthsInCalculation = ext->MonthsInCalculationNew();
        in.YearsInCalculation = ext->YearsInCalculation();
    }
    if (const TProjectID* pid = ProgramCalcProjectID()) {
        in.MarketModule = pid->MarketModuleSelected();
        in.DoCalcOneYear = pid->DoCalcOneYear;
        in.OptPeriodYear = pid->OptimizationPeriodLength() == oplYear;
        in.TransferInMonthCalc = pid->TransferInMonthCalc();
        in.ShowCalcTime = pid->ShowCalcTime();
        in.StepMinutes = pid->CalcPeriodLengthMinutes();
    }
    if (const TSettings* s = Settings()) {
        in.ExtraDays = s->NumExtraDaysInMonthCalc;
        in.MainAppMarkt = s->MainApplication == maKaloriMARKT;
        in.Threading = s->Threading;
    }
    // The hook may be unset, so it is tested before the call; without it the optimiser counts as
    // not running.
    in.OptiRunning = IsCapacityOptimiserCalculating && IsCapacityOptimiserCalculating();
    const TKXAppContext& ctx = KXAppContext();
    in.TestCalcCMD = ctx.TestCalcCMD();
    in.IsCalcAutoTest = ctx.IsCalcAutoTest();
    // A run without a person at the screen keeps the event loop out of the calculation.
    in.Interactive = QCoreApplication::instance() && !ctx.IsCalcAutoTest() && !ctx.XMLModCMD();
    return in;
}

void ProgramCalcReportError(const QString& Text)
{
    // The text goes into the alternative's error list in an automatic test as well; only the
    // message is held back there.
    if (TKVMain* alt = CurrentKVMain()) alt->ErrorList() << Text;
    if (KVMainHooks().ShowMessage && !KXAppContext().IsCalcAutoTest()) KVMainHooks().ShowMessage(Text);
}

void ProgramCalcShowMessage(const QString& Text)
{
    if (KVMainHooks().ShowMessage && !KXAppContext().IsCalcAutoTest()) KVMainHooks().ShowMessage(Text);
}

void ProgramCalcSetCalculationInProgress(bool Value)
{
    if (TProjectID* pid = ProgramCalcProjectID()) pid->CalculationInProgress = Value;
}

void ProgramCalcSetCalcDuration(double Seconds)
{
    if (TSettings* s = Settings()) s->CalcDuration = Seconds;
}

void RegisterProgramCalculation()
{
    SetDefaultCalculationClass(&MakeProgramCalculation);
    // Replaces whatever factory is set, so a test has to put its fake bridge in after this call.
    SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
}

}  // namespace kx
