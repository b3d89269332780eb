// The run itself; what it reads of the document is in ProgramCalcInputs.cpp.
#include "app/CalcBridgeRegistry.h"
#include "app/ProgramCalculation.h"

#include "foundation/ShowStatus.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {

TCalcPeriodBridgeFactory& BridgeFactorySlot()
{
    static TCalcPeriodBridgeFactory factory;
    return factory;
}

// Stands in for the missing bridge: every period fails with the same clear text.
class TMissingEngineBridge : public TCalcPeriodBridge {
public:
    void BuildModel(const TEngCalcData&, TeEngDataCalcContext&) override
    {
        throw Exception(QString::fromLatin1(NoEngineBridgeMsg));
    }
    TCalculationStatus Solve(const TEngCalcData&, TeEngDataCalcContext&) override
    {
        return TCalculationStatus::csFailed;
    }
    void Collate(const TEngCalcData&, TeEngDataCalcContext&) override {}
};

}  // namespace

void SetCalcPeriodBridgeFactory(TCalcPeriodBridgeFactory Factory) { BridgeFactorySlot() = std::move(Factory); }

const TCalcPeriodBridgeFactory& CalcPeriodBridgeFactory() { return BridgeFactorySlot(); }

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
    return o;
}

std::unique_ptr<TCalculation> MakeProgramCalculation()
{
    TCalcRunServices sv;
    sv.SetStatusText = [](const std::string& Text) {
        if (TStatusMsg* st = GetStatusMsg()) st->SetStatus(QString::fromStdString(Text));
    };
    sv.Aborted = [] {
        const TStatusMsg* st = GetStatusMsg();
        return st && st->Aborted;
    };
    sv.ProcessEvents = [] { QCoreApplication::processEvents(); };
    sv.ReportError = [](const std::string& Text) { ProgramCalcReportError(QString::fromStdString(Text)); };
    sv.ShowMessage = [](const std::string& Text) { ProgramCalcShowMessage(QString::fromStdString(Text)); };
    sv.SetExtraDays = [](int Days) { ProgramCalcSetExtraDays(Days); };
    sv.SetCalculationInProgress = [](bool Value) { ProgramCalcSetCalculationInProgress(Value); };
    sv.SetCalcDuration = [](double Seconds) { ProgramCalcSetCalcDuration(Seconds); };
    // The calculation log and the warnings of the run go to the project identification.
    sv.SummaryServices = ProgramCalcSummaryServices();
    TCalcPeriodBridgeFactory bridges = CalcPeriodBridgeFactory();
    if (!bridges)
        bridges = [](const TEngCalcData&) { return std::unique_ptr<TCalcPeriodBridge>(new TMissingEngineBridge); };
    return std::make_unique<TKVCalculation>(ProgramCalcRunOptions(), std::move(sv), std::move(bridges));
}

}  // namespace kx
