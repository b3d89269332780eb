// The window of the trading module when it is the program: the trading tab with the bid
// and production table, the notification list and the hourly result chart, and the
// planning tool's main window as the tab "Kalorimax". Its ribbon holds its own groups and
// the planning tool's set-up tabs; the older interface has menus and two button bars.
// It opens the project named on the command line at its first showing, keeps the
// provider variables of the ".var" file, saves, and adds the started and closed
// notifications. The day-ahead and regulating runs, the bid table and the automatic
// operation come through KmarktMainFormHooks().
#pragma once

#include "platform/rtl/DateUtils.h"
#include "trading/KmarktReportSpecifier.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace kx {

class TKVBaseReportForm;
class TKXMainForm;
class TKXRibbon;
class TKXRibbonGroup;
class TkMarktNotificationsForm;
class TTimeSeriesResultForm;
class TkmarktMainForm;
class TKmarktAutoOperation;
class TKmarktMainFormAuto;
class TKmarktTradeRuns;

// The bid and production table as the window sees it.
class IKmBidTable {
public:
    virtual ~IKmBidTable() = default;
    virtual QWidget* Widget() = 0;
    virtual void UpdateGridCols() = 0;
    virtual void UpdateGridData() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

// What the later parts of the trading module add to the window; an empty member leaves
// its step out.
struct TKmarktMainFormHooks {
    // The table in gbBids; DataChanged is the window's data-changed handler.
    std::function<std::unique_ptr<IKmBidTable>(TkmarktMainForm& Form, QWidget* Parent, std::function<void()> DataChanged)>
        CreateBidTable;
    // "Day ahead calculation" (FromButton false: the first showing's run).
    std::function<void(TkmarktMainForm& Form, bool FromButton)> DayAheadCalculation;
    std::function<void(TkmarktMainForm& Form)> RegulatingCalculation;
};
TKmarktMainFormHooks& KmarktMainFormHooks();

// The width a status panel needs to show Text whole.
int StatusPanelWidth(const QLabel& Panel, const QString& Text);

class TkmarktMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Takes the planning tool's main window, which it shows in the tab "Kalorimax" at its
    // first showing and owns from then on.
    explicit TkmarktMainForm(TKXMainForm* Planning, QWidget* parent = nullptr);
    ~TkmarktMainForm() override;

    TKXMainForm* Planning() const { return FPlanning; }
    // The automatic operation's timers and state (started at the first showing).
    TKmarktAutoOperation* AutoOperation() const;

    // --- operations of the other parts -----------------------------------------------------
    void UpdateBtnColors();
    void UpdateTimeSeriesButtons();
    // The time-series buttons of the interface in use, each action's data the series' id.
    QList<QAction*> TimeSeriesButtonActions() const;
    void BidTableDataChanged();

    // --- commands ----------------------------------------------------------------------------
    void btnSaveClick();
    void btnSaveAsClick();
    void btnKmarktConfClick();
    // "Add traded unit" (ribbon and menu).
    void btnAddTradedUnitClick();
    void btnSpotCalcClick(bool FromButton);
    // The schedule's run or the set-up dialog holds the calculation: no run by hand.
    bool ScheduleHoldsCalculation() const;
    void SayHeldBySchedule();
    void btnCalcRegulatingClick();
    void kmFileExitBarButtonClick();
    void kmHelpAboutBarButtonClick();
    void kmHelpBarButtonClick();
    void bbtnHelpKalorimaxClick();
    void btTeamViewerClick();
    void TimeSeriesButtonClick(uint32_t UID);
    void TradedUnitButtonClick(uint32_t UID);
    void DemandGroupButtonClick(uint32_t UID);
    void ReportButtonClick(TKVBaseReportForm* Report);
    void editDayAheadBidTypePropertiesChange();
    void editDemandGroupRadioGroupPropertiesChange();
    void layoutSiteActiveChildChanged(int Index);

    // The help file of a base name ("KaloriMarkthlp"), or empty when there is none.
    static QString HelpFileName(const QString& BaseName);

    // --- run-time fields -----------------------------------------------------------------------
    TTimeSeriesResultForm* resForm = nullptr;
    TKVBaseReportForm* opeIncome = nullptr;
    int32_t SecToNexAutocalc = 0;
    bool dayAHeadNotiFlag = false, PrimaryNotiFlag = false, RegNotiFlag = false;
    bool FLeakCheck = false;
    std::unique_ptr<IKmBidTable> bidTable;
    // The day-ahead and regulating runs of this window (made by the run hooks).
    std::unique_ptr<TKmarktTradeRuns> Runs;
    TkMarktNotificationsForm* notiTable = nullptr;
    TReportSpecifier& ReportSpecifier;
    QString sbAutoCalcStr, sbAutoUpdateProvStr;
    TDateTime LastCalculated = 0;
    bool CalculationInProgress = false, CalcPostponeFormActive = false, ProviderUpdateInProgess = false,
         ProviderUpdatePostponeFormActive = false;
    int32_t mrResultCalc = 0, mrResultProviderCalc = 0;
    TDateTime LastEndOfAutoCalculateOrProviderUpdate = 0;
    // Whether the first showing ended the program (missing project, test calculation).
    bool EndedDuringShow() const { return FEndedDuringShow; }
    int ExitCode() const { return FExitCode; }

    // --- layout (the names the journeys and tests look for) -------------------------------------
    QTabWidget* layoutSite = nullptr;
    QWidget* dpTrade = nullptr;
    QWidget* dpKalorimax = nullptr;
    QGroupBox* gbBids = nullptr;
    QGroupBox* gbNoti = nullptr;
    QGroupBox* gboxGraphics = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QSplitter* cxSplitter2 = nullptr;
    QLabel* sbPanels[3] = {};
    TKXRibbon* kmarktRibbon = nullptr;
    QMenuBar* barMainMenu = nullptr;
    QToolBar* barTimeSeries = nullptr;
    QToolBar* barCalcButtons = nullptr;
    QMenu* kmFilesBarSubItem = nullptr;
    QMenu* kmSettingsSubItem = nullptr;
    QMenu* btnTradedUnits = nullptr;
    QMenu* btnDemandGroups = nullptr;
    QMenu* btnReports = nullptr;
    QMenu* kmHelpSubItem = nullptr;
    QMenu* bsiDemandGroups = nullptr;
    QAction* btnSpotCalc = nullptr;
    QAction* btnCalcRegulating = nullptr;
    QWidget* editDemandGroupRadioGroup = nullptr;
    QButtonGroup* FDemandChoices = nullptr;
    QList<QComboBox*> FBidTypeBoxes;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildWindow();
    void BuildMenus();
    void FormShow();
    // The first showing from the project on (steps 8 to 18).
    void FormShowProject();
    void ApplyInterface();
    void CopyMainRibbonTabs();
    void ReadProviderVariables(const QString& ProjectFile);
    void TrimBeforeSave();
    // The shared frame of the editor commands around the node's modal dialog.
    void EditInDialog(class TKVBaseData* Item, const std::function<void()>& Refresh);
    void EndDuringShow(int Code);
    // The message loop ends once the window is gone (with the other top-level windows).
    void EndProgram();
    // The new interface's ribbon is used (the older one: menus and bars).
    bool NewUI() const;

    TKXMainForm* FPlanning = nullptr;
    std::unique_ptr<TKmarktMainFormAuto> FAuto;
    bool FShown = false;
    bool FEndedDuringShow = false;
    bool FPlanningClosed = false;
    int FExitCode = 0;
    TKXRibbonGroup* subgrpHomeReports = nullptr;
    TKXRibbonGroup* subgrpTSTimeseries = nullptr;
    TKXRibbonGroup* subgrpTSDemands = nullptr;
    TKXRibbonGroup* subgrpTSBids = nullptr;
};

// The one trading main window of the process, or nullptr.
extern TkmarktMainForm* kmarktMainForm;

// The copier of ribbon tabs: a new group of Ribbon's tab Tab with links to the source's
// commands (buttons, sub-menus; separators are left out).
void CopyItemLinks(TKXRibbonGroup& Target, const QList<QAction*>& Source);

// The window's hooks in the program: the main-window factory for a start as the trading
// program, the report gathering and the calculation-cancelled flag.
void RegisterKmarktMainForm();

// The window's bid table and its two calculation runs (KmarktMainFormRuns.cpp).
void RegisterKmarktMainFormRuns();
// The window's one run object, with its window side filled (made at the first call).
TKmarktTradeRuns& KmarktMainFormRunsOf(TkmarktMainForm& Form);

}  // namespace kx
