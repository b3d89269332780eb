// The main window's calculate commands and the alternatives' tabs, driven as a user
// drives them: the ribbon's actions, clicks on the tabs, the tab popup's items. The
// district-heating plant of the started program with a second alternative made by
// "Create alternative"; its calculations go through a stand-in bridge (every period
// solves at once), the questions through stand-in dialogs that note what was asked.
// The last test opens an example project through the real start-up and bridge.
#include "app/CalcBridgeRegistry.h"
#include "app/ProgramCalculation.h"
#include "app/ProjectIDInterpretor.h"
#include "app/QuantTestData.h"
#include "app/ui/DataMainWindow.h"
#include "app/ui/KXRibbon.h"
#include "editors/ui/KXDataOverviewFuelsForm.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/StrategyData.h"
#include "timeseries/ExtCondCalc.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/FakeProgramBridge.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/SystemPython.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <optional>

namespace kx {
namespace {

// The program's dialogs answered from a queue (default: OK / Yes / the given file),
// every question noted.
class TAnsweredDialogs {
public:
    TAnsweredDialogs()
        : FMsg(std::move(OnShowMsgDlgForm)), FMessage(std::move(OnShowMessageForm)),
          FFile(std::move(OnShowFileDialog)), FInput(std::move(OnInputQuery))
    {
        OnShowMsgDlgForm = [this](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
            Asked << Msg;
            if (Replies.empty()) return mrOk;
            const TModalResult r = Replies.front();
            Replies.pop_front();
            return r;
        };
        OnShowMessageForm = [this](const QString& Msg, const QString&, bool) { Told << Msg; };
        OnShowFileDialog = [this](TFileDialogRequest& R) {
            if (File.isEmpty()) return false;
            R.FileName = File;
            return true;
        };
        OnInputQuery = [this](const QString& Caption, const QString& Prompt, QString& Value) {
            Asked << Caption + QLatin1Char('|') + Prompt + QLatin1Char('|') + Value;
            Value = Input;
            return true;
        };
    }
    ~TAnsweredDialogs()
    {
        OnShowMsgDlgForm = std::move(FMsg);
        OnShowMessageForm = std::move(FMessage);
        OnShowFileDialog = std::move(FFile);
        OnInputQuery = std::move(FInput);
    }
    QStringList Asked, Told;
    std::deque<TModalResult> Replies;
    QString File, Input;

private:
    TOnShowMsgDlgForm FMsg;
    TOnShowMessageForm FMessage;
    TOnShowFileDialog FFile;
    TOnInputQuery FInput;
};

// Every period solves at once; the first solve may run a step on the main thread.
struct TBridgeCalls {
    std::atomic<int> Solves{0};
    std::function<void()> OnFirstSolve;  // queued to the main thread
};
TBridgeCalls* ActiveCalls = nullptr;

class TStandInBridge : public TCalcPeriodBridge {
public:
    void BuildModel(const TEngCalcData&, TeEngDataCalcContext&) override {}
    TCalculationStatus Solve(const TEngCalcData&, TeEngDataCalcContext&) override
    {
        if (ActiveCalls && ActiveCalls->Solves++ == 0 && ActiveCalls->OnFirstSolve) {
            // On the main thread, while the run of this period waits for it.
            if (QThread::currentThread() == qApp->thread())
                ActiveCalls->OnFirstSolve();
            else
                QMetaObject::invokeMethod(qApp, ActiveCalls->OnFirstSolve, Qt::BlockingQueuedConnection);
        }
        return TCalculationStatus::csOK;
    }
    void Collate(const TEngCalcData&, TeEngDataCalcContext&) override {}
};

// A category grid holding edits the user keeps: its close question answers "keep".
class TKeepingGrid : public TKXDataOverviewBaseForm {
public:
    bool OkToClose() override
    {
        ++Asked;
        return false;
    }
    static inline int Asked = 0;
};

class AlternativeCommands : public test::TStartedPlantTest {
protected:
    AlternativeCommands() : TStartedPlantTest(QStringLiteral("alternatives")) {}

    void SetUp() override
    {
        StartWithPlant();
        test::TakeOutTheProductionReports();
        // After the start-up, which sets the real bridge and the real dialogs.
        ActiveCalls = &FCalls;
        SetCalcPeriodBridgeFactory([](const TEngCalcData&) { return std::make_unique<TStandInBridge>(); });
        FAnswers.emplace();
        FForm->UnMarkDataChanged();
        // A project's first tab, the reference's, shows no close button.
        ASSERT_EQ(Tabs()->count(), 1);
        EXPECT_TRUE(Tabs()->tabButton(0, QTabBar::RightSide)->isHidden());
        // The second alternative, as "Create alternative" makes it.
        Trigger("btCreateAlternative");
        ASSERT_EQ(KVMainList().Count(), 2);
    }
    void TearDown() override
    {
        FAnswers.reset();
        TStartedPlantTest::TearDown();
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
        ActiveCalls = nullptr;
    }

    void Trigger(const char* Name)
    {
        QAction* a = FForm->Ribbon()->Action(QLatin1String(Name));
        ASSERT_NE(a, nullptr) << Name;
        a->trigger();
        QCoreApplication::processEvents();
    }
    TKVMain* Alt(int I) const { return KVMainList().Items(I); }
    QTabBar* Tabs() const { return FForm->DataFormsPages()->tabBar(); }
    void ClickTab(int I) { QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(I).center()); }
    void Popup(int Tab, const char* Item)
    {
        FForm->pcDataFormsContextPopup(Tabs()->tabRect(Tab).center());
        QMenu* menu = FForm->AlternativePopup();
        menu->hide();
        menu->findChild<QAction*>(QLatin1String(Item))->trigger();
        QCoreApplication::processEvents();
    }
    QStringList TabTexts() const
    {
        QStringList t;
        for (int i = 0; i < Tabs()->count(); ++i) t << Tabs()->tabText(i);
        return t;
    }
    QStringList AltNames() const
    {
        QStringList n;
        for (int32_t i = 0; i < KVMainList().Count(); ++i) n << Alt(i)->GetAltName();
        return n;
    }
    QString SelectedReport(int I) const
    {
        const QTreeView* tree = FForm->DataFormOf(Alt(I))->ReportTree();
        return tree->currentIndex().data().toString();
    }
    bool FirstReportShown(int I) const
    {
        TKVBaseReportForm* r = Alt(I)->ReportFormByID(200);
        return r && r->GotData();
    }

    TBridgeCalls FCalls;
    std::optional<TAnsweredDialogs> FAnswers;
    TAnsweredDialogs& FDialogs() { return *FAnswers; }
};

TEST_F(AlternativeCommands, CalculateShowsTheFirstReportOfTheCurrentAlternativeOnTheReportsTab)
{
    ClickTab(0);
    ASSERT_EQ(CurrentKVMain(), Alt(0));
    ASSERT_TRUE(Alt(0)->CalcDataChanged());
    const int runs = ProgramCalculationRuns();
    Trigger("acCalculate");
    EXPECT_EQ(ProgramCalculationRuns(), runs + 1);
    EXPECT_GT(FCalls.Solves.load(), 0);
    EXPECT_FALSE(Alt(0)->CalcDataChanged());
    EXPECT_FALSE(FirstReportShown(1));
    // The first report with a window in the program: the annual energy conversion.
    EXPECT_EQ(SelectedReport(0), QStringLiteral("Energy conversion, annual"));
    EXPECT_TRUE(FirstReportShown(0));
    EXPECT_EQ(FForm->Ribbon()->ActiveTabCaption(), QStringLiteral("Reports"));
    EXPECT_FALSE(FForm->ForceCalculation());

    // Unchanged data: the command calculates again, once, and shows the report.
    Alt(0)->ReportFormByID(200)->FreeData();
    Alt(0)->ReportFormByID(200)->SetGotData(false);
    Trigger("acCalculate");
    EXPECT_EQ(ProgramCalculationRuns(), runs + 2);
    EXPECT_TRUE(FirstReportShown(0));
    // The quick-access toolbar runs the same command.
    EXPECT_NE(FForm->Ribbon()->QuickAccessBar()->findChild<QWidget*>(QStringLiteral("bbtQACalculate")), nullptr);
}

TEST_F(AlternativeCommands, CalculateAllCalculatesEveryAlternativeAndRestoresTheCurrentOne)
{
    ClickTab(1);
    ASSERT_EQ(CurrentKVMain(), Alt(1));
    const int runs = ProgramCalculationRuns();
    Trigger("bbtnCalculateAll");
    EXPECT_EQ(ProgramCalculationRuns(), runs + 2);
    EXPECT_FALSE(Alt(0)->CalcDataChanged());
    EXPECT_FALSE(Alt(1)->CalcDataChanged());
    EXPECT_TRUE(FirstReportShown(0));
    EXPECT_TRUE(FirstReportShown(1));
    EXPECT_EQ(CurrentKVMain(), Alt(1));
    EXPECT_FALSE(GetStatusMsg()->Items().contains(QStringLiteral("CalcAll")));
    EXPECT_EQ(FForm->Ribbon()->ActiveTabCaption(), QStringLiteral("Reports"));
}

TEST_F(AlternativeCommands, AbortAllDuringTheFirstAlternativeStopsBeforeTheSecond)
{
    ClickTab(1);
    QToolButton* abortAll = FForm->findChild<QToolButton*>(QStringLiteral("btAbortAll"));
    ASSERT_NE(abortAll, nullptr);
    EXPECT_EQ(abortAll->text(), QStringLiteral("Abort All"));
    FCalls.OnFirstSolve = [abortAll] { abortAll->click(); };
    const int runs = ProgramCalculationRuns();
    Trigger("bbtnCalculateAll");
    EXPECT_EQ(ProgramCalculationRuns(), runs + 1);
    EXPECT_FALSE(FirstReportShown(1));
    EXPECT_EQ(CurrentKVMain(), Alt(1));
    EXPECT_FALSE(GetStatusMsg()->Items().contains(QStringLiteral("CalcAll")));
}

TEST_F(AlternativeCommands, CancelInTheWarningQuestionCalculatesNothing)
{
    // Two items with one id: a warning of the reference. (Carriers no unit uses: a unit's
    // carrier that lost its id would be an error.)
    TKVSubData* fuels = Alt(0)->SubDataById(400);
    TKVBaseData *cooling = nullptr, *processHeat = nullptr;
    for (int32_t i = 0; i < fuels->SubData().Count(); ++i) {
        TKVBaseData* f = fuels->SubData().Items(i).BaseData();
        if (f->UniqueID() == kCoolingFuelID) cooling = f;
        if (f->UniqueID() == kProcHeatFuelID) processHeat = f;
    }
    ASSERT_TRUE(cooling && processHeat);
    processHeat->SetUniqueID(cooling->UniqueID());
    ClickTab(0);
    QAction* warnings = FForm->Ribbon()->Action(QStringLiteral("bbtnWarning"));
    const int runs = ProgramCalculationRuns();
    for (const char* command : {"acCalculate", "bbtnCalculateAll"}) {
        SCOPED_TRACE(command);
        warnings->setVisible(false);
        FDialogs().Asked.clear();
        FDialogs().Replies = {mrCancel};
        Trigger(command);
        ASSERT_EQ(FDialogs().Asked.size(), 1);
        // The question names the warning (the duplicated id), not only that there is one.
        const QString asked = FDialogs().Asked.front();
        EXPECT_TRUE(asked.startsWith(QStringLiteral("The project has a warning:\n- "))) << asked.toStdString();
        EXPECT_TRUE(asked.endsWith(QStringLiteral("\n\nContinue calculation?"))) << asked.toStdString();
        EXPECT_GT(asked.size(), 60) << asked.toStdString();
        EXPECT_EQ(ProgramCalculationRuns(), runs);
        // "Calculate" refreshes the error buttons all the same, "Calculate all" does not.
        EXPECT_EQ(warnings->isVisible(), QLatin1String(command) == QLatin1String("acCalculate"));
    }
    // OK goes on.
    FDialogs().Replies = {mrOk};
    Trigger("acCalculate");
    EXPECT_EQ(ProgramCalculationRuns(), runs + 1);
}

// The alternatives on different methods: "Calculate All" names each one's method and asks
// before it calculates anything; on one method it asks nothing.
TEST_F(AlternativeCommands, CalculateAllAsksWhenTheAlternativesDifferInTheirMethod)
{
    TProjectID* second = ProjectIDOf(*Alt(1));
    ASSERT_NE(second, nullptr);
    second->SetUseMilpSolver(true);
    ClickTab(0);
    const int runs = ProgramCalculationRuns();
    FDialogs().Replies = {mrCancel};
    Trigger("bbtnCalculateAll");
    ASSERT_EQ(FDialogs().Asked.size(), 1);
    const QString asked = FDialogs().Asked.front();
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The alternatives are calculated by different methods:\n- Reference: "
                                                "Analytic\n- Alternative - 1: MILP")))
        << asked.toStdString();
    EXPECT_TRUE(asked.endsWith(QStringLiteral("Continue calculation?"))) << asked.toStdString();
    EXPECT_EQ(ProgramCalculationRuns(), runs);

    second->SetUseMilpSolver(false);
    FDialogs().Asked.clear();
    Trigger("bbtnCalculateAll");
    EXPECT_TRUE(FDialogs().Asked.isEmpty()) << FDialogs().Asked.join('\n').toStdString();
    EXPECT_EQ(ProgramCalculationRuns(), runs + 2);
}

// The last run's own warnings (a mixed-integer solve's simultaneous import and export)
// are asked before a run by the same method, not before one by the other.
TEST_F(AlternativeCommands, ALastRunsWarningIsAskedOnlyBeforeARunByItsMethod)
{
    ClickTab(0);
    TProjectID* pid = ProjectIDOf(*Alt(0));
    ASSERT_NE(pid, nullptr);
    const QString simultaneous = QStringLiteral("Simultaneous import and export on Spot market");
    const qsizetype from = pid->WarningList().size();
    pid->WarninglistAdd(simultaneous);
    pid->CalcSummaryWarnings = pid->WarningList().mid(from);
    ASSERT_FALSE(pid->CalcSummaryWarnings.isEmpty());
    for (const bool runByMilp : {false, true}) {
        SCOPED_TRACE(runByMilp ? "the last run by MILP" : "the last run by priority");
        pid->CalcSummaryMilp = runByMilp;
        ASSERT_TRUE(Alt(0)->PopulateWarningList());
        const QStringList asked = WarningsBeforeRun(*Alt(0));
        const bool named = !asked.filter(simultaneous).isEmpty();
        EXPECT_EQ(named, !runByMilp) << asked.join('\n').toStdString();
    }
}

// Many warnings: the first five are named, the rest counted.
TEST(WarningsQuestionText, NamesTheFirstFiveAndCountsTheRest)
{
    QStringList w;
    for (int i = 1; i <= 7; ++i) w << QStringLiteral("[10:00:00] W%1\n").arg(i);
    EXPECT_EQ(WarningsQuestion(w), QStringLiteral("The project has 7 warnings:\n- [10:00:00] W1\n- [10:00:00] W2\n"
                                                  "- [10:00:00] W3\n- [10:00:00] W4\n- [10:00:00] W5\n"
                                                  "(2 more under the warning button)\n\nContinue calculation?"));
}

TEST_F(AlternativeCommands, AGridWithPendingEditsThatTheUserKeepsBlocksTheCommandsAndTheTabs)
{
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewFuelsForm"),
                                                     [] { return new TKeepingGrid; });
    // The program's own grid comes back afterwards.
    TFinally restore([] {
        OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewFuelsForm"),
                                                         [] { return new TKXDataOverviewFuelsForm(); });
    });
    ClickTab(0);
    auto* view = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(Alt(0)));
    ASSERT_NE(view, nullptr);
    view->OpenLeftSideItem(Alt(0)->SubDataById(400));
    ASSERT_TRUE(view->ShowingOverview());
    TKeepingGrid::Asked = 0;
    const int runs = ProgramCalculationRuns();
    Trigger("acCalculate");
    Trigger("bbtnCalculateAll");
    EXPECT_EQ(ProgramCalculationRuns(), runs);
    EXPECT_GE(TKeepingGrid::Asked, 2);
    // Nor does another tab become active.
    ClickTab(1);
    EXPECT_EQ(FForm->DataFormsPages()->currentIndex(), 0);
    EXPECT_EQ(CurrentKVMain(), Alt(0));
    view->ForceCloseOverview();
    ClickTab(1);
    EXPECT_EQ(CurrentKVMain(), Alt(1));
}

TEST_F(AlternativeCommands, CreateCloneRenameDeleteAndSwitchTabs)
{
    EXPECT_EQ(AltNames(), (QStringList{"Reference", "Alternative - 1"}));
    EXPECT_EQ(TabTexts(), AltNames());
    // The copy holds the reference's data under new tree nodes of its own.
    EXPECT_EQ(Alt(1)->SubDataById(400)->SubData().Count(), Alt(0)->SubDataById(400)->SubData().Count());
    EXPECT_NE(Alt(1)->SubDataById(400), Alt(0)->SubDataById(400));
    EXPECT_TRUE(FForm->Ribbon()->Action(QStringLiteral("bbtnCalculateAll"))->isVisible());
    EXPECT_TRUE(FForm->Ribbon()->Action(QStringLiteral("bbtCalculateAll"))->isEnabled());

    // Rename to "Base", clone it: "Base Copy".
    FDialogs().Input = QStringLiteral("Base");
    Popup(1, "Rename1");
    EXPECT_EQ(FDialogs().Asked.last(), QStringLiteral("Rename alternative|Name:|Alternative - 1"));
    Popup(1, "Clone1");
    EXPECT_EQ(AltNames(), (QStringList{"Reference", "Base", "Base Copy"}));
    EXPECT_EQ(CurrentKVMain(), Alt(2));
    // Renamed to nothing: the numbered name again.
    FDialogs().Input.clear();
    Popup(2, "Rename1");
    EXPECT_EQ(AltNames(), (QStringList{"Reference", "Base", "Alternative - 2"}));
    EXPECT_EQ(TabTexts(), AltNames());
    // The tab control's "+" from the third tab copies the reference: "Alternative - 3".
    auto* plus = qobject_cast<QToolButton*>(FForm->DataFormsPages()->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(plus, nullptr);
    TKVSubData* renamed = &Alt(2)->SubDataById(400)->SubData().Items(0);
    const QString original = renamed->GetName();
    Alt(2)->SetName(renamed, QStringLiteral("OnlyInTheClone"), false, false, true);
    ASSERT_EQ(CurrentKVMain(), Alt(2));
    plus->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Alt(3)->SubDataById(400)->SubData().Items(0).GetName(), original);
    EXPECT_EQ(AltNames().last(), QStringLiteral("Alternative - 3"));

    // The reference can be neither deleted nor renamed.
    FForm->pcDataFormsContextPopup(Tabs()->tabRect(0).center());
    FForm->AlternativePopup()->hide();
    EXPECT_FALSE(FForm->AlternativePopup()->findChild<QAction*>(QStringLiteral("Delete1"))->isEnabled());
    EXPECT_FALSE(FForm->AlternativePopup()->findChild<QAction*>(QStringLiteral("Rename1"))->isEnabled());

    // Switching by clicks makes the tab's alternative current.
    // The close button only on the active tab, never on the reference's.
    for (int i : {1, 3, 0, 2}) {
        ClickTab(i);
        EXPECT_EQ(CurrentKVMain(), Alt(i)) << i;
        for (int t = 0; t < Tabs()->count(); ++t)
            EXPECT_EQ(!Tabs()->tabButton(t, QTabBar::RightSide)->isHidden(), t == i && t > 0) << i << " " << t;
    }
    // Delete: No keeps it, Yes deletes it.
    FDialogs().Replies = {mrNo};
    Popup(1, "Delete1");
    EXPECT_EQ(KVMainList().Count(), 4);
    EXPECT_EQ(FDialogs().Asked.last(), QStringLiteral("Are you sure you want to delete: Base"));
    FDialogs().Replies = {mrYes, mrYes};
    Popup(1, "Delete1");
    Popup(2, "Delete1");
    EXPECT_EQ(AltNames(), (QStringList{"Reference", "Alternative - 2"}));
    EXPECT_EQ(TabTexts(), AltNames());
    EXPECT_EQ(CurrentKVMain(), Alt(0));
    // The last one besides the reference: the reference's report tree is built anew.
    Alt(0)->ReportTV().Nodes.clear();
    FDialogs().Replies = {mrYes};
    Popup(1, "Delete1");
    EXPECT_EQ(KVMainList().Count(), 1);
    EXPECT_FALSE(Alt(0)->ReportTV().Nodes.empty());
    EXPECT_FALSE(FForm->Ribbon()->Action(QStringLiteral("bbtnCalculateAll"))->isVisible());
    EXPECT_FALSE(FForm->Ribbon()->Action(QStringLiteral("bbtCalculateAll"))->isEnabled());
}

TEST_F(AlternativeCommands, AnAlternativeWithErrorsHasAMarkedTab)
{
    // Red pixels of a tab's caption (left of its close button, which is red itself).
    const auto redCaption = [this](int Tab) {
        const QImage drawn = Tabs()->grab().toImage();
        QRect r = Tabs()->tabRect(Tab);
        if (const QWidget* close = Tabs()->tabButton(Tab, QTabBar::RightSide); close && close->isVisible())
            r.setRight(close->geometry().left() - 1);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++n;
            }
        return n;
    };
    EXPECT_FALSE(FForm->AlternativeTabMarked(1));
    EXPECT_EQ(redCaption(1), 0);
    Alt(1)->ErrorList() << QStringLiteral("Boiler: no fuel");
    EXPECT_TRUE(FForm->AlternativeTabMarked(1));
    EXPECT_FALSE(FForm->AlternativeTabMarked(0));
    EXPECT_GT(redCaption(1), 20);
    EXPECT_EQ(redCaption(0), 0);
}

TEST_F(AlternativeCommands, SavedProjectKeepsItsAlternativesAndSaveAsWritesOneAlone)
{
    FDialogs().Input = QStringLiteral("Variant");
    Popup(1, "Rename1");
    const int32_t fuels = Alt(1)->SubDataById(400)->SubData().Count();
    ASSERT_GT(fuels, 0);
    const QString project = FDir + QStringLiteral("/two.kxpx");
    FForm->SetCurrentFile(project);
    ASSERT_TRUE(FForm->SaveProject(false));

    // "Save as" of the second alternative: a project of that alternative alone.
    const QString single = FDir + QStringLiteral("/variant.kxpx");
    FDialogs().File = single;
    ClickTab(1);
    Popup(1, "Saveas1");
    EXPECT_EQ(FDialogs().Told.last(), QStringLiteral("Alternative saved"));
    const QByteArray written = [&] {
        QFile f(single);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(written.isEmpty());

    // A write that fails keeps the file that was there.
    NeighbourServices().GraphicalBeforeSave = [](TKVMain&) { throw EInOutError(QStringLiteral("No space left")); };
    FDialogs().Told.clear();
    Popup(1, "Saveas1");
    NeighbourServices().GraphicalBeforeSave = nullptr;
    ASSERT_EQ(FDialogs().Told.size(), 1);
    EXPECT_TRUE(FDialogs().Told.front().contains(QStringLiteral("No space left"))) << FDialogs().Told.front().toStdString();
    {
        QFile f(single);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), written);
    }
    EXPECT_EQ(QDir(FDir).entryList({QStringLiteral("variant*")}, QDir::Files), QStringList{"variant.kxpx"});

    // Onto the open project's own file: refused, and the project's file keeps both alternatives.
    const QByteArray whole = [&] {
        QFile f(project);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    FDialogs().File = project;
    FDialogs().Told.clear();
    Popup(1, "Saveas1");
    ASSERT_EQ(FDialogs().Told.size(), 1);
    EXPECT_TRUE(FDialogs().Told.front().contains(QStringLiteral("open project's file")));
    {
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), whole);
    }

    ASSERT_TRUE(FForm->LoadProject(project, false));
    EXPECT_EQ(AltNames(), (QStringList{"Reference", "Variant"}));
    EXPECT_EQ(TabTexts(), AltNames());
    ASSERT_TRUE(FForm->LoadProject(single, false));
    EXPECT_EQ(AltNames(), QStringList{"Reference"});
    EXPECT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Alt(0)->SubDataById(400)->SubData().Count(), fuels);
}

TEST_F(AlternativeCommands, TheMilpSwitchAndTheCalculationMethodPage)
{
    ClickTab(0);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    QAction* milp = FForm->Ribbon()->Action(QStringLiteral("bbCheckUseMilp"));
    ASSERT_TRUE(milp->isCheckable());
    Alt(0)->ResetCalcDataChanged();
    milp->setChecked(!pid->UseMilpSolver());
    milp->trigger();  // the click toggles it back: the stored state follows the button
    milp->trigger();
    EXPECT_EQ(pid->UseMilpSolver(), milp->isChecked());
    EXPECT_TRUE(Alt(0)->CalcDataChanged());
    // The project identification's dialog opens on its calculation-method page.
    int page = -1;
    TKVMainHooks& hooks = KVMainHooks();
    auto dialog = std::exchange(hooks.RunDataDialog, [&page](TKVSubData* SD, QString&) {
        page = SD->BaseData()->MyTag;
        return false;
    });
    TFinally back([&] { hooks.RunDataDialog = std::move(dialog); });
    FForm->bbCalcMethodClick();
    EXPECT_EQ(page, 1);
    EXPECT_EQ(pid->MyTag, 0);
}

TKVSubData* FirstOfClass(TKVSubData& Parent, const QString& ClassName)
{
    for (int32_t i = 0; i < Parent.SubData().Count(); ++i) {
        TKVSubData& n = Parent.SubData().Items(i);
        if (n.BaseData() && n.BaseData()->ClassName() == ClassName) return &n;
        if (TKVSubData* below = FirstOfClass(n, ClassName)) return below;
    }
    return nullptr;
}

TEST_F(AlternativeCommands, DeletingAPaymentUnderUserPrioritiesLeavesTheCalculationAloneAFuelDoesNot)
{
    TKVMain& alt = *Alt(0);
    ClickTab(0);
    auto* strategy = dynamic_cast<TStrategyData*>(alt.GetDataLevel0(700));
    ASSERT_NE(strategy, nullptr);
    TKVBaseData* ext = alt.GetDataLevel0(200);
    TKVSubData* payment = FirstOfClass(*alt.SubDataById(800), QStringLiteral("TEconomyData"));
    ASSERT_NE(payment, nullptr);
    strategy->SetStrategyMode(smUserDefined);
    ext->SetCalcChanged(false);
    alt.DelData(payment, false);
    EXPECT_FALSE(ext->GetCalcChanged());
    TKVSubData& fuels = *alt.SubDataById(400);
    ext->SetCalcChanged(false);
    alt.DelData(&fuels.SubData().Items(fuels.SubData().Count() - 1), false);
    EXPECT_TRUE(ext->GetCalcChanged());
    EXPECT_FALSE(alt.FTempStopGetStatus);
}

// A report with one node per year: "Calculate" shows its first year.
class MultiYearCalculate : public test::TStartedPlantTest {
protected:
    MultiYearCalculate() : TStartedPlantTest(QStringLiteral("years")) {}
    void TearDown() override
    {
        TStartedPlantTest::TearDown();
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
    }
};

TEST_F(MultiYearCalculate, CalculateShowsTheFirstYearOfTheFirstReport)
{
    test::TDistrictHeatingOptions two;
    two.Years = 2;
    TKVMain& alt = StartWithPlant(two);
    test::TakeOutTheProductionReports();
    SetCalcPeriodBridgeFactory([](const TEngCalcData&) { return std::make_unique<TStandInBridge>(); });
    // As a load leaves it: the tree of the plant's period.
    if (TExtCondCalc* ext = GetExtCondCalc()) alt.UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
    FForm->DataFormOf(&alt)->Refresh();
    FForm->Ribbon()->Action(QStringLiteral("acCalculate"))->trigger();
    const QModelIndex shown = FForm->DataFormOf(&alt)->ReportTree()->currentIndex();
    ASSERT_TRUE(shown.parent().isValid());
    EXPECT_EQ(shown.row(), 0);
    EXPECT_EQ(shown.parent().data().toString(), QStringLiteral("Energy conversion, annual"));
    EXPECT_FALSE(alt.CalcDataChanged());
    ASSERT_NE(alt.ReportFormByID(200), nullptr);
    EXPECT_TRUE(alt.ReportFormByID(200)->GotData());
}

// --- the real start-up and bridge -----------------------------------------------------------

// FuelProd/<carrier> and FuelCon/<carrier> of the first year, as -QuantTest writes them.
QJsonObject QuantTestFigures(const QString& Xml, QString& Error)
{
    QProcess py;
    py.start(test::Python3(), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, xml.etree.ElementTree as ET
item = ET.parse(sys.argv[1]).getroot().find('kALOQuantTestDataItem')
values = {}
for path in ('EnergyUnits/FuelCon', 'EnergyUnits/FuelProd'):
    for e in item.find(path):
        values[path.split('/')[-1] + '/' + e.tag] = float(e.text.split()[0])
print(json.dumps(values))
)"),
                               Xml});
    if (!py.waitForFinished(test::WaitLimitMs) || py.exitCode() != 0) {
        Error = QString::fromUtf8(py.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// The total of the row Label below the heading Block of the report's table.
double MonthReportTotal(const QStringList& Lines, const QString& Block, const QString& Label, QChar Delim)
{
    bool inBlock = false;
    for (const QString& l : Lines) {
        QStringList cells = l.split(Delim);
        for (QString& c : cells) c = c.trimmed();
        cells.removeAll(QString());
        if (cells.isEmpty()) continue;
        if (cells.size() == 1) inBlock = cells.front() == Block;
        else if (inBlock && cells.front() == Label) return QLocale(QLocale::English).toDouble(cells.at(1));
    }
    return NAN;
}

class ExampleCalculate : public test::TStartedPlantTest {
protected:
    ExampleCalculate() : TStartedPlantTest(QStringLiteral("examplecalc")) {}
};

TEST_F(ExampleCalculate, CalculateShowsTheMonthlyFiguresThatTheTestRunWrites)
{
    const QString built = QCoreApplication::applicationDirPath() +
                          QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/DistrictHeating.kxpx");
    ASSERT_TRUE(QFileInfo(built).isFile()) << built.toStdString();
    const QString testRunDir = test::NewTempFolder(QStringLiteral("quanttest"));
    const QString forTestRun = testRunDir + QStringLiteral("/DistrictHeating.kxpx");
    ASSERT_TRUE(QFile::copy(built, forTestRun));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    test::StartProgramWithoutDisplay(p, {QStringLiteral("-QuantTest"), forTestRun}, testRunDir + "/settings.kxreg");
    ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    QString error;
    const QJsonObject expected = QuantTestFigures(testRunDir + QLatin1Char('/') + QLatin1String(QuantTestResultXmlName), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The program as a person starts it on a copy of the example, "Calculate" clicked.
    FDir = test::NewTempFolder(QStringLiteral("examplecalc"));
    const QString project = FDir + QStringLiteral("/DistrictHeating.kxpx");
    ASSERT_TRUE(QFile::copy(built, project));
    TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
    ASSERT_EQ(test::StartProgram(FStartup, {project}), 0);
    test::TakeOutTheProductionReports();
    FForm = std::make_unique<TKXMainForm>();
    FForm->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(FForm->CurrentFile(), project);
    TKVMain* alt = CurrentKVMain();
    ASSERT_NE(alt, nullptr);
    QToolButton* calculate = FForm->findChild<QToolButton*>(QStringLiteral("bbtnCalculate"));
    ASSERT_NE(calculate, nullptr);
    const int runs = ProgramCalculationRuns();
    calculate->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(ProgramCalculationRuns(), runs + 1);
    EXPECT_FALSE(alt->CalcDataChanged());
    EXPECT_EQ(FForm->Ribbon()->ActiveTabCaption(), QStringLiteral("Reports"));
    // The annual report shows; the monthly one opens from its button without calculating.
    ASSERT_NE(alt->ReportFormByID(200), nullptr);
    EXPECT_TRUE(alt->ReportFormByID(200)->GotData());
    FForm->Ribbon()->Action(QStringLiteral("bbtEnergyMonthly"))->trigger();
    EXPECT_EQ(ProgramCalculationRuns(), runs + 1);
    TKVBaseReportForm* month = alt->ReportFormByID(300);
    ASSERT_NE(month, nullptr);
    ASSERT_TRUE(month->GotData());
    const QStringList lines = month->ClipBoardData()->Lines();
    const QChar delim = month->ClipBoardData()->delim;
    const double heat = MonthReportTotal(lines, QStringLiteral("Heat"), QStringLiteral("Production [MWh]"), delim);
    const double gas = MonthReportTotal(lines, QStringLiteral("Gas"), QStringLiteral("Consumption [MWh]"), delim);
    ASSERT_TRUE(expected.contains(QStringLiteral("FuelProd/Heat"))) << QJsonDocument(expected).toJson().toStdString();
    ASSERT_TRUE(expected.contains(QStringLiteral("FuelCon/Gas"))) << QJsonDocument(expected).toJson().toStdString();
    // The report shows a tenth of a MWh.
    EXPECT_NEAR(heat, expected[QStringLiteral("FuelProd/Heat")].toDouble(), 0.051) << lines.join('\n').toStdString();
    EXPECT_NEAR(gas, expected[QStringLiteral("FuelCon/Gas")].toDouble(), 0.051) << lines.join('\n').toStdString();
}

}  // namespace
}  // namespace kx
