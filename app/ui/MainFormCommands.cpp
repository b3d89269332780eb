// The main window's small commands and its command table: the ribbon buttons and menu
// items whose work is a dialog of the data, a window of another folder, a setting, or a
// little logic of their own (the window lists, the duplicate-id check, sending the
// project, the beta-feedback mail, the key shortcuts, the ribbon refresh actions).
#include "app/ProgramCalculation.h"
#include "app/ui/KXMainFrm.h"

#include "app/ui/DataMainWindow.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProjectSetupRibbon.h"
#include "app/ui/ReportsRibbon.h"
#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/DataProtectionPolicyFrm.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QActionGroup>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace kx {

// Sorts a target into one of three kinds, tested in order: an address, a folder, or a program to
// run. Args only matter for the last. A Windows path such as "c:\Windows" holds ":\" and not
// "://", so it isn't taken for an address. The result says whether the desktop or the process
// start accepted the request, not whether the opened thing later succeeded.
bool DesktopShellOpen(const QString& Target, const QStringList& Args)
{
    // A mail address has a scheme but no "://", so it needs a test of its own; without it the text
    // would end up being started as a program.
    if (Target.contains(QLatin1String("://")) || Target.startsWith(QLatin1String("mailto:")))
        return QDesktopServices::openUrl(QUrl(Target));
    // Folders are tested before the program start, because a directory can't be executed;
    // fromLocalFile turns the path into a file URL the desktop can open.
    if (QFileInfo(Target).isDir()) return QDesktopServices::openUrl(QUrl::fromLocalFile(Target));
    // Started detached, so the program lives on when this one ends and nothing here waits for it.
    return QProcess::startDetached(Target, Args);
}

namespace {

// Gives the project identification data of whichever alternative is current, or null without a
// calculation object. Code that walks the alternatives has to call SetCurrentKVMain first, as
// barbtnQuickandDirtyClick does, or it would get the same data each time round.
TProjectID* CmdProjectID()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

// Missing settings count as the old user interface, so the refresh actions that ask here do
// nothing in that case.
bool CmdNewUI()
{
    const TSettings* settings = Settings();
    return settings && settings->NewUICMD;
}

// Opens an address or starts a program through the desktop (or the hook).
bool CmdShellOpen(const QString& Target, const QStringList& Args = {})
{
    // Goes through the services on each call, so a hook installed later is honoured. Once a hook
    // is set it replaces the desktop call entirely, its result included.
    const auto& open = MainFormServices().ShellOpen;
    return open ? open(Target, Args) : DesktopShellOpen(Target, Args);
}

// The tab refresh is an optional service; without it the refresh actions still run, but this step
// does nothing.
void CmdRefreshTab(TKXMainForm& Form, TRibbonRefresh Which)
{
    if (MainFormServices().RefreshRibbonTab) MainFormServices().RefreshRibbonTab(Form, Which);
}

// The class of a window as the window lists sort it: a report window's own class name,
// else its Qt class name without namespaces.
QString CmdWindowClass(const QWidget* W)
{
    // Report windows are asked first because their ClassName() is what the lists compare with; the
    // Qt class name is only the fallback.
    if (const auto* report = dynamic_cast<const TKVBaseReportForm*>(W)) return report->ClassName();
    const QString name = QString::fromLatin1(W->metaObject()->className());
    // The last "::" counts, so nested namespaces go too: in "kx::TSomeForm" it is found at 2 and
    // the name starts at 4, giving "TSomeForm". A name without one is returned whole.
    const qsizetype at = name.lastIndexOf(QLatin1String("::"));
    return at < 0 ? name : name.mid(at + 2);
}

// These two names are compared as text with the result of CmdWindowClass. If a window class is
// renamed without changing them, its windows silently drop out of the menus, and WatchListedWindow
// no longer reacts to them.
const char* const CmdResultChartClass = "TTimeSeriesResultForm";
const char* const CmdReportPreviewClass = "TAXPreviewForm";

// One row per ribbon button. Tab and Group place it, while Name is the key under which the rest of
// this file finds the action, so a changed Name has to be changed at every lookup as well. The
// texts are read as Latin-1.
struct TCmdButton {
    const char* Tab;
    const char* Group;
    const char* Name;
    const char* Caption;
    // May be empty but not null: BuildCommandTable reads its first character, and an empty hint
    // leaves the tool tip as AddButton made it.
    const char* Hint;
};

// Where the commands sit on the ribbon (one action per command; the old menus share them).
const TCmdButton CmdRibbonButtons[] = {
    {"Home", "Clipboard", "CopyButton", "Copy", "Copy to clipboard"},
    {"Home", "Clipboard", "sbCopyIputWindowToClipboard", "Copy window", "Copy Editing Window to Clipboard"},
    {"Home", "Tools", "acCalculator", "Calculator", "Start calculator"},
    {"Home", "Tools", "bbtOptions", "Options", ""},
    {"Project Setup", "Project", "bbProjectIdentification", "Project identification", ""},
    {"Project Setup", "Project", "acOpenProjectIDMeta", "Edit Meta Data", ""},
    {"Project Setup", "Project", "bbtnExternalConditions", "External conditions", ""},
    {"Project Setup", "Project", "bbtnEconomy", "Economy", ""},
    {"Project Setup", "Project", "bbtnFinancing", "Financing", ""},
    {"Project Setup", "Project", "bbtnOperationStrategy", "Operation Strategy", ""},
    {"Project Setup", "Project", "bbtnTradingConfiguration", "Trading configuration",
     "The trading set-up: planning period, notifications, history, plan export and schedule"},
    {"Project Setup", "Calculation Method", "acOpenMilpSolverOptions", "MILP Settings", ""},
    {"Project Setup", "Diagram", "bbtToggleFuelBus", "Distribution bars", ""},
    {"Project Setup", "Diagram", "acResetGUI", "Reset GUI", "Reset graphical user interface"},
    {"Project Setup", "Diagram", "bbtnSitesOverview", "Sites Overview", ""},
    {"Project Setup", "Time series", "buTimeSeriesOverview", "Time series", "Time series overview"},
    {"Project Setup", "Time series", "bbtOnlineTS", "Online time series", ""},
    {"Project Setup", "Time series", "acOnlineData", "Add Online Time Series", ""},
    {"Project Setup", "Lists", "bbtErrorList", "Error List", ""},
    {"Project Setup", "Lists", "bbtWarnList", "Warning List", ""},
    {"Tools", "Export", "acExportEnergyConversion", "Energy Conversion", "Export energy conversion"},
    {"Tools", "Export", "acExportEconomy", "Economy", "Export economy"},
    {"Tools", "Export", "acExportHydralic", "Hydraulic", "Export hydraulic transmissions"},
    {"Tools", "Analysis", "acDraftComparision", "Draft comparison", "Draft comparison of key financial figures"},
    {"Tools", "Analysis", "bbtCharts", "Charts", ""},
    {"Tools", "Analysis", "bbtnShowLogReport", "Calculation Log", ""},
    {"Tools", "Data", "bbtDataToJsonConversion", "Convert data to JSON", ""},
    {"Tools", "Data", "ReadXmlBarBtn", "&Read XMLfile...", ""},
    {"Tools", "Data", "XMLFileOpen", "&Read XML file...", ""},
    {"Reports", "Already Open Reports", "bbtWindowsGraphical", "Graphical Windows", ""},
    {"Reports", "Already Open Reports", "bbtWindowsReports", "Report Windows", ""},
    {"Help", "Help", "acManual", "Manual", ""},
    {"Help", "Help", "acTutorials", "Tutorials", "Tutorials (Online)"},
    {"Help", "Help", "bbtSetupWizard", "Quick Guide", ""},
    {"Help", "Help", "acAbout", "About", ""},
    {"Help", "Updates", "acCheckForUpdates", "Check For Updates", "Check for updates now"},
    {"Help", "Support", "acTeamViewer", "Team Viewer Support", "TeamViewer quick support"},
    {"Help", "Support", "acDataProtection", "Data Protection Policy", ""},
    {"Help", "Beta", "bbtOpenBetaMail", "Open mail", "Open mail in default mail program"},
    {"Help", "Beta", "bbtCopyBetaMail", "Copy mail address", "Copy the mail to clipholder"},
    {"Dev", "Screen tips", "bbtExportTips", "Export Screen tips", ""},
    {"Dev", "Screen tips", "bbtImportTips", "Import Screen tips", ""},
    {"Dev", "Screen tips", "bbtScreentipPAS", "Output To PAS format", ""},
    {"Dev", "Screen tips", "bbtOpenTipPath", "Open", ""},
    {"Dev", "Look and feel", "dxBarButton28", "Open pallet editor", ""},
};

// The ribbon's refresh actions (no button of their own).
const char* const CmdRefreshActions[] = {"acProjectIDClosed", "acExternCondClosed", "acEconomyClosed",
                                         "acFinanceClosed",   "acOptionsClosed",    "acExternalCondChange"};

// The four project-identification pages reached by actions of their own.
struct TCmdProjectIDPage {
    const char* Name;
    // Handed to OpenProjectIDDialog, which passes it on to the dialog through MyTag.
    int Page;
};
// Each row becomes an action without a caption. Page 4, the meta data, isn't listed because the
// button acOpenProjectIDMeta opens it directly.
const TCmdProjectIDPage CmdProjectIDPages[] = {{"acOpenMainIDSettings", 0},
                                               {"acOpenProjectIDCalcMethod", 1},
                                               {"acOpenProjectIDAdvanced", 2},
                                               {"acOpenMeassuringUnits", 3}};

// Used only as the default for the stored "Calculator" setting, so a program named there wins on
// either platform.
QString CmdDefaultCalculator()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\Windows\\system32\\Calc.exe");
#else
    return QStringLiteral("gnome-calculator");
#endif
}

}  // namespace

// Builds the ribbon actions first, then connects handlers to them, then lets the old menus reuse
// the same actions. Some names used here, such as PrintButton, sendProjectBarButton and
// bbCheckUseMilp, aren't in the tables above and must already be on the ribbon, as must the
// controls looked up by object name. It is meant to run once per window: a second call would
// connect every handler again and add the menus twice.
void TKXMainForm::BuildCommandTable()
{
    TKXRibbon& r = *ribbonMain;
    for (const TCmdButton& b : CmdRibbonButtons) {
        QToolButton* button = r.AddButton(QLatin1String(b.Tab), QLatin1String(b.Group), QLatin1String(b.Name),
                                          QLatin1String(b.Caption));
        if (*b.Hint) button->defaultAction()->setToolTip(QLatin1String(b.Hint));
    }
    // These serve as named events: a dialog's caller triggers one by name after the dialog, and
    // the handlers connected further down decide which tabs to refresh.
    for (const char* name : CmdRefreshActions) r.AddAction(QLatin1String(name), QString());
    for (const TCmdProjectIDPage& p : CmdProjectIDPages) {
        // The lambda captures this local by value, so each action keeps its own page number after
        // the loop has moved on.
        const int page = p.Page;
        connect(r.AddAction(QLatin1String(p.Name), QString()), &QAction::triggered, this,
                [this, page] { OpenProjectIDDialog(page); });
    }
    // Connects a handler to an action by name, with the form as context, so the connection ends
    // with the form. The action must exist by now, which is why all AddButton and AddAction calls
    // come earlier. Handlers that need the ribbon later use ribbonMain rather than the local
    // reference.
    auto on = [this, &r](const char* Name, auto&& Handler) {
        connect(r.Action(QLatin1String(Name)), &QAction::triggered, this, std::forward<decltype(Handler)>(Handler));
    };
    on("CopyButton", [this] { CopyButtonClick(); });
    on("PrintButton", [this] { PrintButtonClick(); });
    on("sbCopyIputWindowToClipboard", [this] { sbCopyIputWindowToClipboardClick(); });
    on("acCalculator", [this] { sbtnCalculatorClick(); });
    on("bbProjectIdentification", [this] { OpenProjectIDDialog(0); });
    on("acOpenProjectIDMeta", [this] { OpenProjectIDDialog(4); });
    on("bbtnExternalConditions", [this] { bbExternalConditionsClick(); });
    on("bbtnEconomy", [this] { bbEconomyClick(); });
    on("bbtnFinancing", [this] { bbFinancingClick(); });
    on("bbtnOperationStrategy", [this] { bbtnOperationStrategyClick(); });
    // The trading set-up's root, which the classic data tree lists as "KaloriMARKT"; the
    // trading module's own window has its "Configuration" for it instead.
    on("bbtnTradingConfiguration", [this] {
        // Without a project, or without item 720, null is passed and OpenDataLevelDialog returns
        // at once. The null second argument means that no ribbon tab is refreshed afterwards.
        TKVMain* alt = CurrentKVMain();
        OpenDataLevelDialog(alt ? alt->SubDataById(720) : nullptr, nullptr);
    });
    on("acOpenMilpSolverOptions", [this] {
        // Opens the options at page 3. The call goes straight to the service because
        // Options1aClick would replace the page by 0 when its second argument is false.
        if (MainFormServices().ShowOptionsForm) MainFormServices().ShowOptionsForm(*this, 3, false);
        // Triggered even when no options service is set; the handler refreshes the solver tab and
        // revalidates the graphical components.
        ribbonMain->Action(QStringLiteral("acOptionsClosed"))->trigger();
    });
    // Has to be checkable, because bbtToggleFuelBusClick reads the wish of the user from the
    // checked state, which Qt has already flipped when triggered is sent.
    r.Action(QStringLiteral("bbtToggleFuelBus"))->setCheckable(true);
    on("bbtToggleFuelBus", [this] { bbtToggleFuelBusClick(); });
    on("acResetGUI", [this] {
        // The reset needs both a project and the service, whereas the graphic is shown again in
        // either case.
        if (TKVMain* alt = CurrentKVMain(); alt && MainFormServices().ResetGraphical) MainFormServices().ResetGraphical(*alt);
        ShowGraphical(false);
    });
    on("bbtnSitesOverview", [this] { activateWindow(); });
    on("buTimeSeriesOverview", [this] {
        if (MainFormServices().ShowTimeSeriesOverview) MainFormServices().ShowTimeSeriesOverview(*this);
        activateWindow();
    });
    on("bbtOnlineTS", [this] {
        if (MainFormServices().ShowOnlineTimeSeries) MainFormServices().ShowOnlineTimeSeries(*this);
    });
    on("acOnlineData", [this] { AddOnlineNCARSpeedButtonClick(); });
    // The target action is looked up at the click and not while the table is built, so it only has
    // to exist once the user presses the button. The warning list works the same way.
    on("bbtErrorList", [this] { ribbonMain->Action(QStringLiteral("dxBarButton1"))->trigger(); });
    on("bbtWarnList", [this] { ribbonMain->Action(QStringLiteral("bbtnWarning"))->trigger(); });
    // The argument is the base id of a report, not its place in the report list; ExportReportById
    // translates it.
    on("acExportEnergyConversion", [this] { ExportReportById(300); });
    on("acExportEconomy", [this] { ExportReportById(10000); });
    on("acExportHydralic", [this] { ExportReportById(175); });
    on("acDraftComparision", [this] { barbtnQuickandDirtyClick(); });
    on("bbtCharts", [this] {
        // Holds on to the current alternative while the charts are opened and puts it back when
        // the handler ends.
        TCurrentKVMainGuard keep;
        if (MainFormServices().ShowProductionCharts) MainFormServices().ShowProductionCharts(*this);
    });
    on("bbtnShowLogReport", [this] { bbtnShowLogReportClick(); });
    on("bbtDataToJsonConversion", [this] {
        // The overview window is closed before the conversion window opens; the order of the two
        // calls matters to what the user has on screen.
        if (MainFormServices().CloseOverviewWindow) MainFormServices().CloseOverviewWindow(*this);
        if (MainFormServices().ShowDataToJsonConversion) MainFormServices().ShowDataToJsonConversion(*this);
    });
    on("ReadXmlBarBtn", [this] { ReadXmlBarBtnClick(); });
    // Stays hidden until ReadXmlBarBtnClick has run for the first time.
    r.Action(QStringLiteral("XMLFileOpen"))->setVisible(false);
    on("acManual", [this] { ShowHelpContext(0); });
    on("acTutorials", [this] { TutorialsOnline1Click(); });
    on("bbtSetupWizard", [this] {
        if (MainFormServices().ShowQuickGuide) MainFormServices().ShowQuickGuide(*this);
    });
    on("acAbout", [this] { About1Click(); });
    on("acCheckForUpdates", [this] {
        if (MainFormServices().CheckForUpdatesNow) MainFormServices().CheckForUpdatesNow(*this);
    });
    // Clicks are passed to the ribbon action instead of a second handler, so both buttons keep
    // doing the same.
    connect(btBRUpdate, &QToolButton::clicked, r.Action(QStringLiteral("acCheckForUpdates")), &QAction::trigger);
    on("acTeamViewer", [this] { btTeamViewerClick(); });
    // This button is reached through its default action, while bbtTeamViewer below is connected by
    // its click; both end in the same method as the ribbon action.
    connect(btTeamViewer->defaultAction(), &QAction::triggered, this, [this] { btTeamViewerClick(); });
    connect(bbtTeamViewer, &QToolButton::clicked, this, [this] { btTeamViewerClick(); });
    // Withdrawing the required consent ends the program, as at start-up.
    on("acDataProtection", [this] {
        // The first argument is true here because the user asked for the policy; a false result
        // means it isn't accepted, and the window closes.
        if (!EnsureDataProtectionAccepted(true, this)) close();
    });
    on("bbtOptions", [this] { Options1aClick(0, true); });
    on("bbtOpenBetaMail", [this] { bbtOpenBetaMailClick(); });
    on("bbtCopyBetaMail", [this] { bbtCopyBetaMailClick(); });
    on("dxBarButton28", [this] {
        // The options refresh that follows runs whether or not a palette editor is available.
        if (MainFormServices().ShowPaletteEditor) MainFormServices().ShowPaletteEditor(*this);
        ribbonMain->Action(QStringLiteral("acOptionsClosed"))->trigger();
    });
    on("sendProjectBarButton", [this] { Sendproject1Click(); });
    on("autoCheckUpdatesBarButton", [this] { Automaticallycheckforupdates1Click(); });

    // The screen-tip folder and splitter of the developer tab.
    TKXRibbonGroup* tips = r.Group(QStringLiteral("Dev"), QStringLiteral("Screen tips"));
    auto* tipPath = new QLineEdit(tips);
    // bbtOpenTipPathClick finds the field by this name and uses it unchecked, so the two must be
    // changed together.
    tipPath->setObjectName(QStringLiteral("bteTipPath"));
    tipPath->setPlaceholderText(QStringLiteral("Path"));
    tips->AddItem(tipPath);
    auto* splitter = new QComboBox(tips);
    splitter->setObjectName(QStringLiteral("bcbSplitSymbol"));
    // Editable, so that a separator other than the three offered can be typed.
    splitter->setEditable(true);
    splitter->addItems({QStringLiteral(";"), QStringLiteral(","), QStringLiteral("|")});
    splitter->setToolTip(QStringLiteral("Splitter"));
    tips->AddItem(splitter);
    on("bbtExportTips", [this, tipPath, splitter] {
        // An emptied box falls back to ";", so the export is never handed an empty separator. With
        // "|" chosen, "|" is passed on as it stands.
        const QString s = splitter->currentText().isEmpty() ? QStringLiteral(";") : splitter->currentText();
        if (MainFormServices().ExportScreenTips) MainFormServices().ExportScreenTips(*this, tipPath->text(), s);
    });
    on("bbtImportTips", [this, tipPath, splitter] {
        if (MainFormServices().ImportScreenTips)
            MainFormServices().ImportScreenTips(*this, tipPath->text(), splitter->currentText());
    });
    on("bbtScreentipPAS", [this, tipPath] {
        if (MainFormServices().ScreenTipsToStringFile) MainFormServices().ScreenTipsToStringFile(*this, tipPath->text());
    });
    on("bbtOpenTipPath", [this] { bbtOpenTipPathClick(); });

    // Settings of the developer tab, stored on every change.
    TQELVerReg* reg = QELVerReg();
    // textChanged is sent for each edit of the text, typed or set by code, so every intermediate
    // value is written. The field must exist before this point, since it is looked up by name.
    connect(findChild<QLineEdit*>(QStringLiteral("bteSiteLink")), &QLineEdit::textChanged, this, [reg](const QString& t) {
        reg->AXWriteString(QStringLiteral("UI"), QStringLiteral("V5SiteLink"), t);
    });
    connect(findChild<QCheckBox*>(QStringLiteral("chbUseDevAPI")), &QCheckBox::toggled, this, [reg](bool On) {
        reg->AXWriteBoolean(QStringLiteral("OnlineData"), QStringLiteral("UseDevelopmentAPI"), On);
    });
    connect(findChild<QCheckBox*>(QStringLiteral("chbTSAllowCopyRef")), &QCheckBox::toggled, this, [reg](bool On) {
        // The running settings are changed along with the stored value; writing only the store
        // would leave the object returned by Settings() with the old value.
        if (TSettings* settings = Settings()) settings->AllowTimeseriesToCopyFromRef = On;
        reg->AXWriteBoolean(QStringLiteral("Experimental"), QStringLiteral("TSAllowCopyFromRef"), On);
    });
    // Listens to clicked and not toggled, so setting the box from code neither stores anything nor
    // calls the service.
    connect(findChild<QCheckBox*>(QStringLiteral("bcbAutoCheckUpdates")), &QCheckBox::clicked, this, [reg](bool On) {
        // When the service exists it takes over the whole change, and nothing is written here. The
        // direct write is the fallback, as in Automaticallycheckforupdates1Click.
        if (MainFormServices().SetAutoCheckForUpdates) MainFormServices().SetAutoCheckForUpdates(On);
        else reg->AXWriteBoolean(QStringLiteral("Misc"), QStringLiteral("CheckForUpdates"), On);
    });
    // activated is sent for a choice by the user only. Options1aClick relies on that: it moves the
    // box to the stored skin without the skin being applied a second time.
    connect(FLookAndFeel, &QComboBox::activated, this, [](int Index) {
        // The list is built anew at each choice, so the index from the box is checked against its
        // present size before it is used.
        const std::vector<TSkinIdentifier> skins = FillSkinList();
        if (Index >= 0 && size_t(Index) < skins.size()) ApplySkin(skins, Index);
    });

    // The ribbon refresh actions.
    on("acProjectIDClosed", [this] {
        // Does nothing in the old user interface, without a project, or when the project lacks
        // item 100, the one OpenProjectIDDialog edits.
        if (!CmdNewUI() || !CurrentKVMain() || !CurrentKVMain()->SubDataById(100)) return;
        // Lives until the handler returns, so the three tab refreshes fall within one ribbon
        // update.
        TKXRibbonUpdate bracket(*ribbonMain);
        CmdRefreshTab(*this, TRibbonRefresh::rrProjectID);
        CmdRefreshTab(*this, TRibbonRefresh::rrExternCond);
        CmdRefreshTab(*this, TRibbonRefresh::rrEconomy);
    });
    on("acExternCondClosed", [this] {
        if (!CmdNewUI()) return;
        // Changed external conditions also refresh the finance tab, not just their own.
        CmdRefreshTab(*this, TRibbonRefresh::rrExternCond);
        CmdRefreshTab(*this, TRibbonRefresh::rrFinance);
    });
    on("acEconomyClosed", [this] { CmdRefreshTab(*this, TRibbonRefresh::rrEconomy); });
    on("acFinanceClosed", [this] { CmdRefreshTab(*this, TRibbonRefresh::rrFinance); });
    on("acOptionsClosed", [this] {
        // The options can change more than the solver tab shows, so the graphical components of
        // all alternatives are brought up to date as well.
        CmdRefreshTab(*this, TRibbonRefresh::rrMilpSolvers);
        KVMainList().UpdateAndValidateGraphicalComponents();
    });
    on("acExternalCondChange", [this] { acExternalCondChangeExecute(); });

    // The old user interface's menus share the commands.
    QMenu* file = FMainMenu->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    if (file) {
        // Everything is inserted in front of Exit. The finished end of the menu reads: print, read
        // XML, send project, separator, recent files, Exit. Were the item not found, Qt would
        // append the entries instead.
        QAction* exit = findChild<QAction*>(QStringLiteral("FileExitItem"));
        file->insertAction(exit, r.Action(QStringLiteral("PrintButton")));
        file->insertAction(exit, r.Action(QStringLiteral("ReadXmlBarBtn")));
        file->insertAction(exit, r.Action(QStringLiteral("sendProjectBarButton")));
        file->insertSeparator(exit);
    }
    if (file) {
        // The recent files of this session (the stored list belongs to the backstage).
        QMenu* recent = new QMenu(QStringLiteral("Recent files"), file);
        // RefreshMRUBarList looks the menu up by this name each time it is about to open.
        recent->setObjectName(QStringLiteral("MRUbarListItem"));
        file->insertMenu(findChild<QAction*>(QStringLiteral("FileExitItem")), recent);
        connect(recent, &QMenu::aboutToShow, this, [this] { RefreshMRUBarList(); });
    }
    QMenu* window = FMainMenu->addMenu(QStringLiteral("&Window"));
    // The names of the two submenus below are the keys by which windowBarSubItemClick finds and
    // refills them. Their contents are made when the menu is about to open.
    window->setObjectName(QStringLiteral("windowBarSubItem"));
    window->addMenu(QStringLiteral("Production Graphic"))->setObjectName(QStringLiteral("prodGraphBarSubItem"));
    window->addMenu(QStringLiteral("Reports"))->setObjectName(QStringLiteral("repPreviewBarSubItem"));
    connect(window, &QMenu::aboutToShow, this, [this] { windowBarSubItemClick(); });
    QMenu* help = FMainMenu->addMenu(QStringLiteral("&Help"));
    help->addAction(r.Action(QStringLiteral("acManual")));
    help->addAction(r.Action(QStringLiteral("acTutorials")));
    help->addAction(r.Action(QStringLiteral("acCheckForUpdates")));
    QAction* about = help->addAction(QStringLiteral("&About"), this, &TKXMainForm::About1Click);
    about->setObjectName(QStringLiteral("About1"));
    // The title is compared with its ampersand, so a changed or translated title would leave that
    // menu without the entry. The false argument makes Options1aClick open page 0.
    for (QMenu* m : FMainMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (m->title() == QLatin1String("&Options"))
            m->addAction(QStringLiteral("&Options"), this, [this] { Options1aClick(0, false); })
                ->setObjectName(QStringLiteral("Options1a"));
    for (const char* name : {"bbtWindowsGraphical", "bbtWindowsReports"}) {
        QToolButton* b = nullptr;
        // The ribbon hands out actions, but a popup menu belongs to a button, so the button is
        // found through its default action.
        for (QToolButton* t : ribbonMain->findChildren<QToolButton*>())
            if (t->defaultAction() == r.Action(QLatin1String(name))) b = t;
        if (b) {
            // With instant popup, a press opens the menu directly and the action isn't triggered,
            // which is why these two names have no handler.
            b->setPopupMode(QToolButton::InstantPopup);
            b->setMenu(new QMenu(b));
            // Produces "bbtWindowsGraphicalMenu" and "bbtWindowsReportsMenu", the names
            // windowBarSubItemClick searches for.
            b->menu()->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
        }
        // Off at the start, as no window is listed yet; windowBarSubItemClick switches it on when
        // its menu has an entry.
        r.Action(QLatin1String(name))->setEnabled(false);
    }
    // The measuring units of the project and the skin box belong to the ribbon tabs of
    // project identification and skins.
    TKXRibbonGroup* units = r.Group(QStringLiteral("Project Setup"), QStringLiteral("Units"));
    auto* measuring = new QComboBox(units);
    measuring->setObjectName(QStringLiteral("bcbProjectMeassuringUnits"));
    units->AddItem(measuring);
    // currentIndexChanged is also sent when code fills the box or sets its index, so the service
    // is called then too, not only for a choice by the user. The old user interface is left out.
    connect(measuring, &QComboBox::currentIndexChanged, this, [this, measuring] {
        if (CmdNewUI() && MainFormServices().MeasuringUnitsChanged) MainFormServices().MeasuringUnitsChanged(*this, measuring);
    });
    // Called once the Units group has been added, the last one this method adds to the Project
    // Setup tab, so the layout works on the complete tab.
    LayOutProjectSetupRibbon(*this, r);
    TKXRibbonGroup* look = r.Group(QStringLiteral("Dev"), QStringLiteral("Look and feel"));
    auto* kxSkin = new QCheckBox(QStringLiteral("KXSkin"), look);
    kxSkin->setObjectName(QStringLiteral("chbKXSkin"));
    look->AddItem(kxSkin);
    // Reading the stored value into the box triggers nothing: the handler below listens to
    // clicked, which setChecked doesn't send.
    kxSkin->setChecked(reg->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("UseKXSkin"), false, false));
    connect(kxSkin, &QCheckBox::clicked, this, [this, reg](bool On) {
        reg->AXWriteBoolean(QStringLiteral("UI"), QStringLiteral("UseKXSkin"), On);
        if (MainFormServices().SkinChanged) MainFormServices().SkinChanged(*this, On);
    });

    // The old user interface's "&Project setup" and "&Tools" menus.
    QMenu* setup = FMainMenu->addMenu(QStringLiteral("&Project setup"));
    setup->setObjectName(QStringLiteral("dxBarSubItem11"));
    for (const char* name : {"bbProjectIdentification", "bbtnExternalConditions", "bbtnEconomy", "bbtnFinancing",
                             "bbtnOperationStrategy"})
        setup->addAction(r.Action(QLatin1String(name)));
    // The same action stands on the ribbon and in this menu, so the check mark set here shows in
    // both places.
    QAction* useMilp = r.Action(QStringLiteral("bbCheckUseMilp"));
    setup->addAction(useMilp);
    // Refreshed at each opening, because another project may have become current since. Without a
    // project the solver entry is shown unchecked.
    connect(setup, &QMenu::aboutToShow, this, [this, useMilp] {
        ribbonMain->Action(QStringLiteral("bbtnFinancing"))->setVisible(true);
        const TProjectID* pid = CmdProjectID();
        useMilp->setChecked(pid && pid->UseMilpSolver());
    });
    QMenu* tools = FMainMenu->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("dxBarSubItem3"));
    for (const char* name : {"acExportEnergyConversion", "acExportEconomy", "acExportHydralic", "acDraftComparision",
                             "bbtCharts", "bbtnShowLogReport", "acCalculator"})
        tools->addAction(r.Action(QLatin1String(name)));
    connect(tools, &QMenu::aboutToShow, this, [this] {
        // Runs before the project data is read, so the entry below is shown or hidden by the state
        // after the update.
        if (MainFormServices().UpdateAlternativeControls) MainFormServices().UpdateAlternativeControls(*this);
        const TProjectID* pid = CmdProjectID();
        // Hidden without a project or without transmission constraints. changeEvent sets the
        // enabled state of the same action from the same condition, so the two must be kept in
        // step.
        ribbonMain->Action(QStringLiteral("acExportHydralic"))->setVisible(pid && pid->IncludeTransmissionConstraints());
    });
    // The main window's bars never dock.
    FCustom1->setMovable(false);
    FCustom1->setFloatable(false);
    // Fifty minutes after a test calculation started it is told to stop.
    CalcTestTimer1.setInterval(3000000);
    CalcTestTimer1.setSingleShot(false);
    connect(&CalcTestTimer1, &QTimer::timeout, this, [this] {
        // This flag belongs to the window; the request below reaches the calculation itself.
        FTestCalcStop = true;
        // The running calculation reads the program's flag, also during a solve.
        RequestProgramCalcStop();
        // The timer repeats by setting, so without this stop it would fire again every interval.
        // It has to be started anew for the next test calculation.
        CalcTestTimer1.stop();
    });
}

// --- small commands ------------------------------------------------------------------------

void TKXMainForm::RefreshMRUBarList()
{
    QMenu* recent = FMainMenu->findChild<QMenu*>(QStringLiteral("MRUbarListItem"));
    if (!recent) return;
    recent->clear();
    // Nine entries at most: of twelve stored projects the first nine are shown, of four all four.
    for (qsizetype i = 0; i < FMRUProjects.size() && i < 9; ++i) {
        // Copied into the handler, so a click opens the file shown even if the list has changed in
        // the meantime.
        const QString file = FMRUProjects[i];
        connect(recent->addAction(file), &QAction::triggered, this, [this, file] { LoadRecentFile(file); });
    }
}

void TKXMainForm::About1Click()
{
    if (MainFormServices().ShowAboutBox) MainFormServices().ShowAboutBox(*this);
}

void TKXMainForm::PrintButtonClick()
{
    // The print and copy commands act on the report that the service calls active. Without the
    // service, or when it returns null, they do nothing.
    if (!MainFormServices().ActiveReport) return;
    if (TKVBaseReportForm* report = MainFormServices().ActiveReport(*this)) report->PrintReport();
}

void TKXMainForm::CopyButtonClick()
{
    if (!MainFormServices().ActiveReport) return;
    if (TKVBaseReportForm* report = MainFormServices().ActiveReport(*this)) report->CopyToClb();
}

void TKXMainForm::bbtnShowLogReportClick()
{
    TProjectID* pid = CmdProjectID();
    // The logs are kept in the project identification data, so without a project there is nothing
    // to show.
    if (!pid || !MainFormServices().ShowCalculationLog) return;
    MainFormServices().ShowCalculationLog(*this, pid->CalcLogSLGeneral(), pid->CalcLogSLMilp(), pid->CalcLogSLWarnings());
}

void TKXMainForm::ReadXmlBarBtnClick()
{
    // Runs before a file is chosen, so cancelling the dialog below doesn't undo it.
    FileCloseClick();
    FXMLIsCalculating = false;
    ribbonMain->Action(QStringLiteral("XMLFileOpen"))->setVisible(true);
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdOpen;
    request.Filters = {{QStringLiteral("XML file"), QStringLiteral("*.xml")}};
    request.DefaultExt = QStringLiteral("xml");
    // Command files have a folder of their own, remembered apart from the projects'.
    const QString xmlDirIdent = QStringLiteral("OpenSaveDialog.InitialDir.xml");
    const TSettings* settings = Settings();
    // FileName works both ways: it carries the start folder into the dialog and the chosen file
    // out. The folder last used for command files comes first, the default data folder for xml
    // after it.
    request.FileName = QELVerReg()->AXReadString(QStringLiteral("MainForm"), xmlDirIdent,
                                                 settings ? settings->DefDataDir(QStringLiteral("xml")) : QString(), false);
    // Without a dialog handler the command counts as cancelled.
    const bool chosen = OnShowFileDialog ? OnShowFileDialog(request) : false;
    // The folder test catches a dialog that hands back the start folder unchanged, which would
    // otherwise pass as a chosen file.
    if (!chosen || request.FileName.isEmpty() || QFileInfo(request.FileName).isDir()) return;
    const QString folder = QFileInfo(request.FileName).absolutePath();
    SetDialogFolder(folder);
    // Stored before the file is checked, so the folder is remembered even when the name typed
    // there doesn't exist.
    QELVerReg()->AXWriteString(QStringLiteral("MainForm"), xmlDirIdent, folder);
    if (!QFileInfo(request.FileName).isFile()) return;
    // The run is a command-file run for as long as it lasts; afterwards the window is
    // the user's again, and closing it with unsaved data asks first.
    TKXAppContext& ctx = KXAppContext();
    // The earlier value is kept rather than assumed false, so a run started inside another
    // command-file run leaves the mode on. The restore also happens when the run throws.
    const bool wasXml = ctx.XMLModCMD();
    ctx.SetXMLModCMD(true);
    TFinally restore([&ctx, wasXml] { ctx.SetXMLModCMD(wasXml); });
    // A job started from the menu runs with the mode word of the menu.
    if (MainFormServices().RunXMLCommandFile)
        MainFormServices().RunXMLCommandFile(*this, request.FileName, QStringLiteral("FromMenu"));
}

// The common way to edit an item of the data in a dialog. Callers may pass a null item, so they
// needn't check for a missing project or id themselves. Edit forms are stopped before the dialog
// starts, and the refresh action is triggered only after StartEditInDlg has returned, so the tab
// shows the data as the dialog left it.
void TKXMainForm::OpenDataLevelDialog(TKVSubData* SD, const char* RefreshAction)
{
    TKVMain* alt = CurrentKVMain();
    if (!alt || !SD) return;
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    alt->StartEditInDlg(SD);
    if (RefreshAction) ribbonMain->Action(QLatin1String(RefreshAction))->trigger();
}

void TKXMainForm::OpenProjectIDDialog(int Page)
{
    TKVMain* alt = CurrentKVMain();
    TKVSubData* SD = alt ? alt->SubDataById(100) : nullptr;
    if (!SD) return;
    // Must be set before the dialog is opened, since this tag is how the dialog learns which page
    // to show.
    SD->BaseData()->MyTag = Page;
    OpenDataLevelDialog(SD, "acProjectIDClosed");
}

void TKXMainForm::bbExternalConditionsClick()
{
    TKVMain* alt = CurrentKVMain();
    // External conditions are item 200 of the project; keyPressEvent uses the same id when it
    // marks them as changed.
    OpenDataLevelDialog(alt ? alt->SubDataById(200) : nullptr, "acExternCondClosed");
}

void TKXMainForm::bbEconomyClick()
{
    TKVMain* alt = CurrentKVMain();
    OpenDataLevelDialog(alt ? alt->SubDataById(800) : nullptr, "acEconomyClosed");
}

void TKXMainForm::bbFinancingClick()
{
    TKVMain* alt = CurrentKVMain();
    TKVSubData* economy = alt ? alt->SubDataById(800) : nullptr;
    // Financing is found by its place, the fourth child of the economy item, and not by an id.
    // With three children or fewer the result is null and no dialog opens; inserting a child
    // before it would open a different one.
    TKVSubData* financing = economy && economy->SubData().Count() > 3 ? &economy->SubData().Items(3) : nullptr;
    OpenDataLevelDialog(financing, "acFinanceClosed");
}

void TKXMainForm::bbtnOperationStrategyClick()
{
    TKVMain* alt = CurrentKVMain();
    OpenDataLevelDialog(alt ? alt->SubDataById(700) : nullptr, nullptr);
}

void TKXMainForm::Options1aClick(int Page, bool FromBarButton)
{
    // Page counts only when the call comes from a bar button: a call with 2 and false still opens
    // page 0.
    if (MainFormServices().ShowOptionsForm) MainFormServices().ShowOptionsForm(*this, FromBarButton ? Page : 0, FromBarButton);
    ribbonMain->Action(QStringLiteral("acOptionsClosed"))->trigger();
    // The dialog may have stored another skin, so the box is moved to it. A negative index means
    // the stored skin isn't in the list, and then the box stays as it is.
    const int stored = IndexOfStoredSkin(FillSkinList());
    if (stored >= 0 && stored < FLookAndFeel->count()) FLookAndFeel->setCurrentIndex(stored);
}

void TKXMainForm::AddOnlineNCARSpeedButtonClick()
{
    if (MainFormServices().FetchOnlineClimateData) MainFormServices().FetchOnlineClimateData(*this);
}

void TKXMainForm::Automaticallycheckforupdates1Click()
{
    // The new state is read from the button, which has already been switched when this handler
    // runs.
    const bool on = findChild<QToolButton*>(QStringLiteral("autoCheckUpdatesBarButton"))->isChecked();
    if (MainFormServices().SetAutoCheckForUpdates) MainFormServices().SetAutoCheckForUpdates(on);
    else QELVerReg()->AXWriteBoolean(QStringLiteral("Misc"), QStringLiteral("CheckForUpdates"), on);
}

void TKXMainForm::FileExitItemClick() { close(); }

// Raises the wanted width when needed and never lowers it. With a left part of 300 the limit is
// 928, so 800 becomes 928 and 1000 stays. A missing service or a negative left width means no
// limit.
void TKXMainForm::FormCanResize(int& NewWidth)
{
    if (!MainFormServices().DataMainLeftWidth) return;
    const int left = MainFormServices().DataMainLeftWidth(*this);
    if (left < 0) return;
    NewWidth = std::max(NewWidth, left + 628);
}

void TKXMainForm::ApplyMinimumWidth()
{
    // Starting from 0 makes FormCanResize return the limit itself. Without a limit it stays 0 and
    // the window gets no minimum of its own.
    int w = 0;
    FormCanResize(w);
    setMinimumWidth(w);
}

void TKXMainForm::UncheckReportButtons() { FReportsRibbon->UncheckReportButtons(); }

// --- the command table's own logic ----------------------------------------------------------

void TKXMainForm::Sendproject1Click()
{
    // Needs a project that has a file name; an unnamed one is ignored without a message.
    if (FCurrentFile.isEmpty()) return;
    try {
        // Edit forms are stopped before the project is written, as is also done before a data
        // dialog opens.
        if (TKVMain* alt = CurrentKVMain(); alt && KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
        // Each copy in a folder of its own within this run's folder: written beside the
        // project it could replace the project file, and a second send must not
        // overwrite a copy a mail client is still reading.
        if (!FSentCopies)
            FSentCopies = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kalorimax-mail-XXXXXX"));
        // The counter gives each send its own subfolder: the first copy goes to "1", the second to
        // "2". An invalid temporary directory yields an empty name, which the next test reports.
        const QString folder =
            FSentCopies->isValid() ? QDir(FSentCopies->path()).filePath(QString::number(++FSentCount)) : QString();
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            axsShowMessage(QStringLiteral("Not able to send file"));
            return;
        }
        // Keeps the project's own file name, so the attachment is recognisable to the receiver.
        const QString copy = QDir(folder).filePath(QFileInfo(FCurrentFile).fileName());
        // Written as a copy: the project keeps its name and its unsaved marks.
        KVMainList().Save(copy, true);
        // A missing mail service and a failed one give the same message. The copy has to be
        // complete by now, as its path is what is attached.
        if (!MainFormServices().SendMail ||
            !MainFormServices().SendMail(QStringLiteral("Kalorimax projectfile"), QString(), copy))
            axsShowMessage(QStringLiteral("Not able to send file"));
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        // EAbort is caught ahead of this handler, so an operation that was broken off ends without
        // a message.
        axsShowMessage(QStringLiteral("Not able to send file: ") + e.Message());
    } catch (const std::exception& e) {
        axsShowMessage(QStringLiteral("Not able to send file: ") + QString::fromUtf8(e.what()));
    }
}

void TKXMainForm::sbCopyIputWindowToClipboardClick()
{
    // Failures of any kind are swallowed: the command then simply copies nothing.
    try {
        QWidget* w = MainFormServices().ActiveEditingWindow ? MainFormServices().ActiveEditingWindow(*this) : nullptr;
        if (!w) return;
        // grab() draws the widget itself into an image, so windows lying over it on the screen
        // don't appear in the copy.
        QGuiApplication::clipboard()->setPixmap(w->grab());
    } catch (...) {
    }
}

void TKXMainForm::sbtnCalculatorClick()
{
    const QString program = QELVerReg()->AXReadString(QStringLiteral("Kalorimax"), QStringLiteral("Calculator"),
                                                      CmdDefaultCalculator(), false);
    CmdShellOpen(program);
}

// Turns a base id into the index the export service expects. With base ids 175 and 300 at places 0
// and 1, a request for 300 passes on 1. An id not in the project is reported, while a missing
// project is passed over silently.
void TKXMainForm::ExportReportById(int32_t ReportID)
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    int32_t ndx = -1;
    // The loop ends at the first match, so of two reports with the same base id the earlier one is
    // exported.
    for (size_t i = 0; i < alt->Report().size() && ndx < 0; ++i)
        if (alt->Report()[i].FBaseID == ReportID) ndx = int32_t(i);
    if (ndx < 0) {
        axsShowMessage(QStringLiteral("The report to export is not part of this project"));
        return;
    }
    if (MainFormServices().ExportReport) MainFormServices().ExportReport(*this, ndx);
}

void TKXMainForm::barbtnQuickandDirtyClick()
{
    TKVMainList& list = KVMainList();
    // CmdProjectID answers for the current alternative, so each one is made current in turn; the
    // guard puts the user's choice back at the end of each walk.
    auto setOneYear = [&list](bool Value) {
        TCurrentKVMainGuard keep;
        for (int32_t i = 0; i < list.Count(); ++i) {
            SetCurrentKVMain(list.Items(i));
            if (TProjectID* pid = CmdProjectID()) pid->DoCalcOneYear = Value;
        }
    };
    setOneYear(true);
    // Clears the one-year flag in all alternatives however the comparison ends, also by an
    // exception. It leaves the flag false and doesn't bring back an earlier value. The object
    // refers to setOneYear, which must therefore be declared before it.
    TFinally clear([&setOneYear] { setOneYear(false); });
    if (MainFormServices().ShowDraftComparison) MainFormServices().ShowDraftComparison(*this);
}

void TKXMainForm::bbtToggleFuelBusClick()
{
    QAction* button = ribbonMain->Action(QStringLiteral("bbtToggleFuelBus"));
    if (TProjectIDCalc* calc = GetProjectIDCalc()) {
        // This is a request, and the project may settle on something else, so the next line sets
        // the button to what the project really uses. Without a calculation object the button
        // keeps the state the click gave it.
        calc->RequestFuelBusLineChange(button->isChecked());
        button->setChecked(calc->ProjectUsesFuelBusLines());
    }
    KVMainList().UpdateAndValidateGraphicalComponents();
}

void TKXMainForm::WatchListedWindow(QObject* Watched, QEvent*)
{
    // The widget test has to come before the cast below. During a test calculation the lists are
    // left alone, as in changeEvent.
    if (Watched == this || !Watched->isWidgetType() || FFlags.TestCalc) return;
    const auto* w = static_cast<QWidget*>(Watched);
    // Uses the same condition as windowBarSubItemClick, which lists only windows without a parent;
    // events of other widgets needn't rebuild anything.
    if (!w->isWindow() || w->parentWidget()) return;
    const QString kind = CmdWindowClass(w);
    if (kind != QLatin1String(CmdResultChartClass) && kind != QLatin1String(CmdReportPreviewClass)) return;
    // After the event: a hidden window then reads as hidden.
    QTimer::singleShot(0, this, [this] { windowBarSubItemClick(); });
}

namespace {
// The production graphic W of one of the alternatives, when it holds no data: its
// alternative current, the report opened again as its ribbon button opens it.
void ReopenReleasedChart(QWidget* W)
{
    constexpr int32_t kProductionGraphic = 100;
    auto* form = dynamic_cast<TKVBaseReportForm*>(W);
    // A chart that still has its data is left as it is, so picking it from the menu costs no new
    // gathering of series.
    if (!form || form->GotData()) return;
    TKVMainList& list = KVMainList();
    // The search below changes the current alternative; the guard restores the user's own after
    // the report has been opened.
    TCurrentKVMainGuard keep;
    for (int32_t a = 0; a < list.Count(); ++a) {
        SetCurrentKVMain(list.Items(a));
        // OpenedReportForm answers for the current alternative, so comparing pointers finds the
        // one this window belongs to. If none matches, nothing is reopened.
        if (OpenedReportForm(kProductionGraphic) != form) continue;
        OpenReportByID(kProductionGraphic);
        return;
    }
}
}  // namespace

// Rebuilds all four window menus, two of the old interface and two of the ribbon, from the windows
// open at this moment. It runs when the Window menu opens, when a listed window changes and when
// the main window becomes active, so it must be able to run at any time and repeatedly.
void TKXMainForm::windowBarSubItemClick()
{
    QMenu* graphicalOld = FMainMenu->findChild<QMenu*>(QStringLiteral("prodGraphBarSubItem"));
    QMenu* reportsOld = FMainMenu->findChild<QMenu*>(QStringLiteral("repPreviewBarSubItem"));
    QMenu* graphical = ribbonMain->findChild<QMenu*>(QStringLiteral("bbtWindowsGraphicalMenu"));
    QMenu* reports = ribbonMain->findChild<QMenu*>(QStringLiteral("bbtWindowsReportsMenu"));
    // Any of the four may be missing, so each is tested here and again before an entry is added.
    // Clearing first keeps a window from being listed twice.
    for (QMenu* m : {graphicalOld, reportsOld, graphical, reports})
        if (m) m->clear();
    const QWidgetList forms = QApplication::topLevelWidgets();
    for (qsizetype i = 0; i < forms.size(); ++i) {
        QWidget* f = forms[i];
        // Hidden windows are left out, as are dialogs that belong to another window.
        if (f == this || f->parentWidget() || !f->isVisible()) continue;
        const QString kind = CmdWindowClass(f);
        QList<QMenu*> targets;
        // The same window is entered in both menus of its kind, so either interface shows the full
        // list.
        if (kind == QLatin1String(CmdResultChartClass)) targets = {graphicalOld, graphical};
        else if (kind == QLatin1String(CmdReportPreviewClass)) targets = {reportsOld, reports};
        else continue;
        for (QMenu* m : targets) {
            if (!m) continue;
            QAction* entry = m->addAction(f->windowTitle());
            entry->setData(int(i));
            // The window itself: the list of top-level windows is in no stable order, so
            // an index taken now names another window once one opens or closes.
            QPointer<QWidget> window(f);
            connect(entry, &QAction::triggered, this, [window, kind] {
                // The guarded pointer is null once the window has been destroyed, and an old entry
                // then does nothing.
                if (!window || CmdWindowClass(window) != kind) return;
                QWidget* w = window;
                // A chart whose alternative was calculated since (by a comparison, a
                // report) has let its series go: it is asked for as the ribbon asks,
                // which gathers them again, else it would show only its toolbar.
                if (kind == QLatin1String(CmdResultChartClass)) ReopenReleasedChart(w);
                // Back at the size it had (showNormal took a maximised chart down to the
                // size it was first given), in front.
                if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                // Shown first, since a window hidden after the menu was built must be visible
                // again before it can be raised and made active.
                w->show();
                w->raise();
                w->activateWindow();
            });
        }
    }
    // The ribbon menus decide the state of the ribbon buttons, the old menus only that of their
    // own entries.
    const bool anyGraphical = graphical && !graphical->isEmpty();
    const bool anyReports = reports && !reports->isEmpty();
    if (graphicalOld) graphicalOld->setEnabled(!graphicalOld->isEmpty());
    if (reportsOld) reportsOld->setEnabled(!reportsOld->isEmpty());
    TKXRibbonUpdate bracket(*ribbonMain);
    ribbonMain->Action(QStringLiteral("bbtWindowsGraphical"))->setEnabled(anyGraphical);
    ribbonMain->Action(QStringLiteral("bbtWindowsReports"))->setEnabled(anyReports);
    // The whole group disappears when both lists are empty, and appears as soon as one has an
    // entry.
    if (TKXRibbonGroup* open = ribbonMain->FindGroup(QStringLiteral("Reports"), QStringLiteral("Already Open Reports")))
        open->setVisible(anyGraphical || anyReports);
}

void TKXMainForm::ShowHelpContext(int Context)
{
    // The manual's server is a setting of the installation.
    const QString server = QELVerReg()->AXReadString(QStringLiteral("Help"), QStringLiteral("ManualServer"), QString(), false);
    // Without a server the context is lost: the quick guide is opened as a whole, and the message
    // appears only when that isn't available either.
    if (server.isEmpty()) {
        // The offline help is the quick guide the program brings along.
        if (MainFormServices().ShowQuickGuide) MainFormServices().ShowQuickGuide(*this);
        else axsShowMessage(QStringLiteral("The address of the online manual is not set up"));
        return;
    }
    QString url = QStringLiteral("https://") + server + QStringLiteral("/5.1/");
    // Context 0 stands for the manual's start page and adds nothing; Context 12 would add "12"
    // behind the last slash.
    if (Context != 0) url += QString::number(Context);
    CmdShellOpen(url);
}

void TKXMainForm::TutorialsOnline1Click()
{
    const QString url = QELVerReg()->AXReadString(QStringLiteral("Help"), QStringLiteral("TutorialsURL"), QString(), false);
    // There is no offline replacement for the tutorials, so an unset address ends with the
    // message.
    if (url.isEmpty()) {
        axsShowMessage(QStringLiteral("The address of the online tutorials is not set up"));
        return;
    }
    CmdShellOpen(url);
}

void TKXMainForm::btTeamViewerClick()
{
    const QString exe = QELVerReg()->AXReadString(QStringLiteral("Kalorimax"), QStringLiteral("TeamViewerQuickSupport"),
                                                  QStringLiteral("TeamViewerQS.exe"), true);
    // A relative name is looked for beside the program, while an absolute path in the setting is
    // used as it is.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(exe);
    if (!exe.isEmpty() && QFileInfo(path).isFile()) {
        CmdShellOpen(path);
        return;
    }
    QString text = QStringLiteral("Unable to locate TeamViewer Quick Support executable. Please download %s from the "
                                  "support page and place it in the program's folder.");
    // Puts the configured file name into the text, so the user is told exactly which file is
    // looked for.
    text.replace(QStringLiteral("%s"), exe);
    axsShowMessage(text);
}

// Builds text for a mailto address, so line breaks are written as %0D%0A, an encoded carriage
// return and line feed. Statistics get a line each, while the tags share one line with three
// spaces between them: "A" and "B" become "A   B".
QString TKXMainForm::BetaMailBody(const QStringList& Statistics, const QString& SkinName, const QStringList& Tags)
{
    const QString nl = QStringLiteral("%0D%0A");
    return QStringLiteral("%0D%0A%0D%0A%0D%0AInformation about this project:%0D%0A") + Statistics.join(nl) + nl +
           QStringLiteral("Skin name: ") + SkinName + nl + QStringLiteral("Tags:") + nl + Tags.join(QStringLiteral("   "));
}

namespace {
// An empty result means no feedback address is set up, and bbtOpenBetaMailClick then does nothing.
QString CmdBetaMailAddress()
{
    return QELVerReg()->AXReadString(QStringLiteral("Kalorimax"), QStringLiteral("BetaFeedbackMail"), QString(), false);
}
}  // namespace

void TKXMainForm::bbtOpenBetaMailClick()
{
    const QString address = CmdBetaMailAddress();
    if (address.isEmpty()) return;
    QStringList statistics, tags;
    if (TKVMain* alt = CurrentKVMain()) {
        // Runs before the meta information is read, so the statistics and tags come from the
        // project as it is now.
        alt->RootDataRegister().FillMetaInformation();
        if (TProjectID* pid = CmdProjectID()) {
            TProjMetaInformation& meta = pid->ProjMetaInfo();
            // The texts are filled in by a handler, which is why they are copied only after this
            // call. Without a project both lists stay empty and the mail carries just the headings
            // and the skin name.
            if (OnGenerateProjMetaTexts) OnGenerateProjMetaTexts(meta.Data, meta.Tags, meta.Statics);
            statistics = meta.Statics;
            tags = meta.Tags;
        }
    }
    const QString skin = QELVerReg()->AXReadString(QStringLiteral("UI"), QStringLiteral("KXSkinID"), QString(), false);
    CmdShellOpen(QStringLiteral("mailto:") + address + QStringLiteral("?subject=\"Kalorimax Beta Feedback\"&body=\"") +
                 BetaMailBody(statistics, skin, tags) + QLatin1Char('"'));
}

void TKXMainForm::bbtCopyBetaMailClick() { QGuiApplication::clipboard()->setText(CmdBetaMailAddress()); }

void TKXMainForm::bbtOpenTipPathClick()
{
    auto* edit = findChild<QLineEdit*>(QStringLiteral("bteTipPath"));
    // An empty field isn't a folder either, so it also leads to the message and the default
    // working folder.
    if (!QFileInfo(edit->text()).isDir()) {
        axsShowMessage(QStringLiteral("No path was found here, switching to default..."));
        edit->setText(QELVerReg()->RootWorkDirFromReg());
    }
    // Reads the field again, so the default just entered is the folder that is opened.
    CmdShellOpen(edit->text());
}

// Refreshes the finance tab and, when the external conditions ask for it, generates the time
// series of all alternatives anew. Only the current alternative's NeedUpdateNow decides, yet the
// update then covers every one of them.
void TKXMainForm::acExternalCondChangeExecute()
{
    if (!CmdNewUI()) return;
    CmdRefreshTab(*this, TRibbonRefresh::rrFinance);
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCond* data = ext ? ext->GetData() : nullptr;
    if (!data || !data->NeedUpdateNow) return;
    TKVMainList& list = KVMainList();
    TStatusMsg* status = GetStatusMsg();
    const QString key = QStringLiteral("TimeseriesGen");
    status->QueueStatus(key, QStringLiteral("Is generating time series in Planning Period......"), QString());
    {
        // Declared before the guard and so destroyed after it: the current alternative is restored
        // first, then the status message goes. Both also happen when an update throws.
        TFinally freeStatus([status, key] { status->FreeStatus(key); });
        TCurrentKVMainGuard keep;
        const int32_t n = list.Count();
        for (int32_t i = 0; i < n; ++i) {
            SetCurrentKVMain(list.Items(i));
            // Set before the update starts, so that TimeSeriesFullUpdate finds the flag already
            // raised.
            list.Items(i)->FFullUpdateTimeseriesFlag = true;
            if (TExtCondCalc* e = GetExtCondCalc()) e->TimeSeriesFullUpdate();
            // Shows the share done before this alternative, not after it: with four alternatives
            // the values are 0, 25, 50 and 75. The division can't meet zero, because the loop
            // doesn't run without alternatives.
            status->UpdateStatusProgress(key, int32_t(std::floor(double(i) / n * 100)), QString());
        }
    }
    // Stands outside the block on purpose: the guard has put the user's alternative back, so its
    // report tree is updated with its own start and end times.
    if (TKVMain* alt = CurrentKVMain(); alt && GetExtCondCalc())
        alt->UpdateReportTree(GetExtCondCalc()->CalcStartTime(), GetExtCondCalc()->CalcEndTime());
}

// Reports each repeated id against its first owner. If A, B, C and D have the ids 5, 7, 5 and 5,
// two messages appear: one for A and C, one for A and D. Nothing is changed in the project.
void TKXMainForm::CheckForDublicateUniqueIDs()
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    // The ids and the items in one tree order, so a later occurrence names its own item
    // (the lookup by id would always find the first).
    QList<TKVBaseData*> items;
    alt->GetBDList(items, false);
    QHash<uint32_t, QString> first;
    for (const TKVBaseData* bd : std::as_const(items)) {
        const uint32_t id = bd->UniqueID();
        // Zero means that no id has been given, so any number of items may share it.
        if (id == 0) continue;
        if (!first.contains(id)) {
            // For a first occurrence the lookup by id is right, as it finds this very item. The
            // name of the sub data is preferred, and the data name is used when there is none.
            TKVSubData* sd = alt->GetSubDataById(id);
            first.insert(id, sd ? sd->GetName() : bd->GetDataName());
            continue;
        }
        axsShowMessage(QStringLiteral("Duplicated UniqueID: (") + QString::number(id) + QStringLiteral(") found in ") +
                       first.value(id) + QStringLiteral(" and ") + bd->GetDataName());
    }
}

// Writes the ids of the forms and then those of the reports, one per line in UTF-8 with a line
// break at the end. A file that can't be written gives false instead of an exception, so the
// caller has to look at the result.
bool TKXMainForm::WriteFormAndReportIds(const QString& FileName)
{
    QStringList lines;
    FormDataRegister().FormIdNametoStrings(lines);
    RepFormDataRegister().FormIdNametoStrings(lines);
    try {
        WriteWholeFile(FileName, lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        return true;
    } catch (const EWholeFileError&) {
        return false;
    }
}

// True means the user agrees to the restart; any other answer counts as staying with the present
// language.
bool TKXMainForm::BeforeLanguageChange()
{
    const TModalResult r = axsMessageDlg(QStringLiteral("A language switch requires a restart\nPress Ok to restart\nPress cancel to continue"),
                                         mtInformation, {mbOK, mbCancel}, 0);
    if (r == mrOk) return true;
    // The click has already moved the check mark to the new language. Building the list again puts
    // it back on the one in use.
    RebuildLanguageList();
    return false;
}

void TKXMainForm::RebuildLanguageList()
{
    QToolButton* button = nullptr;
    for (QToolButton* t : ribbonMain->findChildren<QToolButton*>())
        if (t->defaultAction() && t->defaultAction()->objectName() == QLatin1String("languageBarSubItem")) button = t;
    if (!button || !button->menu()) return;
    QMenu* list = button->menu();
    list->clear();
    auto* group = new QActionGroup(list);
    group->setExclusive(true);
    // The ribbon list mirrors the Language1 menu entry by entry, so an index means the same
    // language in both, and also in FSelLangNdx.
    const QList<QAction*> items = Language1->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* b = list->addAction(items[i]->text());
        b->setCheckable(true);
        b->setData(i);
        group->addAction(b);
        // setChecked doesn't send triggered, so marking the present language starts no language
        // change.
        b->setChecked(i == FSelLangNdx);
        connect(b, &QAction::triggered, this, [this, i] { LanguageButtonClick(i); });
    }
}

// --- keys and activation ----------------------------------------------------------------------

void TKXMainForm::BuildStandardShortcuts()
{
    // The desktop's own keys first; the common ones as well where a desktop has none.
    // "Save as" takes Ctrl+Shift+S where the desktop gives none; in an overview grid
    // that key applies the grid's changes (the grid takes it first).
    struct TKeys {
        const char* Name;
        QKeySequence::StandardKey Standard;
        const char* Common;
    };
    const TKeys keys[] = {
        {"newBarButton", QKeySequence::New, "Ctrl+N"},       {"acOpen", QKeySequence::Open, "Ctrl+O"},
        {"acSave", QKeySequence::Save, "Ctrl+S"},            {"acSaveAs", QKeySequence::SaveAs, "Ctrl+Shift+S"},
        {"acClose", QKeySequence::Close, "Ctrl+W"},          {"acManual", QKeySequence::HelpContents, "F1"},
        {"PrintButton", QKeySequence::Print, "Ctrl+P"},
    };
    for (const TKeys& k : keys) {
        QAction* a = ribbonMain->Action(QLatin1String(k.Name));
        if (!a) continue;
        // A desktop may define several keys for one command, or none; all of them are kept.
        QList<QKeySequence> sequences = QKeySequence::keyBindings(k.Standard);
        const QKeySequence common(QLatin1String(k.Common));
        // The common key is added only when it isn't there already. If the desktop has none for
        // saving under a new name, Ctrl+Shift+S becomes the only one; where Ctrl+S is already
        // bound for saving, it isn't listed twice.
        if (!common.isEmpty() && !sequences.contains(common)) sequences << common;
        a->setShortcuts(sequences);
        // The buttons may sit on a ribbon tab not shown; the window itself carries the key.
        addAction(a);
    }
}

// Handles keys that belong to no action. A key whose condition isn't met, such as Ctrl+Alt+F9
// without a project, falls through to the base class at the end.
void TKXMainForm::keyPressEvent(QKeyEvent* e)
{
    // Keeps only the three modifiers compared below. Others, such as the keypad modifier that some
    // systems add to arrow keys, would make the exact comparisons fail.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    TMainFormServices& services = MainFormServices();
    // The arrows move the focus only while the backstage is hidden; without that service they go
    // to the base class.
    if (mods == Qt::AltModifier && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Down) && services.BackstageHidden &&
        services.BackstageHidden(*this)) {
        if (e->key() == Qt::Key_Left) {
            if (services.FocusLeftSideMenu) services.FocusLeftSideMenu(*this);
        } else {
            pcDataForms->setFocus();
        }
        e->accept();
        return;
    }
    if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
        TKVMain* alt = CurrentKVMain();
        if (e->key() == Qt::Key_F9 && alt) {
            // Marks the external conditions as changed before the change is handled on the next
            // line, so that a recalculation is called for even though no value was edited.
            if (TKVSubData* ext = alt->SubDataById(200); ext && ext->BaseData()) ext->BaseData()->SetCalcChanged(true);
            alt->HandleCalcDataChanged();
            // Comes last, so the caption shows the state after the change.
            SetMainCaption();
            e->accept();
            return;
        }
        // Unlike its two neighbours this key needs no project, and it is used up even when no
        // service answers it.
        if (e->key() == Qt::Key_F8) {
            if (services.ShowEngineeringMode) services.ShowEngineeringMode(*this);
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_R && alt) {
            try {
                // The same steps as acResetGUI, but only with a project open, and an error is
                // swallowed so that the key press still ends normally.
                if (services.ResetGraphical) services.ResetGraphical(*alt);
                ShowGraphical(false);
            } catch (...) {
            }
            e->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(e);
}

void TKXMainForm::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(e);
        // True only for the step out of the minimised state. The windows aren't raised here but
        // noted for later, when the main window becomes active.
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            FRaiseReportsOnActivation = true;
    }
    // The report and chart windows stay open while the main window is minimised; brought
    // back, the window manager puts the main window over them, and a person finds the
    // report gone. They come back over it, as they stood before.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && FRaiseReportsOnActivation) {
        // Cleared before the windows are raised, so this happens once for each return from the
        // minimised state and not at every activation.
        FRaiseReportsOnActivation = false;
        // Only visible windows of their own are raised; minimised ones and popup menus are left
        // alone. raise() changes the stacking and not the focus, so the main window stays the
        // active one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && !w->parentWidget() && w->isVisible() && !w->isMinimized() &&
                (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) && !qobject_cast<QMenu*>(w))
                w->raise();
    }
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !FFlags.TestCalc) {
        // Windows may have come and gone while another program was in front, so the lists are
        // rebuilt at each activation.
        windowBarSubItemClick();
        // Without a project the enabled state is left as it was.
        if (const TProjectID* pid = CmdProjectID())
            ribbonMain->Action(QStringLiteral("acExportHydralic"))->setEnabled(pid->IncludeTransmissionConstraints());
    }
    QMainWindow::changeEvent(e);
}

}  // namespace kx
