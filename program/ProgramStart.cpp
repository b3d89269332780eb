#include "program/ProgramStart.h"

#include "app/ui/GuardedWebView.h"
#include "program/ShownReport.h"
#include "program/XmlCommandFileWindow.h"
#include "platform/rtl/SysUtils.h"

#include "app/StartStep.h"
#include "app/Startup.h"
#include "reports/projectreports/ui/ProjectReportForms.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/UpdateFrm.h"
#include "app/ui/ProgramEntry.h"
#include "calcrun/KXCalculationLogReportFrm.h"
#include "calcrun/ui/EngDebugForm.h"
#include "calcrun/ui/EngineeringModeFrm.h"
#include "calcrun/ui/OptimizerFrm.h"
#include "compare/CompareReports.h"
#include "compare/ui/CompareUi.h"
#include "document/Calculation.h"
#include "diagram/DiagramRegister.h"
#include "diagram/GraphicalController.h"
#include "diagram/KXSkinController.h"
#include "diagram/ui/DiagramUi.h"
#include "document/NeighbourServices.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "economy/ui/EconomyFinancingForm.h"
#include "ecoforms/EcoFormsReports.h"
#include "ecoforms/ui/EcoCashFlowGraphic.h"
#include "ecoforms/ui/EcoFormsUi.h"
#include "editors/ui/FuelBase.h"
#include "strategy/ui/MarketBaseForm.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ui/TimeSeriesOverviewFrm.h"
#include "timeseries/ui/TimeSeriesUi.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/ui/DataProviderForms.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/TradingRegister.h"
#include "providers/ProvidersRegister.h"
#include "trading/kMarktCalc.h"
#include "app/CommandLine.h"
#include "foundation/ShowStatus.h"
#include "foundation/ui/FoundationUi.h"
#include "formula/ui/ChartUtils.h"
#include "interchange/ConversionSteps.h"
#include "interchange/TimeSeriesJson.h"
#include "interchange/VersionConversion.h"
#include "interchange/ui/InterchangeUi.h"
#include "overviews/ui/KVDataGroupForm.h"
#include "providers/ui/MsSqlProviderForms.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/OverviewsUiRegister.h"
#include "overviews/ui/TableGraphicFrm.h"
#include "reports/charts/ui/ProductionCharts.h"
#include "reports/economy/GraphicalReportForm.h"
#include "shell/ui/ShellUi.h"
#include "interchange/DataJson.h"
#include "document/KVMain.h"
#include "online/OnlineRegister.h"
#include "online/ui/ExamplesExplorer.h"
#include "online/ui/OnlineTimeSeriesForm.h"
#include "online/ui/OnlineUi.h"
#include "reports/ui/ReportsUi.h"
#include "results/ui/DurationCurveForm.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "results/ui/NetModelGraphicFrm.h"
#include "results/ui/ResultsUi.h"
#include "results/ui/TimeSeriesResult.h"
#include "units/ui/IAMGraphicFrm.h"

#include <QtGui/QColor>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <optional>

#include <QtWidgets/QPlainTextEdit>

namespace kx {

namespace {
void RegisterUpperCoreUnits(TUnitList& Units)
{
    // The trading set-up, the market data providers' base and register, and the
    // concrete providers; the hooks are taken back at the end.
    RegisterTradingUnits();
    RegisterProviderUnits();
    Units.Add(QStringLiteral("Trading"), [] {
        FinalizeProviderUnits();
        FinalizeTradingUnits();
    });
    // The online data client's implementations in the interface registries.
    RegisterOnlineUnits();
    Units.Add(QStringLiteral("OnlineData"), [] { FinalizeOnlineUnits(); });
}
}  // namespace

void StartProgramUnits(TStartup& Startup, bool Windows)
{
    Startup.UpperCoreUnits = RegisterUpperCoreUnits;
    if (Windows)
        Startup.FoundationWindows = [](TUnitList& Units) {
            RegisterFoundationUi();
            Units.Add(QStringLiteral("FoundationUi"), [] { UnregisterFoundationUi(); });
        };
    Startup.InitUnits();
    // The diagram's graphics data, icons and skin: the data items take their colours
    // from it, also headless.
    RegisterDiagram(Startup.UnitList());
    // Groups of the data tree are read in every run, also headless.
    RegisterDataGroupClasses();
    // Older projects and items are brought up to date as every load reads them.
    RegisterVersionConversion();
    Startup.UnitList().Add(QStringLiteral("VersionConversion"), [] { UnregisterVersionConversion(); });
    // The trading set-up's own part of the conversion of data saved up to 4.8.461.
    ConversionHooks().TradingHistoryMaps = ConvertTradingHistoryMaps;
    Startup.UnitList().Add(QStringLiteral("TradingConversion"), [] { ConversionHooks().TradingHistoryMaps = {}; });
    // The economy reports (cash flow, monthly with the payment export, statements, key
    // figures), also for headless runs.
    RegisterEcoFormsReports();
    Startup.UnitList().Add(QStringLiteral("EcoFormsReports"), [] { FinalizeEcoFormsReports(); });
    // The comparisons of the alternatives, also for headless runs.
    RegisterCompareReports();
    Startup.UnitList().Add(QStringLiteral("CompareReports"), [] { FinalizeCompareReports(); });
    if (!Windows) return;
    RegisterAppUi(Startup);
    // After a load's conversion the trading object of the alternative collects its items.
    MainFormServices().RefreshTradingData = [](TKVMain& Alt) {
        auto* calc = dynamic_cast<TKaloriMarktDataCalc*>(Alt.RootDataRegister().GetFromId(ridKaloriMarktDataCalc));
        if (calc) calc->UpdateInternalData(0, 0);
    };
    // The main window's "Stepping": the simulated trading over the calculation period;
    // an abort in the status window ends it before the next step, and only a walk that
    // ran to its end leaves the project calculated.
    MainFormServices().RunTradingStepping = [](TKXMainForm& Form) {
        TkMarktcalc& walk = GetKMarktCalc();
        walk.TestMode = ReadCommandLineFlags().Test;
        // Each calculation of the walk switches the ribbon's commands off and on again:
        // the ribbon is laid out once the walk has ended, not a few times each step.
        std::optional<TKXRibbonUpdate> frozen;
        if (TKXRibbon* r = Form.Ribbon()) frozen.emplace(*r);
        const bool done = walk.RunSimulation();
        frozen.reset();
        if (TKVMain* alt = CurrentKVMain(); alt && done) {
            alt->ResetCalcDataChanged();
            alt->ResetDataChanged();
        }
        if (TStatusMsg* st = GetStatusMsg()) st->Hide();
    };
    Startup.UnitList().Add(QStringLiteral("TradingStepping"), [] { MainFormServices().RunTradingStepping = {}; });
    RegisterOverviewsUi(Startup);
    RegisterDiagramUi(Startup);
    // The graphical layout report prints the diagram windows' pictures.
    GraphicalReportHooks().SitePicture = [](uint32_t SiteId) {
        TGraphicalController* gc = GetGraphicalController();
        TGraphicalPresenter* f = gc ? gc->GetPresenterFormBySiteId(SiteId) : nullptr;
        return f ? f->GetAsBitmap() : QImage();
    };
    // The options window and the about box.
    RegisterShellUi();
    // The check for a newer release and its dialog.
    RegisterUpdateCheck();
    // The online-data client's page of the options window.
    RegisterOnlineUi();
    Startup.UnitList().Add(QStringLiteral("OnlineUi"), [] { UnregisterOnlineUi(); });
    // XML command files from the command line ("XMLMod") and the menu.
    RegisterXmlCommandFileRuns();
    // The windows of a report run: status, set-ups, preview and printing.
    RegisterReportsUi();
    Startup.UnitList().Add(QStringLiteral("ReportsUi"), [] { UnregisterReportsUi(); });
    // The ribbon's "Charts": the production charts of every alternative (the ribbon's
    // handler makes the alternative current again that was current before).
    // The conversion's closing pass once every alternative of a load is converted (the
    // reference alternative is current).
    MainFormServices().FinishVersionConversion = [] {
        if (NeighbourServices().ConvertProjectVersion) NeighbourServices().ConvertProjectVersion(nullptr, true);
    };
    MainFormServices().ShowProductionCharts = [](TKXMainForm& Form) { ShowProductionCharts(&Form); };
    // The engine's debug window of every calculation period on the main thread.
    RegisterCalcRunUi();
    Startup.UnitList().Add(QStringLiteral("CalcRunUi"), [] {
        UnregisterCalcRunUi();
        DataProviderServices().EngineeringModeLines = {};
        FreeEngineeringModeForm();
        MainFormServices().ShowCapacityOptimiser = {};
        IsCapacityOptimiserCalculating = nullptr;
    });
    // "OPTIMIZE": the capacity optimiser of the current alternative; while it calculates,
    // the run and the bridge see its flag.
    MainFormServices().ShowCapacityOptimiser = [](TKXMainForm& Form) {
        ShowOptimizer(&Form, {[&Form] { Form.ShowGraphical(false); }, [&Form] { Form.MarkDataChanged(); }});
    };
    IsCapacityOptimiserCalculating = [] { return OptiCalculationInProgress(); };
    // Ctrl+Alt+F8, in the main window and in the engine's debug window.
    auto showEngineeringMode = [] {
        TEngineeringModeForm* f = GetEngineeringModeForm();
        f->show();
        f->raise();
    };
    MainFormServices().ShowEngineeringMode = [showEngineeringMode](TKXMainForm&) { showEngineeringMode(); };
    EngDebugHooks().ShowEngineeringMode = showEngineeringMode;
    // The providers' debug output (the partner exchange's heat-bid choice) in its memo.
    DataProviderServices().EngineeringModeLines = [](const QStringList& Lines) {
        for (const QString& line : Lines) GetEngineeringModeForm()->cxMemo1->appendPlainText(line);
    };
    // The main window's "Calculation Log": the current alternative's last log, printed at once.
    MainFormServices().ShowCalculationLog = [](TKXMainForm&, const QStringList& General, const QStringList& Milp,
                                               const QStringList& Warnings) {
        ShowCalculationLogReport(General, Milp, Warnings);
    };
    // The data-entry windows: the base forms' hooks, then the forms of the items.
    RegisterDocumentUi();
    BaseFormHooks().SiteNames = [] {
        QList<std::pair<QString, uint32_t>> names;
        if (TSitesDataCalc* sites = GetSitesDataCalc()) {
            TObjectStringList sl;
            sites->SiteNames(sl);
            for (int32_t i = 0; i < sl.Count(); ++i) names.append(std::pair<QString, uint32_t>(sl.Strings[i], uint32_t(sl.Objects[i])));
        }
        return names;
    };
    BaseFormHooks().DiagramPalette = [] {
        return ExtCondServices().DiagramPalette ? ExtCondServices().DiagramPalette() : std::vector<int32_t>{};
    };
    RegisterEconomyDataForms();
    // The payment editor, the economy node's window and the economy grid.
    RegisterEcoFormsUi();
    // "Cash flow, graphic": the cash account and the remaining debt as a chart window.
    RegisterEcoCashFlowGraphic();
    Startup.UnitList().Add(QStringLiteral("EcoCashFlowGraphic"), [] { UnregisterEcoCashFlowGraphic(); });
    // The comparison windows: the differences between the alternatives.
    RegisterCompareUi();
    Startup.UnitList().Add(QStringLiteral("CompareUi"), [] { UnregisterCompareUi(); });
    // The project reports' group form and editor.
    RegisterProjectReportForms();
    // The resource and market editors with their category windows.
    RegisterEditorsUi();
    RegisterStrategyUi();
    // The windows of the data providers: the group, the text-file and the SQL providers.
    RegisterTradingUi();
    RegisterProvidersUi();
    RegisterTimeSeriesUi();
    Startup.UnitList().Add(QStringLiteral("TimeSeriesUi"), [] {
        ExtCondFormHooks() = {};
        OverviewDialogHooks() = {};
    });
    // The older JSON form of series and functions ("Save as backwards compatible JSON").
    ExtCondFormHooks().CreateJsonForData = [](TKVBaseData* Item, QString& Json) {
        return TKXDataJsonConverter().CreateJsonForData(Item, Json);
    };
    // The JSON form of items ("Save as JSON").
    BaseFormHooks().SaveDataAsJsonText = [](TKVBaseData* Item, QString& Json) {
        return Item ? SaveDataAsJsonText(*Item, Json) : QString();
    };
    BaseFormHooks().JsonFileExtOf = [](const TKVBaseData* Item, const QString& DataClassName) {
        if (Item) {
            const auto cls = FindSerialItemClassByData(*Item);
            return cls ? cls->FileExtension() : QString();
        }
        // A form without an item: series and functions share one extension.
        return DataClassName == QLatin1String("TExtCondWeather") ? QStringLiteral("kxwj") : QString();
    };
    BaseFormHooks().LoadDataFromJsonFile = [](const QString& FileName) { return LoadDataFromJsonFile(FileName); };
    // The index window's changes reach the economy ribbon of the main window.
    ExtCondFormHooks().RefreshEconomyRibbon = [] {
        if (!MainFormServices().RefreshRibbonTab) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = dynamic_cast<TKXMainForm*>(w)) MainFormServices().RefreshRibbonTab(*main, TRibbonRefresh::rrEconomy);
    };
    // The skin's colours for the grids of the time-series windows, once a skin is loaded.
    ExtCondFormHooks().SkinColor = [](const QString& Name) {
        return MainFormServices().SkinColor ? MainFormServices().SkinColor(Name) : QColor();
    };
    // The function page's conversion graph opens the charts' editor.
    ExtCondFormHooks().ShowChartEditor = [](QChart* Chart, QWidget* Parent) { ShowChartEditor(Chart, Parent); };
    ChartUtilityHooks().ShowQChartEditor = [](QChart* Chart, QWidget* Parent) { ShowChartEditor(Chart, Parent); };
    // The online time series: opened from the main window, the time-series overview and the
    // external conditions' forms; a downloaded series goes into the current alternative
    // as a loaded JSON file would, and the open overviews show it.
    // The start page's examples from the web API.
    MainFormServices().CreateExamplesPane = [](QWidget* Parent, TProjectPreviewForm* Preview,
                                               std::function<void(const QString&)> Open, std::function<void()>& Reload) {
        auto* pane = new TExamplesPane(Parent, Preview, std::move(Open));
        Reload = [pane = QPointer<TExamplesPane>(pane)] {
            if (pane) pane->Reload();
        };
        return static_cast<QWidget*>(pane);
    };
    MainFormServices().ShowOnlineTimeSeries = [](TKXMainForm&) { ShowOnlineTimeSeries(); };
    ExtCondFormHooks().ShowOnlineTimeSeries = [] { ShowOnlineTimeSeries(); };
    OnlineTimeSeriesHooks().LoadSeriesFile = [](const QString& File) {
        TKVMain* alt = CurrentKVMain();
        if (!alt) throw Exception(QStringLiteral("Open a project before adding a series to it."));
        std::unique_ptr<TPersistent> made(LoadDataFromJsonFile(File));
        auto* item = dynamic_cast<TKVBaseData*>(made.get());
        TKVSubData* node = item ? alt->GetSubData(item) : nullptr;
        if (!node) throw Exception(QStringLiteral("\"%1\" holds no time series.").arg(File));
        made.release();  // the alternative's tree holds it
        alt->CalcGetStatus();
        for (QWidget* w : QApplication::allWidgets())
            if (auto* overview = dynamic_cast<TKXDataOverviewBaseForm*>(w)) overview->RefreshData(node);
    };
    // The ribbon's "Time series overview" and the overview dialogs' help.
    MainFormServices().ShowTimeSeriesOverview = [](TKXMainForm& Form) { ShowTimeSeriesOverview(&Form); };
    OverviewDialogHooks().ShowHelpContext = [](int32_t Context) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = dynamic_cast<TKXMainForm*>(w)) return main->ShowHelpContext(Context);
    };
    Startup.UnitList().Add(QStringLiteral("DataForms"), [] { UnregisterDocumentUi(); });
    // The graph windows of the items (the data forms' graph hook); the charts take the
    // skin's colours; a new or loaded project closes the graph windows with the others.
    RegisterResultsUi();
    // The overview grids' "Show line charts" and "Show in separate charts": one graph
    // window of the ticked items, named after the category (the window owns the list).
    OverviewGridHooks().ShowLineCharts = [](const QString& Caption, const QList<TKVBaseData*>& Items, double From,
                                            double To, bool SeparateCharts) {
        auto list = std::make_unique<TNamedList>();
        list->SetName(Caption);
        for (TKVBaseData* item : Items) list->append(item);
        ShowEnergyUnitsTimeSeriesForm(std::move(list), From, To, ctLines, SeparateCharts);
    };
    // The command files' pictures of the chart windows and "Send project".
    RegisterInterchangeUi();
    Startup.UnitList().Add(QStringLiteral("InterchangeUi"), [] { UnregisterInterchangeUi(); });
    // The solar collector forms' incidence-angle window.
    RegisterUnitsUi();
    Startup.UnitList().Add(QStringLiteral("UnitsUi"), [] { UnregisterUnitsUi(); });
    // Without a skin the charts take the application's palette.
    ChartUtilityHooks().SkinColor = [](const QString& Name) {
        if (MainFormServices().SkinColor) return MainFormServices().SkinColor(Name);
        const QPalette palette = QApplication::palette();
        if (Name == QLatin1String("GeneralText")) return palette.color(QPalette::WindowText);
        if (Name == QLatin1String("TimeseriesGridColor")) return palette.color(QPalette::Mid);
        if (Name == QLatin1String("ContentColor")) return palette.color(QPalette::Window);
        return QColor();
    };
    // The chart editor's light-mode toggle and its palette check follow the skin.
    ChartUtilityHooks().ActiveColorPallet = [] {
        const TKXSkinController* skin = KXSkinController();
        return skin && !skin->ActiveColorPallet().isEmpty() ? skin->ActiveColorPallet() : QStringLiteral("Default");
    };
    ChartUtilityHooks().LoadSkin = [](const QString& PalletName) {
        if (TKXSkinController* skin = KXSkinController()) skin->LoadSkin(PalletName);
    };
    // "Production, graphic" exports through the main window's export commands.
    ResultChartHooks().ExportReport = [](int32_t ReportID) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = dynamic_cast<TKXMainForm*>(w)) return main->ExportReportById(ReportID);
    };
    // The main window's Print and Copy act on the report window shown last.
    InstallShownReport(Startup);
    MainFormServices().CloseResultWindows = [earlier = MainFormServices().CloseResultWindows] {
        if (earlier) earlier();
        CloseEnergyUnitsTimeSeriesForms();
        ResultWindowList().HandleNewProject();
    };
    Startup.UnitList().Add(QStringLiteral("ResultsUi"), [] {
        CloseEnergyUnitsTimeSeriesForms();
        UnregisterTimeSeriesResultForm();
        ResultChartHooks() = {};
        UnregisterNetModelGraphicForm();
        UnregisterDurationCurveForm();
        ChartUtilityHooks() = {};
    });
}

int RunProgram(bool Windows)
{
    try {
        // Before any web view: as root the dashboard and the Sankey diagram run without
        // the sandbox that cannot start as root (outside pages still do not).
        if (Windows) SwitchOffSandboxForOwnPagesAsRoot();
        TStartup startup;
        StartProgramUnits(startup, Windows);
        return Windows ? startup.Run(&RunMainWindow) : startup.Run();
    } catch (const std::exception& e) {
        // What the run was given (the project, the command file), so that the reason is
        // read with its file.
        QStringList words;
        for (int i = 1; i <= ParamCount(); ++i) words << ParamStr(i);
        // And the step of the start it left, with the file that step read.
        QStringList where;
        if (const QString step = TStartStep::Failed(); !step.isEmpty()) where << QStringLiteral("while ") + step;
        if (!words.isEmpty()) where << QStringLiteral("run as: ") + words.join(QLatin1Char(' '));
        std::fprintf(stderr, "Kalorimax cannot start: %s%s\n", e.what(),
                     where.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + where.join(QStringLiteral("; ")) + QLatin1Char(')')));
        return 1;
    }
}

}  // namespace kx
