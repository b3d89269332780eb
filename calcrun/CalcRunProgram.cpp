/*
 * Connects an alternative of the program to the calculation run. RunCalculation reads the
 * alternative's inputs, copies them into the run options, runs a local TKVCalculation with them
 * and takes its outcome back. Registration makes this the default calculation, created without a
 * fixed alternative.
 */
#include "calcrun/CalcRunProgram.h"

#include "bridge/EngDataCalcRunInputs.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "calcrun/CalcSummary.h"
#include "calcrun/KVCalculation.h"
#include "document/KVMain.h"

namespace kx {

namespace {

// Reads the alternative's inputs when the run starts, not when the class is made.
class TProgramCalculation : public TCalculation {
public:
    explicit TProgramCalculation(TKVMain* Alternative) : FAlternative(Alternative) {}
    void RunCalculation() override
    {
        // Resolved at each run, so an object made with null works on whichever alternative is
        // current when the run starts.
        TKVMain* Alt = FAlternative ? FAlternative : CurrentKVMain();
        if (!Alt) {
            CalcOk = false;
            return;
        }
        const TBridgeRunInputs In = ReadBridgeRunInputs(*Alt);
        TCalcRunOptions Opt;
        Opt.Cut.CalcStart = In.CalcStart;
        Opt.Cut.CalcEnd = In.CalcEnd;
        Opt.Cut.ExtraDays = In.ExtraDays;
        Opt.Cut.CalcMonthly = In.CalcMonthly;
        Opt.Cut.MarketModule = In.MarketModule;
        Opt.Cut.MainAppMarkt = In.MainAppMarkt;
        Opt.Cut.OptiRunning = In.OptiRunning;
        Opt.Cut.DoCalcOneYear = In.DoCalcOneYear;
        Opt.Cut.OptPeriodLength = In.OptPeriodYear ? TOptimizationPeriodLength::oplYear
                                                   : TOptimizationPeriodLength::oplMonth;
        Opt.TransferInMonthCalc = In.TransferInMonthCalc;
        Opt.Threading = In.Threading;
        Opt.HasCrossMonthImpact = In.HasCrossMonthImpact;
        Opt.AnyStorageHasCycleFormula = In.AnyStorageHasCycleFormula;
        Opt.StrategyMinimizeNPC = In.StrategyMinimizeNPC;
        Opt.MainAppKaloriMax = !In.MainAppMarkt;
        Opt.TestCalcCMD = In.TestCalcCMD;
        Opt.ShowCalcTime = In.ShowCalcTime;
        Opt.IsCalcAutoTest = In.IsCalcAutoTest;
        Opt.ShowsProgress = false;
        TCalcRunServices Svc;
        Svc.SetExtraDays = [](int Days) { SetBridgeExtraDays(Days); };
        Svc.SummaryServices = ProgramCalcSummaryServices();
        // The factory gets the resolved Alt, not FAlternative, which may be null; inputs and
        // bridges thus refer to the same alternative.
        TKVCalculation Run(Opt, Svc, MakeEngDataCalcBridgeFactory(Alt));
        Run.RunCalculation();
        // Run is a separate object that ends with this call, so its result must be copied out for
        // callers that read CalcOk here.
        CalcOk = Run.CalcOk;
        SetCalculateFullPeriod(Run.CalculateFullPeriod());
    }

private:
    // Not owned; if not null, it must still exist whenever RunCalculation is called.
    TKVMain* FAlternative;
};

}  // namespace

std::unique_ptr<TCalculation> MakeProgramCalculation(TKVMain* Alternative)
{
    return std::make_unique<TProgramCalculation>(Alternative);
}

void RegisterProgramCalculation()
{
    SetDefaultCalculationClass([] { return MakeProgramCalculation(nullptr); });
}

}  // namespace kx
