/*
 * Runs the trading main window from construction to program end. The constructor builds the fixed
 * widgets, menus and the automatic operation; the first show event runs FormShow, which adds the
 * chart, the notification list, the bid table and the embedded planning window, and a zero timer
 * then runs FormShowProject, which loads the project and makes the first day-ahead run.
 * UpdateTimeSeriesButtons rebuilds the project-dependent controls, whose click handlers carry a
 * unique ID and look the object up when clicked. Edits of project items pass through EditInDialog,
 * calculations through the registered hooks. The CalculationInProgress flag of the automatic
 * operation keeps the calculation buttons back while the schedule or the set-up dialog is busy.
 */
#include "trading/ui/KmarktMainForm.h"
#include "trading/KmarktMainReport.h"

#include "app/CommandLine.h"
#include "app/QuantTestData.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/KVBaseData.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCUtils.h"
#include "foundation/KXAppContext.h"
#include "foundation/KXVerRegDM.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "results/ui/TimeSeriesResult.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktNotifications.h"
#include "trading/TradeRuns.h"
#include "trading/providers/DataProviderBase.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/ui/KmarktChartSource.h"
#include "trading/ui/KmarktMainFormAuto.h"
#include "trading/ui/KmarktNotificationForms.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTextStream>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <tuple>

namespace kx {

// Set by the constructor and cleared by the destructor, so it is null before the window exists and
// after it is gone; users have to test it.
TkmarktMainForm* kmarktMainForm = nullptr;

// The hooks are a function-local static, built at the first call. Code that registers a hook
// before the window exists therefore finds a finished object, whatever the order in which the
// program's statics are set up.
TKmarktMainFormHooks& KmarktMainFormHooks()
{
    static TKmarktMainFormHooks hooks;
    return hooks;
}

namespace {

// These texts are both captions and lookup keys: BuildMenus makes groups under them, and
// ApplyInterface, CopyMainRibbonTabs and layoutSiteActiveChildChanged look groups up by the same
// text. A changed caption must stay equal in all these places, and the two planning names must
// match the planning window's own ribbon.
const QString kHome = QStringLiteral("Home");
const QString kTimeSeries = QStringLiteral("Time series");
const QString kHelp = QStringLiteral("Help");
const char* const kPlanningSetupTab = "Project Setup";
const char* const kPlanningUIToolsGroup = "Interface Tools";

TKaloriMarktDataCalc* TradingCalc() { return GetKaloriMarktDataCalc(); }

// The set-up is looked up anew on every call and is null while there is no trading calculation.
// Callers test the result and do not keep it across a project change.
TKaloriMarktData* TradingSetup()
{
    TKaloriMarktDataCalc* c = TradingCalc();
    return c ? c->Data() : nullptr;
}

// "KaloriMARKT" and the first two numbers of the program's version.
QString ProductVersionMajorMinor()
{
    const QStringList parts = KXVerReg()->ExefileVersion().split(QLatin1Char('.'));
    return QStringLiteral("KaloriMARKT ") + QStringList(parts.mid(0, 2)).join(QLatin1Char('.'));
}

QFont BoldFont(QFont F)
{
    F.setBold(true);
    return F;
}

// A button of the trading ribbon with its own action (project-dependent buttons are
// made and dropped with the project).
QToolButton* ProjectButton(TKXRibbonGroup& Group, const QString& Caption, const std::function<void()>& Click)
{
    // The button takes its caption and its click from the action through setDefaultAction.
    // UpdateTimeSeriesButtons reads the action back from the returned button to store a series'
    // unique ID in it.
    auto* a = new QAction(Caption, &Group);
    QObject::connect(a, &QAction::triggered, &Group, Click);
    auto* b = new QToolButton(&Group);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Group.AddItem(b);
    return b;
}

}  // namespace

// Puts a button for each action into a ribbon group without copying the action: the button and the
// menu entry share it, so a click on either runs the same handler. Separators are left out.
void CopyItemLinks(TKXRibbonGroup& Target, const QList<QAction*>& Source)
{
    for (QAction* a : Source) {
        if (a->isSeparator()) continue;
        auto* b = new QToolButton(&Target);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        if (a->menu()) b->setPopupMode(QToolButton::InstantPopup);
        b->setVisible(a->isVisible());
        // A tool button does not follow its action's visibility by itself, so this connection does
        // it. The two are out of step when isHidden() equals the action's isVisible(): an action
        // just switched off gives false and false, and the button is hidden. isHidden() tells the
        // button's own state, where isVisible() would also be false whenever the ribbon or its tab
        // is not on screen.
        QObject::connect(a, &QAction::changed, b, [a, b] {
            if (b->isHidden() == a->isVisible()) b->setVisible(a->isVisible());
        });
        Target.AddItem(b);
    }
}

// --- creation ------------------------------------------------------------------------------

TkmarktMainForm::TkmarktMainForm(TKXMainForm* Planning, QWidget* parent)
    : QMainWindow(parent), ReportSpecifier(KmarktReportSpecifier()), FPlanning(Planning)
{
    setObjectName(QStringLiteral("kmarktMainForm"));
    kmarktMainForm = this;
    BuildWindow();
    BuildMenus();
    // Made last because it receives a reference to this window and the widgets should exist by
    // then. Its timers stay still until FormShowProject calls Start().
    FAuto = std::make_unique<TKmarktMainFormAuto>(*this);
}

// Null while the constructor is still building the window and again once the destructor has
// dropped FAuto.
TKmarktAutoOperation* TkmarktMainForm::AutoOperation() const { return FAuto ? &FAuto->Operation() : nullptr; }

TkmarktMainForm::~TkmarktMainForm()
{
    // FormDestroy
    FAuto.reset();
    // The automatic operation, the bid table, the chart and the notification list go in this order
    // while the window's other widgets still stand. Left to the base class, the children would be
    // deleted only after this class's members are gone. Deleting a child by hand also takes it out
    // of its parent, so it is not deleted twice.
    bidTable.reset();
    delete resForm;
    resForm = nullptr;
    delete notiTable;
    notiTable = nullptr;
    TKmarktAlertSound::Instance().Stop();
    if (kmarktMainForm == this) kmarktMainForm = nullptr;
}

bool TkmarktMainForm::NewUI() const
{
    // Chooses between the ribbon (true) and the older menu with tool bars (false). Without
    // settings the older interface is used.
    const TSettings* s = Settings();
    return s && s->NewUICMD;
}

void TkmarktMainForm::BuildWindow()
{
    resize(1280, 800);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("dxDockSite1"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    kmarktRibbon = new TKXRibbon(central);
    kmarktRibbon->setObjectName(QStringLiteral("kmarktRibbon"));
    // The trading window has no start page behind a "File" button.
    if (QToolButton* file = kmarktRibbon->ApplicationButton()) file->hide();
    layout->addWidget(kmarktRibbon);
    layoutSite = new QTabWidget(central);
    layoutSite->setObjectName(QStringLiteral("layoutSite"));
    layoutSite->setTabPosition(QTabWidget::South);
    layout->addWidget(layoutSite, 1);
    setCentralWidget(central);

    dpTrade = new QWidget(layoutSite);
    dpTrade->setObjectName(QStringLiteral("dpTrade"));
    dpKalorimax = new QWidget(layoutSite);
    dpKalorimax->setObjectName(QStringLiteral("dpKalorimax"));
    auto* kxLayout = new QVBoxLayout(dpKalorimax);
    kxLayout->setContentsMargins(0, 0, 0, 0);
    // The order of these two pages is relied on by number: index 0 is the trading page and index 1
    // the planning page in FormShow and in layoutSiteActiveChildChanged.
    layoutSite->addTab(dpTrade, QStringLiteral("KaloriMARKT"));
    layoutSite->addTab(dpKalorimax, QStringLiteral("Kalorimax"));

    auto* tradeLayout = new QVBoxLayout(dpTrade);
    tradeLayout->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Horizontal, dpTrade);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    tradeLayout->addWidget(cxSplitter1);
    cxSplitter2 = new QSplitter(Qt::Vertical, cxSplitter1);
    cxSplitter2->setObjectName(QStringLiteral("gboxLeftSidegbox"));
    gbBids = new QGroupBox(cxSplitter2);
    gbBids->setObjectName(QStringLiteral("gbBids"));
    gbNoti = new QGroupBox(cxSplitter2);
    gbNoti->setObjectName(QStringLiteral("gbNoti"));
    for (QGroupBox* g : {gbBids, gbNoti}) {
        g->setFlat(true);
        auto* l = new QVBoxLayout(g);
        l->setContentsMargins(0, 0, 0, 0);
    }
    cxSplitter2->addWidget(gbBids);
    cxSplitter2->addWidget(gbNoti);
    gboxGraphics = new QGroupBox(cxSplitter1);
    gboxGraphics->setObjectName(QStringLiteral("gboxGraphics"));
    gboxGraphics->setFlat(true);
    auto* gl = new QVBoxLayout(gboxGraphics);
    gl->setContentsMargins(0, 0, 0, 0);
    cxSplitter1->addWidget(cxSplitter2);
    cxSplitter1->addWidget(gboxGraphics);
    // Only the chart side has a stretch factor, so a wider window gives the extra width to the
    // chart while the bid table and the notification list keep theirs.
    cxSplitter1->setStretchFactor(1, 1);
    // Connected after both pages are in, because adding the first page to an empty tab widget
    // already emits currentChanged and the handler would run on a half-built window.
    connect(layoutSite, &QTabWidget::currentChanged, this, [this](int Index) { layoutSiteActiveChildChanged(Index); });

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbKmarkt"));
    // The first two panels keep a fixed width so that their changing texts do not shift the
    // others; the third has stretch 1 and takes what is left.
    for (int i = 0; i < 3; ++i) {
        sbPanels[i] = new QLabel(bar);
        sbPanels[i]->setObjectName(QStringLiteral("sbKmarktPanel%1").arg(i + 1));
        if (i < 2) {
            // Wide enough for the longest text the schedule shows; a longer one widens
            // the panel when it is shown (ShowStatusPanels), so none is cut.
            const QString longest = QStringLiteral("Autocalc waiting for running calculation");
            sbPanels[i]->setFixedWidth(std::max(200, StatusPanelWidth(*sbPanels[i], longest)));
            bar->addWidget(sbPanels[i]);
        } else {
            bar->addWidget(sbPanels[i], 1);
        }
    }
}

void TkmarktMainForm::BuildMenus()
{
    TKXRibbon& r = *kmarktRibbon;
    // Makes an action in the ribbon under a name and ties its click to this window. The actions
    // are shared: the menus and the tool bar show them here, and in the new interface
    // CopyItemLinks puts the same ones on ribbon buttons. The connection ends with the window, as
    // it is the context object.
    const auto action = [this, &r](const char* Name, const char* Caption, const std::function<void()>& Click) {
        QAction* a = r.AddAction(QLatin1String(Name), QString::fromUtf8(Caption));
        connect(a, &QAction::triggered, this, Click);
        return a;
    };
    barMainMenu = new QMenuBar(this);
    barMainMenu->setObjectName(QStringLiteral("barMainMenu"));
    setMenuBar(barMainMenu);
    kmFilesBarSubItem = barMainMenu->addMenu(QStringLiteral("&Files"));
    kmFilesBarSubItem->setObjectName(QStringLiteral("kmFilesBarSubItem"));
    kmFilesBarSubItem->addAction(action("btnSave", "&Save", [this] { btnSaveClick(); }));
    kmFilesBarSubItem->addAction(action("btnSaveAs", "Save &as...", [this] { btnSaveAsClick(); }));
    kmFilesBarSubItem->addSeparator();
    kmFilesBarSubItem->addAction(action("kmFileExitBarButton", "&Exit", [this] { kmFileExitBarButtonClick(); }));
    kmSettingsSubItem = barMainMenu->addMenu(QStringLiteral("&Settings"));
    kmSettingsSubItem->setObjectName(QStringLiteral("kmSettingsSubItem"));
    kmSettingsSubItem->addAction(action("btnKmarktConf", "Configuration", [this] { btnKmarktConfClick(); }));
    kmSettingsSubItem->addAction(action("btnAddTradedUnit", "Add traded unit", [this] { btnAddTradedUnitClick(); }));
    btnTradedUnits = kmSettingsSubItem->addMenu(QStringLiteral("Traded units"));
    btnTradedUnits->setObjectName(QStringLiteral("btnTradedUnits"));
    btnDemandGroups = kmSettingsSubItem->addMenu(QStringLiteral("Demand groups"));
    btnDemandGroups->setObjectName(QStringLiteral("btnDemandGroups"));
    btnReports = barMainMenu->addMenu(QStringLiteral("Reports"));
    btnReports->setObjectName(QStringLiteral("btnReports"));
    kmHelpSubItem = barMainMenu->addMenu(QStringLiteral("&Help"));
    kmHelpSubItem->setObjectName(QStringLiteral("kmHelpSubItem"));
    kmHelpSubItem->addAction(action("kmHelpBarButton", "&Help KaloriMARKT", [this] { kmHelpBarButtonClick(); }));
    kmHelpSubItem->addAction(action("bbtnHelpKalorimax", "Help Kalorimax", [this] { bbtnHelpKalorimaxClick(); }));
    kmHelpSubItem->addAction(action("btTeamViewer", "TeamViewer quick support", [this] { btTeamViewerClick(); }));
    kmHelpSubItem->addSeparator();
    kmHelpSubItem->addAction(action("kmHelpAboutBarButton", "&About", [this] { kmHelpAboutBarButtonClick(); }));

    barTimeSeries = addToolBar(QStringLiteral("Time series"));
    barTimeSeries->setObjectName(QStringLiteral("barTimeSeries"));
    barCalcButtons = addToolBar(QStringLiteral("Custom 3"));
    barCalcButtons->setObjectName(QStringLiteral("barCalcButtons"));
    for (QToolBar* b : {barTimeSeries, barCalcButtons}) {
        b->setMovable(false);
        b->setFloatable(false);
    }
    // The button passes true, which lets btnSpotCalcClick refuse while the schedule is running.
    // The start-up run in FormShowProject passes false and is not held back.
    btnSpotCalc = action("btnSpotCalc", "Day ahead calculation", [this] { btnSpotCalcClick(true); });
    btnCalcRegulating = action("btnCalcRegulating", "Regulating market calculation", [this] { btnCalcRegulatingClick(); });
    barCalcButtons->addAction(btnSpotCalc);
    barCalcButtons->addSeparator();
    barCalcButtons->addAction(btnCalcRegulating);
    for (QAction* a : {btnSpotCalc, btnCalcRegulating}) a->setFont(BoldFont(a->font()));

    // The ribbon's own tabs and groups ("Help" is moved to the end once the planning
    // tool's tabs are in).
    r.Group(kHome, QStringLiteral("Files"))->setObjectName(QStringLiteral("subgrpHomeFiles"));
    // ApplyInterface uses what FindGroup returns for "Files", "Calculation" and "Help" directly,
    // so these groups have to be made here, under exactly these texts, before the window is first
    // shown.
    r.Group(kHome, QStringLiteral("Calculation"))->setObjectName(QStringLiteral("subgrpHomeCalc"));
    TKXRibbonGroup* settings = r.Group(kHome, QStringLiteral("Settings"));
    settings->setObjectName(QStringLiteral("subgrpHomeSettings"));
    r.AddButton(kHome, QStringLiteral("Settings"), QStringLiteral("bbtnConfigure"), QStringLiteral("Configuration"));
    connect(r.Action(QStringLiteral("bbtnConfigure")), &QAction::triggered, this, [this] { btnKmarktConfClick(); });
    r.AddButton(kHome, QStringLiteral("Settings"), QStringLiteral("bbtnAddTradedUnit"), QStringLiteral("Add traded unit"));
    connect(r.Action(QStringLiteral("bbtnAddTradedUnit")), &QAction::triggered, this, [this] { btnAddTradedUnitClick(); });
    subgrpHomeReports = r.Group(kHome, QStringLiteral("Reports"));
    subgrpHomeReports->setObjectName(QStringLiteral("subgrpHomeReports"));
    subgrpTSTimeseries = r.Group(kTimeSeries, QStringLiteral("Time Series"));
    subgrpTSTimeseries->setObjectName(QStringLiteral("subgrpTSTimeseries"));
    subgrpTSDemands = r.Group(kTimeSeries, QStringLiteral("Demands"));
    subgrpTSDemands->setObjectName(QStringLiteral("subgrpTSDemands"));
    subgrpTSBids = r.Group(kTimeSeries, QStringLiteral("Bids"));
    subgrpTSBids->setObjectName(QStringLiteral("subgrpTSBids"));
    // Named after "Home" and "Time series", so "Help" becomes the third tab, index 2.
    // CopyMainRibbonTabs counts on that index when it moves the tab to the end; a new tab made
    // before this line would shift it.
    r.Group(kHelp, QStringLiteral("Help"))->setObjectName(QStringLiteral("subgrpHelp1"));
    bsiDemandGroups = new QMenu(QStringLiteral("Groups"), this);
    bsiDemandGroups->setObjectName(QStringLiteral("bsiDemandGroups"));
}

// --- first showing ------------------------------------------------------------------------------

void TkmarktMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Later show events, for instance after minimising, must not build the contents a second time.
    // The flag is set before FormShow runs, so that a show event raised from inside it returns
    // here as well.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TkmarktMainForm::EndDuringShow(int Code)
{
    // closeEvent reads this flag and then skips the question about unsaved data and the closing
    // notification. FExitCode is what EndProgram hands to the message loop at the end.
    FEndedDuringShow = true;
    FExitCode = Code;
    setProperty("kxExitCode", Code);
    // After the showing, from the message loop: the window goes and the program ends.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TkmarktMainForm::FormShow()
{
    // The trading test mode's fixed "now".
    const TKMarktTestSettings& test = KMarktTestSettings();
    // Both the switch and a positive time are needed. A file stamp, when the test settings ask for
    // one, replaces this time later in FormShowProject.
    if (test.TestMode && test.TestNow > 0) {
        SimulatedNow = test.TestNow;
        SimulatedTimeTestMode = true;
    }
    // 1, 2
    FLeakCheck = false;
    if (TSettings* s = Settings()) s->Initialize();
    dayAHeadNotiFlag = PrimaryNotiFlag = RegNotiFlag = false;
    // 3: the hourly result chart, without its close and clone buttons.
    resForm = new TTimeSeriesResultForm(gboxGraphics);
    // Qt::Widget turns the form from a window of its own into a part of its parent. Changing the
    // flags hides a widget, so show() has to follow; the notification list is treated the same
    // way.
    resForm->setWindowFlags(Qt::Widget);
    gboxGraphics->layout()->addWidget(resForm);
    for (QAction* a : resForm->bgClose) a->setVisible(false);
    for (QAction* a : resForm->bgClone) a->setVisible(false);
    resForm->show();
    // 4: the notification list and the bid table.
    notiTable = new TkMarktNotificationsForm(gbNoti);
    notiTable->setWindowFlags(Qt::Widget);
    gbNoti->layout()->addWidget(notiTable);
    gbNoti->setMinimumHeight(120);
    cxSplitter2->setSizes({std::max(200, height() - 200), 200});
    // The table and the list take the left part, the chart the rest.
    cxSplitter1->setSizes({std::max(480, width() * 2 / 5), std::max(400, width() * 3 / 5)});
    notiTable->show();
    // Without a registered hook there is no bid table, which is why the rest of the class tests
    // bidTable before each use.
    if (KmarktMainFormHooks().CreateBidTable)
        bidTable = KmarktMainFormHooks().CreateBidTable(*this, gbBids, [this] { BidTableDataChanged(); });
    if (bidTable) {
        // A table that placed itself in the panel is not added twice.
        if (gbBids->layout()->indexOf(bidTable->Widget()) < 0) gbBids->layout()->addWidget(bidTable->Widget());
        bidTable->Widget()->show();
    }
    // 5: the planning tool's main window in the tab "Kalorimax".
    if (FPlanning) {
        // From here the planning window is a child of the tab page and is deleted with it. The
        // Closed signal is noted in FPlanningClosed, so that closeEvent does not close it, and ask
        // its question, a second time.
        FPlanning->setParent(dpKalorimax);
        FPlanning->setWindowFlags(Qt::Widget);
        dpKalorimax->layout()->addWidget(FPlanning);
        FPlanning->SetAppMainHeader(ProductVersionMajorMinor());
        connect(FPlanning, &TKXMainForm::Closed, this, [this] { FPlanningClosed = true; });
        // Named before its first showing, so that its start offers no start page.
        if (ParamCount() >= 1) FPlanning->SetCurrentFile(QFileInfo(ParamStr(ParamCount())).absoluteFilePath());
        // Its first showing (its new project, its ribbon's bindings) happens now, before
        // the project is loaded and its ribbon groups move over: on its tab, shown for
        // that moment.
        {
            // The switch to tab 1 and back is only for the planning window's first showing.
            // Without the blocker layoutSiteActiveChildChanged would run for both changes and flip
            // the tools group before the ribbons have been joined.
            const QSignalBlocker quiet(layoutSite);
            layoutSite->setCurrentIndex(1);
            FPlanning->show();
            layoutSite->setCurrentIndex(0);
        }
    }
    // 6, 7
    ApplyInterface();
    if (FPlanning) setWindowTitle(FPlanning->windowTitle());
    // The rest once the message loop runs: the planning tool's start-up message (the
    // data-protection policy) comes first.
    QTimer::singleShot(0, this, [this] { FormShowProject(); });
}

void TkmarktMainForm::FormShowProject()
{
    const TKMarktTestSettings& test = KMarktTestSettings();
    // 8: the project named last on the command line.
    const QString file = ParamCount() >= 1 ? ParamStr(ParamCount()) : QString();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        const QString text = QStringLiteral("File not found: ") + file;
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // An automatic test has nobody to confirm a message box, so it gets only the line on the
        // error output. In both cases the program ends with code 1.
        if (!KXAppContext().IsCalcAutoTest()) {
            try {
                axsShowMessage(text);
            } catch (const Exception&) {
                // Where nobody could read it, the line on the error output stays.
            }
        }
        EndDuringShow(1);
        return;
    }
    const QString project = QFileInfo(file).absoluteFilePath();
    // 9
    if (FPlanning) {
        FPlanning->SetCurrentFile(project);
        // A project that does not load ends the program only in an automatic test. In normal use
        // the window stays open, so the steps below must cope with a missing set-up or
        // calculation.
        if (!FPlanning->LoadProject(project, false)) {
            std::fprintf(stderr, "The project \"%s\" could not be loaded\n", qPrintable(project));
            if (KXAppContext().IsCalcAutoTest()) {
                EndDuringShow(1);
                return;
            }
        }
    }
    // 10: the project file's time stamp as the trading clock, to the whole hour.
    if (test.UseFileStamp) {
        // A project file last changed at 14:37 sets the trading clock to 14:00 of that day. This
        // overrides a fixed time from the test settings, which FormShow set earlier.
        const QDateTime m = QFileInfo(project).lastModified();
        SimulatedNow = QDateTimeToDateTime(QDateTime(m.date(), QTime(m.time().hour(), 0)));
        SimulatedTimeTestMode = true;
    }
    // 11
    if (FPlanning) FPlanning->SetDialogFolder(QFileInfo(project).absolutePath());
    // 12
    UpdateTimeSeriesButtons();
    if (bidTable) bidTable->UpdateGridCols();
    if (FPlanning) setWindowTitle(FPlanning->windowTitle());
    // 13
    ReadProviderVariables(project);
    // 14
    if (TKaloriMarktData* setup = TradingSetup()) {
        InitNotificationTypes(setup->NotificationTypes());
        try {
            setup->Notifications().AddStarted();
        } catch (const Exception& e) {
            // The log beside the project could not be written: the notification is listed.
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        }
    }
    // 15
    notiTable->blinkTimer->start();
    notiTable->Update();
    // 16: the schedule's record of now and the first day-ahead run.
    TKaloriMarktDataCalc* calc = TradingCalc();
    // The time and the schedule record are taken before the first run, since the run may take a
    // while and the record must be the one that applied at the start. -1 stands for no record.
    const TDateTime now = Now();
    const int32_t rec = calc ? calc->GetLastestAutoCalcSpecRecordNdx(now) : -1;
    btnSpotCalcClick(false);
    // Read afresh rather than reusing now, because the moment that counts here is the end of the
    // run.
    LastEndOfAutoCalculateOrProviderUpdate = Now();
    // The start-up run counts for a record whose time has passed: with a record of 08:00 and a
    // start at 08:20 it is marked as used. A record that is exactly due or still ahead stays
    // unmarked. The index is checked against the list again because it was found before the run.
    if (calc && rec >= 0 && rec < int32_t(calc->KmarktAutoCalcAr().size()) && now > calc->KmarktAutoCalcAr()[size_t(rec)].dt)
        calc->KmarktAutoCalcAr()[size_t(rec)].ThisAutoCalcRecUsed = true;
    // 17: the timers of the automatic operation (shared timers, so that a hand-moved clock
    // drives them) as the set-up says.
    FAuto->Start();
    // 18: a test calculation writes its result beside the project and ends.
    if (KXAppContext().IsCalcAutoTest()) {
        setWindowState(Qt::WindowMinimized);
        const QString result = QFileInfo(project).absolutePath() + QLatin1Char('/') + QLatin1String(QuantTestResultXmlName);
        // The exit code carries the outcome of the test: 0 when the result file was written, 1
        // when writing it threw. EndDuringShow then closes the window without questions.
        int code = 0;
        try {
            WriteQuantTestData(result, 1, {});
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
            code = 1;
        }
        EndDuringShow(code);
    }
}

void TkmarktMainForm::ApplyInterface()
{
    // In the new interface the menu bar and the calculation bar are hidden but not removed,
    // because the ribbon buttons made here show their actions. This runs after the planning
    // window's first showing, since CopyMainRibbonTabs needs that window's ribbon groups to exist.
    if (NewUI()) {
        TKXRibbon& r = *kmarktRibbon;
        CopyItemLinks(*r.FindGroup(kHelp, QStringLiteral("Help")), kmHelpSubItem->actions());
        CopyItemLinks(*r.FindGroup(kHome, QStringLiteral("Files")), kmFilesBarSubItem->actions());
        CopyItemLinks(*r.FindGroup(kHome, QStringLiteral("Calculation")), barCalcButtons->actions());
        CopyMainRibbonTabs();
        barTimeSeries->hide();
        if (FPlanning && FPlanning->Ribbon()) FPlanning->Ribbon()->hide();
        barCalcButtons->hide();
        barMainMenu->hide();
        kmarktRibbon->show();
        kmarktRibbon->setCurrentIndex(0);
    } else {
        kmarktRibbon->hide();
        if (FPlanning) {
            if (QWidget* menu = FPlanning->MainMenuBar()) menu->hide();
            if (QWidget* bar = FPlanning->Custom1Bar()) bar->hide();
            if (QWidget* tree = FPlanning->TreeView2()) tree->hide();
        }
        barMainMenu->show();
        barTimeSeries->show();
        barCalcButtons->show();
    }
}

void TkmarktMainForm::CopyMainRibbonTabs()
{
    TKXRibbon* source = FPlanning ? FPlanning->Ribbon() : nullptr;
    if (!source) return;
    TKXRibbon& r = *kmarktRibbon;
    // The planning tool's set-up groups move over with their items (the tabs' bindings
    // find them in their groups).
    const auto moveGroup = [this, &r](TKXRibbonGroup* G, const QString& Tab) {
        // A tab may be a scroll area around the page that holds the groups. The groups belong into
        // the layout of the inner page, so the scroll area is looked through first.
        QWidget* page = qobject_cast<QScrollArea*>(r.Tab(Tab)) ? static_cast<QScrollArea*>(r.Tab(Tab))->widget() : r.Tab(Tab);
        auto* row = static_cast<QBoxLayout*>(page->layout());
        // setParent hides a widget, so the group's own state is remembered and put back after the
        // move. isHidden() is asked because it does not depend on whether the group's tab is in
        // front.
        const bool shown = !G->isHidden();
        G->setParent(page);
        // Inserted in front of the row's last item, which therefore stays last: in a row of three
        // items the group takes index 2 and the old last item moves to 3.
        row->insertWidget(row->count() - 1, G);
        G->setVisible(shown);
        // The planning window keeps a record of the groups that now sit in another ribbon.
        FPlanning->LentRibbonGroups << G;
    };
    for (const QString& tab : {QString::fromLatin1(kPlanningSetupTab)}) {
        // A tab that is hidden and has no groups is passed over, so that no empty tab turns up in
        // the trading ribbon.
        if (!source->IsTabVisible(tab) && source->Groups(tab).isEmpty()) continue;
        r.Tab(tab);
        for (TKXRibbonGroup* g : source->Groups(tab)) moveGroup(g, tab);
    }
    if (TKXRibbonGroup* tools = source->FindGroup(kHome, QLatin1String(kPlanningUIToolsGroup))) {
        // The tools group moves to "Home" but stays hidden while the trading page is in front;
        // layoutSiteActiveChildChanged shows it when the planning page is chosen.
        moveGroup(tools, kHome);
        tools->SetGroupHidden(true);
    }
    // "Help" (the third tab) goes to the end.
    if (r.count() > 3) r.tabBar()->moveTab(2, r.count() - 1);
    r.UpdateGroupVisibility();
}

void TkmarktMainForm::ReadProviderVariables(const QString& ProjectFile)
{
    const QFileInfo info(ProjectFile);
    // The variables lie beside the project under its name: for "plant.2.abc" the file is
    // "plant.2.var", since completeBaseName drops only the last suffix. A missing or unreadable
    // file means no variables and is not reported.
    QFile f(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".var"));
    if (!f.exists() || !f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    TDataProviderCalc* providers = GetDataProviderCalc();
    QTextStream in(&f);
    while (!in.atEnd()) {
        // A line counts only with exactly one equals sign. "name=" passes an empty value, while
        // "a=b=c" gives three parts and is skipped, as is a line without the sign. Spaces are not
        // trimmed and become part of the name or the value.
        const QStringList parts = in.readLine().split(QLatin1Char('='));
        if (parts.size() == 2 && providers) providers->ChangeVar(parts[0], parts[1]);
    }
}

// --- project-dependent buttons ---------------------------------------------------------------------

void TkmarktMainForm::UpdateTimeSeriesButtons()
{
    // Throws away the project-dependent buttons and builds them from the current project. It has
    // to run after a load and after edits that may add, rename or remove a unit, a group or a
    // shown series, because captions and choices are taken over once and do not follow the data.
    TKaloriMarktDataCalc* calc = TradingCalc();
    const bool newUI = NewUI();
    TKXRibbonUpdate bracket(*kmarktRibbon);
    // 1: traded units (older interface).
    btnTradedUnits->clear();
    if (!newUI && calc)
        for (int32_t i = 0; i < calc->TradedUnitCount(); ++i) {
            const TKmTradedUnit* u = calc->TradedUnit(i);
            // The handler keeps the unique ID and not the pointer, since the unit may be deleted
            // before the menu is rebuilt. TradedUnitButtonClick looks it up on the click, and
            // EditInDialog returns at once when nothing is found.
            const uint32_t uid = u->UniqueID();
            btnTradedUnits->addAction(u->GetDataName(), this, [this, uid] { TradedUnitButtonClick(uid); });
        }
    // 2: demand groups.
    btnDemandGroups->clear();
    bsiDemandGroups->clear();
    const int32_t groups = calc ? calc->DemandGroupCount() : 0;
    // A single demand group leaves nothing to choose, so both menus are filled only from two
    // groups on.
    if (groups > 1)
        for (int32_t i = 0; i < groups; ++i) {
            const TKmDemandGroup* g = calc->DemandGroup(i);
            const uint32_t uid = g->UniqueID();
            for (QMenu* m : {btnDemandGroups, bsiDemandGroups})
                m->addAction(g->GetDataName(), this, [this, uid] { DemandGroupButtonClick(uid); });
        }
    btnDemandGroups->menuAction()->setVisible(groups >= 2);
    // 3: reports of the planning tool's report tree that belong here.
    btnReports->clear();
    subgrpHomeReports->ClearItems();
    // Points into the report tree of the project, so it is cleared before the tree is walked and
    // set again only if the report is found.
    opeIncome = nullptr;
    if (TKVMain* alt = CurrentKVMain()) {
        for (const TKVReport& node : alt->Report()) {
            TKVBaseReportForm* report = nullptr;
            try {
                report = alt->ReportFormByID(node.FBaseID);
            } catch (const std::exception&) {
                // A report form that cannot be had costs only its own button; the loop goes on
                // with the next node.
                report = nullptr;
            }
            if (!report || !report->IncludedInKaloriMarkt()) continue;
            if (report->ClassName() == QLatin1String("TEcoOperationIncomeform")) opeIncome = report;
            if (newUI) {
                QToolButton* b = ProjectButton(*subgrpHomeReports, node.FName, [this, report] { ReportButtonClick(report); });
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            } else {
                btnReports->addAction(node.FName, this, [this, report] { ReportButtonClick(report); });
            }
        }
    }
    // 4: time series shown in the toolbar.
    subgrpTSTimeseries->ClearItems();
    subgrpTSDemands->ClearItems();
    subgrpTSBids->ClearItems();
    barTimeSeries->clear();
    // Emptied together with the bars, so that editDayAheadBidTypePropertiesChange does not go over
    // boxes of the former build.
    FBidTypeBoxes.clear();
    editDemandGroupRadioGroup = nullptr;
    const auto boldLabel = [this](const QString& Text) {
        auto* l = new QLabel(Text, barTimeSeries);
        l->setFont(BoldFont(l->font()));
        barTimeSeries->addWidget(l);
    };
    if (!newUI) boldLabel(QStringLiteral("Time series:"));
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
            TExtCondWeather* w = ext->GetWeather(i);
            if (!w || !w->ShowInToolbar()) continue;
            const uint32_t uid = w->UniqueID();
            QAction* a = newUI ? ProjectButton(*subgrpTSTimeseries, w->GetDataName(),
                                               [this, uid] { TimeSeriesButtonClick(uid); })
                                     ->defaultAction()
                               : barTimeSeries->addAction(w->GetDataName(), this, [this, uid] { TimeSeriesButtonClick(uid); });
            // In the older interface this value tells a series' action from the labels and boxes
            // on the same tool bar; TimeSeriesButtonActions lists the actions whose data is valid.
            a->setData(QVariant::fromValue(uid));
        }
    // 5: demands.
    if (newUI) {
        auto* b = new QToolButton(subgrpTSDemands);
        b->setText(QStringLiteral("Groups"));
        b->setObjectName(QStringLiteral("bsiDemandGroupsButton"));
        // The menu belongs to the window and is refilled on every rebuild, while the button around
        // it is made anew.
        b->setMenu(bsiDemandGroups);
        b->setPopupMode(QToolButton::InstantPopup);
        subgrpTSDemands->AddItem(b);
    }
    QWidget* radioParent = newUI ? static_cast<QWidget*>(subgrpTSDemands) : static_cast<QWidget*>(barTimeSeries);
    auto* radio = new QWidget(radioParent);
    radio->setObjectName(QStringLiteral("editDemandGroupRadioGroup"));
    auto* grid = new QGridLayout(radio);
    grid->setContentsMargins(2, 0, 2, 0);
    if (!newUI) {
        auto* caption = new QLabel(QStringLiteral("Demands:"), radio);
        caption->setFont(BoldFont(caption->font()));
        grid->addWidget(caption, 0, 0);
    }
    FDemandChoices = new QButtonGroup(radio);
    // The new interface sets three choices below each other: seven groups need ceil(7 / 3.0) = 3
    // columns, and the group with index 4 stands in row 1, column 1. The older one uses a single
    // row that starts at column 1, as column 0 holds the caption.
    const int columns = newUI ? std::max(1, int(std::ceil(groups / 3.0))) : std::max(1, int(groups));
    for (int32_t i = 0; i < groups; ++i) {
        TKmDemandGroup* g = calc->DemandGroup(i);
        // With one group the choice is not shown and nobody could select it, so it is selected
        // here.
        if (groups == 1) g->SetSelected(true);
        auto* choice = new QRadioButton(g->GetDataName(), radio);
        choice->setProperty("kmTag", QVariant::fromValue(g->UniqueID()));
        FDemandChoices->addButton(choice, i);
        if (newUI)
            grid->addWidget(choice, i % 3, i / 3);
        else
            grid->addWidget(choice, 0, i + 1);
        if (g->FData.Selected) choice->setChecked(true);
    }
    radio->setProperty("kmColumns", columns);
    // Connected after the stored choice has been checked, so that building the buttons does not
    // count as a change by the user. A change toggles two buttons, the old one off and the new one
    // on; the test for Checked lets the handler run once.
    connect(FDemandChoices, &QButtonGroup::idToggled, this, [this](int, bool Checked) {
        if (Checked) editDemandGroupRadioGroupPropertiesChange();
    });
    if (newUI)
        subgrpTSDemands->AddItem(radio);
    else
        barTimeSeries->addWidget(radio)->setVisible(groups > 1);
    radio->setVisible(groups > 1);
    editDemandGroupRadioGroup = radio;
    // 6: bids.
    const int32_t units = calc ? calc->TradedUnitCount() : 0;
    // Without a traded unit there is nothing to calculate for the regulating market. With units
    // the provider of the first one decides, further down.
    if (units == 0) btnCalcRegulating->setVisible(false);
    QStringList bidTypes;
    QAction* bidLabel = nullptr;
    if (units > 0 && !newUI) {
        auto* l = new QLabel(QStringLiteral("Bid type") + QLatin1Char(':'), barTimeSeries);
        l->setFont(BoldFont(l->font()));
        bidLabel = barTimeSeries->addWidget(l);
    }
    for (int32_t i = 0; i < units; ++i) {
        TKmTradedUnit* u = calc->TradedUnit(i);
        // The first unit settles the list for every box. A provider that supports both extra kinds
        // gives three entries; without a provider only the price-independent type is left. A list
        // of one entry is no choice, so the label and the boxes are then hidden.
        if (i == 0) {
            bidTypes = {KmDayAheadBidTypeText(kmDABPriceIndep)};
            if (TDataProviderBaseData* p = u->GetDayAheadProvider()) {
                const bool consumer = u->ConsumptionUnit();
                if (p->SupportsPriceDepHourlyBids(consumer)) bidTypes << KmDayAheadBidTypeText(kmDABPriceDep);
                if (p->SupportsBlockBid(consumer)) bidTypes << KmDayAheadBidTypeText(kmDABBlockBids);
                btnCalcRegulating->setVisible(p->SupportsRegulating(false));
            }
            if (bidLabel) bidLabel->setVisible(bidTypes.size() > 1);
        }
        const uint32_t uid = u->UniqueID();
        if (newUI) ProjectButton(*subgrpTSBids, u->GetDataName(), [this, uid] { TradedUnitButtonClick(uid); });
        auto* box = new QComboBox(newUI ? static_cast<QWidget*>(subgrpTSBids) : static_cast<QWidget*>(barTimeSeries));
        box->setObjectName(QStringLiteral("editDayAheadBidType"));
        box->setAccessibleName(u->GetDataName());
        box->setToolTip(u->GetDataName());
        box->addItems(bidTypes);
        box->setCurrentText(u->DayAheadBidTypeStr());
        box->setProperty("kmTag", QVariant::fromValue(uid));
        // Connected after the entries and the stored type have been set. Earlier, filling the box
        // would call the handler, which writes the boxes back into the units while some are still
        // missing.
        connect(box, &QComboBox::currentTextChanged, this, [this] { editDayAheadBidTypePropertiesChange(); });
        FBidTypeBoxes << box;
        if (newUI)
            subgrpTSBids->AddItem(box, false);
        else
            barTimeSeries->addWidget(box)->setVisible(bidTypes.size() > 1);
        box->setVisible(bidTypes.size() > 1);
    }
    // 7
    subgrpTSDemands->SetGroupHidden(groups <= 1);
    // Runs after the groups are filled, because a group without items is to disappear from the
    // ribbon.
    subgrpTSBids->SetGroupHidden(subgrpTSBids->Items().isEmpty());
    subgrpTSTimeseries->SetGroupHidden(subgrpTSTimeseries->Items().isEmpty());
    if (!newUI) barTimeSeries->setVisible(!barTimeSeries->actions().isEmpty());
    // 8
    UpdateBtnColors();
}

void TkmarktMainForm::UpdateBtnColors()
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    bool changed = false;
    try {
        // If the question whether the data changed fails, the button is shown as if nothing had
        // changed; a colour is not worth an error message.
        changed = alt->CalcDataChanged();
    } catch (const Exception&) {
        changed = false;
    }
    // boldStyleRed while the project needs a new calculation, else boldStyle.
    btnSpotCalc->setProperty("kmStyle", changed ? QStringLiteral("boldStyleRed") : QStringLiteral("boldStyle"));
    const QString sheet = changed ? QStringLiteral("QToolButton { font-weight: bold; color: red; }")
                                  : QStringLiteral("QToolButton { font-weight: bold; }");
    // An action has no colour of its own, so the style goes to the buttons that show it: the one
    // on the tool bar and the one CopyItemLinks put on the ribbon. Menus and bars among the
    // associated objects are passed over by the cast.
    for (QObject* o : btnSpotCalc->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o)) b->setStyleSheet(sheet);
}

void TkmarktMainForm::BidTableDataChanged()
{
    // The set-up is marked as changed before the colours are worked out, so that the calculation
    // button reflects the edit.
    if (TKaloriMarktData* setup = TradingSetup()) setup->SetCalcChanged(true);
    UpdateBtnColors();
}

void TkmarktMainForm::editDayAheadBidTypePropertiesChange()
{
    TKaloriMarktDataCalc* calc = TradingCalc();
    // Does not ask which box changed: it writes each box's text into its own unit, which leaves
    // the others at the value they show. A unit that no longer exists is skipped.
    for (QComboBox* box : std::as_const(FBidTypeBoxes))
        if (TKmTradedUnit* u = calc ? calc->GetTradedUnitFromUID(box->property("kmTag").toUInt()) : nullptr)
            u->SetDayAheadBidTypeFromStr(box->currentText());
    UpdateBtnColors();
    if (bidTable) bidTable->UpdateGridCols();
}

void TkmarktMainForm::editDemandGroupRadioGroupPropertiesChange()
{
    TKaloriMarktDataCalc* calc = TradingCalc();
    if (!FDemandChoices || !calc) return;
    // The checked button's group becomes selected and the others are deselected, so one group at
    // most is selected. checkedId() is -1 when nothing is checked, which matches no button, as
    // their IDs count from 0.
    const int current = FDemandChoices->checkedId();
    for (QAbstractButton* b : FDemandChoices->buttons())
        if (TKmDemandGroup* g = calc->GetDemandGroupFromUID(b->property("kmTag").toUInt()))
            g->SetSelected(FDemandChoices->id(b) == current);
    UpdateBtnColors();
}

// --- commands ------------------------------------------------------------------------------------------

void TkmarktMainForm::TrimBeforeSave()
{
    // The limits are whole days: with t = 45000.6 and 10 days the weather limit is 44990.0, the
    // start of that day, so the current day does not count among the ten. Without project data
    // days is 0 and the limit is the start of today. Notifications are kept for 30 days. A
    // simulated clock counts here too.
    const TDateTime t = CurrentOrSimulatedTime();
    TProjectIDCalc* pidCalc = GetProjectIDCalc();
    const TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    const int32_t days = pid ? pid->ExtendTSDays() : 0;
    if (TExtCondCalc* ext = GetExtCondCalc()) ext->DeleteWeatherDataOlderThan(std::floor(t) - days);
    if (TKaloriMarktDataCalc* calc = TradingCalc()) calc->DeleteNotificationsDataOlderThan(std::floor(t) - 30);
    if (notiTable) notiTable->Update();
}

void TkmarktMainForm::btnSaveClick()
{
    // Trimmed first, so that the saved file holds the shortened data.
    TrimBeforeSave();
    if (FPlanning) FPlanning->SaveBtnClick();
    if (notiTable) notiTable->Update();
}

void TkmarktMainForm::btnSaveAsClick()
{
    TrimBeforeSave();
    if (FPlanning) {
        FPlanning->Saveprojectas1Click();
        setWindowTitle(FPlanning->windowTitle());
    }
    if (notiTable) notiTable->Update();
}

void TkmarktMainForm::EditInDialog(TKVBaseData* Item, const std::function<void()>& Refresh)
{
    TKVMain* alt = CurrentKVMain();
    if (!Item || !alt) return;
    // Called before the tree node is looked up and again after the dialog and the refresh.
    alt->RootDataRegister().UpdateInternalData(0, 0);
    TKVSubData* node = alt->GetSubData(Item);
    if (!node) return;
    alt->StartEditInDlg(node);
    // Runs after the editing call has returned, whatever was changed in it. It is not reached when
    // the item, the project or the tree node is missing.
    if (Refresh) Refresh();
    UpdateBtnColors();
    alt->RootDataRegister().UpdateInternalData(0, 0);
}

QList<QAction*> TkmarktMainForm::TimeSeriesButtonActions() const
{
    QList<QAction*> list;
    // The two interfaces keep the series' actions in different places: on the ribbon as the
    // default actions of the group's buttons, on the tool bar among labels and boxes, from which
    // they are told by their data.
    if (NewUI()) {
        for (QWidget* w : subgrpTSTimeseries->Items())
            if (auto* b = qobject_cast<QToolButton*>(w); b && b->defaultAction()) list.append(b->defaultAction());
    } else {
        for (QAction* a : barTimeSeries->actions())
            if (a->data().isValid()) list.append(a);
    }
    return list;
}

void TkmarktMainForm::TimeSeriesButtonClick(uint32_t UID)
{
    TExtCondCalc* ext = GetExtCondCalc();
    EditInDialog(ext ? ext->GetWeatherUID(UID) : nullptr, {});
}

void TkmarktMainForm::TradedUnitButtonClick(uint32_t UID)
{
    TKaloriMarktDataCalc* calc = TradingCalc();
    EditInDialog(calc ? calc->GetTradedUnitFromUID(UID) : nullptr, [this] {
        UpdateTimeSeriesButtons();
        if (bidTable) bidTable->UpdateGridCols();
        if (notiTable) notiTable->Update();
    });
}

void TkmarktMainForm::DemandGroupButtonClick(uint32_t UID)
{
    TKaloriMarktDataCalc* calc = TradingCalc();
    EditInDialog(calc ? calc->GetDemandGroupFromUID(UID) : nullptr, {});
}

void TkmarktMainForm::btnKmarktConfClick()
{
    TKVMain* alt = CurrentKVMain();
    // The automatic calculation keeps out while the set-up is edited.
    TKmarktAutoOperation& op = FAuto->Operation();
    // The timer's state is remembered and the timer stopped before the dialog opens. Setting the
    // flag as well makes ScheduleHoldsCalculation refuse the calculation buttons while the set-up
    // is open.
    const bool wasActive = op.tiAutoCalc().Enabled();
    op.CalculationInProgress = CalculationInProgress = true;
    op.tiAutoCalc().SetEnabled(false);
    // The restoring sits in a destructor so that it happens on every way out, also when the dialog
    // throws. Otherwise the flags would stay set and the calculation buttons would keep refusing.
    struct TRestore {
        TkmarktMainForm& F;
        TKmarktAutoOperation& Op;
        bool Active;
        ~TRestore()
        {
            // Back on unless the set-up switched the automatic calculation off meanwhile.
            if (Active) {
                const TKaloriMarktData* setup = TradingSetup();
                // The set-up is fetched anew, as it may have been replaced or edited since. A
                // timer that was off before the dialog is left as it is.
                Op.tiAutoCalc().SetEnabled(setup && setup->AutoRecalculationEnabled());
            }
            Op.CalculationInProgress = F.CalculationInProgress = false;
        }
    } restore{*this, op, wasActive};
    EditInDialog(alt ? alt->GetDataLevel0(ridKaloriMarktDataCalc) : nullptr, [this] {
        UpdateTimeSeriesButtons();
        if (bidTable) bidTable->UpdateGridCols();
        if (notiTable) notiTable->Update();
    });
}

bool TkmarktMainForm::ScheduleHoldsCalculation() const
{
    // The schedule's run (up to its last sending) and the set-up dialog hold the
    // calculation; a run already calculating refuses by itself.
    return FAuto && FAuto->Operation().CalculationInProgress;
}

void TkmarktMainForm::btnAddTradedUnitClick()
{
    // As the "Traded units" list's "Add": the new unit's window opens in its dialog.
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    // Finds the first folder of this class in tree order. The walk through a subtree does not stop
    // at a hit, so the inner test keeps a later match from replacing the first; the outer loop
    // ends once a folder is known.
    TKVSubData* folder = nullptr;
    for (int32_t i = 0; !folder && i < alt->Root().Count(); ++i)
        ForEachNodePreOrder(alt->Root().Items(i), [&](TKVSubData& n) {
            if (!folder && n.DataClassName() == QLatin1String("TKmTradedUnitSubData")) folder = &n;
        });
    TKVBaseForm* form = folder ? GetOrCreateDataForm(*alt, QStringLiteral("TKaloriMarktUnitBaseForm")) : nullptr;
    if (!form) return;
    // The form must know the folder before AddItemClick, which adds to the node it was given.
    form->SetKVSubData(folder);
    form->AddItemClick();
    UpdateTimeSeriesButtons();
    if (bidTable) bidTable->UpdateGridCols();
    if (notiTable) notiTable->Update();
}

void TkmarktMainForm::btnSpotCalcClick(bool FromButton)
{
    if (FromButton && ScheduleHoldsCalculation()) return SayHeldBySchedule();
    // The hook receives FromButton as well and can tell the user's click from the run at start-up.
    // Without a registered hook nothing happens.
    if (KmarktMainFormHooks().DayAheadCalculation) KmarktMainFormHooks().DayAheadCalculation(*this, FromButton);
}

void TkmarktMainForm::SayHeldBySchedule()
{
    // A button that does nothing must say why: the operator may otherwise wait for a run
    // that never starts.
    axsShowMessage(QStringLiteral("The scheduled calculation is running. Try again when it has finished."));
}

void TkmarktMainForm::btnCalcRegulatingClick()
{
    if (ScheduleHoldsCalculation()) return SayHeldBySchedule();
    if (KmarktMainFormHooks().RegulatingCalculation) KmarktMainFormHooks().RegulatingCalculation(*this);
}

void TkmarktMainForm::ReportButtonClick(TKVBaseReportForm* Report)
{
    if (Report) Report->GetData(true, true);
}

void TkmarktMainForm::kmFileExitBarButtonClick() { close(); }

void TkmarktMainForm::kmHelpAboutBarButtonClick()
{
    if (FPlanning && MainFormServices().ShowAboutBox) MainFormServices().ShowAboutBox(*FPlanning);
}

int StatusPanelWidth(const QLabel& Panel, const QString& Text)
{
    const QMargins m = Panel.contentsMargins();
    // Adds what surrounds the text: the contents margins, the label's own margin on both sides and
    // 8 pixels to spare. A text of 180 pixels with contents margins of 1 and no label margin gives
    // 190, which BuildWindow raises to its minimum of 200.
    return Panel.fontMetrics().horizontalAdvance(Text) + m.left() + m.right() + 2 * Panel.margin() + 8;
}

QString TkmarktMainForm::HelpFileName(const QString& BaseName)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
    // The built-in language's suffix; the language files bring the others.
    const QString language = QStringLiteral("Eng");
    // The name with the language suffix is tried first and the "Eng" file second; the first that
    // exists wins. "Kalorimaxhlp" leads to "KalorimaxhlpEng.chm" in the folder "help" beside the
    // program. An empty result means that neither exists, which OpenHelp reports.
    for (const QString& name : {BaseName + language + QStringLiteral(".chm"), BaseName + QStringLiteral("Eng.chm")}) {
        const QString file = QDir(folder).filePath(name);
        if (QFileInfo(file).isFile()) return file;
    }
    return QString();
}

namespace {
void OpenHelp(const QString& BaseName)
{
    const QString file = TkmarktMainForm::HelpFileName(BaseName);
    if (file.isEmpty()) {
        axsShowMessage(QStringLiteral("HelpFile not found"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
}  // namespace

void TkmarktMainForm::kmHelpBarButtonClick() { OpenHelp(QStringLiteral("KaloriMarkthlp")); }

void TkmarktMainForm::bbtnHelpKalorimaxClick() { OpenHelp(QStringLiteral("Kalorimaxhlp")); }

void TkmarktMainForm::btTeamViewerClick()
{
    const QString name = QELVerReg()->AXReadString(QStringLiteral("Kalorimax"), QStringLiteral("TeamViewerQuickSupport"),
                                                   QStringLiteral("TeamViewerQS.exe"), true);
    // A relative name is looked for in the program's folder, while filePath leaves an absolute one
    // as it is. A missing file and a failed start both end in the message below.
    const QFileInfo program(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    // Started as a program of its own, without a shell, and only when it may run.
    if (!name.isEmpty() && program.isFile() && program.isExecutable() &&
        QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath()))
        return;
    axsShowMessage(QStringLiteral("The TeamViewer Quick Support executable cannot be located. It can be downloaded "
                                  "from https://www.teamviewer.com/download/ ") +
                   name);
}

void TkmarktMainForm::layoutSiteActiveChildChanged(int Index)
{
    if (Index == 1) {
        if (FPlanning) FPlanning->ShowGraphical(false);
        if (TKXRibbon* r = kmarktRibbon)
            if (TKXRibbonGroup* tools = r->FindGroup(kHome, QLatin1String(kPlanningUIToolsGroup))) {
                // SetGroupHidden is followed by UpdateGroupVisibility here, so that the ribbon
                // shows the change at once.
                tools->SetGroupHidden(false);
                r->UpdateGroupVisibility();
            }
    } else if (Index == 0) {
        // Data may have been edited on the planning page, so the calculation button's colour is
        // worked out again on the return.
        UpdateBtnColors();
        if (TKXRibbon* r = kmarktRibbon)
            if (TKXRibbonGroup* tools = r->FindGroup(kHome, QLatin1String(kPlanningUIToolsGroup))) {
                tools->SetGroupHidden(true);
                r->UpdateGroupVisibility();
            }
    }
}

// --- closing ------------------------------------------------------------------------------------------------

void TkmarktMainForm::closeEvent(QCloseEvent* e)
{
    if (FEndedDuringShow) {
        // The program ends without a question: nothing of the project was touched.
        if (FPlanning && !FPlanningClosed) FPlanning->close();
        e->accept();
        EndProgram();
        return;
    }
    // Listed before the question, so that a save on closing keeps it; logged only once the
    // close is accepted: a refused close leaves the station running, not closed.
    TKaloriMarktData* setup = TradingSetup();
    TKmarktNotification* closed = nullptr;
    if (setup) {
        try {
            closed = setup->Notifications().AddClosed(false);
        } catch (const Exception& ex) {
            std::fprintf(stderr, "%s\n", qPrintable(ex.Message()));
        }
    }
    // Obtained before the planning window is closed, because the set-up may be gone by the time it
    // is run. If no notification could be listed it is an empty function, so the call further down
    // needs no test.
    const std::function<void()> logClosed = closed ? setup->Notifications().LogLater(*closed) : [] {};
    if (notiTable) notiTable->Update();
    // Ended again only when the close is refused; after an accepted close the table goes with the
    // window.
    if (bidTable) bidTable->BeginUpdate();
    // The planning tool decides: it asks about unsaved data and saves on request.
    const bool canClose = FPlanningClosed || !FPlanning || FPlanning->close();
    if (!canClose) {
        // The setup may have gone with a project the question replaced: look it up again.
        if (TKaloriMarktData* now = TradingSetup(); closed && now == setup) {
            TKmarktNotifications& list = now->Notifications();
            // The entry is searched by comparing pointers, so it is not read even if it has
            // already left the list. Counting down keeps the remaining indices right after a
            // deletion.
            for (int32_t i = list.Count() - 1; i >= 0; --i)
                if (list.Items(i) == closed) list.Delete(i);
        }
        if (notiTable) notiTable->Update();
        if (bidTable) bidTable->EndUpdate();
        e->ignore();
        return;
    }
    logClosed();
    TKmarktAlertSound::Instance().Stop();
    e->accept();
    EndProgram();
}

void TkmarktMainForm::EndProgram()
{
    // Report windows have no parent and would keep the message loop running.
    QTimer::singleShot(0, qApp, [this, code = FExitCode] {
        // The application object is the timer's context, so this runs even if the window is
        // destroyed first. For that reason the exit code was captured by value, and the window
        // pointer is only compared here, not used.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible()) w->close();
        QCoreApplication::exit(code);
    });
}

// --- registration -----------------------------------------------------------------------------------------------

void RegisterKmarktMainForm()
{
    // Has to run before the services are asked for a trading window.
    TMainFormServices& services = MainFormServices();
    // Ownership of the planning window passes to the form as a plain pointer; FormShow then makes
    // it a child of the planning page.
    services.CreateTradingMainWindow = [](std::unique_ptr<TKXMainForm> Planning) -> std::unique_ptr<QMainWindow> {
        return std::make_unique<TkmarktMainForm>(Planning.release());
    };
    services.GatherTradingReport = [](TKXMainForm&) {
        if (TKVMain* alt = CurrentKVMain())
            if (TKVBaseReportForm* report = alt->ReportFormByID(kKmarktMainReportID)) report->GetData(true, true);
    };
    RegisterKmarktChartSource();
    RegisterKmarktMainFormRuns();
    // The automatic operation reads the flag before it sends.
    KVMainHooks().KmarktCalculationCancelled = [] {
        // Without a running automatic operation there is nothing to stop from sending, and the
        // cancel is simply not noted here.
        if (TKmarktAutoOperation* op = CurrentKmarktAutoOperation()) op->KmarktCalculationCancelled = true;
    };
}

}  // namespace kx
