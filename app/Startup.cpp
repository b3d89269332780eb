#include "app/Startup.h"

#include "app/MetaTagsCollector.h"
#include "app/StartStep.h"

#include "foundation/ApplicationEvents.h"
#include "foundation/DistributeNamedPointer.h"
#include "foundation/DynamicArrays.h"
#include "foundation/FileChangeMonitor.h"
#include "bridge/BridgeRegister.h"
#include "calcrun/CalcRunRegister.h"
#include "document/DocumentUnits.h"
#include "economy/EconomyServices.h"
#include "economy/EconomyUnits.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCTimeValue.h"
#include "foundation/KXVerRegDM.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/QELGarbage.h"
#include "foundation/QELDialogs.h"
#include "foundation/QELDebugLogger.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELInternet.h"
#include "foundation/SharedTimer.h"
#include "foundation/axsRememberAnswer.h"
#include "foundation/LocInit.h"
#include "foundation/ProgressBar.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/SysUtils.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "reports/assumptions/ReportsAssumptionsRegister.h"
#include "reports/economy/ReportsEconomyRegister.h"
#include "reports/projectreports/CombinedReportForm.h"
#include "reports/results/ReportsResultsRegister.h"
#include "results/ResultsRegister.h"
#include "units/UnitsRegister.h"
#include "reports/engine/BaseRPReport.h"
#include "app/CalcBridgeRegistry.h"
#include "app/ProgramCalculation.h"
#include "units/EnergyPlantCalc.h"
#include "sites/FuelDataCalc.h"
#include "app/QuantTestData.h"
#include "app/ReportRegister.h"
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "document/KXSingletons.h"
#include "document/RepFormDataRegister.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <cstdio>
#include <optional>

namespace kx {

void TUnitList::Add(const QString& name, TFinalizer finalize)
{
    FNames << name;
    FFinalizers.push_back(std::move(finalize));
}

void TUnitList::FinalizeAll()
{
    while (!FFinalizers.empty()) {
        TFinalizer f = std::move(FFinalizers.back());
        FFinalizers.pop_back();
        if (f)
            f();
    }
}

bool TradingModuleRequested()
{
    if (FindCmdLineSwitch(QStringLiteral("kmarkt")))
        return true;
    const int count = ParamCount();
    if (count < 1)
        return false;
    const QString last = ParamStr(count);
    return last.contains(QLatin1String(".kmp"), Qt::CaseInsensitive) && QFileInfo(last).isFile();
}

TStartup::TStartup(TEventSink sink) : FSink(std::move(sink))
{
    if (!FSink)
        FSink = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
}

TStartup::~TStartup()
{
    FUnits.FinalizeAll();
}

void TStartup::RegisterFoundation()
{
    // Each run of the executable begins with an empty test log.
    try {
        DeleteTestLog();
    } catch (const Exception& e) {
        FSink(QStringLiteral("Error: ") + e.Message());
    }
    // Finalised last: the file-watcher thread and the shared timers (both
    // created on first use) outlive every other unit.
    FUnits.Add(QStringLiteral("FileChangeMonitor"), [] {
        StopFileInfoThread();
        FinalizeSharedTimers();
    });
    // Before the timers stop: the connectivity re-check thread, the cleaner's
    // last pass and the debug logger's last buffered lines.
    FUnits.Add(QStringLiteral("QELFileUtils"), [] {
        FinalizeConnectivityCheck();
        FinalizeFileCleanUp();
        FinalizeDebugLogger();
        FreeGarbage();
    });
    Garbage();  // the deferred-destruction list lives from here to the end
    std::optional<TStartStep> step(std::in_place, QStringLiteral("reading the settings file \"%1\"").arg(StartSettingsFile()));
    FVerReg = std::make_unique<TKXVerRegUnit>();
    FUnits.Add(QStringLiteral("KXVerRegDM"), [this] { FVerReg.reset(); });
    // A damaged settings file is moved aside by the store on first access; say
    // so once and go on with empty settings rather than refuse to start.
    try {
        FVerReg->Service()->Store().Snapshot();
    } catch (const ERegistryException& e) {
        FSink(QStringLiteral("Error: ") + e.Message());
    }
    step.emplace(QStringLiteral("setting up the language from the settings file \"%1\"").arg(StartSettingsFile()));
    FLocalizer = InitLocalization();
    step.reset();
    FUnits.Add(QStringLiteral("LocInit"), [this] { FLocalizer.reset(); });

    DistributeNamedPointer();
    FUnits.Add(QStringLiteral("DistributeNamedPointer"), {});
    // Idle moments need the event loop's dispatcher; headless tools without an
    // application object have neither.
    if (QCoreApplication::instance())
        dmApplicationEvents();
    FUnits.Add(QStringLiteral("ApplicationEvents"), {});
    FUnits.Add(QStringLiteral("QELDialogs"), [] { FinalizeQelDialogs(); });
    RegisterRememberAnswer();
    FUnits.Add(QStringLiteral("axsRememberAnswer"), [] { UnregisterRememberAnswer(); });
    // The windows (message form, status window, styles, cursor, clipboard)
    // behind the core's hooks, when the program runs with a display; a
    // headless run keeps the core's headless answers.
    if (FoundationWindows) FoundationWindows(FUnits);
    RegisterQELDialogsImpl();
    FUnits.Add(QStringLiteral("QELDialogsImpl"), [] { UnregisterQELDialogsImpl(); });
    // Class names read from project streams resolve through the class registry.
    RegisterDynamicArrays();
    FUnits.Add(QStringLiteral("DynamicArrays"), {});

    // The progress windows' registry, the progress bars' allocation log (it
    // reads the settings) and the status service, created on first use.
    FUnits.Add(QStringLiteral("ProgressBarInterface"), [] { FinalizeProgressWindowRegistry(); });
    InitProgressBarUnit();
    FUnits.Add(QStringLiteral("ProgressBar"), [] { FinalizeProgressBarUnit(); });
    FUnits.Add(QStringLiteral("ShowStatus"), [] { FreeStatusMsg(); });
}

void TStartup::RegisterFormula()
{
    // Stream classes of the formula library: series, conversion tables, time-zone rules.
    RegisterKVCPersistentClasses();
    FUnits.Add(QStringLiteral("KVCPersistent"), {});
    RegisterTimeValueClasses();
    FUnits.Add(QStringLiteral("KVCTimeValue"), {});
}

void TStartup::RegisterDocument()
{
    // Stream classes of the project document, the settings object, the project
    // identification's data class and its calculation-side factory, and the wiring of
    // the alternatives to them; before the first alternative exists.
    RegisterDocumentUnits();
    FUnits.Add(QStringLiteral("DocumentUnits"), [] { FinalizeDocumentUnits(); });
}

void TStartup::RegisterTimeseries()
{
    // Stream classes of the external conditions: items, groups, index, cycle.
    RegisterExtCondClasses();
    FUnits.Add(QStringLiteral("ExtCondData"), {});
    // The time-series item and the external conditions' calculation-side factory with
    // the hooks it answers (planning period, symbols, indexes, rename of series).
    RegisterExtCondCalcUnit();
    FUnits.Add(QStringLiteral("ExtCondCalc"), {});
}

void TStartup::RegisterSites()
{
    // Stream classes of the energy carriers and the unit parts, the fuels'
    // calculation-side factory (id 400), the unit update service and the fuel hooks of
    // the document.
    RegisterSitesUnits();
    FUnits.Add(QStringLiteral("SitesUnits"), [] { FinalizeSitesUnits(); });
    // The carriers' formulas know the series of the external conditions, their
    // deliveries are generated on the calculation grid by the external conditions, and
    // a full update of the series is theirs.
    TSitesServices& sites = SitesServices();
    if (!sites.CreateVariableListExternCond)
        sites.CreateVariableListExternCond = [](TKXArtExpression& Expr) {
            if (TExtCondCalc* c = GetExtCondCalc()) c->SetupFormularsWeather2(Expr);
        };
    if (!sites.GenerateFunctionTSNew)
        sites.GenerateFunctionTSNew = [](const QString& Formula, TTimeValue& Target, TDateTime Begin, TDateTime End,
                                         bool DemandUpdate) {
            if (TExtCondCalc* c = GetExtCondCalc())
                c->GenerateFunctionTSNew(nullptr, Formula, Target, Begin, End, DemandUpdate, false);
            else
                Target.Clear();
        };
    if (!sites.TimeSeriesFullUpdate)
        sites.TimeSeriesFullUpdate = [] {
            if (TExtCondCalc* c = GetExtCondCalc()) c->TimeSeriesFullUpdate();
        };
}

void TStartup::RegisterUnits()
{
    // Stream classes of the energy conversion units and storages, their
    // calculation-side factories and the hooks they answer for the sites.
    RegisterUnitsUnits();
    FUnits.Add(QStringLiteral("UnitsUnits"), [] {
        QuantTestUnitHooks() = {};
        FinalizeUnitsUnits();
    });
    // The test-calculation file reads the units' annual flows of a carrier (all units,
    // all flows) from the current alternative.
    auto annual = [](bool Output) {
        return [Output](uint32_t FuelId, int32_t Year) {
            const TEnergyPlantCalc* units = GetEnergyPlantCalc();
            const TFuelDataCalc* fuels = GetFuelDataCalc();
            const int32_t f = fuels ? fuels->UIDToNdx(FuelId) : -1;
            if (!units || f < 0) return 0.0;
            return Output ? units->GetAFuelProduction2(Year, -1, f, fctAll)
                          : units->GetAFuelConsumption2(Year, -1, f, fctAll);
        };
    };
    QuantTestUnitHooks().AnnualFuelConsumption = annual(false);
    QuantTestUnitHooks().AnnualFuelProduction = annual(true);
}

void TStartup::RegisterEconomy()
{
    // Stream classes of the economy and environment items, the economy's
    // calculation-side factory (id 800) and its hooks of the alternatives.
    RegisterEconomyUnits();
    FUnits.Add(QStringLiteral("EconomyUnits"), [] { FinalizeEconomyUnits(); });
    // Payment formulas know the indexes and the series of the external conditions.
    TEconomyServices& eco = EconomyServices();
    if (!eco.SetupFormularsWeather2)
        eco.SetupFormularsWeather2 = [](TKXArtExpression& Expr) {
            if (TExtCondCalc* c = GetExtCondCalc()) c->SetupFormularsWeather2(Expr);
        };
    if (!eco.SetupFormularsIndex)
        eco.SetupFormularsIndex = [](TKXArtExpression& Expr) {
            if (TExtCondCalc* c = GetExtCondCalc()) c->SetupFormularsIndex(Expr);
        };
}

void TStartup::RegisterBridge()
{
    // What the engine data bridge answers for the economy: the environment methods'
    // values over the alternative's calendar, which the economy reports gather.
    RegisterBridgeUnits();
    FUnits.Add(QStringLiteral("BridgeUnits"), [] { FinalizeBridgeUnits(); });
}

void TStartup::RegisterCalcRun()
{
    // The timing-log switch (its default written when missing) and the time series'
    // timing hook; the timing holder is freed at the end.
    RegisterCalcRunUnits();
    FUnits.Add(QStringLiteral("RunTimingLoggers"), [] { FinalizeCalcRunUnits(); });
}

void TStartup::RegisterResults()
{
    // The result views' report windows in the report windows' factory.
    RegisterResultsUnits();
    FUnits.Add(QStringLiteral("ResultViews"), [] { FinalizeResultsUnits(); });
}

void TStartup::RegisterPrintedReports()
{
    // The printed-report base behind ExecutePrintedReport, and the list of the open
    // modeless report objects (freed, with their reports, at the end).
    RegisterReports();
    FUnits.Add(QStringLiteral("BaseRPReport"), [] { FinalizeReports(); });
    // The energy result reports' windows in the report windows' factory.
    RegisterReportsResultsUnits();
    FUnits.Add(QStringLiteral("MainCalcRepport"), [] { FinalizeReportsResultsUnits(); });
    // The catalogue of technical assumptions.
    RegisterReportsAssumptionsUnits();
    FUnits.Add(QStringLiteral("TAssumptions"), [] { FinalizeReportsAssumptionsUnits(); });
    // The strategy, cash-flow, environment and graphical layout reports.
    RegisterReportsEconomyUnits();
    FUnits.Add(QStringLiteral("EcoPrintedReports"), [] { FinalizeReportsEconomyUnits(); });
    // The project reports: their data classes and the combined report window.
    RegisterProjectReportUnits();
    FUnits.Add(QStringLiteral("CombinedReports"), [] { FinalizeProjectReportUnits(); });
}

void TStartup::RegisterMainWindowUnits()
{
    // The category entries of the data forms and the report windows' table, from which
    // every alternative builds its data and report trees; the calculation run every
    // alternative calculates with.
    FormDataRegister().Clear();
    RegisterProgramDataForms(FormDataRegister());
    FUnits.Add(QStringLiteral("FormDataRegister"), [] { FormDataRegister().Clear(); });
    RepFormDataRegister().Clear();
    RegisterProgramReportForms(RepFormDataRegister(), TradingModuleRequested() ? maKaloriMARKT : maKaloriMax);
    FUnits.Add(QStringLiteral("RepFormDataRegister"), [] {
        ReleaseOpenedReportForms();
        RepFormDataRegister().Clear();
    });
    // The status caption of a calculation names the project's solver.
    KVMainHooks().SolverName = [] {
        TProjectIDCalc* calc = GetProjectIDCalc();
        const TProjectID* pid = calc ? calc->GetData() : nullptr;
        return pid ? MilpSolverShortName(pid->SolverEngine(), pid->SolverEngineExternalHandle()) : QString();
    };
    FUnits.Add(QStringLiteral("SolverName"), [] { KVMainHooks().SolverName = nullptr; });
    // Filling the meta information rebuilds its automatic tags and fact lines.
    InstallMetaTextGenerators();
    FUnits.Add(QStringLiteral("MetaTextGenerators"), [] { OnGenerateProjMetaTexts = nullptr; });
    const TCalculationClass before = DefaultCalculationClass();
    RegisterProgramCalculation();
    FUnits.Add(QStringLiteral("KVCalculation"), [before] {
        SetDefaultCalculationClass(before);
        SetCalcPeriodBridgeFactory({});
    });
}

void TStartup::InitUnits()
{
    const TStartStep step(QStringLiteral("setting up the program's parts"));
    RegisterFoundation();
    RegisterFormula();
    RegisterDocument();
    RegisterTimeseries();
    RegisterSites();
    RegisterUnits();
    RegisterEconomy();
    RegisterBridge();
    RegisterCalcRun();
    RegisterResults();
    // The folders that build on the program's core (trading, market data providers,
    // online data) at their place in the order.
    if (UpperCoreUnits) UpperCoreUnits(FUnits);
    RegisterPrintedReports();
    RegisterMainWindowUnits();
}

int TStartup::Run(const TMainLoop& MainLoop)
{
    // The leak report itself comes from the sanitizer builds; the two values keep their
    // meaning for them and are written when missing.
    std::optional<TStartStep> step(std::in_place,
                                   QStringLiteral("reading the start settings from the settings file \"%1\"").arg(StartSettingsFile()));
    TQELVerReg* reg = QELVerReg();
    FReportLeaks = reg->AXReadBoolean(QStringLiteral("ReportMemoryLeaksOnShutdown"), QStringLiteral("Kalorimax"), false, true);
    FLeakLogFileName = reg->AXReadString(QStringLiteral("ReportMemoryLeaksOnShutdown"),
                                         QStringLiteral("Kalorimax.LogFileName"), QString(), true);
    FApplicationTitle = QStringLiteral("Kalorimax 5");
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(FApplicationTitle);
    FTrading = TradingModuleRequested();

    FSink(KXVerReg()->ExefileVersion() + QStringLiteral(" started"));
    step.reset();
    if (MainLoop)
        return MainLoop(*this);
    FSink(QStringLiteral("No display: the program has no main window to show and ends."));
    return 0;
}

}  // namespace kx
