// The trading program's main window started as the program's entry starts it with
// "-kmarkt" and a saved trading project: tabs and ribbon, the buttons built from the
// project, the ".var" file, the started and closed notifications, saving, help and remote
// support, a missing project and the test calculation of the program itself.
#include "app/ui/KXRibbon.h"
#include "document/ProjectIDData.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "tests/trading_ui/UrlCatcher.h"
#include "trading/KmarktNotifications.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/TradeRuns.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "platform/rtl/SysUtils.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/KmarktNotificationForms.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// SetUp starts this by name in a process of its own, with the project path as its argument, so the
// project is built and saved outside the process that runs the tests. Without an argument it
// returns 2; otherwise the result of SaveTradingProject is passed on, where 0 means saved.
KX_TEST_CHILD(SaveTradingProjectFile)
{
    if (args.isEmpty()) return 2;
    return test::SaveTradingProject(args[0]);
}

// The picture of docs/testing.md: the trading window on the example plant with its trading set-up
// and a waiting notification (args: the PNG; "details" for the details dialog over it).
KX_TEST_CHILD(TradingMainWindowScreenshot)
{
    // Each early return has its own number, so the exit code tells which step failed: 2 for no
    // picture path, 3 for a project not saved, 4 for a program not started.
    if (args.isEmpty()) return 2;
    const QString dir = test::NewTempFolder("kmarktpicture");
    // Set before StartProgram, so that the settings of this run are kept in the temporary folder
    // and not in the default file.
    TRegistryStore::SetDefaultFileName(dir + "/settings.kxreg");
    test::TTradingProjectSpec spec;
    spec.WaitingNotification = true;
    if (test::SaveTradingProject(dir + "/plant.kmpx", spec) != 0) return 3;
    std::unique_ptr<TStartup> startup;
    if (test::StartProgram(startup, {"-kmarkt", dir + "/plant.kmpx"}) != 0) return 4;
    std::unique_ptr<QMainWindow> window = MainFormServices().CreateTradingMainWindow(std::make_unique<TKXMainForm>());
    window->resize(1280, 800);
    window->show();
    test::ProcessEventsFor(1500);
    // Points to what is grabbed, the window or the dialog over it, and owns neither. It may not be
    // used once details or window is reset.
    QWidget* shot = window.get();
    std::unique_ptr<TkMarktNotificationDetailsForm> details;
    if (args.value(1) == "details") {
        // The dialog gets the window as constructor argument but is owned here. It has to be reset
        // before the window, because a Qt parent deletes its children and the pointer would then
        // delete the dialog a second time.
        details = std::make_unique<TkMarktNotificationDetailsForm>(window.get());
        details->meDetails->setPlainText("29 Dec 2026 10:31:47: Day-ahead bids not sent yet");
        details->btOk->hide();
        details->show();
        test::ProcessEventsFor(500);
        shot = details.get();
    }
    // Grabbed while both widgets are alive. The outcome is kept in a variable, as it is reported
    // after everything has been taken down.
    const bool saved = shot->grab().save(args[0]);
    details.reset();
    // With the change mark removed, close() does not stop at the question about unsaved data,
    // which nobody would answer here.
    static_cast<TkmarktMainForm*>(window.get())->Planning()->UnMarkDataChanged();
    window->close();
    window.reset();
    MainFormServices() = {};
    startup.reset();
    return test::ReportPicture(saved, args[0]);
}

class TradingProgram : public ::testing::Test {
protected:
    // Each test gets its own folder, settings file and freshly saved project, so changes one test
    // makes to the set-up do not reach the next. A failed ASSERT here makes googletest skip the
    // test body but still run TearDown.
    void SetUp() override
    {
        FDir = test::NewTempFolder("kmarktmain");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        FProject = FDir + "/plant.kmpx";
        std::unique_ptr<QProcess> child(test::StartChild("SaveTradingProjectFile", {FProject}));
        ASSERT_TRUE(test::ChildSucceeded(*child, 240000));
        ASSERT_TRUE(QFileInfo(FProject).isFile());
        THeadlessDialogs::Clear();
        // The exchange keeps the installed handler for TearDown and leaves an empty one, so
        // messages land in THeadlessDialogs, where Messages() reads them.
        FSavedMessage = std::exchange(OnShowMessageForm, nullptr);
        FSavedMsgDlg = std::exchange(OnShowMsgDlgForm, nullptr);
    }
    void TearDown() override
    {
        // Stop comes first, so the window closes while dialogs are still answered headless and the
        // settings file is still the test's own. After a test that called Stop itself, the closing
        // steps are skipped because FWindow is null.
        Stop();
        OnShowMessageForm = std::move(FSavedMessage);
        OnShowMsgDlgForm = std::move(FSavedMsgDlg);
        THeadlessDialogs::Clear();
        TRegistryStore::SetDefaultFileName(QString());
    }
    // The program started with Args and its trading window shown.
    TkmarktMainForm* Start(QStringList Args = {})
    {
        if (Args.isEmpty()) Args = {"-kmarkt", FProject};
        // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and this
        // method returns a pointer. That is also why the missing factory is handled by an explicit
        // return, and why the tests assert on the result.
        EXPECT_EQ(test::StartProgram(FStartup, Args), 0);
        // Messages and questions are answered headless, as the test asks.
        OnShowMessageForm = nullptr;
        // SetUp emptied both hooks already. They are emptied again after StartProgram so that a
        // handler installed during the start does not open a real dialog.
        OnShowMsgDlgForm = nullptr;
        EXPECT_TRUE(MainFormServices().CreateTradingMainWindow);
        if (!MainFormServices().CreateTradingMainWindow) return nullptr;
        // The fixture owns the window; callers get a plain pointer that is valid until Stop. The
        // cast below relies on the factory making a TkmarktMainForm.
        FWindow = MainFormServices().CreateTradingMainWindow(std::make_unique<TKXMainForm>());
        FWindow->show();
        // Lets the work that the first showing sets off run before the test looks at the window,
        // such as the day-ahead run that leaves a notification.
        test::ProcessEventsFor(200);
        return static_cast<TkmarktMainForm*>(FWindow.get());
    }
    // Takes down in the reverse order of Start: window, services, startup, then the global context
    // and settings. A test may call it and then Start again, as the prognosis test does for its
    // two interfaces.
    void Stop()
    {
        if (FWindow) {
            // A test may have changed the project. Unmarking it keeps close() from being refused
            // at the question about unsaved data. Planning() is checked for null first.
            if (auto* w = static_cast<TkmarktMainForm*>(FWindow.get()); w->Planning()) w->Planning()->UnMarkDataChanged();
            FWindow->close();
            test::ProcessEventsFor(50);
        }
        FWindow.reset();
        // The closed trading window ended the program.
        test::ForgetQuitRequest();
        MainFormServices() = {};
        FStartup.reset();
        KXAppContext().Reset();
        SetSettings(nullptr);
    }
    // Texts of the requests recorded since the last THeadlessDialogs::Clear(), in the order they
    // are stored. Reading does not empty the record, so a test with several steps clears it in
    // between.
    static QStringList Messages()
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
        return out;
    }
    static QStringList TabTexts(const QTabWidget* T)
    {
        QStringList out;
        for (int i = 0; i < T->count(); ++i) out << T->tabText(i);
        return out;
    }
    static QStringList ListedNotifications(TkmarktMainForm& W)
    {
        QStringList out;
        const TGridNotificationDataSource* s = W.notiTable->DataSource();
        for (int r = 0; r < s->GetRecordCount(); ++r) out << s->GetValue(r, TGridNotificationDataSource::colDesc).toString();
        return out;
    }
    // Widgets of a ribbon group that are not tool buttons are passed over, so the result can be
    // shorter than the group's item list.
    static QStringList Captions(const QList<QWidget*>& Items)
    {
        QStringList out;
        for (QWidget* w : Items)
            if (auto* b = qobject_cast<QToolButton*>(w)) out << b->text();
        return out;
    }
    // Dereferences the global calculation without a check, so it may be called only while a
    // started program has its project open.
    static TKaloriMarktDataCalc& Calc() { return *GetKaloriMarktDataCalc(); }

    QString FDir, FProject;
    // Declared before FWindow: members are destroyed in reverse order, so the window goes before
    // the startup it runs on even if Stop was not reached.
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<QMainWindow> FWindow;
    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
};

TEST_F(TradingProgram, OpensTheProjectWithItsTabsRibbonAndNotifications)
{
    // Written before Start, beside the project and with the same base name, because the file is
    // read while the project opens.
    QFile var(FDir + "/plant.var");
    ASSERT_TRUE(var.open(QIODevice::WriteOnly));
    // Split at "=", the lines give 2, 3 and 1 parts. The first one alone sets a variable, so
    // further down item 0 reads "exchange.local" while item 1 still has its saved value "old".
    var.write("host=exchange.local\nuser=a=b\nnot a variable\n");
    var.close();
    TkmarktMainForm* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->EndedDuringShow());
    EXPECT_EQ(Settings()->MainApplication, maKaloriMARKT);
    EXPECT_TRUE(w->windowTitle().contains("plant")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().startsWith("KaloriMARKT ")) << w->windowTitle().toStdString();
    EXPECT_EQ(TabTexts(w->layoutSite), (QStringList{"KaloriMARKT", "Kalorimax"}));
    EXPECT_EQ(w->layoutSite->currentIndex(), 0);
    // The planning tool sits inside the second tab. Its own ribbon stays hidden, as the trading
    // window's ribbon serves both tabs.
    EXPECT_EQ(w->Planning()->parentWidget(), w->dpKalorimax);
    EXPECT_EQ(TabTexts(w->kmarktRibbon), (QStringList{"Home", "Time series", "Project Setup", "Help"}));
    EXPECT_FALSE(w->Planning()->Ribbon()->isVisible());
    EXPECT_FALSE(w->barMainMenu->isVisible());
    TKXRibbon& r = *w->kmarktRibbon;
    EXPECT_EQ(Captions(r.FindGroup("Home", "Files")->Items()), (QStringList{"Save", "Save as", "Exit"}));
    EXPECT_EQ(Captions(r.FindGroup("Home", "Calculation")->Items()),
              (QStringList{"Day ahead calculation", "Regulating market calculation"}));
    EXPECT_EQ(Captions(r.FindGroup("Help", "Help")->Items()),
              (QStringList{"Help KaloriMARKT", "Help Kalorimax", "TeamViewer quick support", "About"}));
    EXPECT_NE(r.FindGroup("Project Setup", "Calculation Method"), nullptr);
    // The diagram's tools belong to the planning tool's tab.
    ASSERT_NE(r.FindGroup("Home", "Interface Tools"), nullptr);
    // isHidden() asks for the group's own state. isVisible() would also be false when a parent,
    // such as a ribbon page that is not in front, is not showing.
    EXPECT_TRUE(r.FindGroup("Home", "Interface Tools")->isHidden());
    w->layoutSite->setCurrentIndex(1);
    EXPECT_FALSE(r.FindGroup("Home", "Interface Tools")->isHidden());
    w->layoutSite->setCurrentIndex(0);
    EXPECT_TRUE(r.FindGroup("Home", "Interface Tools")->isHidden());
    EXPECT_TRUE(Captions(r.FindGroup("Home", "Reports")->Items()).contains("Energy conversion"));
    // The project's buttons: the series shown in the toolbar, both traded units.
    EXPECT_EQ(r.FindGroup("Time series", "Time Series")->Items().size(), 1);
    EXPECT_EQ(Captions(r.FindGroup("Time series", "Bids")->Items()), (QStringList{"CHP trade", "Boiler trade"}));
    // Two demand groups: the radio group offers both, in one column.
    ASSERT_NE(w->editDemandGroupRadioGroup, nullptr);
    EXPECT_FALSE(w->editDemandGroupRadioGroup->isHidden());
    EXPECT_EQ(w->editDemandGroupRadioGroup->findChildren<QRadioButton*>().size(), 2);
    EXPECT_EQ(w->editDemandGroupRadioGroup->property("kmColumns").toInt(), 1);
    // No day-ahead provider: one bid type, the boxes hidden, the regulating button kept.
    ASSERT_EQ(w->FBidTypeBoxes.size(), 2);
    EXPECT_EQ(w->FBidTypeBoxes[0]->count(), 1);
    EXPECT_EQ(w->FBidTypeBoxes[0]->itemText(0), "Price independent hourly");
    EXPECT_TRUE(w->FBidTypeBoxes[0]->isHidden());
    EXPECT_TRUE(w->btnCalcRegulating->isVisible());
    // The ".var" file: a line of two parts sets its variable, others are passed over.
    const TDatProvVariableItems& vars = GetDataProviderCalc()->GroupItem()->VarItems();
    EXPECT_EQ(vars.Items(0).Value(), "exchange.local");
    EXPECT_EQ(vars.Items(1).Value(), "old");
    // Started, then the first showing's day-ahead run; both timers not enabled by the set-up.
    EXPECT_EQ(ListedNotifications(*w).value(0), "Day-ahead calculation");
    EXPECT_TRUE(ListedNotifications(*w).contains("KaloriMARKT Started"));
    EXPECT_TRUE(w->notiTable->blinkTimer->isActive());
    EXPECT_EQ(w->sbPanels[0]->text(), "Autocalc not enabled");
    EXPECT_EQ(w->sbPanels[1]->text(), "Auto Data update not enabled");
    // The schedule's longest status is shown whole, and a longer one widens its panel.
    for (QLabel* panel : {w->sbPanels[0], w->sbPanels[1]})
        EXPECT_GE(panel->contentsRect().width(),
                  panel->fontMetrics().horizontalAdvance("Autocalc waiting for running calculation"));
    const QString longer = "Autocalc waiting for running calculation and for the provider update as well";
    w->AutoOperation()->sbAutoCalcStr = longer;
    // The timer's handler is called directly, so the new text reaches the panel without waiting
    // for the next tick.
    w->AutoOperation()->tiUpdateStatusbarTimer();
    EXPECT_EQ(w->sbPanels[0]->text(), longer);
    EXPECT_GE(w->sbPanels[0]->contentsRect().width(), w->sbPanels[0]->fontMetrics().horizontalAdvance(longer));
    // The automatic operation's timers: the set-up's two off, the other three on.
    ASSERT_NE(w->AutoOperation(), nullptr);
    EXPECT_EQ(CurrentKmarktAutoOperation(), w->AutoOperation());
    EXPECT_FALSE(w->AutoOperation()->tiAutoCalc().Enabled());
    EXPECT_FALSE(w->AutoOperation()->tiUpdateProviders().Enabled());
    EXPECT_TRUE(w->AutoOperation()->tiUpdateStatusbar().Enabled());
    EXPECT_TRUE(w->AutoOperation()->tiProdPlanValue().Enabled());
    EXPECT_TRUE(w->AutoOperation()->tiAutoCalcSend().Enabled());
}

// The cases run one after the other on the same open project, which starts with two units and two
// groups. The first adds two groups to reach four; the second starts from that state and removes
// both units and three groups. Reordering them changes what each one has to add or delete.
TEST_F(TradingProgram, ButtonsFollowTheProjectsUnitsAndGroups)
{
    TkmarktMainForm* w = Start();
    ASSERT_NE(w, nullptr);
    TKVMain& alt = *CurrentKVMain();
    struct TCase {
        int Units, Groups;
        bool RadioShown;
        int Columns;
    };
    for (const TCase& c : {TCase{2, 4, true, 2}, TCase{0, 1, false, 1}}) {
        // Items of the set-up as the case asks: units and groups taken away or added.
        while (Calc().TradedUnitCount() > c.Units) {
            // The calculation's item is not deleted itself. Its data node is looked up in the
            // project and removed from the collection that owns it, always the last one first.
            TKVSubData* n = alt.GetSubData(Calc().TradedUnit(Calc().TradedUnitCount() - 1));
            TKVSubDataColl& coll = n->GetOwner()->SubData();
            coll.Delete(coll.IndexOf(n));
            // The loop's condition and the next "last unit" are read from Calc(), so the internal
            // data is brought up to date after each deletion.
            alt.RootDataRegister().UpdateInternalData(0, 0);
        }
        while (Calc().DemandGroupCount() > c.Groups) {
            TKVSubData* n = alt.GetSubData(Calc().DemandGroup(Calc().DemandGroupCount() - 1));
            TKVSubDataColl& coll = n->GetOwner()->SubData();
            coll.Delete(coll.IndexOf(n));
            alt.RootDataRegister().UpdateInternalData(0, 0);
        }
        if (Calc().DemandGroupCount() < c.Groups) {
            test::TTradingProjectSpec more;
            // The default specification brings units, variables and groups of its own. The lists
            // are emptied so that only the missing groups are added.
            more.TradedUnits.clear();
            more.ProviderVariables.clear();
            more.DemandGroups.clear();
            // Counting starts at the number of groups present: with 2 there and 4 wanted, G2 and
            // G3 are added.
            for (int i = Calc().DemandGroupCount(); i < c.Groups; ++i) more.DemandGroups << QStringLiteral("G%1").arg(i);
            test::AddTradingSetup(alt, more);
        }
        ASSERT_EQ(Calc().TradedUnitCount(), c.Units);
        ASSERT_EQ(Calc().DemandGroupCount(), c.Groups);
        // Shown beforehand, so that a hidden button after the update is the work of
        // UpdateTimeSeriesButtons. With 0 units it has to be hidden again, with 2 it has to stay.
        w->btnCalcRegulating->setVisible(true);
        w->UpdateTimeSeriesButtons();
        TKXRibbon& r = *w->kmarktRibbon;
        EXPECT_EQ(w->btnCalcRegulating->isVisible(), c.Units > 0) << c.Units;
        EXPECT_EQ(r.FindGroup("Time series", "Bids")->GroupHidden(), c.Units == 0);
        EXPECT_EQ(r.FindGroup("Time series", "Demands")->GroupHidden(), c.Groups <= 1);
        EXPECT_EQ(!w->editDemandGroupRadioGroup->isHidden(), c.RadioShown);
        EXPECT_EQ(w->editDemandGroupRadioGroup->property("kmColumns").toInt(), c.Columns);
        if (c.Groups == 1) {
            // With a single group there is no choice to offer and the radio group is hidden, so
            // the group has to be selected without a click.
            EXPECT_TRUE(Calc().DemandGroup(0)->FData.Selected);
        } else {
            // Choosing a group selects it alone.
            const QList<QRadioButton*> choices = w->editDemandGroupRadioGroup->findChildren<QRadioButton*>();
            ASSERT_EQ(choices.size(), 4);
            choices[2]->click();
            // The radio buttons follow the order of the demand groups: clicking button 2 leaves
            // group 2 selected and clears 0, 1 and 3.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(Calc().DemandGroup(i)->FData.Selected, i == 2) << i;
        }
    }
}

TEST_F(TradingProgram, TheOlderInterfaceShowsMenusAndBars)
{
    TkmarktMainForm* w = Start({"-kmarkt", "-OldUI", FProject});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->kmarktRibbon->isVisible());
    EXPECT_TRUE(w->barMainMenu->isVisible());
    EXPECT_TRUE(w->barTimeSeries->isVisible());
    EXPECT_TRUE(w->barCalcButtons->isVisible());
    EXPECT_FALSE(w->Planning()->MainMenuBar()->isVisible());
    EXPECT_FALSE(w->Planning()->TreeView2()->isVisible());
    EXPECT_EQ(w->btnTradedUnits->actions().size(), 2);
    EXPECT_EQ(w->btnDemandGroups->actions().size(), 2);
    // Four groups in the older interface: one column each.
    test::TTradingProjectSpec more;
    more.TradedUnits.clear();
    more.ProviderVariables.clear();
    // These join the two groups the project already has, which makes four. The ribbon interface
    // puts four groups in 2 columns, this one in 4.
    more.DemandGroups = QStringList{"East", "West"};
    test::AddTradingSetup(*CurrentKVMain(), more);
    w->UpdateTimeSeriesButtons();
    EXPECT_EQ(w->editDemandGroupRadioGroup->property("kmColumns").toInt(), 4);
}

// A time-series button fed by a provider's prognosis tells its prognosis time, in both
// interfaces; a series without one keeps its plain button.
TEST_F(TradingProgram, TimeSeriesButtonsTellThePrognosisTime)
{
    for (const QStringList& args : {QStringList{"-kmarkt", FProject}, QStringList{"-kmarkt", "-OldUI", FProject}}) {
        TkmarktMainForm* w = Start(args);
        ASSERT_NE(w, nullptr);
        const QList<QAction*> buttons = w->TimeSeriesButtonActions();
        ASSERT_EQ(buttons.size(), 1) << args.join(' ').toStdString();
        // The button's action carries the series' UID as its data, which leads back to the series
        // behind the button.
        TExtCondWeather* series = GetExtCondCalc()->GetWeatherUID(buttons[0]->data().toUInt());
        ASSERT_NE(series, nullptr);
        // A QAction without a tool tip reports its text instead. Clearing the tip first makes sure
        // the comparison below does not meet one left from the start.
        buttons[0]->setToolTip(QString());
        KmarktMainFormRunsOf(*w).UpdateTimeSeriesHints();
        EXPECT_EQ(buttons[0]->toolTip(), buttons[0]->text()) << "no prognosis yet";
        // A TDateTime counts in days, so 6.0 / 24 adds a quarter of a day, which is 06:00.
        const TDateTime prog = EncodeDate(2026, 12, 29) + 6.0 / 24;
        series->FDataProviderProgTime = prog;
        KmarktMainFormRunsOf(*w).UpdateTimeSeriesHints();
        EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Prognosis time: ") + DateTimeToStr(prog));
        // Ends this program so that the next pass can start one with the other interface. w, the
        // series and the actions are not valid after this.
        Stop();
    }
}

// The set-up dialog keeps the automatic calculation out while it is open; afterwards the
// timer runs again unless the set-up was stored with the automatic calculation off.
TEST_F(TradingProgram, TheConfigurationDialogHoldsTheAutomaticCalculation)
{
    TkmarktMainForm* w = Start();
    ASSERT_NE(w, nullptr);
    TKmarktAutoOperation& op = *w->AutoOperation();
    for (bool switchedOff : {false, true}) {
        // Both the stored setting and the timer are switched on at the start of each pass, because
        // the project is saved with them off and the second pass ends with them off.
        Calc().Data()->SetAutoRecalculationEnabled(true);
        op.EnableAutoCalcTimer(true);
        // Both start with the opposite of the expected value, so the checks fail if the dialog
        // never opens and the callback does not run.
        bool enabledDuring = true, inProgressDuring = false;
        // Has to be set up before the click, since btnKmarktConfClick does not return until the
        // dialog is closed. The callback runs while the dialog is open and ends it through its
        // "Cancel" button.
        test::DriveModal([&](QWidget* d) {
            enabledDuring = op.tiAutoCalc().Enabled();
            inProgressDuring = op.CalculationInProgress;
            // Changes the set-up behind the open dialog. The timer's state afterwards must follow
            // this setting and not what the timer was before the dialog opened.
            if (switchedOff) Calc().Data()->SetAutoRecalculationEnabled(false);
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Cancel")) b->click();
        });
        w->btnKmarktConfClick();
        EXPECT_FALSE(enabledDuring) << switchedOff;
        EXPECT_TRUE(inProgressDuring) << switchedOff;
        EXPECT_FALSE(op.CalculationInProgress) << switchedOff;
        EXPECT_EQ(op.tiAutoCalc().Enabled(), !switchedOff);
    }
}

TEST_F(TradingProgram, SavesTrimsAndClosesWithTheClosedNotification)
{
    TkmarktMainForm* w = Start();
    ASSERT_NE(w, nullptr);
    TKaloriMarktData* setup = Calc().Data();
    const QDateTime before = QFileInfo(FProject).lastModified();
    // Waits for more than a second, so that the new file time is later than the old one even where
    // file times are kept in whole seconds.
    test::ProcessEventsFor(1100);
    w->btnSaveClick();
    EXPECT_GT(QFileInfo(FProject).lastModified(), before);
    // The zip container lists no "Project saved".
    EXPECT_FALSE(ListedNotifications(*w).contains("Project saved"));
    // Closing refused at the question about unsaved data: the station runs on, neither
    // listed nor logged as closed.
    const auto logged = [file = KmarktNotificationLogFileName()] {
        QFile log(file);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("\tKaloriMARKT Closed\t")) : 0;
    };
    // The mark makes close() ask about unsaved data. The reply is pushed before the call because
    // the question is answered from the waiting replies while close() runs.
    w->Planning()->MarkDataChanged();
    THeadlessDialogs::PushReply(mrCancel);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    for (int32_t i = 0; i < setup->Notifications().Count(); ++i)
        EXPECT_NE(setup->Notifications().Items(i)->TypeGuid(), KmarktTypeGuids::Closed) << i;
    EXPECT_FALSE(ListedNotifications(*w).contains("KaloriMARKT Closed"));
    EXPECT_EQ(logged(), 0);
    // Closed: the log has it once.
    THeadlessDialogs::PushReply(mrNo);
    EXPECT_TRUE(w->close());
    // The tabs in the searched text match the whole entry and not a part of a longer one. Exactly
    // 1 also shows that the refused attempt left nothing in the log.
    EXPECT_EQ(logged(), 1);
}

// "Add traded unit" in the ribbon adds a unit through its window's dialog, and the
// older interface's "Settings" menu offers it too.
TEST_F(TradingProgram, ATradedUnitIsAddedFromTheRibbon)
{
    TkmarktMainForm* w = Start();
    ASSERT_NE(w, nullptr);
    const int32_t before = Calc().GetTradedUnitCount();
    QAction* add = w->kmarktRibbon->Action(QStringLiteral("bbtnAddTradedUnit"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Add traded unit");
    // Stands in for the data dialog and answers true, as if the user had accepted it, so the unit
    // is added without a window waiting for input. The former hook is put back right after the
    // trigger.
    auto saved = std::exchange(KVMainHooks().RunDataDialog, [](TKVSubData*, QString&) { return true; });
    add->trigger();
    KVMainHooks().RunDataDialog = std::move(saved);
    // Refreshes the calculation's data, from which the count is taken, so that the new unit is
    // included.
    Calc().UpdateInternalData(0, 0);
    EXPECT_EQ(Calc().GetTradedUnitCount(), before + 1);
    QStringList menu;
    for (QAction* a : w->kmSettingsSubItem->actions()) menu << a->text();
    EXPECT_TRUE(menu.contains("Add traded unit")) << menu.join(", ").toStdString();
}

// "Save as" offers the project's own folder and name, also for a project the command
// line opened.
TEST_F(TradingProgram, SaveAsOpensInTheProjectsFolder)
{
    TkmarktMainForm* w = Start();
    ASSERT_NE(w, nullptr);
    QString offered;
    // Notes the offered name and returns false, which counts as a cancelled dialog, so nothing is
    // saved. The lambda refers to a local variable, so the former handler has to be back before
    // the test ends.
    const TOnShowFileDialog saved = std::exchange(OnShowFileDialog, [&offered](TFileDialogRequest& r) {
        offered = r.FileName;
        return false;
    });
    w->btnSaveAsClick();
    OnShowFileDialog = saved;
    EXPECT_EQ(QFileInfo(offered).absolutePath(), QFileInfo(FProject).absolutePath()) << offered.toStdString();
    EXPECT_EQ(QFileInfo(offered).fileName(), QFileInfo(FProject).fileName());
}

TEST_F(TradingProgram, HelpAndRemoteSupportOpenOnlyWhatIsThere)
{
    TkmarktMainForm* w = Start();
    ASSERT_NE(w, nullptr);
    test::TUrlCatcher catcher;
    // QDesktopServices now hands file links to the catcher's Open slot and starts no viewer. The
    // handler is unset further down, while the catcher still exists.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath("help");
    // The help folder lies beside the test executable, not in the test's own folder. It is removed
    // here so the first click finds nothing, and again after the second click so no later test
    // finds it.
    QDir(help).removeRecursively();
    w->kmHelpBarButtonClick();
    EXPECT_EQ(Messages(), QStringList{"HelpFile not found"});
    EXPECT_TRUE(catcher.Urls.isEmpty());
    ASSERT_TRUE(QDir().mkpath(help));
    // An empty file will do, as the button merely has to find it and pass on its link.
    QFile chm(help + "/KalorimaxhlpEng.chm");
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    w->bbtnHelpKalorimaxClick();
    ASSERT_EQ(catcher.Urls.size(), 1);
    EXPECT_EQ(catcher.Urls[0].toLocalFile(), help + "/KalorimaxhlpEng.chm");
    QDesktopServices::unsetUrlHandler("file");
    QDir(help).removeRecursively();

    // The support program: a file that may not run gives the message, one that may runs.
    const QString program = FDir + "/support.sh";
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script leaves a marker file in the test's folder, which proves that it really ran. The
    // quotes keep a path with spaces in one piece.
    f.write(QStringLiteral("#!/bin/sh\necho started > '%1/started.txt'\n").arg(FDir).toUtf8());
    f.close();
    QELVerReg()->AXWriteString("Kalorimax", "TeamViewerQuickSupport", program);
    THeadlessDialogs::Clear();
    w->btTeamViewerClick();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("The TeamViewer Quick Support executable cannot be located"));
    EXPECT_TRUE(Messages()[0].endsWith(program));
    // Adds the owner's right to execute and keeps the other permissions. This is the one
    // difference from the click before, which ended in the message.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    THeadlessDialogs::Clear();
    w->btTeamViewerClick();
    EXPECT_TRUE(Messages().isEmpty());
    (void)QTest::qWaitFor([this] { return QFileInfo::exists(FDir + "/started.txt"); }, test::WaitLimitMs);
    // The script runs in a process of its own, so its marker appears some time after the click.
    // The wait above drops its result, and this check decides.
    EXPECT_TRUE(QFileInfo::exists(FDir + "/started.txt"));
}

// Closing the trading window ends the program; the next test's windows still run
// their own loops (a left quit request answered every later dialog at once).
TEST_F(TradingProgram, AWindowAfterTheClosedProgramWaitsForItsAnswer)
{
    ASSERT_NE(Start(), nullptr);
    Stop();
    QDialog d;
    bool answered = false;
    // Registered before exec(), which blocks until the dialog is answered. With a quit request
    // left over, exec() would return at once, without Accepted and with answered still false.
    test::DriveModal([&](QWidget* w) {
        answered = true;
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_TRUE(answered);
}

TEST_F(TradingProgram, AMissingProjectEndsTheProgram)
{
    // Start still returns the window although its project is missing. The failure shows in the
    // window's state and exit code, not in a null pointer.
    TkmarktMainForm* w = Start({"-kmarkt", FDir + "/gone.kmpx"});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->EndedDuringShow());
    EXPECT_EQ(w->ExitCode(), 1);
    EXPECT_EQ(Messages(), QStringList{"File not found: " + FDir + "/gone.kmpx"});
    test::ProcessEventsFor(100);
    EXPECT_FALSE(w->isVisible());
}

// The program's executable itself: "-TestCalc" writes the result beside the project and
// ends; a missing project ends it with the message on the error output.
TEST_F(TradingProgram, TheProgramsTestCalculationWritesItsResult)
{
    const QString exe = QCoreApplication::applicationDirPath() + "/../../program/kalorimax";
    ASSERT_TRUE(QFileInfo(exe).isExecutable()) << exe.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The settings file chosen in SetUp applies to this process alone. The separate program is
    // pointed to the same file through its environment.
    env.insert("KX_SETTINGS_FILE", FDir + "/settings.kxreg");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, {"-kmarkt", "-TestCalc", FProject});
    // Waits up to 240 seconds. The result is also false when the program could not be started, so
    // the exit code is looked at only after a real end.
    ASSERT_TRUE(p.waitForFinished(240000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile xml(FDir + "/QuantTestResult.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("plant"));
    QProcess lint;
    // With --noout, xmllint only parses the file and ends with 0 if it is well-formed. The tool
    // has to be on the search path, otherwise the wait below fails.
    lint.start("xmllint", {"--noout", FDir + "/QuantTestResult.xml"});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    QProcess missing;
    missing.setProcessEnvironment(env);
    missing.start(exe, {"-kmarkt", "-TestCalc", FDir + "/gone.kmpx"});
    ASSERT_TRUE(missing.waitForFinished(120000));
    EXPECT_EQ(missing.exitCode(), 1);
    // With "-TestCalc" the message goes to the error output, while the window started without it
    // shows the same text as a dialog.
    EXPECT_TRUE(missing.readAllStandardError().contains("File not found: " + (FDir + "/gone.kmpx").toUtf8()));
}

}  // namespace
}  // namespace kx

