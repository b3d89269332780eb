// The program's main window: it owns the open project's alternatives (one data main
// window per alternative in the tabs of pcDataForms), builds the first alternative
// "Reference" with one site at its first showing, offers to recover an auto-backup,
// acts on the command line (a project to open, an XML command file, a test
// calculation) and is the process-wide IKVDataUIHandler of report, graph and data
// windows. The ribbon here is a minimal shell of tabs and grouped buttons.
#pragma once

#include "app/CommandLine.h"
#include "app/ProjectFileLock.h"
#include "document/NeighbourServices.h"
#include "foundation/KXAppContext.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QTabWidget;
class QTemporaryDir;
class QToolBar;
class QToolButton;
class QTreeView;
class QPoint;
class QResizeEvent;

namespace kx {

class TKVMain;
class TKVSubData;
class TKXDataMainWindowBase;
class TKXRibbon;
class TReportsRibbon;

// True while a project is being loaded (the site editor keeps its diagram still).
extern bool ProjectLoadingFlag;

// Where an open command came from (a cancelled dialog of the backstage reopens it).
enum class TLoadSender { lsOther, lsBackstage, lsRecentPage };

class TKXMainForm : public QMainWindow, public IKVDataUIHandler {
    Q_OBJECT
public:
    // Window messages the window posts to itself (user-defined base 1024 + 300, + 301).
    static constexpr int WM_MAINFORM_STARTUP = 1324;
    static constexpr int WM_MAINFORM_CREATED = 1325;

    // The window's creation (FormCreate).
    explicit TKXMainForm(QWidget* parent = nullptr);
    ~TKXMainForm() override;

    // IKVDataUIHandler
    void ShowGraphical(bool aForceOverview) override;
    void Refreshdata() override;
    void UpdateDataTree() override;
    void SetMainCaption() override;

    // --- project ----------------------------------------------------------------------
    // Back to one unnamed alternative "Reference" with empty categories.
    void CreateNewProject();
    // Loads a project file into the alternatives; false (reported) when it cannot be read.
    bool LoadProject(const QString& FileName, bool IsBackup);
    // A new alternative with its tab and data main window (the project list's callback
    // during a load).
    TKVMain* CreateAlternative(bool DuringLoad, int32_t BasedOnNdx);
    void UnMarkDataChanged();
    void UpdateErrButton();
    // Binds the report buttons of the ribbon to the registered reports and hides the
    // groups of "Reports" without an enabled button.
    void UpdateRibbonReports();
    TReportsRibbon* ReportsRibbon() const { return FReportsRibbon; }

    // --- file commands ----------------------------------------------------------------
    // The open command: a file dialog, then the load here or in a further instance.
    void LoadBtnClick(TLoadSender Sender = TLoadSender::lsOther);
    void LoadRecentFile(const QString& FileName);
    // Where the next open or save dialog starts (the recent-folders page sets it).
    void SetDialogFolder(const QString& Folder) { FDialogFolder = Folder; }
    // A file to open goes to a further instance while this one holds a named or a
    // changed project (never in a command-file run).
    bool DoOpenNewKXInstance();
    void SaveBtnClick() { SaveProject(false); }
    void Saveprojectas1Click() { SaveProject(true); }
    // True when the project was written; a cancelled dialog or a failed write leaves
    // the project, its file name and the file on disk as they were.
    bool SaveProject(bool SaveAs);
    // A command-file job's save: no dialog and no question; the job's hold of the project
    // lasts through the write and is taken again on the saved file (another lock is given
    // up for the write and held on Target afterwards). Raises with the reason; the file on
    // disk is then as before and the project's name unchanged.
    void SaveProjectForJob(const QString& Target);
    // A command-file job's hold of its project from its load to its save
    // (TProjectFileLock::HoldForJob, waiting up to JobProjectWaitMs for another job);
    // empty when held, else why not. The load of a held project tests no lock.
    QString HoldProjectForJob(const QString& FileName);
    bool HoldsProjectForJob(const QString& FileName) const { return FLock.HeldForJob(FileName); }
    void EndProjectJobHold() { FLock.EndJobHold(); }
    static constexpr int JobProjectWaitMs = 10 * 60 * 1000;
    // Ends an unattended run with this exit code: the window closes (during its first
    // showing the program then ends without entering its message loop).
    void EndUnattendedRun(int ExitCode);
    // Closes the project (after the save question) into a new one with one site.
    // False when the user kept it.
    bool CloseBtnClick();
    void FileCloseClick();
    void fileNewBarButtonClick();
    bool DataChanged();
    void MarkDataChanged();
    void AddToRecentFiles(const QString& FileName);
    // Whether a data item may take a new name: below the categories of the plant
    // (base ids below 750), while the automatic check is on, the name must not be a
    // symbol or a function of the payment formulas already. False is reported.
    bool TestNameOK(const QString& ATestString, TKVSubData* ASubData, bool Silent);
    bool FileReadOnly() const { return FFileReadOnly; }
    const TProjectFileLock& ProjectLock() const { return FLock; }
    // "QuickAccess.ini" in the program's data folder.
    static QString QuickAccessIniFile();
    // Starts the program's own executable again with these arguments, or the launcher
    // of MainFormServices when one is set (tests look at the arguments there).
    static bool LaunchFurtherInstance(const QStringList& Args);

    // --- state other parts read -----------------------------------------------------------
    QString CurrentFile() const { return FCurrentFile; }
    void SetCurrentFile(const QString& Value);
    QString OldProjectFile() const { return FOldProjectFile; }
    QString BackupOrigFilename() const { return FBackupOrigFilename; }
    QString AppMainHeader() const { return FAppMainHeader; }
    void SetAppMainHeader(const QString& Value) { FAppMainHeader = Value; }
    // The older interface's menu bar and its bar "Custom 1".
    QMenuBar* MainMenuBar() const { return FMainMenu; }
    QToolBar* Custom1Bar() const { return FCustom1; }
    // The project's name and the caption head ("Plant - Kalorimax 5.1"), or the head alone.
    QString ApplicationTitle() const { return FApplicationTitle; }
    QString ReportZoom() const { return FReportZoom; }
    bool NoStartFormCMD() const { return FFlags.NoStartForm; }
    const TKXCommandLineFlags& Flags() const { return FFlags; }
    int32_t SelLangNdx() const { return FSelLangNdx; }
    TLoggingType XMLLoggingType() const { return KXAppContext().XMLLoggingType(); }
    bool XMLIsCalculating() const { return FXMLIsCalculating; }
    void SetXMLIsCalculating(bool Value) { FXMLIsCalculating = Value; }
    bool LocalFormDataChanged() const { return FLocalFormDataChanged; }
    bool DuringCloseProject() const { return FDuringCloseProject; }
    bool ForceCalculation() const { return FForceCalculation; }
    // Set: the next calculation run is forced (the report click's).
    void SetForceCalculation(bool Value);
    const QStringList& MRUProjects() const { return FMRUProjects; }
    const QStringList& MRUPDates() const { return FMRUPDates; }
    TKXDataMainWindowBase* DataFormOf(TKVMain* Alt) const { return FDataForms.value(Alt); }
    QTabWidget* DataFormsPages() const { return pcDataForms; }
    TKXRibbon* Ribbon() const { return ribbonMain; }
    // Ribbon groups shown in another window's ribbon (the trading program's): their
    // items are found there.
    QList<QPointer<QWidget>> LentRibbonGroups;
    // The widget of that name in the window or in a lent ribbon group.
    template <class T>
    T* FindRibbonWidget(const QString& Name) const
    {
        if (T* w = findChild<T*>(Name)) return w;
        for (const QPointer<QWidget>& g : LentRibbonGroups)
            if (g)
                if (T* w = g->findChild<T*>(Name)) return w;
        return nullptr;
    }
    QMenu* LanguageMenu() const { return Language1; }

    // --- calculation commands (MainFormCalculate.cpp) ------------------------------------
    // Calculates the current alternative and shows its first report.
    void bbtnCalculateClick();
    // Calculates every alternative in turn; the current one is current again afterwards.
    void bbtnCalculateAllClick();
    // True when a calculation must not start: an overview keeps its edits, or the user
    // cancels the warning question. AKVMain nullptr: every alternative.
    bool ExitWhenWarning(TKVMain* AKVMain);
    void sbuForceCalcClick();
    void btAbortClick();
    void btAbortAllClick();
    void bbtnOptimizeClick();
    void MarketCalc1Execute();
    void bbCheckUseMilpClick();
    void bbCalcMethodClick();

    // --- alternatives and their tabs (MainFormAlternatives.cpp) -------------------------------
    // A copy of the reference as a new alternative.
    void btCreateAlternativeClick();
    // A new alternative as a copy of the alternative of tab PageIndex; nullptr when refused.
    TKVMain* AddAlternative(int32_t PageIndex);
    void UpdateAlternativeTabCaptions();
    void UpdateAlternativeControls();
    void Clone1Click();
    void Rename1Click();
    void Delete1Click();
    void Saveas1Click();
    // The active tab closes (its alternative deleted after the question); false: kept.
    bool pcDataFormsCanCloseEx(int Index);
    // Makes the alternative of tab NewIndex current; false (and the previous one current
    // again) when an overview keeps its edits.
    bool pcDataFormsPageChanging(int NewIndex);
    // The tab popup at a position of the tab bar (nothing outside the tabs).
    void pcDataFormsContextPopup(const QPoint& Pos);
    QMenu* AlternativePopup() const { return pmAlternative; }
    // The data main window of the current alternative (nullptr before there is one).
    TKXDataMainWindowBase* GetDataForm() const;
    QTreeView* TreeView1() const;
    QTreeView* TreeView2() const;
    bool TryToCloseOverview();
    void UpdateOverview(TKVSubData* DataToFocus);
    // Whether the tab of alternative Index is drawn as holding errors.
    bool AlternativeTabMarked(int Index) const;
    void FormResize();
    // What the alternatives' delete commands do around a deletion.
    void BeforeDeleteData(TKVMain& Alt, TKVSubData* Node);
    void AfterDeleteData(TKVMain& Alt);

    // The exit code of the program once the window has closed: 0, or 1 after a
    // test calculation that could not load or calculate its project.
    int ExitCode() const { return FExitCode; }
    // The window ran a test calculation and closed itself during its first showing.
    bool ClosedDuringShow() const { return FClosedDuringShow; }
    // Shows the window as the user left it at the last close (kept on the screen),
    // maximised at the first start.
    void ShowAsLeft();

    // The language buttons (their tag is the index of the item in the language menu).
    void LanguageButtonClick(int Tag);

    // --- small commands and the command table (MainFormCommands.cpp) ------------------
    void About1Click();
    // Prints / copies the report the data main window shows.
    void PrintButtonClick();
    void CopyButtonClick();
    void bbtnShowLogReportClick();
    // Closes the project and runs an XML command file the user picks.
    void ReadXmlBarBtnClick();
    // The project identification item's dialog at a page (0 main settings, 1 calculation
    // method, 2 advanced, 3 measuring units, 4 meta data).
    void OpenProjectIDDialog(int Page);
    // The options window: at Page with the language menu from a bar button, else page 0.
    void Options1aClick(int Page, bool FromBarButton);
    void AddOnlineNCARSpeedButtonClick();
    void Automaticallycheckforupdates1Click();
    void FileExitItemClick();
    // Raises a proposed width to the data main window's left panel and splitter + 628.
    void FormCanResize(int& NewWidth);
    void UncheckReportButtons();
    void Sendproject1Click();
    void sbCopyIputWindowToClipboardClick();
    void sbtnCalculatorClick();
    void bbExternalConditionsClick();
    void bbEconomyClick();
    void bbFinancingClick();
    void bbtnOperationStrategyClick();
    // The export of the first report-tree node of that report id.
    void ExportReportById(int32_t ReportID);
    void barbtnQuickandDirtyClick();
    // The compare overview of the alternatives; the main window has the focus afterwards.
    void bbtCompareOverviewClick();
    void bbtToggleFuelBusClick();
    void windowBarSubItemClick();
    // A result chart or report preview shown or hidden: the lists of open windows and the
    // ribbon's "Already Open Reports" follow at once, not at the next activation of this
    // window, which a click into the ribbon causes (the relaid ribbon took that click).
    void WatchListedWindow(QObject* Watched, QEvent* e);
    void ShowHelpContext(int Context);
    void TutorialsOnline1Click();
    void btTeamViewerClick();
    void bbtOpenBetaMailClick();
    void bbtCopyBetaMailClick();
    // The body of the beta-feedback mail ("%0D%0A" line breaks).
    static QString BetaMailBody(const QStringList& Statistics, const QString& SkinName, const QStringList& Tags);
    void bbtOpenTipPathClick();
    void acExternalCondChangeExecute();
    // One message per further occurrence of an id in the current alternative.
    void CheckForDublicateUniqueIDs();
    // The form register's and the report register's ids and names into one text file.
    bool WriteFormAndReportIds(const QString& FileName);
    // Before a language change: true when the program is to restart.
    bool BeforeLanguageChange();
    bool TestCalcStop() const { return FTestCalcStop; }
    void ApplyMinimumWidth();
    // The old menu's recent files: the first nine of this session's list.
    void RefreshMRUBarList();
    // The colour of the next diagram component: the colour last chosen in an editor, or
    // that of an item synchronised from the reference.
    int32_t TempComponentColor = 0;
    // The look-and-feel skin last applied from the look-and-feel choice (no skin name:
    // the standard look) and its look-and-feel kind.
    const QString& LookAndFeelSkinName() const { return FLookAndFeelSkinName; }
    int32_t LookAndFeelKind() const { return FLookAndFeelKind; }

signals:
    // The window's close was accepted (its questions answered): the program ends.
    void Closed();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Closes once the command waiting further down the stack has returned.
    void DeferClose();
    bool eventFilter(QObject* Watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildWindow();
    void ReadLanguages();
    void FormShow();
    void HandleStartUpMessage();
    void RunTestCalculation();
    void ApplyUserInterface();
    TKXDataMainWindowBase* NewDataMainView(TKVMain& Alt);
    // The document's tree hooks reach the data main window of the alternative.
    void InstallDataTreeHooks();
    // What the project document asks of the main window (caption, error button,
    // cursor, messages, the flags it reads); taken back when the window goes.
    void InstallDocumentHooks();
    void RemoveDocumentHooks();
    // Before the project's trees are emptied as a whole (the project list frees them
    // without the tree hooks): every alternative's views let go of all its nodes.
    void ReleaseProjectViews();
    void NameAlternativeTabs();
    void AddFirstSite();
    bool FormCloseQuery();
    // The row of state buttons sits in the bottom-right corner of the data forms, the
    // margin above the status row when that is shown.
    int BottomRowMargin() const;
    void PlaceBottomRowButtons();
    void BuildFileCommands();
    void BuildReportsTab();
    // The main window's own commands on the Reports tab (after the command table).
    void BuildReportToolButtons();
    QString DialogStartFolder() const;
    void StoreDialogFolder(const QString& ChosenFile);
    // The load's parts around the project list's reading (MainFormLoad.cpp).
    void StartLoadTimings();
    void StopLoadTiming(const char* Entry);
    void PrepareProjectLoad();
    void AbandonProjectLoad();
    void LoadAlternativesIntoWindow(const QString& FileName);
    void FinishProjectLoad();
    // What a new project gets beyond its empty categories: currency, unit template,
    // carriers of the demand types, the mixed-integer solver.
    void CompleteNewProject();
    void ShowFuelBusFromProject(TKVMain& Alt);
    // The command table (MainFormCommands.cpp).
    void BuildCommandTable();
    // The desktop's usual keys (Ctrl+N, Ctrl+O, Ctrl+S, F1, ...) on the commands they name.
    void BuildStandardShortcuts();
    void OpenDataLevelDialog(TKVSubData* SD, const char* RefreshAction);
    void RebuildLanguageList();
    // The calculation and alternatives' commands on the ribbon, the tab popup and the
    // abort buttons of the status row.
    void BuildCalcCommands();
    void BuildAlternativeCommands();
    void InstallDeleteCallbacks(TKVMain& Alt);
    // The report of the alternative's report tree a calculate command shows, selected.
    void SelectFirstReport(TKXDataMainWindowBase& View);
    // The commands frozen while an operation runs: everything, or during a calculation
    // only what must not run beside it (the reports and the data stay to look at).
    void ApplyStatusFreeze();
    // The current alternative is the one of the data tab shown (a person may have
    // switched tabs while a calculation ran).
    void FollowShownDataTab();
    // One alternative calculated as the calculate commands do (ForceCalculation around
    // the report click, cleared also when an exception passes).
    void CalculateShowingFirstReport(TKXDataMainWindowBase& View);
    void DataFormsTabChanged(int Index);
    // The active tab may be left: no overview of it keeps its edits.
    bool MayLeaveDataTab();

    TKXCommandLineFlags FFlags;
    QString FCurrentFile;
    QString FOldProjectFile;
    QString FBackupOrigFilename;
    QString FAppMainHeader;
    QString FApplicationTitle;
    QString FReportZoom;
    QHash<TKVMain*, TKXDataMainWindowBase*> FDataForms;
    TProjectFileLock FLock;
    TReportsRibbon* FReportsRibbon = nullptr;
    bool FFileReadOnly = false;
    QString FDialogFolder;  // where the open and save dialogs start
    QStringList FMRUProjects, FMRUPDates;
    int32_t FSelLangNdx = -1;
    bool FXMLIsCalculating = false;
    // The copies "Send project" hands to the mail client, which reads them after the
    // command has ended: kept until the window goes at the program's end.
    std::unique_ptr<QTemporaryDir> FSentCopies;
    int32_t FSentCount = 0;
    bool FLocalFormDataChanged = false;
    bool FDuringCloseProject = false;
    bool FForceCalculation = false;
    // Set when the window comes back from being minimised: its next activation raises
    // the report windows that were over it (they are not minimised with it).
    bool FRaiseReportsOnActivation = false;
    // The calculation runs made when a calculate command set ForceCalculation: the
    // forced calculation is the first one after it, not every one while it is set.
    int FForceRunsAtStart = 0;
    // "Abort All" was pressed during "Calculate all" (the status service clears its own
    // flag whenever a status is shown again).
    bool FAbortAllPressed = false;
    // The status service froze the commands; during a calculation, the widgets that
    // ApplyStatusFreeze disabled itself (enabled again when it ends).
    bool FStatusFrozen = false;
    QList<QPointer<QWidget>> FRunFrozen;
    int FActiveDataTab = 0;
    bool FChangingTab = false;
    bool FTestCalcStop = false;
    bool FShown = false;
    bool FCloseDeferred = false;
    bool FClosedDuringShow = false;
    int FExitCode = 0;

    // Widgets (the names the other parts and the tests look for).
    TKXRibbon* ribbonMain = nullptr;
    QMenuBar* FMainMenu = nullptr;  // "Main Menu" of the old user interface
    QToolBar* FCustom1 = nullptr;   // "Custom 1"
    QMenu* Language1 = nullptr;
    QActionGroup* FLanguageGroup = nullptr;
    QTabWidget* pcDataForms = nullptr;
    QWidget* cxGroupBox1 = nullptr;
    QWidget* panStatus = nullptr;
    QWidget* panBottomRowButtons = nullptr;
    QToolButton* btBRError = nullptr;
    QToolButton* btBRWarnings = nullptr;
    QProgressBar* PBarCalc = nullptr;
    QLabel* lbStatus = nullptr;
    QList<QLabel*> FStatusPanels;
    QToolButton* barbtnModifyFiles = nullptr;
    QToolButton* btTeamViewer = nullptr;
    QToolButton* bbtTeamViewer = nullptr;
    QToolButton* btBRUpdate = nullptr;
    QToolButton* bbCalcMethod = nullptr;
    QToolButton* PrintButton = nullptr;
    QToolButton* dxBarCompareSync = nullptr;
    QToolButton* btAbort = nullptr;
    QToolButton* btAbortAll = nullptr;
    QMenu* pmAlternative = nullptr;
    QComboBox* FLookAndFeel = nullptr;
    QString FLookAndFeelSkinName;
    int32_t FLookAndFeelKind = 1;
    void ApplyLookAndFeelSkin(const QString& SkinName, int32_t Kind);
    QWidget* mainBarUserManagerBar = nullptr;
    QTimer CalcTestTimer1;
};

// The question before a calculation of a project with warnings: the warnings it has.
QString WarningsQuestion(const QStringList& Warnings);
// The question before "Calculate All" when the alternatives are calculated by different
// methods, naming each alternative's; empty when they share one.
QString DifferentMethodsQuestion();
// The warnings of Alt a question before its calculation names: the last calculation's
// own warnings only when it was made by the method the alternative now has.
QStringList WarningsBeforeRun(TKVMain& Alt);

}  // namespace kx
