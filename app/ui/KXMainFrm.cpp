/*
 * Runs the program's main window: it builds the ribbon, the old menu and the data pages, and
 * opens, saves and closes the project shown in them. The project is a list of alternatives, the
 * first being the reference, and FDataForms pairs an alternative with its data window. The
 * constructor builds the controls and installs hooks through which the document core calls back;
 * the first show event then runs FormShow, which sets up an empty project and opens or calculates
 * what the command line names. Optional parts are reached through the callbacks in
 * MainFormServices, which are tested before they are called. Views have to let go of data nodes
 * before the project list is cleared, so the release calls come ahead of ClearData. Closing passes
 * through FormCloseQuery, which asks about unsaved data and empties the project, and the
 * destructor then takes down views, hooks and alternatives.
 */
#include "app/ui/KXMainFrm.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"

#include "app/MRUReaderWriter.h"
#include "app/StartStep.h"
#include "app/ProgramCalculation.h"
#include "app/QuantTestData.h"
#include "app/ui/DataMainWindow.h"
#include "app/ui/MainFormInternal.h"
#include "calcrun/RunTimingLoggers.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ReportsRibbon.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/ProjectIDRibbon.h"
#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportState.h"
#include "formula/KXArtExpression.h"
#include "foundation/ApplicationEvents.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/LocInit.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/DataProtectionPolicyFrm.h"
#include "foundation/ui/QELFormState.h"
#include "foundation/ui/QELUiUtils.h"
#include "foundation/ui/ShowStatusFrm.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <optional>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QActionGroup>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace kx {

// Raised at the start of LoadProject and lowered there when the user declines the read-only
// question.
bool ProjectLoadingFlag = false;

// The one table of optional callbacks, created at the first call and shared by the whole program.
// An entry that nobody has filled is an empty std::function, and calling that throws, so callers
// have to test an entry before using it.
TMainFormServices& MainFormServices()
{
    static TMainFormServices services;
    return services;
}

namespace {

// The languages the menu can offer: the built-in English texts and every language file
// found next to the program.
struct TMainFormLanguage {
    // The value stored as "LocalizerExt" and the key to the language file's name.
    const char* Extension;
    const char* Caption;
};
// "EXE" stands for the texts built into the program and needs no file, so ReadLanguages offers it
// always. The captions can hold letters outside Latin-1's ASCII part and are read as UTF-8 there,
// while the extensions are plain Latin-1.
const TMainFormLanguage MainFormLanguages[] = {
    {"EXE", "English"}, {"DAN", "Dansk"}, {"DEU", "Deutsch"}, {"FRA", "Fran\u00e7ais"}};

// The same key has to be used to queue and to free the starting message in FormShow, or the
// message would stay.
const char* const StartingStatusKey = "StartingKALO";
constexpr int StatusRowDelayMs = 1000;

// The project identification of the current alternative.
TProjectID* MainFormProjectID()
{
    // Null while the current alternative has no such calculation object, so callers test the
    // result before they use it.
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

// The text goes in as an argument of "%s" and not as the format itself, so a percent sign in a
// file name or an error message is printed as it stands.
void MainFormStdErr(const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); }

}  // namespace

// --- creation --------------------------------------------------------------------------

TKXMainForm::TKXMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("kxMain"));
    // The windows that place themselves over the main window (report previews, status,
    // messages) find it here.
    SetMainForm(this);
    // The order counts. BuildWindow creates the ribbon and the menu the others add to, and
    // BuildReportToolButtons looks commands up by name and leaves out those it does not find, so
    // it has to follow the builders that add them.
    BuildWindow();
    BuildFileCommands();
    BuildReportsTab();
    BuildCalcCommands();
    BuildCommandTable();
    BuildReportToolButtons();
    BuildStandardShortcuts();
    InstallDocumentHooks();
    TQELVerReg* reg = QELVerReg();
    TSettings* settings = Settings();

    // 1, 2
    CalcTestTimer1.stop();
    SetMainWindowIntf(this);
    // 3, 4
    std::optional<TStartStep> step(std::in_place,
                                   QStringLiteral("reading the languages from the settings file \"%1\"").arg(StartSettingsFile()));
    ReadLanguages();
    // The optional lets a step end here instead of at the end of the constructor; the same
    // variable is filled again for the later steps.
    step.reset();
    // 5
    TKVMainWindowState& state = MainWindowState();
    state.LoadDataObjectInProgress = false;
    state.LoadDataObjectInProgressFirst = false;
    state.CloneDataInProgess = false;
    state.CopyDataInProgess = false;
    state.SyncronizeInProgess = false;
    state.PropagatedRename = false;
    // Reset here only while there are no alternatives; LoadProject sets the factor back to 1 for
    // the project it opens.
    if (KVMainList().Count() == 0) EcoReportState().ValueFactor = 1;
    FForceCalculation = false;
    PrintButton->setEnabled(false);
    TReportSetupConfig::Construct();
    state.DuringReadProject = false;
    dxBarCompareSync->setVisible(false);
    // 8, 9
    step.emplace(QStringLiteral("reading the skin and the main window's placement from the settings file \"%1\"")
                     .arg(StartSettingsFile()));
    // The combo box is filled in the order of FillSkinList, and the index selected next is a
    // position in that same list, so the two must not be sorted or filtered differently.
    for (const TSkinIdentifier& skin : FillSkinList()) FLookAndFeel->addItem(skin.Caption);
    FLookAndFeel->setCurrentIndex(IndexOfStoredSkin(FillSkinList()));
    // Reads what the destructor saves under the same key. It comes before the off-screen test
    // further down, which judges the restored position.
    RestoreFormState(QStringLiteral("TKXMainForm"), this);
    step.reset();
    // 11
    FAppMainHeader = settings ? settings->ProductVersionMajorMinor() : QStringLiteral("Kalorimax");
    FApplicationTitle = FAppMainHeader;
    // No display name: Qt appends it to every window title on Linux, and this window's
    // caption names the product and the project itself.
    QGuiApplication::setApplicationDisplayName(QString());
    SetCurrentFile(QString());
    // 10, 12, 13: the first alternative with its data main window.
    SetCurrentKVMain(nullptr);
    // The current alternative was set to null just before, so that nothing reaches through it to
    // an alternative the list is dropping.
    KVMainList().Clear();
    TKVMain& first = KVMainList().Add();
    InstallDeleteCallbacks(first);
    SetCurrentKVMain(&first);
    // The hooks can be installed before a view exists: they look the view up at the time of the
    // call and do nothing while there is none.
    InstallDataTreeHooks();
    NewDataMainView(first)->FExpanding = false;
    BuildAlternativeCommands();
    UpdateAlternativeControls();
    // 14: the recent files as every instance left them.
    FMRUProjects.clear();
    FMRUPDates.clear();
    step.emplace(QStringLiteral("reading the recent-files list from the settings file \"%1\"").arg(StartSettingsFile()));
    // A recent-files list that cannot be read costs a warning in the log and not the start of the
    // program.
    try {
        for (const TMRUItem& item : TMRUReaderWriter().GetMRUItems()) {
            // FMRUProjects and FMRUPDates are parallel lists: entry i of one belongs to entry i of
            // the other, so both grow together.
            FMRUProjects << item.Location;
            // Kept as ISO text, which reads back whatever the regional date format.
            FMRUPDates << TMRUReaderWriter::IsoLocalText(DateTimeToLocalQDateTime(item.Date));
        }
    } catch (const Exception& e) {
        KXEventMessagelog().AddLineStamped(e.Message(), etWarning);
    }
    step.reset();
    // 15
    TExportConfig::Construct();
    if (settings)
        KXEventMessagelog().AddLineStamped(settings->ProductVersion() + QStringLiteral(" started"), etInfoSilent);
    // 16: a window stored off every screen comes back onto the work area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->virtualGeometry();
        const QRect work = screen->availableGeometry();
        const QRect r = frameGeometry();
        // A window is moved only when it lies wholly outside the virtual desktop; a partly visible
        // one stays. With a work area 1920 wide and a frame 1024 wide the new left edge is 960 -
        // 512 = 448. The maximum with 0 keeps a window larger than the work area from starting at
        // a negative position.
        if (r.left() > desk.right() || r.right() < desk.left() || r.top() >= desk.bottom() || r.bottom() < desk.top())
            move(std::max(0, work.width() / 2 - r.width() / 2), std::max(0, work.height() / 2 - r.height() / 2));
    }
    // 17
    FReportZoom = QStringLiteral("100");
    first.FUpdateAutomatic = true;
    // AutoCalc does more than calculate: UpdateErrButton collects errors and warnings, and
    // TestNameOK looks for duplicate names, only while it is on.
    if (settings) settings->AutoCalc = true;
    // 18
    FFlags = ReadCommandLineFlags();
    // FFlags has just been filled; the steps below that show, hide or enable controls depend on
    // it.
    if (settings) {
        settings->ReadCommandLineSwitches();
        settings->TestversionCMD = FFlags.Test;
    }
    // The settings object outlives this window, so it is reset as a whole before the flags are
    // applied and nothing stays from an earlier use.
    TKMarktTestSettings& kmarkt = KMarktTestSettings();
    kmarkt = {};
    kmarkt.UseFileStamp = FFlags.KMarktTestUseFileStamp;
    if (FFlags.KMarktTestMode) {
        kmarkt.TestMode = true;
        // A date that could not be read leaves the test mode on with TestNow as the reset left it.
        // Runs without a person get the message on the error stream, because nobody could close a
        // message box.
        if (FFlags.KMarktTestDateValid)
            kmarkt.TestNow = FFlags.KMarktTestDate;
        else if (FFlags.IsCalcAutoTest() || FFlags.XMLMod)
            MainFormStdErr(FFlags.KMarktTestDateError);
        else
            axsShowMessage(FFlags.KMarktTestDateError);
    }
    // 19
    barbtnModifyFiles->setVisible(FFlags.Test);
    if (!FFlags.Test) {
        // The service's host is a setting of the installation; without one nothing is written.
        const QString host = reg->AXReadString(QStringLiteral("Map"), QStringLiteral("OnlineData_Host"), QString(), false);
        if (!host.isEmpty())
            reg->AXWriteString(QStringLiteral("Map"), QStringLiteral("OnlineData_URL"),
                               QStringLiteral("http://") + host + QStringLiteral(":80/BIN"));
    }
    // 20
    const QString remote = reg->AXReadString(QStringLiteral("Kalorimax"), QStringLiteral("TeamViewerQuickSupport"),
                                             QStringLiteral("TeamViewerQS.exe"), true);
    // The stored name is taken relative to the program's own folder. An empty setting, or one that
    // names no existing file there, hides both buttons.
    const bool remoteThere = !remote.isEmpty() && QFileInfo(QCoreApplication::applicationDirPath() + QLatin1Char('/') + remote).isFile();
    btTeamViewer->setVisible(remoteThere);
    bbtTeamViewer->setVisible(remoteThere);
    // 21
    const bool trading = settings && settings->MainApplication == maKaloriMARKT;
    pcDataForms->tabBar()->setVisible(!trading);
    ribbonMain->Action(QStringLiteral("bbtnTradingConfiguration"))->setVisible(!trading);
    // 22
    FLookAndFeel->setVisible(FFlags.Debug);
    mainBarUserManagerBar->setVisible(FFlags.Debug);
    // 23: the ribbon's "Language" list mirrors the language menu.
    {
        auto* languageBarSubItem = ribbonMain->AddButton(QStringLiteral("Project Setup"), QStringLiteral("Language"),
                                                         QStringLiteral("languageBarSubItem"), QStringLiteral("Language"));
        languageBarSubItem->setPopupMode(QToolButton::InstantPopup);
        languageBarSubItem->setMenu(new QMenu(languageBarSubItem));
        const QList<QAction*> items = Language1->actions();
        // The index kept here is a position among the language menu's actions, the same numbering
        // LanguageButtonClick expects as its tag.
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isChecked()) FSelLangNdx = i;
        RebuildLanguageList();
    }
    // 24
    if (MainFormServices().StartUpdateCheck) MainFormServices().StartUpdateCheck(*this);
    // 25
    ribbonMain->setCurrentIndex(0);
    // A folder that is not the user's own is refused; the first backup reports it.
    try {
        reg->ForceAXFolder(reg->AXFiledataRoot());
    } catch (const Exception&) {
    }
    // 26
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(WM_MAINFORM_CREATED)));
}

// Takes the window down in a fixed order: the quick access bar, the placement and the view's
// parameters are saved while the controls still exist, then the views are deleted, then the tree
// hooks are cleared, and the alternatives go last because the views refer to them.
TKXMainForm::~TKXMainForm()
{
    // Tabs removed from here on change no alternative.
    FChangingTab = true;
    const TSettings* settings = Settings();
    // The bar is shown and loaded only in the new user interface, so it is written back only
    // there; a test calculation leaves the user's settings as they were.
    if (settings && settings->NewUICMD && !FFlags.TestCalc) SaveQuickAccessBar(QuickAccessIniFile(), *ribbonMain);
    RemoveDocumentHooks();
    FLock.Release();
    ClearMainWindowIntf(this);
    if (MainFormServices().CloseResultWindows) MainFormServices().CloseResultWindows();
    if (!FFlags.TestCalc) SaveFormState(QStringLiteral("TKXMainForm"), this);
    if (TKXDataMainWindowBase* v = FDataForms.value(CurrentKVMain())) v->SaveFormParamTomRegistry();
    // The data windows go before the project they show, and the tree hooks with them.
    for (TKVMain* alt : FDataForms.keys()) {
        // keys() returns a copy, so entries can be taken out during the loop. The entry leaves
        // FDataForms before its view is deleted; a hook called in between finds no view instead of
        // one that is half gone.
        TKXDataMainWindowBase* v = FDataForms.take(alt);
        ReleaseDataForms(*alt);
        alt->ReleaseReportForms();
        v->ForceCloseOverview();
        delete v;
    }
    // RemoveDocumentHooks leaves these tree hooks in place on purpose of order: deleting the views
    // above may still release nodes through them. They capture this window and have to be empty
    // before it is gone.
    TKVMainHooks& hooks = KVMainHooks();
    hooks.AddTreeEntry = nullptr;
    hooks.SelectTreeEntry = nullptr;
    hooks.ReleaseNodeViews = nullptr;
    hooks.UpdateTree = nullptr;
    hooks.UpdateOverview = nullptr;
    DataTreeObservers().SetNodeText = nullptr;
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
}

// Creates the controls and gives them their object names. FormShow, ApplyUserInterface and the
// ribbon's action lookup find them again by these names, so a name changed here has to be changed
// there too.
void TKXMainForm::BuildWindow()
{
    resize(1024, 720);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    ribbonMain = new TKXRibbon(central);
    layout->addWidget(ribbonMain);

    const QString setup = QStringLiteral("Project Setup");
    bbCalcMethod = ribbonMain->AddButton(setup, QStringLiteral("Calculation Method"), QStringLiteral("bbCalcMethod"),
                                         QStringLiteral("Analytic"));
    PrintButton = ribbonMain->AddButton(setup, QStringLiteral("Project"), QStringLiteral("PrintButton"),
                                        QStringLiteral("Print"));
    dxBarCompareSync = ribbonMain->AddButton(setup, QStringLiteral("Project"), QStringLiteral("dxBarCompareSync"),
                                             QStringLiteral("Compare and synchronise"));
    connect(dxBarCompareSync->defaultAction(), &QAction::triggered, this, [this] { bbtCompareOverviewClick(); });
    // The error and warning lists, shown only while they hold entries.
    for (const auto& [name, caption, hint] :
         {std::tuple{"dxBarButton1", "Errors", "Show errorlist"}, std::tuple{"bbtnWarning", "Warnings", "Show warninglist"}}) {
        QToolButton* b = ribbonMain->AddButton(setup, QStringLiteral("Lists"), QLatin1String(name), QLatin1String(caption));
        b->defaultAction()->setToolTip(QLatin1String(hint));
        b->defaultAction()->setVisible(false);
    }
    const QString help = QStringLiteral("Help");
    auto* autoCheck = ribbonMain->AddButton(help, QStringLiteral("Updates"), QStringLiteral("autoCheckUpdatesBarButton"),
                                            QStringLiteral("Automatically check for updates"));
    autoCheck->setCheckable(true);
    btTeamViewer = ribbonMain->AddButton(help, QStringLiteral("Support"), QStringLiteral("btTeamViewer"),
                                         QStringLiteral("Remote support"));
    const QString dev = QStringLiteral("Dev");
    barbtnModifyFiles = ribbonMain->AddButton(dev, QStringLiteral("Files"), QStringLiteral("barbtnModifyFiles"),
                                              QStringLiteral("Modify files"));
    TKXRibbonGroup* devSettings = ribbonMain->Group(dev, QStringLiteral("Settings"));
    auto* siteLink = new QLineEdit(devSettings);
    siteLink->setObjectName(QStringLiteral("bteSiteLink"));
    siteLink->setPlaceholderText(QStringLiteral("News link"));
    devSettings->AddItem(siteLink);
    auto* useDevApi = new QCheckBox(QStringLiteral("Use developmentAPI"), devSettings);
    useDevApi->setObjectName(QStringLiteral("chbUseDevAPI"));
    devSettings->AddItem(useDevApi);
    auto* copyRef = new QCheckBox(QStringLiteral("Allow copying from reference"), devSettings);
    copyRef->setObjectName(QStringLiteral("chbTSAllowCopyRef"));
    devSettings->AddItem(copyRef);
    auto* checkUpdates = new QCheckBox(QStringLiteral("Check for updates"), devSettings);
    checkUpdates->setObjectName(QStringLiteral("bcbAutoCheckUpdates"));
    devSettings->AddItem(checkUpdates);
    TKXRibbonGroup* skins = ribbonMain->Group(dev, QStringLiteral("Look and feel"));
    FLookAndFeel = new QComboBox(skins);
    FLookAndFeel->setObjectName(QStringLiteral("LookAndFeelCombo"));
    skins->AddItem(FLookAndFeel);
    mainBarUserManagerBar = ribbonMain->Group(dev, QStringLiteral("User manager"));
    mainBarUserManagerBar->setObjectName(QStringLiteral("mainBarUserManagerBar"));

    // The data forms with the status row below them; the row of state buttons floats
    // in the bottom-right corner above both.
    cxGroupBox1 = new QWidget(central);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* dataLayout = new QVBoxLayout(cxGroupBox1);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    pcDataForms = new TKXDataFormsPages(cxGroupBox1);
    pcDataForms->setObjectName(QStringLiteral("pcDataForms"));
    // The button gets its "+" in FormShow, which takes the corner widget to be a QToolButton.
    auto* newTab = new QToolButton(pcDataForms);
    newTab->setObjectName(QStringLiteral("pcDataFormsNewTab"));
    pcDataForms->setCornerWidget(newTab, Qt::TopRightCorner);
    dataLayout->addWidget(pcDataForms, 1);

    panStatus = new QWidget(cxGroupBox1);
    panStatus->setObjectName(QStringLiteral("panStatus"));
    auto* statusRow = new QHBoxLayout(panStatus);
    statusRow->setContentsMargins(4, 0, 4, 0);
    lbStatus = new QLabel(panStatus);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    PBarCalc = new QProgressBar(panStatus);
    PBarCalc->setObjectName(QStringLiteral("PBarCalc"));
    PBarCalc->setVisible(false);
    bbtTeamViewer = new QToolButton(panStatus);
    bbtTeamViewer->setObjectName(QStringLiteral("bbtTeamViewer"));
    bbtTeamViewer->setText(QStringLiteral("Remote support"));
    statusRow->addWidget(lbStatus, 1);
    statusRow->addWidget(PBarCalc);
    statusRow->addWidget(bbtTeamViewer);
    dataLayout->addWidget(panStatus);
    layout->addWidget(cxGroupBox1, 1);

    // The row is a child of the data area but is not added to its layout, so that it can float
    // above the pages. Its position is therefore set by hand in PlaceBottomRowButtons, after a
    // resize and whenever its buttons change.
    panBottomRowButtons = new QWidget(cxGroupBox1);
    panBottomRowButtons->setObjectName(QStringLiteral("panBottomRowButtons"));
    auto* bottom = new QHBoxLayout(panBottomRowButtons);
    bottom->setContentsMargins(0, 0, 0, 0);
    // The buttons start hidden, so the row takes up no room until one of them has something to
    // report.
    auto bottomButton = [this, bottom](const char* Name, const char* Caption, const char* Hint) {
        auto* b = new QToolButton(panBottomRowButtons);
        b->setObjectName(QLatin1String(Name));
        b->setText(QLatin1String(Caption));
        b->setToolTip(QLatin1String(Hint));
        b->setVisible(false);
        bottom->addWidget(b);
        return b;
    };
    btBRUpdate = bottomButton("btBRUpdate", "New Update!", "");
    btBRError = bottomButton("btBRError", "Errors", "Click to open errors");
    btBRWarnings = bottomButton("btBRWarnings", "Warnings", "Click to open warnings");
    cxGroupBox1->installEventFilter(this);
    // A filter on the application sees the events of the program's other objects too, which
    // WatchListedWindow needs, so the tests in eventFilter have to stay cheap. A resize of the
    // data area arrives twice, through this filter and through the one on the widget, and its
    // handling must bear being repeated.
    qApp->installEventFilter(this);
    // The bottom buttons trigger the ribbon's actions instead of having handlers of their own, so
    // both ways to the lists behave alike.
    connect(btBRError, &QToolButton::clicked, ribbonMain->Action(QStringLiteral("dxBarButton1")), &QAction::trigger);
    connect(btBRWarnings, &QToolButton::clicked, ribbonMain->Action(QStringLiteral("bbtnWarning")), &QAction::trigger);
    connect(ribbonMain->Action(QStringLiteral("dxBarButton1")), &QAction::triggered, this, [this] {
        // The errors are collected anew at the click, before the list opens, since the data may
        // have changed after the last check.
        if (TKVMain* alt = CurrentKVMain()) alt->PopulateErrorlist();
        if (MainFormServices().ShowErrorList) MainFormServices().ShowErrorList(*this, false);
    });
    connect(ribbonMain->Action(QStringLiteral("bbtnWarning")), &QAction::triggered, this, [this] {
        if (MainFormServices().ShowErrorList) MainFormServices().ShowErrorList(*this, true);
    });
    setCentralWidget(central);

    // The old user interface's menu bar and tool bar.
    FMainMenu = new QMenuBar(this);
    FMainMenu->setObjectName(QStringLiteral("Main Menu"));
    QMenu* file = FMainMenu->addMenu(QStringLiteral("&File"));
    // BuildFileCommands finds this menu as the first one in the bar and takes its first action to
    // be Exit, inserting the other commands before it. A menu or an action added ahead of these
    // would upset that.
    file->addAction(QStringLiteral("&Exit"), this, &TKXMainForm::FileExitItemClick)->setObjectName(QStringLiteral("FileExitItem"));
    QMenu* options = FMainMenu->addMenu(QStringLiteral("&Options"));
    Language1 = options->addMenu(QStringLiteral("&Language"));
    Language1->setObjectName(QStringLiteral("Language1"));
    QAction* autoCheckItem = options->addAction(QStringLiteral("Automatically check for updates"));
    autoCheckItem->setObjectName(QStringLiteral("Automaticallycheckforupdates1"));
    autoCheckItem->setCheckable(true);
    setMenuBar(FMainMenu);
    FCustom1 = addToolBar(QStringLiteral("Custom 1"));
    FCustom1->setObjectName(QStringLiteral("Custom 1"));

    auto* sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    // The fifth panel shows the update check's picture; a click on it checks again.
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(sbMain);
        panel->setObjectName(QStringLiteral("sbMainPanel%1").arg(i));
        // Panel 3 takes the spare width. In test mode LoadProject writes into it the version that
        // last saved the project.
        sbMain->addWidget(panel, i == 3 ? 1 : 0);
        FStatusPanels << panel;
    }
    setStatusBar(sbMain);
    // Hidden until FormShow decides; it appears only with the test flag.
    sbMain->setVisible(false);
}

// Fills the language menu with the languages that are present, ticks the one in use and stores its
// name and the list of known names. FSelLangNdx and the ribbon's language list are built later
// from the order made here.
void TKXMainForm::ReadLanguages()
{
    TQELVerReg* reg = QELVerReg();
    FLanguageGroup = new QActionGroup(Language1);
    FLanguageGroup->setExclusive(true);
    QString active = reg->AXReadString(QStringLiteral("Locales"), QStringLiteral("LocalizerExt"), QString(), false);
    // No stored extension means the built-in texts.
    if (active.isEmpty()) active = QStringLiteral("EXE");
    for (const TMainFormLanguage& l : MainFormLanguages) {
        const QString ext = QString::fromLatin1(l.Extension);
        if (ext != QLatin1String("EXE") && !QFileInfo(TLocalizer::LanguageFileName(ext)).isFile()) continue;
        QAction* a = Language1->addAction(QString::fromUtf8(l.Caption));
        a->setCheckable(true);
        a->setData(ext);
        // The comparison ignores case, so a stored "deu" ticks the entry "DEU". setChecked does
        // not raise triggered, so ticking an entry here does not write the setting.
        a->setChecked(ext.compare(active, Qt::CaseInsensitive) == 0);
        FLanguageGroup->addAction(a);
        // The choice is stored and takes effect at the next start.
        connect(a, &QAction::triggered, this, [ext] {
            QELVerReg()->AXWriteString(QStringLiteral("Locales"), QStringLiteral("LocalizerExt"), ext);
        });
    }
    // The stored language may have lost its file and so be missing from the menu. The first entry,
    // the built-in English, is then ticked, while the stored extension stays and takes effect
    // again once the file is back.
    if (!FLanguageGroup->checkedAction() && !Language1->actions().isEmpty()) Language1->actions().front()->setChecked(true);

    QStringList registered;
    reg->ReadStringList(QStringLiteral("RegisteredLanguages"), registered);
    QString ticked;
    for (QAction* a : Language1->actions()) {
        // Names are added but not removed, so a language whose file has gone stays in the
        // registered list.
        if (!registered.contains(a->text())) registered << a->text();
        if (a->isChecked()) ticked = a->text();
    }
    reg->AXWriteString(QStringLiteral("Locales"), QStringLiteral("ActiveLanguageName"), ticked);
    reg->WriteStringList(QStringLiteral("RegisteredLanguages"), registered);
}

// Tag is a position among the language menu's actions; one out of range is ignored. Triggering the
// action stores the choice through the connection made in ReadLanguages.
void TKXMainForm::LanguageButtonClick(int Tag)
{
    const QList<QAction*> items = Language1->actions();
    if (Tag < 0 || Tag >= items.size()) return;
    items[Tag]->trigger();
    FSelLangNdx = Tag;
}

// Creates the data window of an alternative, through the service if there is one and else as the
// plain base class, and adds it as a tab. The caller still has to switch off FExpanding and read
// the view's stored parameters.
TKXDataMainWindowBase* TKXMainForm::NewDataMainView(TKVMain& Alt)
{
    TKXDataMainWindowBase* view = MainFormServices().CreateDataMainWindow
                                      ? MainFormServices().CreateDataMainWindow(Alt, *this, pcDataForms)
                                      : new TKXDataMainWindowBase(Alt, pcDataForms);
    view->FMainCaptionUpdate = [this] { SetMainCaption(); };
    view->FMainUpdateErrorBtn = [this] { UpdateErrButton(); };
    // The key is the alternative's address, so the entry has to be taken out before the
    // alternative is deleted, as DropFurtherAlternatives and the destructor do.
    FDataForms.insert(&Alt, view);
    pcDataForms->addTab(view, Alt.GetAltName());
    // Only the active tab of an alternative other than the reference shows its close
    // button; a new tab does not become active by being added.
    QTabBar* bar = pcDataForms->tabBar();
    // A tab without a close button gives null here. With the reference active (index 0) no button
    // shows; with tab 2 active only the button of tab 2 does.
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget* close = bar->tabButton(i, QTabBar::RightSide))
            close->setVisible(i == pcDataForms->currentIndex() && i > 0);
    return view;
}

// --- IKVDataUIHandler ------------------------------------------------------------------

void TKXMainForm::ShowGraphical(bool aForceOverview)
{
    TKXAppContext& ctx = KXAppContext();
    // Runs without a person show no diagram. An open overview that refuses to close also ends the
    // call, so its input is not lost behind the diagram.
    if (ctx.IsCalcAutoTest() || ctx.XMLModCMD() || !TryToCloseOverview()) return;
    // More than one site: the diagram opens on the sites' overview.
    TKVMain* alt = CurrentKVMain();
    const TKVSubData* sites = alt ? alt->SubDataById(350) : nullptr;
    // One site opens the diagram itself unless the caller forces the overview; two or more always
    // open the overview.
    const bool forced = aForceOverview || (sites && sites->SubData().Count() > 1);
    if (MainFormServices().ShowMainDiagram) MainFormServices().ShowMainDiagram(forced);
    const TSettings* settings = Settings();
    if (settings && settings->NewUICMD) {
        if (QAction* a = ribbonMain->Action(QStringLiteral("acProjectIDClosed"))) a->trigger();
        UncheckReportButtons();
    }
}

void TKXMainForm::Refreshdata()
{
    // value() yields null for an alternative without a view, and also while no alternative is
    // current, so the call then does nothing.
    if (TKXDataMainWindowBase* v = FDataForms.value(CurrentKVMain())) v->Refresh();
}

void TKXMainForm::UpdateDataTree()
{
    // as_const keeps the loop from detaching, and so copying, the hash.
    for (TKXDataMainWindowBase* v : std::as_const(FDataForms)) {
        v->Refresh();
        v->UpdateDataTree();
    }
}

// Connects the document's tree events to the data windows. The lambdas look the window up by its
// alternative on each call, so windows can come and go without the hooks being set again. They
// hold this window's address and are cleared in the destructor.
void TKXMainForm::InstallDataTreeHooks()
{
    TKVMainHooks& hooks = KVMainHooks();
    hooks.AddTreeEntry = [this](TKVMain& Alt, TKVSubData* Parent, TKVSubData* Node) {
        TKXDataMainWindowBase* v = FDataForms.value(&Alt);
        // Without a view the answer is false: the entry was not added to a tree.
        return v && v->AddTreeEntry(Parent, Node);
    };
    hooks.SelectTreeEntry = [this](TKVMain& Alt, TKVSubData* Node, bool ExpandParent, bool EditText) {
        if (TKXDataMainWindowBase* v = FDataForms.value(&Alt)) v->SelectTreeEntry(Node, ExpandParent, EditText);
    };
    hooks.ReleaseNodeViews = [this](TKVMain& Alt, TKVSubData* SD) {
        // The edit forms go first, then the graph windows and last the tree's own node; all three
        // have to be done before the node's data is freed.
        ReleaseDataFormNodes(Alt, SD);
        // graph windows of the node's items close before the items go
        if (BaseFormHooks().ReleaseNodeGraphs) BaseFormHooks().ReleaseNodeGraphs(SD);
        if (TKXDataMainWindowBase* v = FDataForms.value(&Alt)) v->ReleaseNode(SD);
    };
    hooks.UpdateTree = [this](TKVMain& Alt) {
        if (TKXDataMainWindowBase* v = FDataForms.value(&Alt)) v->Refresh();
    };
    hooks.UpdateOverview = [this](TKVSubData* SD) {
        // This hook is given no alternative, so the update goes to the window of the current one.
        if (TKXDataMainWindowBase* v = FDataForms.value(CurrentKVMain())) v->UpdateOverview(SD);
    };
    // A renamed node is in the tree of the alternative whose root holds it.
    DataTreeObservers().SetNodeText = [this](TKVSubData* Node, const QString&) {
        // Climbs from the renamed node to the topmost one and compares the collection that holds
        // it with the root collection of each alternative, by address. A null node matches
        // nothing.
        const TKVSubData* top = Node;
        while (top && top->GetOwner()) top = top->GetOwner();
        for (auto it = FDataForms.cbegin(); it != FDataForms.cend(); ++it)
            if (top && top->Collection() == &it.key()->Root()) it.value()->NodeTextChanged(Node);
    };
}

// Gives the document core its ways back into the window for captions, error marks, saving and
// questions. The lambdas capture this window, so a hook added here needs its counterpart in
// RemoveDocumentHooks.
void TKXMainForm::InstallDocumentHooks()
{
    TKVMainHooks& hooks = KVMainHooks();
    // A project read from a ".~" copy is saved under a new name.
    hooks.SaveProjectAs = [this] { SaveProject(true); };
    hooks.TestNameOK = [this](const QString& Name, TKVSubData* SD, bool Silent) { return TestNameOK(Name, SD, Silent); };
    hooks.SetMainCaption = [this] { SetMainCaption(); };
    DataTreeObservers().RefreshCaption = [this] { SetMainCaption(); };
    hooks.Refreshdata = [this] { Refreshdata(); };
    hooks.UpdateErrButton = [this] { UpdateErrButton(); };
    hooks.SetErrButtonVisible = [this](bool Visible) {
        ribbonMain->Action(QStringLiteral("dxBarButton1"))->setVisible(Visible);
        btBRError->setVisible(Visible);
        if (Visible) PlaceBottomRowButtons();
    };
    hooks.MainFormVisible = [this] { return isVisible(); };
    hooks.RedrawMainForm = [this] { update(); };
    // The core brackets its long operations; the cursors stack, so nested ones balance.
    hooks.SetBusyCursor = [](bool Busy) {
        if (Busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    // Forced is the calculation that the calculate command's report click makes; the
    // show-report operation asks again once it has calculated.
    hooks.ForceCalculation = [this] { return FForceCalculation && ProgramCalculationRuns() == FForceRunsAtStart; };
    hooks.ProjectClosing = [this] { return FDuringCloseProject; };
    // A count of 1 is worded as "one alternative", a count of 3 as "3 alternatives". Only Yes
    // starts the calculation; an answer of another kind counts as No.
    hooks.ConfirmCalculationForResults = [](int32_t Count) {
        const QString which = Count == 1 ? QStringLiteral("one alternative") : QStringLiteral("%1 alternatives").arg(Count);
        return axsMessageDlg(QStringLiteral("The project is calculated, but its file does not hold the hourly results "
                                            "this report shows. Calculate %1 again now?")
                                 .arg(which),
                             mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
    };
    hooks.UpdateWarningListVisibility = [this] { UpdateErrButton(); };
    // BuildWindow makes five panels, so 0 to 4 are valid and other numbers are ignored.
    hooks.SetStatusBarPanel = [this](int32_t Panel, const QString& Text, int32_t Width) {
        if (Panel < 0 || Panel >= FStatusPanels.size()) return;
        FStatusPanels[Panel]->setText(Text);
        FStatusPanels[Panel]->setFixedWidth(Width);
    };
    // An unattended run that met its first data error ends the program.
    DataTreeObservers().Terminate = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    BaseFormHooks().SetTempComponentColor = [this](int32_t Color) { TempComponentColor = Color; };
    OnApplySkin = [this](const QString& SkinName, int32_t Kind) { ApplyLookAndFeelSkin(SkinName, Kind); };
}

// The skins of the look-and-feel choice have no painter of their own here: a named skin
// takes the flat "Fusion" look, the standard look the platform's plain "Windows" style.
void TKXMainForm::ApplyLookAndFeelSkin(const QString& SkinName, int32_t Kind)
{
    FLookAndFeelSkinName = SkinName;
    FLookAndFeelKind = Kind;
    const QString style = SkinName.isEmpty() ? QStringLiteral("Windows") : QStringLiteral("Fusion");
    // Setting a style makes Qt polish the widgets again, so a style that is already in use is left
    // alone.
    if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) QApplication::setStyle(style);
}

// Undoes InstallDocumentHooks before the window goes: a hook left behind would call into a deleted
// window. The tree hooks are not touched here, because the views still need them while they are
// being deleted.
void TKXMainForm::RemoveDocumentHooks()
{
    TKVMainHooks& hooks = KVMainHooks();
    // The loop covers the hooks without arguments or result; those with other signatures have
    // other types and are cleared one by one.
    for (std::function<void()>* f : {&hooks.SaveProjectAs, &hooks.SetMainCaption, &hooks.Refreshdata,
                                     &hooks.UpdateErrButton, &hooks.RedrawMainForm, &hooks.UpdateWarningListVisibility,
                                     &DataTreeObservers().RefreshCaption, &DataTreeObservers().Terminate})
        *f = nullptr;
    hooks.TestNameOK = nullptr;
    hooks.SetErrButtonVisible = nullptr;
    hooks.MainFormVisible = nullptr;
    hooks.SetBusyCursor = nullptr;
    hooks.ForceCalculation = nullptr;
    hooks.ProjectClosing = nullptr;
    hooks.ConfirmCalculationForResults = nullptr;
    hooks.SetStatusBarPanel = nullptr;
    BaseFormHooks().SetTempComponentColor = nullptr;
    OnApplySkin = nullptr;
}

// Makes the views let go of every top-level node of every alternative. It has to run before the
// project list is cleared, or trees and forms would keep pointers to freed nodes.
void TKXMainForm::ReleaseProjectViews()
{
    const TKVMainHooks& hooks = KVMainHooks();
    // Without the hook no tree has been connected, and there is nothing to release.
    if (!hooks.ReleaseNodeViews) return;
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain& alt = *list.Items(i);
        TKVSubDataColl& top = alt.Root();
        for (int32_t j = 0; j < top.Count(); ++j) hooks.ReleaseNodeViews(alt, &top.Items(j));
    }
}

// Composes the window title and sets what depends on the same state. With the header "Kalorimax"
// and a changed file plan.kxpx the title becomes "Kalorimax  -  plan (Modified)"; further parts
// follow for a backup, read-only mode and a calculated project.
void TKXMainForm::SetMainCaption()
{
    const TKVMainWindowState& state = MainWindowState();
    if (QAction* send = ribbonMain->Action(QStringLiteral("sendProjectBarButton"))) send->setEnabled(!FCurrentFile.isEmpty());
    QAction* newProject = ribbonMain->Action(QStringLiteral("newBarButton"));
    // "New" is enabled by a named project or by unsaved changes; an untouched, unnamed project is
    // already a new one.
    bool newEnabled = false;
    QString caption = FAppMainHeader;
    if (FFlags.Test || FFlags.Beta) caption += QStringLiteral(" beta: ");
    if (!FCurrentFile.isEmpty()) {
        newEnabled = true;
        // completeBaseName drops the last extension only, so "plan.v2.kxpx" is shown as "plan.v2".
        caption += QStringLiteral("  -  ") + QFileInfo(FCurrentFile).completeBaseName();
    }
    if (!FBackupOrigFilename.isEmpty())
        caption += QStringLiteral("  ") + QStringLiteral("BACKUP of") + QStringLiteral("  -  ") +
                   QFileInfo(FBackupOrigFilename).completeBaseName();
    if (DataChanged() && !state.DuringReadProject) {
        newEnabled = true;
        caption += QStringLiteral(" (") + QStringLiteral("Modified") + QLatin1Char(')');
    }
    if (FFileReadOnly) caption += QStringLiteral("  (") + QStringLiteral("READ ONLY MODE") + QLatin1Char(')');
    try {
        if (TKVMain* alt = CurrentKVMain(); alt && !alt->CalcDataChanged())
            caption += QStringLiteral(" (") + QStringLiteral("Calculated") + QLatin1Char(')');
    } catch (const Exception&) {
        // The part is left out when the alternative cannot tell.
    }
    if (newProject) newProject->setEnabled(newEnabled);
    setWindowTitle(caption);
    // Kept apart from Qt's display name (see the constructor).
    FApplicationTitle = FCurrentFile.isEmpty()
                            ? FAppMainHeader
                            : QFileInfo(FCurrentFile).completeBaseName() + QStringLiteral(" - ") + FAppMainHeader;
    // The capacity optimiser decides capacities in the mixed-integer model only.
    if (const TProjectID* pid = MainFormProjectID())
        if (QAction* optimize = ribbonMain->Action(QStringLiteral("acOptimize"))) {
            // The command shows only with the mixed-integer solver, and can be used only if a
            // service for it is there as well.
            const bool milp = pid->UseMilpSolver();
            optimize->setVisible(milp);
            optimize->setEnabled(milp && bool(MainFormServices().ShowCapacityOptimiser));
            optimize->setToolTip(milp ? QStringLiteral("Optimize optimal capacities of conversion units, transmissions "
                                                       "and storages")
                                      : QString());
        }
}

// Keeps the window's file name and the one in the application context the same, so FCurrentFile
// should be set through this method alone. It does not refresh the title; callers do that with
// SetMainCaption.
void TKXMainForm::SetCurrentFile(const QString& Value)
{
    FCurrentFile = Value;
    KXAppContext().SetCurrentFile(Value);
}

// The answer is latched: once the list or the diagram has reported a change, FLocalFormDataChanged
// stays true until UnMarkDataChanged or a save resets it, even if the source of the change has
// been reset meanwhile.
bool TKXMainForm::DataChanged()
{
    const TKVMainList& list = KVMainList();
    FLocalFormDataChanged = list.DataChanged() || FLocalFormDataChanged || list.GraphicalChanged();
    return FLocalFormDataChanged;
}

void TKXMainForm::MarkDataChanged() { FLocalFormDataChanged = true; }

// Resets the marks of the current alternative only, together with the window's own. Where further
// alternatives can carry marks, the list's reset functions are needed too.
void TKXMainForm::UnMarkDataChanged()
{
    if (TKVMain* alt = CurrentKVMain()) {
        alt->ResetDataChanged();
        alt->ResetGraphicalChanged();
    }
    FLocalFormDataChanged = false;
    SetMainCaption();
}

void TKXMainForm::UpdateErrButton()
{
    // While a project is closing its data is being taken apart, so the errors must not be
    // collected from it.
    if (FDuringCloseProject) return;
    TKVMain* alt = CurrentKVMain();
    const TSettings* settings = Settings();
    // With automatic calculation off nothing is checked; both flags stay false and the marks
    // disappear.
    const bool checking = settings && settings->AutoCalc && alt;
    bool errors = false;
    bool warnings = false;
    if (checking) {
        alt->PopulateErrorlist();
        alt->PopulateWarningList();
        errors = !alt->ErrorList().isEmpty();
        warnings = !alt->WarningList().isEmpty();
    }
    ribbonMain->Action(QStringLiteral("dxBarButton1"))->setVisible(errors);
    ribbonMain->Action(QStringLiteral("bbtnWarning"))->setVisible(warnings);
    btBRError->setVisible(errors);
    btBRWarnings->setVisible(warnings);
    // isHidden tells whether the button itself was hidden, while isVisible would also be false
    // when a parent is not showing. The row has to be placed for the update button too, even
    // without errors.
    if (errors || warnings || !btBRUpdate->isHidden()) {
        btBRError->setStyleSheet(QStringLiteral("QToolButton { color: #c00000; }"));
        PlaceBottomRowButtons();
        panBottomRowButtons->raise();
        panBottomRowButtons->update();
    }
    if (MainFormServices().RefreshErrorList) MainFormServices().RefreshErrorList(*this);
    // The tabs of alternatives with errors are drawn marked.
    pcDataForms->tabBar()->update();
}

// With a status row 24 pixels high the margin is 29, with the row hidden it is 5, which keeps the
// buttons clear of the row.
int TKXMainForm::BottomRowMargin() const { return 5 + (panStatus->isHidden() ? 0 : panStatus->height()); }

// The row's size depends on which buttons show, so it is fitted first. With a margin of 29, a 120
// by 30 row in a 1000 by 600 area goes to 851, 541.
void TKXMainForm::PlaceBottomRowButtons()
{
    panBottomRowButtons->adjustSize();
    const int m = BottomRowMargin();
    panBottomRowButtons->move(cxGroupBox1->width() - panBottomRowButtons->width() - m,
                              cxGroupBox1->height() - panBottomRowButtons->height() - m);
}

// Watches events without consuming them: whatever is done here, the event is passed on to the base
// class and reaches its target.
bool TKXMainForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) WatchListedWindow(Watched, e);
    if (Watched == cxGroupBox1 && e->type() == QEvent::Resize) {
        PlaceBottomRowButtons();
        ApplyMinimumWidth();
    }
    return QMainWindow::eventFilter(Watched, e);
}

// --- projects ----------------------------------------------------------------------------

TKVMain* TKXMainForm::CreateAlternative(bool DuringLoad, int32_t BasedOnNdx)
{
    (void)BasedOnNdx;  // copying the data of another alternative belongs to the alternatives' commands
    TKVMainList& list = KVMainList();
    TKVMain& alt = list.Add();
    InstallDeleteCallbacks(alt);
    alt.FCalculationClass = &MakeProgramCalculation;
    // A load fills the data tree from the file and LoadProject sets up the report trees
    // afterwards, so the trees are initialised here only for an alternative added by hand.
    if (!DuringLoad) {
        TCurrentKVMainGuard guard;
        // Functions such as GetProjectIDCalc work on the current alternative, so the one being
        // filled has to be current during its initialisation. The guard limits the switch to this
        // block.
        SetCurrentKVMain(&alt);
        alt.InitializeDataTree(false);
        alt.InitializeReportTree();
    }
    TKXDataMainWindowBase* view = NewDataMainView(alt);
    view->FExpanding = false;
    view->InitializeFormParamFromRegistry();
    // Every alternative edits its items in the pages of its own data window.
    if (MainFormServices().InsertDataForms) MainFormServices().InsertDataForms(alt, view);
    // A load sets the controls once all alternatives are there.
    if (!DuringLoad) UpdateAlternativeControls();
    return &alt;
}

namespace {
// Removes every alternative after the first with its tab and view.
void DropFurtherAlternatives(QHash<TKVMain*, TKXDataMainWindowBase*>& Forms, QTabWidget* Pages)
{
    TKVMainList& list = KVMainList();
    while (list.Count() > 1) {
        // Works from the end of the list, so the positions of the others do not shift and the
        // first, the reference, is kept.
        TKVMain* alt = list.Items(list.Count() - 1);
        // The view leaves the map before anything is released, then its forms, its tab and the
        // view itself go, and the alternative they refer to is deleted last.
        if (TKXDataMainWindowBase* v = Forms.take(alt)) {
            ReleaseDataForms(*alt);
            alt->ReleaseReportForms();
            v->ForceCloseOverview();
            Pages->removeTab(Pages->indexOf(v));
            delete v;
        }
        // The current alternative is moved to the reference before its object is deleted, so it
        // does not point to freed memory.
        if (CurrentKVMain() == alt) SetCurrentKVMain(list.Items(0));
        list.Delete(list.Count() - 1);
    }
    // Callers need at least one alternative in the list, because the first is taken without a
    // test.
    SetCurrentKVMain(list.Items(0));
}
}  // namespace

// Writes the alternatives' names on their tabs. Only the first gets a default when its name is
// empty; the tab is found through the view, so the order of the tabs need not match the list.
void TKXMainForm::NameAlternativeTabs()
{
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* alt = list.Items(i);
        if (i == 0 && alt->GetAltName().isEmpty()) alt->SetAltName(QString::fromLatin1(ReferenceAlternativeName));
        if (TKXDataMainWindowBase* v = FDataForms.value(alt)) pcDataForms->setTabText(pcDataForms->indexOf(v), alt->GetAltName());
    }
}

// Turns the window back into an empty, unnamed project with the reference as its one alternative.
// Unsaved changes are dropped without a question, so callers that can have any ask first, as
// CloseBtnClick does.
void TKXMainForm::CreateNewProject()
{
    DropFurtherAlternatives(FDataForms, pcDataForms);
    if (MainFormServices().CloseResultWindows) MainFormServices().CloseResultWindows();
    FLock.Release();
    FFileReadOnly = false;
    TKVMainList& list = KVMainList();
    // The views must give up the old nodes before ClearData frees them.
    ReleaseProjectViews();
    list.ClearData(true);
    if (TSettings* s = Settings()) s->ClearSettings();
    TReportSetupConfig::Construct();
    TKVMain* first = list.Items(0);
    // The initialisation below works on the current alternative, so the remaining one is made
    // current first.
    SetCurrentKVMain(first);
    // The project identification decides the modules and with them the other categories.
    first->InitializeDataTree(false);
    first->InitializeDataTree(true);
    first->SetAltName(QString::fromLatin1(ReferenceAlternativeName));
    first->RootDataRegister().UpdateInternalData(0, 0);
    first->InitializeReportTree();
    if (TExtCondCalc* ext = GetExtCondCalc()) first->UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
    SetCurrentFile(QString());
    FBackupOrigFilename.clear();
    NameAlternativeTabs();
    // Clears the change marks the initialisation above may have left, so that a new project does
    // not ask to be saved.
    UnMarkDataChanged();
    CompleteNewProject();
    // After the demand types' carriers: they are added below the fuels without the tree hooks.
    UpdateDataTree();
    // One alternative again: no "Calculate All", no comparisons.
    UpdateAlternativeControls();
}

// Replaces the open project by the one in the file and returns whether that worked. A declined
// read-only question returns before the open project is cleared; a failure after that point ends
// with an unnamed project. Unsaved changes are not asked about here. With IsBackup the file does
// not become the current file and is neither locked nor listed as recent.
bool TKXMainForm::LoadProject(const QString& FileName, bool IsBackup)
{
    TKVMainWindowState& state = MainWindowState();
    TSettings* settings = Settings();
    TStatusMsg* status = GetStatusMsg();
    // 1
    ProjectLoadingFlag = true;
    StartLoadTimings();
    // 2
    PrepareProjectLoad();
    // 4: another program holding the file (or a write-protected file) is opened
    // read-only or not at all; the same file again is not tested. A file that cannot be
    // read at all is no question of read-only: the load says why it cannot be opened.
    bool readOnly = false;
    // A file that does not exist counts as readable here; the test filters out only one that
    // exists and cannot be opened.
    const auto readable = [&FileName] {
        QFile f(FileName);
        return !f.exists() || f.open(QIODevice::ReadOnly);
    };
    const bool unattended = KXAppContext().IsCalcAutoTest() || KXAppContext().XMLModCMD();
    const bool ask = !IsBackup && FileName.compare(FOldProjectFile, Qt::CaseInsensitive) != 0 &&
                     !TProjectFileLock::CanTakeForWriting(FileName) && readable();
    if (ask && unattended && !QFileInfo(FileName).isWritable()) {
        // A run without a person reads a write-protected project read-only: a run that
        // does not save needs no more, and a job that would save over it is refused
        // before it loads.
        readOnly = true;
    } else if (ask) {
        QString question = QStringLiteral("The Project file: \"%s\" |is either used by another user or it is write "
                                          "protected.|Do you want to open the project in Read Only mode ?");
        question.replace(QStringLiteral("%s"), FileName).replace(QLatin1Char('|'), QLatin1Char('\n'));
        if (axsMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
            // The project list has not been touched yet, so lowering the two flags is enough for
            // work to go on with the open project.
            if (TKVMain* alt = CurrentKVMain()) alt->FTempStopGetStatus = false;
            ProjectLoadingFlag = false;
            return false;
        }
        readOnly = true;
    }
    // 5
    FOldProjectFile = FileName;
    EcoReportState().ValueFactor = 1;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    status->QueueStatus(QString::fromLatin1(MainFormLoadStatusKey),
                        QStringLiteral("Is loading data") + QStringLiteral(": ") + FileName, QString());
    // 6
    FLock.Release();
    // 7
    TKVMainList& list = KVMainList();
    // The load's progress runs the event loop: no view may repaint from the old project.
    ReleaseProjectViews();
    // The list is emptied before the further alternatives are dropped, and after the views have
    // released its nodes.
    list.ClearData(false);
    if (MainFormServices().CloseResultWindows) MainFormServices().CloseResultWindows();
    if (TKVMain* alt = CurrentKVMain()) alt->RootDataRegister().Clear();
    // 9
    FDuringCloseProject = true;
    // The closing flag is up during this call, so UpdateErrButton returns at once and does not
    // collect errors from alternatives that are being deleted.
    DropFurtherAlternatives(FDataForms, pcDataForms);
    FDuringCloseProject = false;
    // While this is set the title leaves out "(Modified)", since filling in the data is no change
    // by the user.
    state.DuringReadProject = true;
    // 10
    bool ok = false;
    try {
        // The list calls back for each further alternative it finds in the file. CreateAlternative
        // then makes the object with its tab and leaves the trees to the load.
        ok = list.Load(
            FileName, [this](bool DuringLoad, int32_t BasedOn) { return CreateAlternative(DuringLoad, BasedOn); },
            settings, unattended);
    } catch (const EAbort&) {
        ok = false;  // reported by the load
    } catch (const Exception& e) {
        ok = false;
        if (unattended) MainFormStdErr(e.Message());
        else axsShowMessage(e.Message());
    }
    if (list.Count() > 0) SetCurrentKVMain(list.Items(0));
    for (int32_t i = 0; i < list.Count(); ++i) {
        // The calculation class and the report tree are set again for each alternative, the first
        // included, which the load did not create through CreateAlternative. The steps act on the
        // current alternative, hence the switch inside the guard.
        TKVMain* alt = list.Items(i);
        alt->FCalculationClass = &MakeProgramCalculation;
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(alt);
        // The calculation-side objects let go of the tree the load replaced.
        alt->RootDataRegister().UpdateInternalData(0, 0);
        alt->InitializeReportTree();
    }
    NameAlternativeTabs();
    if (!ok) {
        // The project list has reported and emptied the project; the window is set
        // back to an unnamed project rather than left half loaded.
        AbandonProjectLoad();
        return false;
    }
    // 11
    FFileReadOnly = readOnly;
    // A backup leaves the naming to the caller, who sets the original's name for the title and for
    // saving. A read-only project gets no lock, because it belongs to someone else or cannot be
    // written.
    if (!IsBackup) {
        SetCurrentFile(FileName);
        AddToRecentFiles(FileName);
        if (!FFileReadOnly) FLock.Hold(FileName);
    }
    // 12
    if (settings) settings->SetConversionUnits();
    if (FFlags.Test && settings && FStatusPanels.size() > 3) {
        FStatusPanels[3]->setText(QStringLiteral("Last saved in: ") + settings->SaveVersion);
        FStatusPanels[3]->setFixedWidth(250);
    }
    // 13
    TReportSetupConfig::Construct();
    StopLoadTiming("Initial data loading");
    status->UpdateStatusProgress(QString::fromLatin1(MainFormLoadStatusKey), 20, QString());
    try {
        // 14 .. 16
        LoadAlternativesIntoWindow(FileName);
        // 17 .. 23
        FinishProjectLoad();
    } catch (const Exception& e) {
        // A conversion or refresh that fails must not leave a half-loaded window behind.
        if (unattended) MainFormStdErr(e.Message());
        else axsShowMessage(e.Message());
        // Gives the same end state as a failed read: callers that get false can count on an
        // unnamed project.
        AbandonProjectLoad();
        return false;
    }
    return true;
}

// Adds "Site 1" to a new project. It does nothing when the alternative or its node with the id
// 350, the list of sites, is not there. Both callers run it between preparing and arranging the
// diagram, so the arrangement includes the site.
void TKXMainForm::AddFirstSite()
{
    TKVMain* alt = CurrentKVMain();
    TKVSubData* sites = alt ? alt->SubDataById(350) : nullptr;
    if (!sites) return;
    TKVBaseData* site = alt->NewData(sites, 0, true, QStringLiteral("Site"), QStringLiteral("Site"),
                                     QStringLiteral("TSitedata"), QStringLiteral("TSitesfrm"), nullptr, nullptr, true,
                                     true, false, false, 0, QString(), QString());
    if (TKVSubData* node = site ? alt->GetSubData(site) : nullptr)
        alt->SetName(node, QStringLiteral("Site") + QStringLiteral(" 1"), false, false, true);
}

// --- first showing ----------------------------------------------------------------------

void TKXMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (FShown) return;
    // Set before FormShow runs: that method shows messages and dialogs and can bring further show
    // events, which must not start it a second time.
    FShown = true;
    FormShow();
}

bool TKXMainForm::event(QEvent* e)
{
    // FormShow posts this message as one of its last steps, so the start page and the policy
    // question come once the event loop has control again and the window has been shown.
    if (int(e->type()) == WM_MAINFORM_STARTUP) {
        HandleStartUpMessage();
        return true;
    }
    // The constructor's message needs no action here and is marked as handled.
    if (int(e->type()) == WM_MAINFORM_CREATED) return true;
    return QMainWindow::event(e);
}

// Switches between the ribbon and the old menu with its tool bar, by the setting NewUICMD. It runs
// in FormShow after the command-line flags have settled that setting.
void TKXMainForm::ApplyUserInterface()
{
    TSettings* settings = Settings();
    TQELVerReg* reg = QELVerReg();
    const bool newUI = settings && settings->NewUICMD;
    if (newUI) {
        std::optional<TStartStep> step(std::in_place,
                                       QStringLiteral("reading the skin from the settings file \"%1\"").arg(StartSettingsFile()));
        const QString skin = reg->AXReadString(QStringLiteral("UI"), QStringLiteral("KXSkinID"), QStringLiteral("Default"), true);
        // Filling the optional again ends the step of reading the setting and begins that of
        // loading the skin, so a failure is named by the right one.
        step.emplace(QStringLiteral("loading the skin \"%1\"").arg(skin));
        if (MainFormServices().LoadSkin) MainFormServices().LoadSkin(*this, skin);
        step.reset();
        findChild<QLineEdit*>(QStringLiteral("bteSiteLink"))
            ->setText(reg->AXReadString(QStringLiteral("UI"), QStringLiteral("V5SiteLink"), QStringLiteral("KxENV5"), true));
        findChild<QCheckBox*>(QStringLiteral("chbUseDevAPI"))
            ->setChecked(reg->AXReadBoolean(QStringLiteral("OnlineData"), QStringLiteral("UseDevelopmentAPI"), false, true));
        findChild<QCheckBox*>(QStringLiteral("chbTSAllowCopyRef"))
            ->setChecked(reg->AXReadBoolean(QStringLiteral("Experimental"), QStringLiteral("TSAllowCopyFromRef"), false, true));
        ribbonMain->ApplicationButton()->setText(QStringLiteral("File"));
        ribbonMain->setVisible(true);
        FMainMenu->setVisible(false);
        FCustom1->setVisible(false);
        ribbonMain->SetTabVisible(QStringLiteral("Dev"), FFlags.DevRibbon);
        if (MainFormServices().SetupBackstage) MainFormServices().SetupBackstage(*this);
        if (TKVMain* alt = CurrentKVMain())
            alt->onReportsUpdated = [this] {
                UpdateRibbonReports();
            };
        if (MainFormServices().AssignRibbonControls) MainFormServices().AssignRibbonControls(*this);
    } else {
        ribbonMain->setVisible(false);
        // A test calculation needs no controls, so the old menu and tool bar stay hidden as well.
        FMainMenu->setVisible(!FFlags.TestCalc);
        FCustom1->setVisible(!FFlags.TestCalc);
        if (MainFormServices().ApplyOldUIDiagramLook) MainFormServices().ApplyOldUIDiagramLook();
    }
}

// The one-time start, run from the first show event: units, status display, user interface, first
// alternative, an empty project, and then the backup, the command file, the test calculation or
// the project named on the command line. It can return early, after a test calculation, a missing
// command file or a job that ended the program, so a step that has to happen in those cases too
// belongs ahead of step 17.
void TKXMainForm::FormShow()
{
    TSettings* settings = Settings();
    TQELVerReg* reg = QELVerReg();
    TKXAppContext& ctx = KXAppContext();
    // 1, 2
    std::optional<TStartStep> step(std::in_place, QStringLiteral("setting up the units of measure from the settings file \"%1\"")
                                                      .arg(StartSettingsFile()));
    if (settings) settings->Initialize();
    step.reset();
    if (FFlags.TestCalc) {
        // Forces the old user interface, so ApplyUserInterface skips skin, start page and ribbon
        // for a test calculation. It has to come before that call.
        if (settings) settings->NewUICMD = false;
        ctx.SetXMLLoggingType(ltNologging);
    }
    // 3: the status row shows what a long operation is doing (after a second, so that a
    // short one does not flash it); what could start another one waits meanwhile.
    AddStatusProgressBar(PBarCalc);
    AddStatusPanel(panStatus, StatusRowDelayMs);
    AddStatusLabel(lbStatus);
    // The ribbon is frozen through a callback, which keeps the state in FStatusFrozen, inverted
    // from Enabled, for ApplyStatusFreeze to use. The bottom row below is handed over directly.
    AddStatusControlToFreeze(ribbonMain, [this](bool Enabled) {
        FStatusFrozen = !Enabled;
        ApplyStatusFreeze();
    });
    AddStatusControlToFreeze(panBottomRowButtons);
    // 5, 6
    ApplyUserInterface();
    // 7
    TKVMain* first = KVMainList().Items(0);
    first->SetAltName(QString::fromLatin1(ReferenceAlternativeName));
    pcDataForms->setTabText(0, QString::fromLatin1(ReferenceAlternativeName));
    static_cast<QToolButton*>(pcDataForms->cornerWidget(Qt::TopRightCorner))->setText(QStringLiteral("+"));
    // The constructor has created this view with the first alternative, so the lookup finds one.
    TKXDataMainWindowBase* view = FDataForms.value(first);
    view->show();
    step.emplace(QStringLiteral("placing the data window as the settings file \"%1\" keeps it").arg(StartSettingsFile()));
    view->InitializeFormParamFromRegistry();
    step.reset();
    // 8
    TStatusMsg* status = GetStatusMsg();
    const bool xmlRun = ctx.XMLModCMD();
    if (!xmlRun)
        status->QueueStatus(QString::fromLatin1(StartingStatusKey), QStringLiteral("Initializing..."),
                            QStringLiteral("Starting Kalorimax"));
    // 9
    if (MainFormServices().InsertDataForms) MainFormServices().InsertDataForms(*first, view);
    // 10
    statusBar()->setVisible(FFlags.Test);
    if (FFlags.Test && MainFormServices().SilentUpdateRun) MainFormServices().SilentUpdateRun();
    // 11
    const bool checkUpdates = reg->AXReadBoolean(QStringLiteral("Misc"), QStringLiteral("CheckForUpdates"), false, false);
    // Three controls show this one setting: the check box of the developer tab, the old menu's
    // item and the button on the help tab. They have to be set together.
    findChild<QCheckBox*>(QStringLiteral("bcbAutoCheckUpdates"))->setChecked(checkUpdates);
    findChild<QAction*>(QStringLiteral("Automaticallycheckforupdates1"))->setChecked(checkUpdates);
    findChild<QToolButton*>(QStringLiteral("autoCheckUpdatesBarButton"))->setChecked(checkUpdates);
    // 12
    status->FreeStatus(QString::fromLatin1(StartingStatusKey));
    // 13: an auto-backup left by a run that did not end properly.
    const bool trading = settings && settings->MainApplication == maKaloriMARKT;
    bool backupAccepted = false;
    QString backupFile;
    QString backupOrigin;
    const QString backup = TKVMainList::BackupFileIfExits();
    // The question comes only where a person is working normally: not in command-file runs,
    // automatic tests, test mode or the trading product.
    if (!backup.isEmpty() && !xmlRun && !ctx.IsCalcAutoTest() && !FFlags.Test && !trading) {
        QStringList meta;
        TKVMainList::BackupMetaData(backup, meta);
        // A backup without its description is neither offered nor removed here.
        if (!meta.isEmpty()) {
            if (axsMessageDlg(QStringLiteral("Kalorimax has found an auto-saved project that was not closed properly. "
                                             "Do you want to load it?"),
                              mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
                backupFile = backup + QStringLiteral("tmp");
                // QFile::rename does not replace an existing file, so one left by an earlier start
                // has to go first or the renaming would fail.
                QFile::remove(backupFile);
                if (QFile::rename(backup, backupFile)) {
                    backupAccepted = true;
                    SetCurrentFile(backupFile);
                    // The first entry of the description is the original project's name. It serves
                    // for "BACKUP of" in the title and as the name and folder offered at the next
                    // save.
                    backupOrigin = meta.front();
                } else {
                    axsShowMessage(QStringLiteral("The auto-saved project \"%1\" could not be opened.").arg(backup));
                }
            } else {
                // A declined backup is discarded, so the next start does not ask about it again.
                TKVMainList::DiscardBackup(backup);
            }
        }
    }
    // 14
    CreateNewProject();
    // CreateNewProject has cleared the current file, which is why the steps below set it again for
    // a command-line project or an accepted backup.
    const TProjectID* pid = MainFormProjectID();
    ShowCalcMethodOnRibbon(*this, pid);
    // 15
    if (MainFormServices().PrepareGraphical) MainFormServices().PrepareGraphical(*first);
    AddFirstSite();
    if (MainFormServices().ArrangeGraphical) MainFormServices().ArrangeGraphical(*first);
    // 16
    first->FCalculationClass = &MakeProgramCalculation;
    // The first site and its arrangement count as changes, so the marks are cleared after them. An
    // untouched new project then closes without a question.
    first->ResetDataChanged();
    first->ResetCalcDataChanged();
    first->ResetGraphicalChanged();
    UnMarkDataChanged();
    UpdateDataTree();
    // 17: the mode switch's words follow it wherever it stands.
    if (ParamCount() >= 1 && !backupAccepted && !trading) {
        // An accepted backup goes before the command line, and the whole block is skipped for it.
        SetCurrentFile(ProjectArgument());
        if (xmlRun) {
            FXMLIsCalculating = false;
            const QString xml = XmlCommandFileArgument();
            if (xml.isEmpty() || !QFileInfo(xml).isFile()) {
                SetCurrentFile(QString());
                MainFormStdErr(QStringLiteral("XML file not found: ") + xml);
                // Without a display nobody could close the box: the run ends.
                if (RunsWithoutDisplay()) {
                    EndUnattendedRun(1);
                    return;
                }
                axsShowMessage(QStringLiteral("XML file not found"));
                return;
            }
            // The step has to be a named variable: it then lasts until the end of the block and
            // covers the run, while an unnamed one would end with its own statement.
            const TStartStep step(QStringLiteral("running the command file \"%1\"").arg(xml));
            if (MainFormServices().RunXMLCommandFile)
                MainFormServices().RunXMLCommandFile(*this, xml, XmlModeWordArgument());
            else
                MainFormStdErr(QStringLiteral("XML command-file runs are not part of this build: ") + xml);
            // A job that ended the program leaves nothing more to show.
            if (FClosedDuringShow) return;
        } else if (ctx.IsCalcAutoTest()) {
            const TStartStep step(QStringLiteral("calculating the project \"%1\" of the test run").arg(TestCalcProjectArgument()));
            RunTestCalculation();
            // The run has closed the window already, so the rest of the start is left out.
            return;
        }
        // The project named anywhere among the switches ("-OldUI plan.kxpx" as well).
        if (!xmlRun) SetCurrentFile(ProjectArgument());
    }
    // 18
    if (backupAccepted) SetCurrentFile(backupFile);
    // 19 (a command-file job has opened its project itself)
    if (!xmlRun && !ctx.XMLModCMD() && !FCurrentFile.isEmpty() && QFileInfo(FCurrentFile).isFile()) {
        if (backupAccepted) {
            // Loaded as a backup, the file gets no entry among the recent files, no lock and no
            // place as the current file.
            LoadProject(FCurrentFile, true);
            QFile::remove(backupFile);
            TKVMainList::DiscardBackup(backup);
            // With the current file empty and the original name set, SaveProject asks for a name
            // and offers the original one, so the original is not overwritten unasked.
            SetCurrentFile(QString());
            FBackupOrigFilename = backupOrigin;
            SetMainCaption();
        } else {
            const TStartStep step(QStringLiteral("opening the project \"%1\" named on the command line").arg(FCurrentFile));
            LoadProject(FCurrentFile, false);
        }
    } else if (!FCurrentFile.isEmpty() && !QFileInfo(FCurrentFile).isFile()) {
        // A project named on the command line that does not exist stays unopened.
        SetCurrentFile(QString());
    }
    // 20
    if (!FFlags.TestCalc) {
        if (MainFormServices().CreateDiagram)
            for (int32_t i = 0; i < KVMainList().Count(); ++i) MainFormServices().CreateDiagram(*KVMainList().Items(i));
        // Comes after the diagrams have been created for every alternative, because it shows the
        // one of the current alternative.
        ShowGraphical(false);
        // A job still spooling runs unattended: no update question, no start page.
        if (!ctx.XMLModCMD()) {
            if (MainFormServices().AutomaticUpdateCheck) MainFormServices().AutomaticUpdateCheck();
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(WM_MAINFORM_STARTUP)));
        }
        UpdateRibbonReports();
        if (MainFormServices().RefreshRibbonFields) MainFormServices().RefreshRibbonFields(*this);
        // The bar as the user left it; the window saves it again when it closes.
        if (settings && settings->NewUICMD) LoadQuickAccessBar(QuickAccessIniFile(), *ribbonMain);
    }
    SetMainCaption();
}

void TKXMainForm::HandleStartUpMessage()
{
    // 1
    if (windowState() == Qt::WindowNoState && (y() < 0 || y() > 600)) {
        // A normal window whose top lies above the screen or lower than 600 goes to the origin and
        // is maximised; at y = 120 it stays, at y = -8 it moves. The events are handled at once so
        // that the window stands in its new place before the policy question.
        move(0, 0);
        showMaximized();
        QCoreApplication::processEvents();
    }
    // 2
    if (!EnsureDataProtectionAccepted(false, this)) {
        // Without consent the program ends with exit code 0, since declining is no error.
        close();
        QCoreApplication::exit(0);
        return;
    }
    const TSettings* settings = Settings();
    if (settings && settings->NewUICMD) {
        // 3
        if (!FFlags.NoStartForm) {
            // The start page opens only while no project is open, so one named on the command line
            // is not covered by it.
            if (FCurrentFile.isEmpty() && MainFormServices().OpenBackstage) MainFormServices().OpenBackstage(*this);
        } else {
            ribbonMain->ActivateTab(QStringLiteral("Project Setup"));
        }
        // 4
        if (MainFormServices().ApplyScreenTips) MainFormServices().ApplyScreenTips(*this);
    }
}

// --- test calculation --------------------------------------------------------------------

void TKXMainForm::RunTestCalculation()
{
    TUnattendedDialogsGuard unattended;
    setWindowState(Qt::WindowMinimized);
    const QString named = TestCalcProjectArgument();
    // An empty argument is kept empty, so that the check below reports a missing project name and
    // does not look for a file.
    const QString project = named.isEmpty() ? QString() : QFileInfo(named).absoluteFilePath();
    const QString folder = QFileInfo(project).absolutePath();
    QString resultFile;
    QString baseFile;
    bool ok = true;
    // Notes a failure on the error stream and in the message log without leaving the method. Later
    // steps therefore test ok themselves, and the end of the run, with its exit code and the
    // closing of the window, is reached in every case.
    auto fail = [&ok](const QString& Text) {
        ok = false;
        MainFormStdErr(Text);
        KXEventMessagelog().AddLineStamped(Text, etError);
    };
    if (FFlags.QuantTest) {
        resultFile = folder + QLatin1Char('/') + QLatin1String(QuantTestResultXmlName);
    } else {
        // For a project in the folder "proj" the results go to "proj/Results" and the file kept
        // for comparison to "proj/Base".
        const QString results = folder + QStringLiteral("/Results");
        QDir dir(results);
        if (dir.exists()) {
            // Result files of an earlier run are removed first, so that after a failure they
            // cannot be taken for those of this run. Subfolders stay.
            for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(f);
        } else if (!QDir().mkpath(results)) {
            // The usual reason: the project's folder may not be written to.
            const QString why = QFileInfo(folder).isWritable() ? QString() : QStringLiteral(": Permission denied");
            fail(QStringLiteral("The folder \"%1\" cannot be created%2").arg(results, why));
        }
        resultFile = results + QLatin1Char('/') + QLatin1String(QuantTestResultTxtName);
        const QString base = folder + QStringLiteral("/Base");
        // The first run's result is the base of later comparisons: made only of a run that
        // succeeds (below), so a failed one neither becomes the base nor keeps one from being made.
        if (!QDir(base).exists()) baseFile = base + QLatin1Char('/') + QLatin1String(QuantTestResultTxtName);
    }
    // 1
    CalcTestTimer1.start();
    // 2
    if (ok && project.isEmpty())
        fail(QStringLiteral("No project to calculate: name its file after %1")
                 .arg(FFlags.TestCalc ? QStringLiteral("-TestCalc") : QStringLiteral("-QuantTest")));
    else if (ok && !QFileInfo(project).isFile())
        fail(QStringLiteral("The project file \"%1\" does not exist").arg(project));
    if (ok) {
        ReleaseProjectViews();
        KVMainList().ClearData(false);
        if (TKVMain* alt = CurrentKVMain()) alt->RootDataRegister().Clear();
        if (!LoadProject(project, false)) fail(QStringLiteral("The project \"%1\" could not be loaded").arg(project));
    }
    TKVMainList& list = KVMainList();
    if (ok) {
        // 3
        // The load has converted every alternative once; the steps must not run again.
        // A value the series cannot be laid on (a planning start beyond every date) fails
        // here, before the calculation: it names the project instead of ending the run as
        // a start that failed.
        try {
            list.StopEditFormsAll();
            if (TProjectID* pid = MainFormProjectID()) {
                // The warnings of an earlier state are cleared before the calculation, so that
                // what is reported afterwards belongs to this run.
                pid->SetWarnTimeStepResolution(false);
                pid->QTDemandNotMetWarningStr.clear();
            }
            if (TKVMain* alt = CurrentKVMain()) alt->FFullUpdateTimeseriesFlag = true;
            if (TExtCondCalc* ext = GetExtCondCalc()) ext->TimeSeriesFullUpdate();
            SetCurrentFile(project);
            // 4: the mixed-integer solver keeps each alternative's own time limit, the one
            // its window's run gives it (a test run that gave it 1000 s a period was no
            // test of the run a user gets).
        } catch (const Exception& e) {
            fail(QStringLiteral("The project \"%1\" cannot be prepared for its calculation (its time series on its "
                                "planning period): %2")
                     .arg(project, e.Message()));
        }
        // 5
        SetCurrentKVMain(list.Items(0));
        TKVMainWindowState& state = MainWindowState();
        state.CloneDataInProgess = state.CopyDataInProgess = state.SyncronizeInProgess = false;
        // Why a run was refused or failed: each item's error on a line of its own.
        QStringList errors;
        try {
            // Skipped when the preparation failed; the result file is written below all the same,
            // with the failure in it.
            if (ok && !list.Items(0)->CalculateQorn()) {
                errors = list.Items(0)->ErrorList();
                // Several items can report the same text; the tester gets each text once.
                errors.removeDuplicates();
                fail(QStringLiteral("The calculation did not succeed"));
            }
        } catch (const Exception& e) {
            errors << e.Message();
            fail(QStringLiteral("The calculation did not succeed"));
        }
        for (const QString& e : std::as_const(errors)) {
            MainFormStdErr(e);
            KXEventMessagelog().AddLineStamped(e, etError);
        }
        // The calculation log's warnings and notes (what it assumed) go to the tester too.
        for (int32_t i = 0; i < list.Count(); ++i) {
            // MainFormProjectID reads the current alternative, so each one is made current in turn
            // to reach its log. The reference is put back after the loop.
            SetCurrentKVMain(list.Items(i));
            if (TProjectID* pid = MainFormProjectID())
                for (const QString& w : pid->CalcLogSLWarnings())
                    if (!w.trimmed().isEmpty()) MainFormStdErr(w);
        }
        SetCurrentKVMain(list.Items(0));
        // A result with its warning: the run still succeeds.
        for (const QString& l : QuantTestDemandNotMetLines()) MainFormStdErr(l);
        // 6: written also after a failed calculation, so the tester sees what came out.
        try {
            // A refusal without its reason still leaves no figures in the result files.
            WriteQuantTestData(resultFile, 1,
                               ok || !errors.isEmpty() ? errors : QStringList{QStringLiteral("The calculation did not succeed")});
            // The base file is copied only after a successful run and only if none is there, so a
            // later run does not replace what it is to be compared with.
            if (ok && !baseFile.isEmpty() && QDir().mkpath(QFileInfo(baseFile).path()) && !QFileInfo::exists(baseFile))
                QFile::copy(resultFile, baseFile);
        } catch (const Exception& e) {
            fail(e.Message());
        }
    }
    // 7
    SetCurrentFile(QString());
    list.ResetDataChanged();
    list.ResetCalcDataChanged();
    if (TKVMain* alt = CurrentKVMain()) alt->FTempStopGetStatus = false;
    CalcTestTimer1.stop();
    // The exit code tells whoever started the run how it went: 0 for success, 1 for a failure in
    // one of the steps above.
    FExitCode = ok ? 0 : 1;
    FClosedDuringShow = true;
    close();
}


// Tells whether a name can be given to a node without clashing with the names formulas use. It
// tries the name on formula parsers that hold the economy's variables: a name already taken makes
// the parser throw. True means the name can be used or is not subject to the test.
bool TKXMainForm::TestNameOK(const QString& ATestString, TKVSubData* ASubData, bool Silent)
{
    if (!ASubData) return true;
    // The rule depends on the topmost node: below one with a BaseID of 750 or more names are free,
    // and so they are with automatic calculation off.
    const TKVSubData* root = ASubData;
    while (root->GetOwner()) root = root->GetOwner();
    const TSettings* settings = Settings();
    if (root->BaseID() >= 750 || !settings || !settings->AutoCalc) return true;
    // The node's own name, also in other letters, is no duplicate of itself.
    if (ATestString.compare(ASubData->GetName(), Qt::CaseInsensitive) == 0) return true;
    // The item's own symbol in other letters ("wiz" for WIZ) stands for the same item: it is
    // in the formulas' list already, as the item's, and clashes with nothing else.
    if (const TKVBaseData* item = ASubData->BaseData()) {
        const QString own = GetItemSymbol(*item).trimmed();
        if (!own.isEmpty() && own.compare(ATestString.trimmed(), Qt::CaseInsensitive) == 0) return true;
    }
    const TEconomyDataCalc* economy = GetEconomyDataCalc();
    const QString duplicate = QStringLiteral("Duplicate identifier") + QStringLiteral(": ") + ATestString;
    {
        TKXArtExpression expr;
        expr.SetSilent(Silent);
        if (economy) economy->CreateVariableListPayment(expr);
        try {
            // First trial, as a constant. The name goes in trimmed and in capitals; the value "0"
            // is not used, as only the registration counts.
            expr.AddUserConstant(ATestString.trimmed().toUpper(), QStringLiteral("0"));
        } catch (const Exception&) {
            KXEventMessagelog().AddLineStamped(duplicate, etError);
            return false;
        }
    }
    // A fresh parser is needed for the second trial: the constant just added to the first one
    // would itself clash with a function of the same name.
    TKXArtExpression expr;
    expr.SetSilent(Silent);
    if (economy) economy->CreateVariableListPayment(expr);
    try {
        // Second trial, as a function without arguments. The body is a placeholder, since nothing
        // is evaluated here.
        expr.AddUserFunction(ATestString, 0, [](TFormulaCalc&) { return TCalcItem(); });
    } catch (const Exception&) {
        KXEventMessagelog().AddLineStamped(duplicate, etError);
        // A clash in this trial is shown to the user as well; the one in the first trial goes to
        // the log only.
        axsShowMessage(duplicate);
        return false;
    }
    return true;
}

// --- reports ribbon ----------------------------------------------------------------------

namespace {

// Describes one report button of the "Reports" tab. Captions such as "Annual" occur in several
// groups, so Name and ReportID are what identify a button and have to be unique in the table.
struct TMainFormReportButton {
    const char* Name;
    const char* Caption;
    const char* Group;
    int32_t ReportID;
    // Passed to CreateReportButton when the button is bound to its report.
    bool CaptionFromRegister;
    bool Large;
};
// The report buttons in their order on the tab.
const TMainFormReportButton MainFormReportButtons[] = {
    {"bbtProductionGraphic", "Production (graphic)", "Graphics", 100, true, true},
    {"bbtProductionCarpets", "Production (carpets)", "Graphics", 150, true, false},
    {"bbtTransmission", "Transmission (graphic)", "Graphics", 175, true, false},
    {"bbtSankey", "Sankey diagram", "Graphics", 500, false, false},
    {"bbtCashFlowGraphic", "Cash Flow Graphic", "Graphics", 10020, true, false},
    {"bbtDurationCurves", "Duration Curves", "Graphics", 400, false, false},
    {"bbtReportDashboard", "Dashboard (Beta)", "Graphics", 501, false, false},
    {"bbtEnergyAnnual", "Annual", "Energy", 200, false, true},
    {"bbtEnergySummary", "Summary", "Energy", 350, false, false},
    {"bbtEnergyMonthly", "Monthly", "Energy", 300, false, false},
    {"bbtnProductionPlan", "Production Plan", "Energy", 1000, true, false},
    {"bbtEnvironmentAnnual", "Annual", "Environment", 892, false, true},
    {"bbtEnvironmentSummary", "Summary", "Environment", 900, false, false},
    {"bbtEnvironmentMonthly", "Monthly", "Environment", 890, false, false},
    {"bbtCashAnnual", "Annual", "Cash Flow", 10005, false, true},
    {"bbtCashSummary", "Summary", "Cash Flow", 10010, false, false},
    {"bbtCashMonthly", "Monthly", "Cash Flow", 10000, false, false},
    {"bbtKeyFigures", "Key Figures", "Cash Flow", 10040, false, false},
    {"bbtCompEnergy", "Energy Conversion", "Compare", 21000, false, true},
    {"bbtCompEnvironment", "Environment", "Compare", 21500, false, false},
    {"bbtCompCashFlow", "Cash Flow", "Compare", 22000, false, false},
    {"bbtCompKeyFigures", "Key Financial Figures", "Compare", 22200, false, false},
    {"bbtCompIncomeStatement", "Income Statement", "Compare", 22100, false, false},
    {"bbtIncomeStatementSummary", "Summary", "Income", 10080, false, false},
    {"bbtIncomeStatement", "Statements", "Income", 10060, false, false},
    {"bbtBalanceSheetSummary", "Summary", "Balance", 10110, false, false},
    {"bbtBalanceSheet", "Sheets", "Balance", 10100, false, false},
    {"bbtReportTechnical", "Technical", "Inputs", 12000, false, false},
    {"bbtReportEconomic", "Economic", "Inputs", 12100, false, false},
    {"bbtGraphicalLayout", "Graphical Layout", "Inputs", 20090, false, false},
};
// The order in which the buttons are bound (the project-report button comes last).
const int32_t MainFormReportBindOrder[] = {100,   150,   175,   10020, 400,   500,   501,   200,   300,   350,
                                           1000,  892,   890,   900,   10005, 10000, 10010, 10040, 21500, 22000,
                                           21000, 22200, 22100, 10080, 10060, 10110, 10100, 12000, 12100, 20090};
const char* const MainFormReportsTab = "Reports";

// Null for an id without a button. UpdateRibbonReports uses the result untested, so an id in the
// binding order needs a row in the table above.
const TMainFormReportButton* MainFormReportButtonOf(int32_t ReportID)
{
    for (const TMainFormReportButton& b : MainFormReportButtons)
        if (b.ReportID == ReportID) return &b;
    return nullptr;
}

// Sets the property and the icon size together, so that buttons from the table and copies made by
// BuildReportToolButtons look alike.
void MarkLargeButton(QToolButton* Button)
{
    Button->setProperty("kxLargeButton", true);
    Button->setIconSize(QSize(32, 32));
}

}  // namespace

void TKXMainForm::BuildReportsTab()
{
    const QString tab = QLatin1String(MainFormReportsTab);
    // The groups in their order on the tab.
    for (const char* g : {"Graphics", "Energy", "Environment", "Cash Flow", "Compare", "Income", "Balance", "Inputs",
                          "Report Tools", "Already Open Reports"})
        ribbonMain->Group(tab, QLatin1String(g));
    // The groups exist by now in their intended order; adding the buttons first would put the
    // groups in the order of the table.
    for (const TMainFormReportButton& b : MainFormReportButtons) {
        QToolButton* button =
            ribbonMain->AddButton(tab, QLatin1String(b.Group), QLatin1String(b.Name), QLatin1String(b.Caption));
        if (b.Large) MarkLargeButton(button);
    }
    ribbonMain->AddButton(tab, QStringLiteral("Report Tools"), QStringLiteral("bbtProjectReports"),
                          QStringLiteral("Project Report"));
    ribbonMain->Group(QStringLiteral("Home"), QStringLiteral("Reports"))->setObjectName(QStringLiteral("subgrpHomeReports"));
    // Created after the buttons. UpdateRibbonReports binds them through this object and cannot run
    // before it exists.
    FReportsRibbon = new TReportsRibbon(*this, *ribbonMain);
}

void TKXMainForm::BuildReportToolButtons()
{
    // Commands of the main window that the tab shows too, on the same actions.
    const QString tab = QLatin1String(MainFormReportsTab);
    // Puts a second button for an existing command on the tab. Both share one action, so text,
    // enabled state and handler stay the same. The result is null when the command does not exist,
    // and the tab then goes without it.
    auto place = [this, &tab](const char* Group, int Index, const char* Action, bool Large) {
        QAction* a = ribbonMain->Action(QLatin1String(Action));
        if (!a) return static_cast<QToolButton*>(nullptr);
        auto* b = new QToolButton;
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setVisible(a->isVisible());
        connect(a, &QAction::changed, b, [a, b] {
            // A button does not follow its action's visibility by itself when placed this way.
            // Hidden and action visible being equal means the two disagree: both true is a hidden
            // button with a visible action, both false the reverse. Only then is the button
            // changed.
            if (b->isHidden() == a->isVisible()) b->setVisible(a->isVisible());
        });
        if (Large) MarkLargeButton(b);
        ribbonMain->Group(tab, QLatin1String(Group))->InsertItem(Index, b);
        return b;
    };
    place("Inputs", 0, "bbtnOperationStrategy", true);
    place("Report Tools", 0, "bbtCharts", true);
    place("Report Tools", 1, "bbtnShowLogReport", false);
    // "Export Results": the export commands in one drop-down.
    QAction* exports = ribbonMain->AddAction(QStringLiteral("bbtExportResults"), QStringLiteral("Export Results"));
    auto* menu = new QMenu(ribbonMain);
    menu->setObjectName(QStringLiteral("bbtExportResultsMenu"));
    // A command missing from the ribbon is left out of the menu.
    for (const char* name : {"acExportEnergyConversion", "acExportEconomy", "acExportHydralic"})
        if (QAction* a = ribbonMain->Action(QLatin1String(name))) menu->addAction(a);
    exports->setMenu(menu);
    // The group already held the project report button. Inserting at 0 and 1 moved it to position
    // 2, so 3 puts the export button behind it.
    if (QToolButton* b = place("Report Tools", 3, "bbtExportResults", false)) b->setPopupMode(QToolButton::InstantPopup);
}

// Binds the report buttons to the reports that are available now and updates what depends on them.
// It runs at the end of the start and again whenever the alternative reports new reports, so it
// has to bear being repeated.
void TKXMainForm::UpdateRibbonReports()
{
    TKXRibbonUpdate bracket(*ribbonMain);
    // The order counts: 10005, the annual cash flow, is bound before 10040. When the loop reaches
    // 10040, the state of the annual button is known and it can be bound to 10030 instead.
    for (const int32_t id : MainFormReportBindOrder) {
        const TMainFormReportButton* b = MainFormReportButtonOf(id);
        QAction* a = ribbonMain->Action(QLatin1String(b->Name));
        FReportsRibbon->CreateReportButton(a, b->ReportID, b->CaptionFromRegister);
        // Without the annual cash flow the button shows the operation income.
        if (id == 10040 && !ribbonMain->Action(QStringLiteral("bbtCashAnnual"))->isEnabled())
            FReportsRibbon->CreateReportButton(ribbonMain->Action(QStringLiteral("bbtCashAnnual")), 10030, false);
    }
    FReportsRibbon->CreateProjectReports(ribbonMain->Action(QStringLiteral("bbtProjectReports")));
    // Follows the binding, which decides which buttons are enabled.
    FReportsRibbon->CollapseDisabledSubGroups(QLatin1String(MainFormReportsTab));
    // An export command works where its report can write the export.
    for (const auto& [name, id] : {std::pair{"acExportEnergyConversion", 300}, std::pair{"acExportEconomy", 10000},
                                   std::pair{"acExportHydralic", 175}})
        if (QAction* a = ribbonMain->Action(QLatin1String(name))) a->setEnabled(ReportFormAvailable(id));
    // The Home tab's "Reports" shows the first report of "Graphics".
    TKXRibbonGroup* home = ribbonMain->Group(QStringLiteral("Home"), QStringLiteral("Reports"));
    TKXRibbonGroup* graphics = ribbonMain->FindGroup(QLatin1String(MainFormReportsTab), QStringLiteral("Graphics"));
    QAction* first = nullptr;
    if (graphics)
        for (QWidget* w : graphics->Items())
            if (auto* b = qobject_cast<QToolButton*>(w)) {
                first = b->defaultAction();
                break;
            }
    if (first) {
        QToolButton* link = home->Items().isEmpty() ? nullptr : qobject_cast<QToolButton*>(home->Items().front());
        // The link button is made at the first call; later calls only give it another action, so
        // the group does not fill up with copies.
        if (!link) {
            link = new QToolButton(home);
            link->setObjectName(QStringLiteral("subgrpHomeReportsLink"));
            link->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            home->AddItem(link);
        }
        link->setDefaultAction(first);
    }
}

// --- file commands ----------------------------------------------------------------------

bool MainFormFileDialog(TFileDialogRequest& Request)
{
    // An installed handler shows the real dialog. Without one the question goes to the headless
    // dialogs, with Cancel as the answer to fall back on.
    if (OnShowFileDialog) return OnShowFileDialog(Request);
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("FileDialog");
    asked.File = Request;
    return THeadlessDialogs::Answer(std::move(asked), mrCancel) == mrOk;
}

namespace {
bool MainFormIsTrading()
{
    const TSettings* settings = Settings();
    return settings && settings->MainApplication == maKaloriMARKT;
}

}  // namespace

// The extension also forms part of the key under which the dialog folder is stored, so the two
// products remember separate folders.
QString MainFormDefaultExt() { return MainFormIsTrading() ? QStringLiteral("kmpx") : QStringLiteral("kxpx"); }

namespace {
std::vector<TFileDialogFilter> MainFormOpenFilters()
{
    if (MainFormIsTrading())
        return {{QStringLiteral("KaloriMARKT project files"), QStringLiteral("*.kmpx;*.kxpx;*.kmp;*.kxp")},
                {QStringLiteral("KaloriMARKT backup project files"), QStringLiteral("*.~kmpx")}};
    return {{QStringLiteral("Kalorimax project files"), QStringLiteral("*.kxpx;*.kmpx;*.kxp;*.kmp")},
            {QStringLiteral("Kalorimax backup project files"), QStringLiteral("*.~kxp;*.~kxx")}};
}

}  // namespace

// Only the names ending in "x" are offered for writing, while opening also takes the older ones.
// SaveProject brings an older name into line by adding the "x".
std::vector<TFileDialogFilter> MainFormSaveFilters()
{
    if (MainFormIsTrading()) return {{QStringLiteral("KaloriMARKT project files"), QStringLiteral("*.kmpx")}};
    return {{QStringLiteral("Kalorimax project files"), QStringLiteral("*.kxpx;*.kmpx")}};
}

namespace {
// Gives "OpenSaveDialog.InitialDir.kxpx" for the main product.
QString MainFormInitialDirIdent() { return QStringLiteral("OpenSaveDialog.InitialDir.") + MainFormDefaultExt(); }

}  // namespace

// Adds the project commands to the ribbon's "Home" tab and shares their actions with the old file
// menu, so both interfaces run the same handlers. Opening has no handler in the table because
// LoadBtnClick takes a sender and does not fit the pointer type; it is connected separately below.
void TKXMainForm::BuildFileCommands()
{
    const QString home = QStringLiteral("Home");
    const QString project = QStringLiteral("Project");
    struct TFileCommand {
        const char* Name;
        const char* Caption;
        void (TKXMainForm::*Handler)();
    };
    const TFileCommand commands[] = {
        {"newBarButton", "New", &TKXMainForm::fileNewBarButtonClick},
        {"acOpen", "Open", nullptr},
        {"acSave", "Save", &TKXMainForm::SaveBtnClick},
        {"acSaveAs", "Save as...", &TKXMainForm::Saveprojectas1Click},
        {"acClose", "Close", &TKXMainForm::FileCloseClick},
        {"sendProjectBarButton", "Send project", nullptr},
    };
    for (const TFileCommand& c : commands) {
        ribbonMain->AddButton(home, project, QLatin1String(c.Name), QLatin1String(c.Caption));
        QAction* a = ribbonMain->Action(QLatin1String(c.Name));
        if (c.Handler) connect(a, &QAction::triggered, this, c.Handler);
    }
    connect(ribbonMain->Action(QStringLiteral("acOpen")), &QAction::triggered, this, [this] { LoadBtnClick(); });
    // "Home" comes first.
    ribbonMain->tabBar()->moveTab(ribbonMain->indexOf(ribbonMain->Tab(home)), 0);
    // Sending by e-mail needs the mail layer of the data interchange.
    ribbonMain->Action(QStringLiteral("sendProjectBarButton"))->setVisible(bool(MainFormServices().SendMail));
    ribbonMain->QuickAccessBar()->addAction(ribbonMain->Action(QStringLiteral("acSave")));
    // The old user interface's file menu shares the commands.
    QMenu* file = FMainMenu->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    if (file) {
        // The commands go in before Exit and keep their order. In an empty menu the position is
        // null, and Qt then appends them.
        QAction* exit = file->actions().isEmpty() ? nullptr : file->actions().front();
        for (const char* name : {"newBarButton", "acOpen", "acSave", "acSaveAs", "acClose"})
            file->insertAction(exit, ribbonMain->Action(QLatin1String(name)));
        file->insertSeparator(exit);
    }
}

// The file the destructor writes and FormShow reads; both take the path from here.
QString TKXMainForm::QuickAccessIniFile()
{
    return QDir(QELVerReg()->AXApplicationDataRoot()).filePath(QStringLiteral("QuickAccess.ini"));
}

// From a normal window at 100, 100 the new one starts at 140, 140 in the same size. From a
// maximised one on a 1920 by 1040 work area it becomes 1800 by 920 at 40, 40. FitOnScreen then
// brings back what would reach over the edge.
QRect CascadedPlacement(const QRect& From, bool Maximised, const QRect& Available)
{
    constexpr int kStep = 40;
    // From a maximised window: the new one a little smaller, so both show.
    const QRect base = Maximised ? Available.adjusted(0, 0, -3 * kStep, -3 * kStep) : From;
    return FitOnScreen(base.translated(kStep, kStep), Available);
}

// Starts a second copy of the program, which runs on independently after this one ends. The result
// tells only whether it could be started.
bool StartProgramInstance(const QStringList& Args)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments(Args);
    // The new window goes beside the window it was started from, not over it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The position travels in the environment as "x,y,width,height,maximised"; ShowAsLeft in the
    // new copy reads it. Without an active window the variable is not set here and the new copy
    // uses its stored place.
    if (QWidget* from = QApplication::activeWindow() ? QApplication::activeWindow()->window() : nullptr) {
        const QRect g = from->frameGeometry();
        env.insert(QStringLiteral("KX_PLACE_BESIDE"), QStringLiteral("%1,%2,%3,%4,%5")
                                                          .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                                          .arg(int(from->isMaximized())));
    }
    p.setProcessEnvironment(env);
    return p.startDetached();
}

bool TKXMainForm::LaunchFurtherInstance(const QStringList& Args)
{
    const auto& launch = MainFormServices().LaunchInstance;
    return launch ? launch(Args) : StartProgramInstance(Args);
}

// A window that already holds a named project or unsaved changes is not reused: the other project
// opens in a further copy of the program. A command-file job always loads into this window.
bool TKXMainForm::DoOpenNewKXInstance()
{
    return !KXAppContext().XMLModCMD() && (!FCurrentFile.isEmpty() || DataChanged());
}

// The folder chosen last in this session comes first, then the stored one, then the default data
// folder from the settings.
QString TKXMainForm::DialogStartFolder() const
{
    if (!FDialogFolder.isEmpty()) return FDialogFolder;
    const TSettings* settings = Settings();
    const QString def = settings ? settings->DefDataDir(MainFormDefaultExt()) : QString();
    return QELVerReg()->AXReadString(QStringLiteral("MainForm"), MainFormInitialDirIdent(), def, false);
}

void TKXMainForm::StoreDialogFolder(const QString& ChosenFile)
{
    FDialogFolder = QFileInfo(ChosenFile).absolutePath();
    QELVerReg()->AXWriteString(QStringLiteral("MainForm"), MainFormInitialDirIdent(), FDialogFolder);
}

void TKXMainForm::AddToRecentFiles(const QString& FileName)
{
    try {
        TMRUReaderWriter().WriteMRUItems(FMRUProjects, FMRUPDates, QFileInfo(FileName).absoluteFilePath());
    } catch (const Exception& e) {
        // The project is open all the same; only the list could not be stored.
        KXEventMessagelog().AddLineStamped(e.Message(), etWarning);
    }
    RefreshMRUBarList();
}

void TKXMainForm::LoadBtnClick(TLoadSender Sender)
{
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdOpen;
    request.Filters = MainFormOpenFilters();
    request.DefaultExt = MainFormDefaultExt();
    // The name field carries the start folder into the dialog. If it still names a folder on
    // return, no file was chosen, and the test below treats that as a cancel.
    request.FileName = DialogStartFolder();
    if (!MainFormFileDialog(request) || request.FileName.isEmpty() || QFileInfo(request.FileName).isDir()) {
        // A dialog opened from the start page and then cancelled leads back there.
        if (Sender == TLoadSender::lsBackstage && MainFormServices().OpenBackstage) MainFormServices().OpenBackstage(*this);
        return;
    }
    const QString chosen = request.FileName;
    // The folder is kept before the file is checked, so the next dialog starts there even when the
    // typed name does not exist.
    StoreDialogFolder(chosen);
    if (!QFileInfo(chosen).isFile()) {
        axsShowMessage(QStringLiteral("File does not exist"));
        return;
    }
    if (DoOpenNewKXInstance()) {
        LaunchFurtherInstance({chosen});
        return;
    }
    LoadProject(chosen, false);
}

void TKXMainForm::LoadRecentFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile()) {
        axsShowMessage(QStringLiteral("File does not exist"));
        return;
    }
    StoreDialogFolder(FileName);
    if (DoOpenNewKXInstance()) {
        QStringList args{FileName};
        const TSettings* settings = Settings();
        // The further copy is to appear in the same interface as this one, so the old one has to
        // be asked for by a switch.
        if (!settings || !settings->NewUICMD) args << QStringLiteral("/oldUI");
        LaunchFurtherInstance(args);
        return;
    }
    LoadProject(FileName, false);
}

// Writes the project and returns true only if the file was written. Callers that go on to close
// the project rely on this: false means the data is still unsaved, whether the dialog was
// cancelled or the writing failed.
bool TKXMainForm::SaveProject(bool SaveAs)
{
    TKVMainList& list = KVMainList();
    if (!KXAppContext().XMLModCMD()) list.StopEditFormsAll();
    // The name is settled first; the window's state changes only once the file is written.
    QString target = FFileReadOnly ? QString() : FCurrentFile;
    // A name is asked for when there is none, on "Save as", for a read-only project, whose target
    // was left empty above, and for a restored backup.
    const bool ask = target.isEmpty() || SaveAs || !FBackupOrigFilename.isEmpty();
    if (ask) {
        TFileDialogRequest request;
        request.Mode = TFileDialogMode::fdSave;
        request.Filters = MainFormSaveFilters();
        request.DefaultExt = MainFormDefaultExt();
        QString offered = QFileInfo(FCurrentFile).fileName();
        // A project opened as "plan.kxp" is offered as "plan.kxpx".
        if (!offered.isEmpty() && !offered.endsWith(QLatin1Char('x'), Qt::CaseInsensitive)) offered += QLatin1Char('x');
        // A project that has a file is saved anew beside it by default (a project opened
        // from the command line left the dialog folder where it was).
        QString folder = FCurrentFile.isEmpty() ? DialogStartFolder() : QFileInfo(FCurrentFile).absolutePath();
        if (!FBackupOrigFilename.isEmpty()) {
            offered = QFileInfo(FBackupOrigFilename).fileName();
            folder = QFileInfo(FBackupOrigFilename).absolutePath();
        }
        request.FileName = offered.isEmpty() ? folder : QDir(folder).filePath(offered);
        if (!MainFormFileDialog(request) || request.FileName.isEmpty() || QFileInfo(request.FileName).isDir())
            return false;
        target = request.FileName;
    } else if (!target.endsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        // A project of the older container is written in the current one beside it.
        target += QLatin1Char('x');
    }
    // The window's own lock is given up before writing. The old name is remembered so that the
    // lock can be taken again if the save fails.
    const QString previousLock = FLock.FileName();
    FLock.Release();
    TStatusMsg* status = GetStatusMsg();
    const QString savingKey = QStringLiteral("SaveProject");
    try {
        if (TKVMain* alt = CurrentKVMain()) alt->RootDataRegister().FillMetaInformation();
        status->QueueStatus(savingKey, QStringLiteral("Saving") + QStringLiteral(": ") + target, QStringLiteral("Saving file"));
        // Removes the status message also when the save throws, before the handler below shows its
        // message.
        TFinally hideStatus([status, savingKey] { status->FreeStatus(savingKey); });
        list.Save(target, false);
    } catch (const Exception& e) {
        // The file on disk is untouched (written only when complete); the project stays as it was.
        if (!previousLock.isEmpty()) FLock.Hold(previousLock);
        axsShowMessage(e.Message());
        return false;
    }
    if (ask) {
        FBackupOrigFilename.clear();
        StoreDialogFolder(target);
    }
    FFileReadOnly = false;
    SetCurrentFile(target);
    FOldProjectFile = target;
    FLock.Hold(target);
    AddToRecentFiles(target);
    // DataChanged latches its answer in this flag, so it has to be reset together with the
    // diagram's marks or the title would go on showing "(Modified)".
    FLocalFormDataChanged = false;
    list.ResetGraphicalChanged();
    ShowGraphical(false);
    SetMainCaption();
    return true;
}

// Saves for a command-file job: no dialog and no message box, and a failure reaches the caller as
// an exception. The window's current file and the recent files stay as they were, unlike after
// SaveProject.
void TKXMainForm::SaveProjectForJob(const QString& Target)
{
    TKVMainList& list = KVMainList();
    // The list's save would offer "Save as" for a backup name; a job has nobody to ask.
    if (QFileInfo::exists(Target) && QFileInfo(Target).suffix().contains(QLatin1Char('~')))
        throw EInOutError(QStringLiteral("\"%1\" is a backup copy; save the project under another name.").arg(Target));
    const QString previousLock = FLock.FileName();
    FLock.Release();
    try {
        if (TKVMain* alt = CurrentKVMain()) alt->RootDataRegister().FillMetaInformation();
        list.Save(Target, false);
    } catch (...) {
        // The old file is locked again before the error is passed on, so the job goes on with the
        // same protection as before.
        if (!previousLock.isEmpty()) FLock.Hold(previousLock);
        throw;
    }
    FLocalFormDataChanged = false;
    FOldProjectFile = Target;
    FLock.Hold(Target);
    list.ResetGraphicalChanged();
}

// Ends a run nobody is watching: the code is kept for the program's exit, and the flag tells
// FormShow, which may still be further down the stack, not to go on with its remaining steps.
void TKXMainForm::EndUnattendedRun(int ExitCode)
{
    FExitCode = ExitCode;
    FClosedDuringShow = true;
    close();
}

namespace {
// Yes, No or Cancel on unsaved data; true when the caller may go on (saved or discarded).
bool MainFormSaveQuestion(TKXMainForm& Form, const QString& Question)
{
    const TModalResult r = axsMessageDlg(Question, mtConfirmation, {mbYes, mbNo, mbCancel}, 0);
    if (r == mrNo) return true;
    // A save that did not happen (dialog cancelled, write failed) keeps the project.
    if (r == mrYes) return Form.SaveProject(false);
    // Cancel, and an answer other than Yes or No, keeps the project open.
    return false;
}
}  // namespace

// Closes the project and leaves a fresh one with a first site, much as the start does. False means
// the user kept the project, either by cancelling or because the save did not happen.
bool TKXMainForm::CloseBtnClick()
{
    if (DataChanged() &&
        !MainFormSaveQuestion(*this, QStringLiteral("You have unsaved data. Do you wish to save before you close the project?")))
        return false;
    // Stays up while the project is rebuilt, so UpdateErrButton does nothing and the
    // ProjectClosing hook answers true.
    FDuringCloseProject = true;
    CreateNewProject();
    TKVMain* first = KVMainList().Items(0);
    if (TSettings* settings = Settings()) settings->AutoCalc = true;
    first->FUpdateAutomatic = true;
    first->FCalculationClass = &MakeProgramCalculation;
    if (MainFormServices().PrepareGraphical) MainFormServices().PrepareGraphical(*first);
    AddFirstSite();
    if (MainFormServices().ArrangeGraphical) MainFormServices().ArrangeGraphical(*first);
    UpdateDataTree();
    if (MainFormServices().CreateDiagram) MainFormServices().CreateDiagram(*first);
    ShowGraphical(false);
    // Adding and arranging the first site has marked the data as changed. Both this and
    // UnMarkDataChanged are needed: one resets the whole list, the other the diagram's and the
    // window's own marks.
    KVMainList().ResetDataChanged();
    if (TSettings* settings = Settings()) settings->SaveVersion.clear();
    UnMarkDataChanged();
    // LoadProject does not test a file again that equals this name, so it is forgotten here and
    // reopening the same file is checked afresh.
    FOldProjectFile.clear();
    FDuringCloseProject = false;
    SetMainCaption();
    return true;
}

// Refreshes the trees and the diagram whether the project was closed or kept, so the window is
// consistent after either answer.
void TKXMainForm::FileCloseClick()
{
    ShowGraphical(false);
    CloseBtnClick();
    UpdateDataTree();
    ShowGraphical(false);
}

void TKXMainForm::fileNewBarButtonClick()
{
    const TSettings* settings = Settings();
    const bool newUI = settings && settings->NewUICMD;
    QStringList args{QStringLiteral("/NoStartFormCMD")};
    if (newUI) args << QStringLiteral("/NewUI");
    // With a project in this window the new one starts in another copy of the program and this
    // window is left as it is. Otherwise the empty project here is used and filled from the
    // template.
    if (!FCurrentFile.isEmpty() || DataChanged()) {
        LaunchFurtherInstance(args);
        if (newUI && MainFormServices().OpenBackstage) MainFormServices().OpenBackstage(*this);
        return;
    }
    if (TSettings* s = Settings()) s->InitProjectTemplate();
    if (newUI) ribbonMain->ActivateTab(QStringLiteral("Project Setup"));
}

// More than a question: when it returns true the lock is released and the further alternatives are
// gone, and outside unattended runs the data is cleared too. It must be called only when the
// window is really about to close.
bool TKXMainForm::FormCloseQuery()
{
    TKXAppContext& ctx = KXAppContext();
    const bool unattended = FFlags.TestCalc || ctx.IsCalcAutoTest() || ctx.XMLModCMD();
    // Ends open edits first, so that a value still being typed counts in the test for unsaved
    // data.
    if (!unattended) KVMainList().StopEditFormsAll();
    if (!unattended && DataChanged() &&
        !MainFormSaveQuestion(*this, QStringLiteral("You have unsaved data! .. Do you wish to save before you quit ?")))
        return false;
    FLock.Release();
    FDuringCloseProject = true;
    if (MainFormServices().CloseResultWindows) MainFormServices().CloseResultWindows();
    DropFurtherAlternatives(FDataForms, pcDataForms);
    // The project ends here: its auto-backup with it, so the next start offers nothing.
    // An unattended run writes no backup, and whoever started it in this process reads
    // the calculated project after the window has closed: it stays.
    if (unattended) {
        KVMainList().CloseBackupFiles();
    } else {
        ReleaseProjectViews();
        KVMainList().ClearData(true);
        if (TKVMain* alt = CurrentKVMain()) alt->RootDataRegister().Clear();
    }
    FDuringCloseProject = false;
    return true;
}

namespace {
// closeEvent writes the placement under this name and ShowAsLeft reads it.
const char* const MainFormPlacementIdent = "WindowPlacement";

}  // namespace

// The size is limited first; std::clamp needs its lower bound not to exceed the upper, which holds
// only once the window is no larger than the area. QRect's right edge is left + width - 1, hence
// the + 1. A 1024 wide window at 1500, -50 on a 1920 by 1040 area goes to 1919 + 1 - 1024 = 896,
// 0.
QRect FitOnScreen(QRect Window, const QRect& Available)
{
    Window.setWidth(std::min(Window.width(), Available.width()));
    Window.setHeight(std::min(Window.height(), Available.height()));
    Window.moveLeft(std::clamp(Window.left(), Available.left(), Available.right() + 1 - Window.width()));
    Window.moveTop(std::clamp(Window.top(), Available.top(), Available.bottom() + 1 - Window.height()));
    return Window;
}

// Tries the close again every 50 ms until no command is waiting. The flag keeps several close
// requests from starting several timers, and it is lowered before the retry so that a further
// round can be set up. With the window as context the timer does not fire after its deletion.
void TKXMainForm::DeferClose()
{
    if (FCloseDeferred) return;
    FCloseDeferred = true;
    QTimer::singleShot(50, this, [this] {
        FCloseDeferred = false;
        if (InsideWaitingCode())
            DeferClose();
        else
            close();
    });
}

// Shows the window for the first time, in the first place that applies: beside the window that
// started this copy, where it stood at the last close, or maximised.
void TKXMainForm::ShowAsLeft()
{
    // A further instance: beside the window it was started from.
    const QStringList beside = qEnvironmentVariable("KX_PLACE_BESIDE").split(QLatin1Char(','));
    // Removed once read, so that programs started from here do not inherit a position that is no
    // longer meant for them.
    qunsetenv("KX_PLACE_BESIDE");
    if (beside.size() == 5) {
        int b[5] = {};
        bool fine = true;
        // Stops at the first part that is no number; the whole position is then ignored and the
        // stored place is used.
        for (int i = 0; fine && i < 5; ++i) b[i] = beside[i].toInt(&fine);
        // The screen is the one under the middle of the other window: at x = 100 and a width of
        // 1024 the point lies at 612. If no screen is there, the primary one is taken.
        QScreen* screen = fine ? QGuiApplication::screenAt(QPoint(b[0] + b[2] / 2, b[1] + b[3] / 2)) : nullptr;
        if (!screen && fine) screen = QGuiApplication::primaryScreen();
        if (screen && b[2] > 0 && b[3] > 0) {
            setGeometry(CascadedPlacement(QRect(b[0], b[1], b[2], b[3]), b[4] != 0, screen->availableGeometry()));
            show();
            return;
        }
    }
    // "left,top,width,height,maximised"
    std::optional<TStartStep> step(std::in_place, QStringLiteral("placing the main window as the settings file \"%1\" keeps it")
                                                      .arg(StartSettingsFile()));
    const QStringList parts =
        QELVerReg()->AXReadString(QStringLiteral("MainForm"), QLatin1String(MainFormPlacementIdent), QString(), false).split(QLatin1Char(','));
    step.reset();
    int v[5] = {};
    bool ok = parts.size() == 5;
    for (int i = 0; ok && i < 5; ++i) v[i] = parts[i].toInt(&ok);
    // A first start, a damaged entry or a size of zero or less ends up here.
    if (!ok || v[2] <= 0 || v[3] <= 0) {
        // Restored from maximised, the window still fills the screen, its frame included.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry().adjusted(4, 32, -4, -4));
        showMaximized();
        return;
    }
    const QRect left(v[0], v[1], v[2], v[3]);
    QScreen* screen = QGuiApplication::screenAt(left.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The stored place may come from another screen arrangement, so it is fitted to the screen it
    // falls on now. It is set before a maximised show too, because that is where the window
    // returns to when restored.
    if (screen) setGeometry(FitOnScreen(left, screen->availableGeometry()));
    if (v[4])
        showMaximized();
    else
        show();
}

void TKXMainForm::closeEvent(QCloseEvent* e)
{
    // A close (the window's button, Alt+F4, a timer's end of a run) can arrive while a
    // command waits further down the stack, repainting its status or calculating:
    // closing now would free the project under that command. It comes once that
    // command has returned.
    if (InsideWaitingCode()) {
        // The event has to be refused now; the close comes again through DeferClose as a new
        // event.
        e->ignore();
        DeferClose();
        return;
    }
    if (FormCloseQuery()) {
        // Where the window stands, for the next start (its normal place also when maximised).
        const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
        try {
            QELVerReg()->AXWriteString(QStringLiteral("MainForm"), QLatin1String(MainFormPlacementIdent),
                                       QStringLiteral("%1,%2,%3,%4,%5").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(int(isMaximized())));
        } catch (const std::exception&) {
            // Only the next start's placement is lost.
        }
        e->accept();
        // Sent after the project has been cleared and the placement stored, so receivers must not
        // expect the project to be there still, except after an unattended run.
        emit Closed();
    } else {
        e->ignore();
    }
}

}  // namespace kx
