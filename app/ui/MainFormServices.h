// What the main window asks of the windows and services that other folders build
// (backstage, update check, command-file runs, diagram, quick-access bar, screen
// tips, the trading module, the data forms). Each folder fills its members when it
// registers; every member may stay empty, and the main window then leaves that step
// out (a start without those parts shows the window without them).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QColor;
class QComboBox;
class QMainWindow;
class QWidget;

namespace kx {

class TKVBaseReportForm;
class TKVMain;
class TKXMainForm;
class TProjectPreviewForm;
class TKXDataMainWindowBase;

// The ribbon tabs of other folders that refresh their controls from the data (after a
// dialog closed, a load, a changed option).
enum class TRibbonRefresh {
    rrProjectID,        // project identification: module index, settings, time, method, units, sync
    rrExternCond,       // external-conditions tab
    rrEconomy,          // economy controls
    rrFinance,          // finance controls
    rrMilpSolvers,      // the list of mixed-integer solvers
    rrCalcMethod,       // calculation-method controls of a new project
};

struct TMainFormServices {
    // --- first showing -----------------------------------------------------------------
    // The backstage view of the new user interface: set up on the window, opened at start.
    std::function<void(TKXMainForm& Form)> SetupBackstage;
    std::function<void(TKXMainForm& Form)> OpenBackstage;
    // The update check: its worker started at creation; the silent run of a "Test"
    // start; the automatic check (asks once whether to check automatically).
    // The start page's examples pane in Parent: the selected example shows in Preview, a
    // downloaded one opens with Open; Reload is set to the pane's load, which runs at each
    // opening of the start page. Empty: the box says the examples are not built.
    std::function<QWidget*(QWidget* Parent, TProjectPreviewForm* Preview, std::function<void(const QString&)> Open,
                           std::function<void()>& Reload)>
        CreateExamplesPane;
    std::function<void(TKXMainForm& Form)> StartUpdateCheck;
    std::function<void()> SilentUpdateRun;
    std::function<void()> AutomaticUpdateCheck;
    // The skin of the new user interface ("UI"/"KXSkinID").
    std::function<void(TKXMainForm& Form, const QString& SkinId)> LoadSkin;
    // The ribbon tabs of project identification, economy and external conditions take
    // their controls; the ribbon fields are refreshed from the data.
    std::function<void(TKXMainForm& Form)> AssignRibbonControls;
    std::function<void(TKXMainForm& Form)> RefreshRibbonFields;
    std::function<void(TKXMainForm& Form)> ApplyScreenTips;
    // --- the diagram -----------------------------------------------------------------
    std::function<void(TKVMain& Alt)> PrepareGraphical;    // before the first site is added
    std::function<void(TKVMain& Alt)> ArrangeGraphical;    // after it
    std::function<void(TKVMain& Alt)> CreateDiagram;       // components and connections
    std::function<void(bool aForceOverview)> ShowMainDiagram;
    // --- the data view ---------------------------------------------------------------
    // The data main window of an alternative, made for its tab (parent: the tab pages).
    // Empty: an empty page stands in (TKXDataMainWindowBase).
    std::function<TKXDataMainWindowBase*(TKVMain& Alt, TKXMainForm& Form, QWidget* Parent)> CreateDataMainWindow;
    // The alternative's data forms and reports go into its data main window.
    std::function<void(TKVMain& Alt, QWidget* DataMainWindow)> InsertDataForms;
    // A colour of the current skin by name ("ErrorColor", "GeneralText", ...); an
    // invalid colour (or no skin) leaves the window's own colour.
    std::function<QColor(const QString& Name)> SkinColor;
    // --- error and warning lists ---------------------------------------------------------
    // Opens the error list window (Warnings: the warnings); refreshes it when it is open.
    std::function<void(TKXMainForm& Form, bool Warnings)> ShowErrorList;
    std::function<void(TKXMainForm& Form)> RefreshErrorList;
    // --- reports ----------------------------------------------------------------------
    // A report button of the ribbon was clicked: the report's id in the report register and
    // the year index (the entry's position in the button's drop-down, 0 without one).
    std::function<void(TKXMainForm& Form, int32_t ReportID, int32_t YearIndex)> OpenReport;
    // --- further instances --------------------------------------------------------------
    // Starts the program again with these arguments; empty: the program's own executable
    // is started detached.
    std::function<bool(const QStringList& Args)> LaunchInstance;
    // --- command files ---------------------------------------------------------------
    // Runs an XML command file with its mode word (the main window's side of the run).
    std::function<void(TKXMainForm& Form, const QString& XmlFile, const QString& ModeWord)> RunXMLCommandFile;

    // --- loading a project ------------------------------------------------------------
    std::function<void(TKXMainForm& Form)> HideBackstage;
    // True while the backstage view exists and is hidden (the focus shortcuts act then).
    std::function<bool(TKXMainForm& Form)> BackstageHidden;
    std::function<void(TKXMainForm& Form)> CloseOverviewWindow;
    // Closes the time-series result windows and the report windows.
    std::function<void()> CloseResultWindows;
    // The diagram of the alternative draws distribution bars (or not).
    std::function<void(TKVMain& Alt, bool FuelBus)> SetDiagramFuelBus;
    // The diagram's look with the old menu bars, for this run: legacy colours and its
    // toolbar in the site windows (the ribbon that shows the tools otherwise is hidden).
    std::function<void()> ApplyOldUIDiagramLook;
    // The alternative-dependent buttons of the alternatives' commands.
    std::function<void(TKXMainForm& Form)> UpdateAlternativeControls;
    // The capacity optimiser's window (modal) and the trading module's stepping run of
    // its calculation; the commands are disabled while these are empty.
    std::function<void(TKXMainForm& Form)> ShowCapacityOptimiser;
    std::function<void(TKXMainForm& Form)> RunTradingStepping;
    // The trading module's calculation-side object refreshes after a conversion.
    std::function<void(TKVMain& Alt)> RefreshTradingData;
    // The economy takes the blanks next to brackets and semicolons out of the payments'
    // selection formulas.
    std::function<void(TKVMain& Alt)> TidyPaymentSelectionFormulas;
    // The closing pass of the version conversion, once every alternative is converted.
    std::function<void()> FinishVersionConversion;

    // --- small commands and the command table ----------------------------------------------
    // The report the data main window shows now (nullptr: none).
    std::function<TKVBaseReportForm*(TKXMainForm& Form)> ActiveReport;
    // The editing window on the active page of the data main window (nullptr: none).
    std::function<QWidget*(TKXMainForm& Form)> ActiveEditingWindow;
    std::function<void(TKXMainForm& Form)> ShowAboutBox;
    // The options window at a page; with the language menu when WithLanguages.
    std::function<void(TKXMainForm& Form, int Page, bool WithLanguages)> ShowOptionsForm;
    std::function<void(TKXMainForm& Form, const QStringList& General, const QStringList& Milp,
                       const QStringList& Warnings)>
        ShowCalculationLog;
    std::function<void(TKXMainForm& Form)> FetchOnlineClimateData;
    std::function<void(TKXMainForm& Form, TRibbonRefresh Which)> RefreshRibbonTab;
    std::function<void(TKXMainForm& Form, QComboBox* Combo)> MeasuringUnitsChanged;
    std::function<void(TKXMainForm& Form)> ShowTimeSeriesOverview;
    std::function<void(TKXMainForm& Form)> ShowOnlineTimeSeries;
    std::function<void(TKXMainForm& Form)> ShowDataToJsonConversion;
    std::function<void(TKXMainForm& Form)> ShowDraftComparison;
    // The compare overview of the alternatives, modal over the main window.
    std::function<void(TKXMainForm& Form)> ShowCompareOverview;
    std::function<void(TKXMainForm& Form)> ShowProductionCharts;
    std::function<void(TKXMainForm& Form)> ShowQuickGuide;
    std::function<void(TKXMainForm& Form)> ShowPaletteEditor;
    std::function<void(TKXMainForm& Form)> ShowEngineeringMode;
    std::function<void(TKVMain& Alt)> ResetGraphical;
    // The report at this index of the current alternative's report tree writes its
    // export (the export dialog first; a cancelled dialog ends it).
    std::function<void(TKXMainForm& Form, int32_t ReportNdx)> ExportReport;
    // The trading module's main report gathers its data.
    std::function<void(TKXMainForm& Form)> GatherTradingReport;
    // The trading program's main window, made first when the trading module is the main
    // application; it takes the planning tool's window into one of its tabs.
    std::function<std::unique_ptr<QMainWindow>(std::unique_ptr<TKXMainForm> Planning)> CreateTradingMainWindow;
    // An update check the user asked for; the automatic-check setting.
    std::function<void(TKXMainForm& Form)> CheckForUpdatesNow;
    std::function<void(bool Automatic)> SetAutoCheckForUpdates;
    // The mail program with a prepared mail (recipient left to the user); false: not sent.
    std::function<bool(const QString& Subject, const QString& Body, const QString& Attachment)> SendMail;
    // Screen tips of the ribbon: written to, read from a folder, or written as a string file.
    std::function<void(TKXMainForm& Form, const QString& Folder, const QString& Splitter)> ExportScreenTips;
    std::function<void(TKXMainForm& Form, const QString& Folder, const QString& Splitter)> ImportScreenTips;
    std::function<void(TKXMainForm& Form, const QString& Folder)> ScreenTipsToStringFile;
    // The skins of the new user interface (the "KXSkin" box and the skin lists).
    std::function<void(TKXMainForm& Form, bool UseKXSkin)> SkinChanged;
    // The data main window's focus targets and its left panel with the splitter (width,
    // -1 without a data main window).
    std::function<void(TKXMainForm& Form)> FocusLeftSideMenu;
    std::function<int(TKXMainForm& Form)> DataMainLeftWidth;
    // Opens an address or starts a program through the desktop; empty: the desktop's
    // own handlers (tests look at what was asked).
    std::function<bool(const QString& Target, const QStringList& Args)> ShellOpen;
};
TMainFormServices& MainFormServices();

// What the program fills LaunchInstance and ShellOpen with: the program's own
// executable started detached, and the desktop's handlers (an address or a folder
// opens in its program, anything else is started as a program).
bool StartProgramInstance(const QStringList& Args);
bool DesktopShellOpen(const QString& Target, const QStringList& Args);

}  // namespace kx
