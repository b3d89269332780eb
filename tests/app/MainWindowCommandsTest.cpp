/*
 * Triggers the main window's commands by action name, key press or direct call, and checks what
 * the program does in answer. The fixture puts lambdas into the services object through which the
 * main form reaches other windows, and most of them append a short text to one shared log. A test
 * triggers a command and then takes the log, which also empties it, so an expectation covers just
 * the calls since the last take. Tests that need more than a log entry put their own hook in place
 * first. Modal questions need their answer registered before the command that opens them, because
 * the command does not return until the dialog closes.
 */
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/KVBaseData.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/SystemPython.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

// A report window as the main window sees one: a widget that is a report form.
class TCmdTestReportWindow : public QWidget, public TKVBaseReportForm {
public:
    TCmdTestReportWindow(const QString& Class, QStringList& Log) : FClass(Class), FLog(Log) {}
    QString ClassName() const override { return FClass; }
    void PrintReport() override { FLog << "print"; }
    void CopyToClb() override { FLog << "copy"; }

private:
    QString FClass;
    // Held by reference, so the list must outlive the window. This lets a window and the fixture's
    // hooks write into one list, which keeps their calls in order.
    QStringList& FLog;
};

// The main window with every hook of the other folders recording its call.
class MainWindowCommands : public MainWindowFiles {
protected:
    // Runs after the base set-up, so the hooks assigned here replace those the base may have set.
    // The lambdas capture the fixture and write to its log; a test may still overwrite single
    // hooks for its own needs.
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FReport = std::make_unique<TCmdTestReportWindow>("TMainResultForm", FLog);
        TMainFormServices& s = MainFormServices();
        s.ShowAboutBox = [this](TKXMainForm&) { FLog << "about"; };
        // Hands out a plain pointer while the fixture keeps ownership. The print and copy commands
        // reach the test window through it, which is why their cases expect "print" and "copy" in
        // the log.
        s.ActiveReport = [this](TKXMainForm&) { return FReport.get(); };
        // Commas separate the lines of one list and bars separate the lists, so mixed-up arguments
        // show: {g1, g2}, {m1}, {w1} becomes "log:g1,g2|m1|w1".
        s.ShowCalculationLog = [this](TKXMainForm&, const QStringList& G, const QStringList& M, const QStringList& W) {
            FLog << "log:" + G.join(',') + "|" + M.join(',') + "|" + W.join(',');
        };
        s.FetchOnlineClimateData = [this](TKXMainForm&) { FLog << "climate"; };
        // The flag is logged as 0 or 1: "options:3:0" is page 3 with Languages false.
        s.ShowOptionsForm = [this](TKXMainForm&, int Page, bool Languages) {
            FLog << QStringLiteral("options:%1:%2").arg(Page).arg(Languages);
        };
        // The enumerator is logged as its number, so expectations build the same text with
        // int(TRibbonRefresh::...) or write the number itself.
        s.RefreshRibbonTab = [this](TKXMainForm&, TRibbonRefresh Which) { FLog << QStringLiteral("tab:%1").arg(int(Which)); };
        s.CheckForUpdatesNow = [this](TKXMainForm&) { FLog << "updates"; };
        s.ShowTimeSeriesOverview = [this](TKXMainForm&) { FLog << "tsoverview"; };
        s.ShowOnlineTimeSeries = [this](TKXMainForm&) { FLog << "onlinets"; };
        s.CloseOverviewWindow = [this](TKXMainForm&) { FLog << "closeoverview"; };
        s.ShowDataToJsonConversion = [this](TKXMainForm&) { FLog << "json"; };
        // Reads the flag at the moment of the call, which is the one time the test can see it set.
        // The project identification belongs to the current alternative, so each one is made
        // current in turn; the guard puts the former one back when the hook ends. Two alternatives
        // with the flag set give "draft:1,1".
        s.ShowDraftComparison = [this](TKXMainForm&) {
            QStringList flags;
            TCurrentKVMainGuard keep;
            for (int32_t i = 0; i < KVMainList().Count(); ++i) {
                SetCurrentKVMain(KVMainList().Items(i));
                flags << (GetProjectIDCalc()->GetData()->DoCalcOneYear ? "1" : "0");
            }
            FLog << "draft:" + flags.join(',');
        };
        s.ShowProductionCharts = [this](TKXMainForm&) { FLog << "charts"; };
        s.ShowQuickGuide = [this](TKXMainForm&) { FLog << "guide"; };
        s.ShowPaletteEditor = [this](TKXMainForm&) { FLog << "palette"; };
        s.ResetGraphical = [this](TKVMain&) { FLog << "resetgraphical"; };
        // The index is turned into the report's base id before logging, so the expectations name
        // the report itself and do not depend on its position in the list.
        s.ExportReport = [this](TKXMainForm&, int32_t Ndx) {
            FLog << QStringLiteral("export:%1").arg(CurrentKVMain()->Report().at(size_t(Ndx)).FBaseID);
        };
        s.ShowEngineeringMode = [this](TKXMainForm&) { FLog << "engineering"; };
        s.FocusLeftSideMenu = [this](TKXMainForm&) { FLog << "leftmenu"; };
        s.ShellOpen = [this](const QString& Target, const QStringList&) {
            FLog << "open:" + Target;
            return true;
        };
    }
    // The report window goes before the base fixture is taken down; from then on the ActiveReport
    // hook returns null instead of a dangling pointer.
    void TearDown() override
    {
        FReport.reset();
        MainWindowFiles::TearDown();
    }
    // Looks in the ribbon first and then among the form's child actions, so one call serves both
    // the ribbon and the old menus. The ASSERT leaves only this helper: after an unknown name the
    // calling test is marked failed but runs on.
    void Trigger(const char* Name)
    {
        QAction* a = FForm->Ribbon()->Action(QLatin1String(Name));
        if (!a) a = FForm->findChild<QAction*>(QLatin1String(Name));
        ASSERT_NE(a, nullptr) << Name;
        a->trigger();
    }
    // Returns the entries and leaves the list empty in one step, so entries of an earlier command
    // cannot satisfy or spoil the next check.
    QStringList TakeLog() { return std::exchange(FLog, {}); }

    // Declared ahead of the report window that refers to it, because members are destroyed in
    // reverse order.
    QStringList FLog;
    std::unique_ptr<TCmdTestReportWindow> FReport;
};

TEST_F(MainWindowCommands, CommandsReachTheWindowsOfTheirFolders)
{
    // The three calculation logs get different contents, so the log report case can tell which
    // list arrived in which argument.
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->CalcLogSLGeneral() = QStringList{"g1", "g2"};
    pid->CalcLogSLMilp() = QStringList{"m1"};
    pid->CalcLogSLWarnings() = QStringList{"w1"};
    const QString milpTab = QStringLiteral("tab:%1").arg(int(TRibbonRefresh::rrMilpSolvers));
    struct TCmdCase {
        const char* Action;
        QStringList Log;
    };
    // Each list is the complete log in order, so an additional call or a changed order fails as
    // well. The JSON conversion, for example, has to close the overview window before it opens its
    // own.
    const TCmdCase cases[] = {
        {"acAbout", {"about"}},
        {"About1", {"about"}},
        {"PrintButton", {"print"}},
        {"CopyButton", {"copy"}},
        {"bbtnShowLogReport", {"log:g1,g2|m1|w1"}},
        {"acOnlineData", {"climate"}},
        {"acOpenMilpSolverOptions", {"options:3:0", milpTab}},
        {"Options1a", {"options:0:0", milpTab}},
        {"dxBarButton28", {"palette", milpTab}},
        {"acCheckForUpdates", {"updates"}},
        {"buTimeSeriesOverview", {"tsoverview"}},
        {"bbtOnlineTS", {"onlinets"}},
        {"bbtDataToJsonConversion", {"closeoverview", "json"}},
        {"bbtCharts", {"charts"}},
        {"bbtSetupWizard", {"guide"}},
        // The diagram shown again refreshes the project set-up's ribbon tabs.
        {"acResetGUI", {"resetgraphical", "tab:0", "tab:1", "tab:2"}},
        {"acExportEnergyConversion", {"export:300"}},
        // The monthly cash flow writes the payment export.
        {"acExportEconomy", {"export:10000"}},
    };
    for (const TCmdCase& c : cases) {
        test::TNoModalGuard noQuestion;
        Trigger(c.Action);
        EXPECT_EQ(TakeLog(), c.Log) << c.Action;
    }
    // The draft comparison calculates one year in every alternative, and only while it runs.
    FForm->CreateAlternative(false, 0);
    // Two alternatives exist by now, the first one and the one just created, hence two flags in
    // the log.
    Trigger("acDraftComparision");
    EXPECT_EQ(TakeLog(), QStringList{"draft:1,1"});
    for (int32_t i = 0; i < KVMainList().Count(); ++i) {
        // The guard lives for one turn of the loop, so the first alternative is current again
        // after each turn. The check after the loop relies on this.
        TCurrentKVMainGuard keep;
        SetCurrentKVMain(KVMainList().Items(i));
        EXPECT_FALSE(GetProjectIDCalc()->GetData()->DoCalcOneYear) << i;
    }
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
    // "New Update!" in the corner starts the same check.
    FForm->findChild<QToolButton*>("btBRUpdate")->click();
    EXPECT_EQ(TakeLog(), QStringList{"updates"});
    // "&Exit" closes the window (after the question on the new alternative).
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "No"); });
    Trigger("FileExitItem");
    EXPECT_FALSE(FForm->isVisible());
}

TEST_F(MainWindowCommands, DataDialogsOpenTheirItemAtThePage)
{
    TKVMain& alt = *KVMainList().Items(0);
    // Pairs the item handed to the dialog hook with its tag at that moment. The tag carries the
    // page to open, so it has to be read during the call.
    QList<std::pair<TKVSubData*, int>> opened;
    KVMainHooks().RunDataDialog = [&opened](TKVSubData* SD, QString&) {
        opened << std::pair{SD, SD->BaseData()->MyTag};
        return false;
    };
    TKVSubData* economy = alt.SubDataById(800);
    // The financing case below takes item 3 of the economy while the table is being built, so at
    // least four items must exist before that point.
    ASSERT_TRUE(economy && economy->SubData().Count() > 3);
    struct TDialogCase {
        const char* Action;
        TKVSubData* Item;
        int Page;  // -1: not the project identification
    };
    const TDialogCase cases[] = {
        {"bbProjectIdentification", alt.SubDataById(100), 0},
        {"acOpenMainIDSettings", alt.SubDataById(100), 0},
        {"acOpenProjectIDCalcMethod", alt.SubDataById(100), 1},
        {"acOpenProjectIDAdvanced", alt.SubDataById(100), 2},
        {"acOpenMeassuringUnits", alt.SubDataById(100), 3},
        {"acOpenProjectIDMeta", alt.SubDataById(100), 4},
        {"bbtnExternalConditions", alt.SubDataById(200), -1},
        {"bbtnEconomy", economy, -1},
        {"bbtnFinancing", &economy->SubData().Items(3), -1},
        {"bbtnOperationStrategy", alt.SubDataById(700), -1},
    };
    for (const TDialogCase& c : cases) {
        ASSERT_NE(c.Item, nullptr) << c.Action;
        opened.clear();
        Trigger(c.Action);
        ASSERT_EQ(opened.size(), 1) << c.Action;
        EXPECT_EQ(opened[0].first, c.Item) << c.Action;
        // The page is compared only for the project identification; the other items carry -1 and
        // are checked by their pointer alone.
        if (c.Page >= 0) {
            EXPECT_EQ(opened[0].second, c.Page) << c.Action;
        }
    }
    // The hook refers to a local list, so it must be gone before the test returns.
    KVMainHooks().RunDataDialog = nullptr;
}

TEST_F(MainWindowCommands, SendingAProjectMailsACopyAndKeepsTheProjectAsItWas)
{
    QString attached;
    QStringList entries;
    // Stands in for the mail client. The attachment is opened as a zip archive inside the hook, at
    // the moment a mail client would receive it, and its entry names are kept for the checks
    // below.
    MainFormServices().SendMail = [&](const QString& Subject, const QString& Body, const QString& File) {
        EXPECT_EQ(Subject, "Kalorimax projectfile");
        EXPECT_TRUE(Body.isEmpty());
        attached = File;
        QProcess py;
        py.start(test::Python3(), {"-c", "import sys,zipfile\nprint('|'.join(zipfile.ZipFile(sys.argv[1]).namelist()))", File});
        EXPECT_TRUE(py.waitForFinished(test::WaitLimitMs));
        entries = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('|');
        return true;
    };
    // A project never saved is not sent.
    Trigger("sendProjectBarButton");
    // The hook is what fills this text, so an empty one shows that no mail was started.
    EXPECT_TRUE(attached.isEmpty());

    FChoose = FDir + "/sent.kxpx";
    ASSERT_TRUE(FForm->SaveProject(false));
    // The saved bytes are read before the unsaved change is made, in a block of their own so that
    // the file is closed again before the project is sent.
    QByteArray onDisk;
    {
        QFile f(FChoose);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        onDisk = f.readAll();
    }
    // Without a pending change, a send that wrongly saved the project or cleared its changed state
    // could go unnoticed. The assertion after it makes sure the change is really pending.
    RenameSite("Not saved yet");
    ASSERT_TRUE(FForm->DataChanged());
    FForm->Sendproject1Click();
    ASSERT_FALSE(attached.isEmpty());
    EXPECT_EQ(QFileInfo(attached).fileName(), "sent.kxpx");
    // The name stays the one the receiver should see, while the folder differs, so the attachment
    // is a copy and not the project's own file.
    EXPECT_NE(QFileInfo(attached).absolutePath(), FDir);
    EXPECT_TRUE(QFileInfo::exists(attached));  // the mail client reads it later: kept until the program ends
    // More than one, not merely non-empty: splitting an empty output still gives a list with one
    // empty text, so a file that is no zip archive would pass a weaker check.
    EXPECT_GT(entries.size(), 1) << entries.join(' ').toStdString();
    // The project keeps its name, its lock and its unsaved change; its file is untouched.
    EXPECT_EQ(FForm->CurrentFile(), FChoose);
    EXPECT_TRUE(FForm->DataChanged());
    EXPECT_TRUE(FForm->ProjectLock().Held());
    QFile f(FChoose);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), onDisk);
}

TEST_F(MainWindowCommands, DuplicateIdsAreReportedOncePerFurtherOccurrence)
{
    {
        // The first run is made on the untouched project. It shows that the messages further down
        // come from the ids changed by this test.
        test::TNoModalGuard unique;
        FForm->CheckForDublicateUniqueIDs();
    }
    TKVMain& alt = *KVMainList().Items(0);
    QList<TKVBaseData*> items;
    alt.GetBDList(items, false);
    QList<TKVBaseData*> withId;
    // Items with id 0 are left out, so the test works on three items that carry an id.
    for (TKVBaseData* bd : items)
        if (bd->UniqueID() != 0) withId << bd;
    ASSERT_GE(withId.size(), 3);
    const uint32_t id = withId[0]->UniqueID();
    // Three items now share one id. The first counts as the original and each further one gives a
    // message, so two messages are expected, not three.
    withId[1]->SetUniqueID(id);
    withId[2]->SetUniqueID(id);
    QStringList messages;
    // The text is read before the click, since the click closes the dialog. The same reader is
    // queued twice, once for each expected message.
    auto read = [&messages](QWidget* w) {
        messages << ModalText(w);
        test::ClickButton(w, "OK");
    };
    test::DriveModals({read, read});
    FForm->CheckForDublicateUniqueIDs();
    ASSERT_EQ(messages.size(), 2);
    const QString head = QStringLiteral("Duplicated UniqueID: (%1) found in ").arg(id);
    EXPECT_TRUE(messages[0].contains(head)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(" and " + withId[1]->GetDataName())) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].endsWith(" and " + withId[2]->GetDataName())) << messages[1].toStdString();
}

TEST_F(MainWindowCommands, WindowListsShowTheOpenChartsAndRestoreThem)
{
    TKXRibbon& ribbon = *FForm->Ribbon();
    QStringList log;
    // Four windows cover the cases: a normal chart, a minimized chart, a chart never shown, and an
    // open report of another class. Only the first two belong in the chart list. The log is
    // declared before them because they hold a reference to it.
    TCmdTestReportWindow a("TTimeSeriesResultForm", log), b("TTimeSeriesResultForm", log), hidden("TTimeSeriesResultForm", log);
    TCmdTestReportWindow other("TMainResultForm", log);
    a.setWindowTitle("Chart A");
    b.setWindowTitle("Chart B");
    other.setWindowTitle("Annual");
    a.show();
    b.showMinimized();
    other.show();
    // The lists are filled by this call, so it is repeated below after the charts are closed.
    FForm->windowBarSubItemClick();
    auto* menu = ribbon.findChild<QMenu*>("bbtWindowsGraphicalMenu");
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* e : menu->actions()) captions << e->text();
    // Sorted because the test makes no claim about the order of the entries.
    captions.sort();
    EXPECT_EQ(captions, QStringList({"Chart A", "Chart B"}));
    EXPECT_TRUE(ribbon.Action("bbtWindowsGraphical")->isEnabled());
    // The "Annual" window is open but does not enable this list, and further down it does not keep
    // the group visible once both charts are closed.
    EXPECT_FALSE(ribbon.Action("bbtWindowsReports")->isEnabled());
    EXPECT_FALSE(ribbon.FindGroup("Reports", "Already Open Reports")->isHidden());
    // The old menu lists them too.
    auto* old = FForm->findChild<QMenu*>("prodGraphBarSubItem");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->actions().size(), 2);
    // An entry restores its window.
    for (QAction* e : menu->actions())
        if (e->text() == "Chart B") e->trigger();
    // The chart was shown minimized, so the flag can only be clear if the menu entry restored the
    // window.
    EXPECT_FALSE(b.windowState() & Qt::WindowMinimized);

    a.close();
    b.close();
    FForm->windowBarSubItemClick();
    EXPECT_FALSE(ribbon.Action("bbtWindowsGraphical")->isEnabled());
    EXPECT_TRUE(ribbon.FindGroup("Reports", "Already Open Reports")->isHidden());
}

TEST_F(MainWindowCommands, KeysAndLayoutRules)
{
    TKVMain& alt = *KVMainList().Items(0);
    // Sends the event straight to the form and returns when it has been handled, so neither
    // keyboard focus nor an event loop is needed and the event may live on the stack.
    auto press = [this](int Key, Qt::KeyboardModifiers Mods) {
        QKeyEvent e(QEvent::KeyPress, Key, Mods);
        QCoreApplication::sendEvent(FForm.get(), &e);
    };
    // Ctrl+Alt+F9: the next report calculates again.
    KVMainHooks().SetCalcDone(true);
    alt.ResetCalcDataChanged();
    FForm->SetMainCaption();
    ASSERT_TRUE(FForm->windowTitle().endsWith(" (Calculated)")) << FForm->windowTitle().toStdString();
    press(Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(FForm->windowTitle().endsWith(" (Calculated)")) << FForm->windowTitle().toStdString();
    press(Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(TakeLog(), QStringList({"engineering", "resetgraphical", "tab:0", "tab:1", "tab:2"}));
    // Alt+Left only while the backstage exists and is hidden.
    bool backstageHidden = false;
    // The flag is captured by reference, so changing the variable changes the hook's answer for
    // the next key press.
    MainFormServices().BackstageHidden = [&backstageHidden](TKXMainForm&) { return backstageHidden; };
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(TakeLog().isEmpty());
    backstageHidden = true;
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(TakeLog(), QStringList{"leftmenu"});

    // The window is never narrower than the data main window's left side + 628.
    int width = 100;
    // A negative width means there is no data main window. It must not enter the sum: -1 + 628 =
    // 627 would widen the 100 asked for.
    MainFormServices().DataMainLeftWidth = [](TKXMainForm&) { return -1; };
    FForm->FormCanResize(width);
    EXPECT_EQ(width, 100);  // without a data main window nothing changes
    MainFormServices().DataMainLeftWidth = [](TKXMainForm&) { return 300; };
    // The width goes in by reference and is raised if too small: 300 + 628 = 928 replaces 100,
    // while 1200 further down is already enough and stays.
    FForm->FormCanResize(width);
    EXPECT_EQ(width, 928);
    width = 1200;
    FForm->FormCanResize(width);
    EXPECT_EQ(width, 1200);
    // The same limit on the real window: Qt keeps a resize to 500 at the minimum width. The check
    // allows more than 928, since other contents may demand a wider window.
    FForm->ApplyMinimumWidth();
    FForm->resize(500, FForm->height());
    EXPECT_GE(FForm->width(), 928);
    // The bars never dock.
    auto* custom = FForm->findChild<QToolBar*>("Custom 1");
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(custom->isMovable());
    EXPECT_FALSE(custom->isFloatable());
}

TEST_F(MainWindowCommands, SettingsOfTheRibbonAreStoredOnChange)
{
    TQELVerReg* reg = QELVerReg();
    FForm->findChild<QLineEdit*>("bteSiteLink")->setText("KxENV6");
    EXPECT_EQ(reg->AXReadString("UI", "V5SiteLink", QString(), false), "KxENV6");
    // The default passed to each read is the opposite of the expected value, so a setting that was
    // never stored fails the check instead of matching by chance.
    for (bool on : {true, false}) {
        FForm->findChild<QCheckBox*>("chbUseDevAPI")->setChecked(on);
        EXPECT_EQ(reg->AXReadBoolean("OnlineData", "UseDevelopmentAPI", !on, false), on);
        FForm->findChild<QCheckBox*>("chbTSAllowCopyRef")->setChecked(on);
        EXPECT_EQ(reg->AXReadBoolean("Experimental", "TSAllowCopyFromRef", !on, false), on);
        EXPECT_EQ(Settings()->AllowTimeseriesToCopyFromRef, on);
        auto* auto1 = FForm->findChild<QToolButton*>("autoCheckUpdatesBarButton");
        auto1->setChecked(on);
        // setChecked() does not emit clicked(), so the command's handler is called directly after
        // the button has its new state.
        FForm->Automaticallycheckforupdates1Click();
        EXPECT_EQ(reg->AXReadBoolean("Misc", "CheckForUpdates", !on, false), on);
    }
}

TEST_F(MainWindowCommands, HelpSupportAndMailAddresses)
{
    TQELVerReg* reg = QELVerReg();
    // Without the manual's server, F1 opens the quick guide the program brings along.
    reg->AXDeleteIdent("Help", "ManualServer");
    Trigger("acManual");
    EXPECT_EQ(TakeLog(), QStringList{"guide"});
    // The manual's server is a setting; context 0 appends nothing.
    reg->AXWriteString("Help", "ManualServer", "docs.example.org");
    FForm->ShowHelpContext(0);
    FForm->ShowHelpContext(42);
    EXPECT_EQ(TakeLog(), QStringList({"open:https://docs.example.org/5.1/", "open:https://docs.example.org/5.1/42"}));

    // Remote support: a missing program is named in the message.
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    Trigger("acTeamViewer");
    EXPECT_TRUE(message.startsWith("Unable to locate TeamViewer Quick Support executable.")) << message.toStdString();
    EXPECT_TRUE(message.contains("TeamViewerQS.exe"));
    EXPECT_EQ(reg->AXReadString("Kalorimax", "TeamViewerQuickSupport", QString(), false), "TeamViewerQS.exe");
    const QString tool = FDir + "/qs.sh";
    // An empty file is enough: the command needs the program to exist, and the ShellOpen hook only
    // logs its path instead of starting it.
    QFile(tool).open(QIODevice::WriteOnly);
    reg->AXWriteString("Kalorimax", "TeamViewerQuickSupport", tool);
    Trigger("acTeamViewer");
    EXPECT_EQ(TakeLog(), QStringList{"open:" + tool});

    // The beta-feedback mail.
    EXPECT_EQ(TKXMainForm::BetaMailBody({"Units: 3", "Sites: 1"}, "KXSkin_Light", {"heat", "chp"}),
              "%0D%0A%0D%0A%0D%0AInformation about this project:%0D%0AUnits: 3%0D%0ASites: 1%0D%0ASkin name: "
              "KXSkin_Light%0D%0ATags:%0D%0Aheat   chp");
    reg->AXWriteString("Kalorimax", "BetaFeedbackMail", "beta@example.org");
    Trigger("bbtOpenBetaMail");
    const QStringList mail = TakeLog();
    ASSERT_EQ(mail.size(), 1);
    EXPECT_TRUE(mail[0].startsWith("open:mailto:beta@example.org?subject=\"Kalorimax Beta Feedback\"&body=\"%0D%0A"))
        << mail[0].toStdString();
    EXPECT_TRUE(mail[0].endsWith("\""));
    Trigger("bbtCopyBetaMail");
    // This command puts the bare address on the clipboard, without the mailto prefix or the
    // subject.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta@example.org");
}

TEST_F(MainWindowCommands, ACommandFileRunIsACommandFileRunOnlyWhileItLasts)
{
    bool runAsXml = false;
    QString ran, mode;
    // Notes the command-file state while the run is in progress, as it can no longer be seen after
    // the trigger returns. The check for false after the run is its counterpart.
    MainFormServices().RunXMLCommandFile = [&](TKXMainForm&, const QString& File, const QString& Mode) {
        ran = File;
        mode = Mode;
        runAsXml = KXAppContext().XMLModCMD();
    };
    // Cancelled: nothing runs.
    Trigger("ReadXmlBarBtn");
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(FForm->Ribbon()->Action("XMLFileOpen")->isVisible());
    const QString xml = FDir + "/job.xml";
    // The file may be empty, because the hook takes the place of the code that would read it.
    QFile(xml).open(QIODevice::WriteOnly);
    FChoose = xml;
    Trigger("ReadXmlBarBtn");
    EXPECT_EQ(ran, xml);
    EXPECT_EQ(mode, "FromMenu");
    EXPECT_TRUE(runAsXml);
    EXPECT_FALSE(KXAppContext().XMLModCMD());
    // The command files' folder is remembered apart from the projects' and offered next.
    EXPECT_EQ(QELVerReg()->AXReadString("MainForm", "OpenSaveDialog.InitialDir.xml", "", false), FDir);
    // With no choice set the dialog counts as cancelled, so this trigger only records which folder
    // was offered.
    FOffered.clear();
    FChoose.clear();
    Trigger("ReadXmlBarBtn");
    EXPECT_EQ(FOffered, QStringList{FDir});
    // Afterwards a close with unsaved data asks again.
    RenameSite("After the run");
    QString asked;
    test::DriveModal([&](QWidget* w) {
        asked = ModalText(w);
        test::ClickButton(w, "Cancel");
    });
    // Cancel makes the form refuse the close event, and close() then returns false.
    EXPECT_FALSE(FForm->close());
    EXPECT_TRUE(asked.contains("You have unsaved data!")) << asked.toStdString();
}

TEST_F(MainWindowCommands, ALanguageSwitchAsksToRestart)
{
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "OK"); });
    EXPECT_TRUE(FForm->BeforeLanguageChange());
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "Cancel"); });
    EXPECT_FALSE(FForm->BeforeLanguageChange());
    // The ribbon's list mirrors the language menu with the active language ticked.
    QToolButton* list = FForm->findChild<QToolButton*>("languageBarSubItem");
    ASSERT_TRUE(list && list->menu());
    const QList<QAction*> items = list->menu()->actions();
    ASSERT_EQ(items.size(), FForm->LanguageMenu()->actions().size());
    // Ties position to language: the ticked entry must be the one at the selected index, and all
    // others must be unticked.
    for (int i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->isChecked(), i == FForm->SelLangNdx()) << i;
}

TEST_F(MainWindowCommands, TheOldMenuListsTheFirstNineRecentFiles)
{
    // Adds p0 to p10, eleven files with the newest at the head. Adding p3 again moves it up
    // without a second entry: p3, p10, p9 ... p4, p2, p1, p0. Cut after nine, the list ends with
    // p2.
    for (int i = 0; i < 11; ++i) FForm->AddToRecentFiles(FDir + QStringLiteral("/p%1.kxpx").arg(i));
    FForm->AddToRecentFiles(FDir + "/p3.kxpx");  // moves to the head
    FForm->RefreshMRUBarList();
    auto* recent = FForm->findChild<QMenu*>("MRUbarListItem");
    ASSERT_NE(recent, nullptr);
    QStringList entries;
    for (QAction* a : recent->actions()) entries << QFileInfo(a->text()).fileName();
    EXPECT_EQ(entries, QStringList({"p3.kxpx", "p10.kxpx", "p9.kxpx", "p8.kxpx", "p7.kxpx", "p6.kxpx", "p5.kxpx",
                                    "p4.kxpx", "p2.kxpx"}));
    // An entry opens its file; one that is gone says so.
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    // None of these files was ever created, so choosing the first entry leads to the message about
    // the missing file.
    recent->actions().front()->trigger();
    EXPECT_TRUE(message.contains("File does not exist"));
}

TEST_F(MainWindowCommands, AChangedExternalConditionUpdatesEveryAlternativesTimeSeries)
{
    FForm->CreateAlternative(false, 0);
    TKVMain* second = KVMainList().Items(1);
    // Puts every alternative into a known state: external conditions marked as needing an update
    // or not, and the full-update flag cleared, so that a flag found set later comes from the
    // command. The guard restores the current alternative afterwards.
    auto needUpdate = [](bool Value) {
        TCurrentKVMainGuard keep;
        for (int32_t i = 0; i < KVMainList().Count(); ++i) {
            SetCurrentKVMain(KVMainList().Items(i));
            if (TExtCond* ext = GetExtCondCalc()->GetData()) ext->NeedUpdateNow = Value;
            KVMainList().Items(i)->FFullUpdateTimeseriesFlag = false;
        }
    };
    const QString finance = QStringLiteral("tab:%1").arg(int(TRibbonRefresh::rrFinance));
    // Only in the new user interface.
    Settings()->NewUICMD = false;
    needUpdate(true);
    Trigger("acExternalCondChange");
    EXPECT_TRUE(TakeLog().isEmpty());
    EXPECT_FALSE(second->FFullUpdateTimeseriesFlag);
    Settings()->NewUICMD = true;
    needUpdate(false);
    Trigger("acExternalCondChange");
    // The finance tab is refreshed even though no time series needed an update.
    EXPECT_EQ(TakeLog(), QStringList{finance});
    EXPECT_FALSE(second->FFullUpdateTimeseriesFlag);  // nothing to update
    needUpdate(true);
    struct TCmdStatusTexts : IStatusLabel {
        void SetText(const QString& Text) override { Texts << Text; }
        QStringList Texts;
    } shown;
    // The label is a local object and is registered just around the command. It thus collects the
    // texts of this run only, and it is removed before it goes out of scope.
    GetStatusMsg()->addLabel(&shown);
    Trigger("acExternalCondChange");
    GetStatusMsg()->removeLabel(&shown);
    EXPECT_EQ(TakeLog(), QStringList{finance});
    EXPECT_TRUE(shown.Texts.contains("Is generating time series in Planning Period......")) << shown.Texts.join('|').toStdString();
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));  // the current alternative is restored
    // The status entry of the generation must not stay behind once the command has finished.
    EXPECT_FALSE(GetStatusMsg()->Items().contains("TimeseriesGen"));
    // The settings object is reached through a global function and is not owned by this test, so
    // the switch is set back to false here.
    Settings()->NewUICMD = false;
    SetCurrentKVMain(KVMainList().Items(0));
}

}  // namespace
}  // namespace kx
