// The project set-up items of the ribbon as a user works them: clicks, choices and
// typing in the started program's main window, over a project of three alternatives
// whose second keeps its own project identification.
#include "app/ProjectIDInterpretor.h"
#include "app/ui/BarItemHelpers.h"
#include "app/ui/EconomyRibbon.h"
#include "app/ui/ExternCondRibbon.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/ProjectIDRibbon.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "foundation/KXVerRegDM.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Drives the project set-up editors through real widget events and checks what reaches the data of
// three alternatives. A test picks, types or clicks in an editor, reads the result back through
// Pid(), Ext() and Eco(), and often saves and reopens to see that it lasts. Which alternative an
// edit starts from depends on the global current one, so a test that switches it also calls
// Refresh() and later switches back. Values written straight into the data need Refresh() before
// the editors show them. The tests after this fixture's cover the ribbon framework, the combo
// helpers and the quick-access lines on their own.
class ProjectSetupRibbon : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // Runs first because everything below works on FForm and its open project.
        MainWindowFiles::SetUp();
        FForm->CreateAlternative(false, 0);
        FForm->CreateAlternative(false, 0);
        // Fatal on purpose: the tests index items 0 to 2, and googletest skips the test body after
        // a fatal failure in SetUp().
        ASSERT_EQ(KVMainList().Count(), 3);
        SetCurrentKVMain(KVMainList().Items(0));
        // From here on a project identification edit made in the reference passes alternative 1
        // by, while alternative 2 follows it. The mark concerns the identification alone; currency
        // and period edits still reach all three.
        Pid(1).SetModifiedInAlternative(true);
        // Wide enough that no group of the tab collapses to its drop-down: these tests are
        // about the data behind the fields (RibbonTest and the ribbon journeys about the
        // groups' sizes).
        FForm->resize(6000, 800);
        FForm->Ribbon()->ActivateTab(QStringLiteral("Project Setup"));
        // Qt gives a widget the keyboard focus only while its window is active, and both Type()
        // and the price index steps call setFocus().
        QApplication::setActiveWindow(FForm.get());
        // Comes last so that the editors start from the state set up above.
        Refresh();
    }
    // Alt is 0 for the reference, 1 for the alternative with its own identification and 2 for the
    // one that follows. Fetch the object anew after SaveAndReopen() instead of keeping the
    // reference, since the project is loaded again there.
    static TProjectID& Pid(int Alt) { return *ProjectIDOf(*KVMainList().Items(Alt)); }
    static TExtCond& Ext(int Alt) { return *ExtCondOf(*KVMainList().Items(Alt)); }
    static TecoExtCondBaseData& Eco(int Alt) { return *EconomyRootOf(*KVMainList().Items(Alt)); }
    TKXBarEditItem* Item(const char* Name)
    {
        auto* item = FForm->findChild<TKXBarEditItem*>(QLatin1String(Name));
        // EXPECT and not ASSERT, because the fatal macros can stand only in functions that return
        // void; the name in the message tells which item was not found.
        EXPECT_NE(item, nullptr) << Name;
        return item;
    }
    // What the main window runs after a data window closed.
    void Refresh()
    {
        // The four actions stand for the four data windows, so one call brings all groups of the
        // tab up to date whichever data a test has changed.
        for (const char* a : {"acProjectIDClosed", "acExternCondClosed", "acEconomyClosed", "acFinanceClosed"})
            FForm->Ribbon()->Action(QLatin1String(a))->trigger();
    }
    // Picks the entry from the drop-down list with the mouse.
    static void Choose(TKXBarEditItem* Item, const QString& Text)
    {
        auto* combo = qobject_cast<QComboBox*>(Item->Editor());
        // A fatal failure leaves this helper alone; the calling test goes on with its next line.
        ASSERT_NE(combo, nullptr);
        // findText() matches the whole text and its case by default, so an entry such as " 15
        // Minutes" has to be given with its leading space. A missing entry yields -1 and fails the
        // next check.
        const int i = combo->findText(Text);
        ASSERT_GE(i, 0) << Text.toStdString();
        // The popup is opened and clicked instead of calling setCurrentIndex(), because a choice
        // by the user also emits activated(), which a programmatic change does not.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The entry's rectangle is worked out from the popup's layout, so the popup has to be on
        // screen before the click is aimed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        // Item views take mouse events on their viewport. When the choice raises a question, its
        // dialog runs inside this click, so a test must call DriveModal() beforehand.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(i, 0)).center());
    }
    // Types into the field, replacing its text; Enter when asked.
    static void Type(TKXBarEditItem* Item, const QString& Text, bool Enter = false)
    {
        QLineEdit* line = qobject_cast<QLineEdit*>(Item->Editor());
        // The editor is either a plain line edit or a combo box; a combo box that is not editable
        // has no line edit and fails the check below.
        if (auto* combo = qobject_cast<QComboBox*>(Item->Editor())) line = combo->lineEdit();
        ASSERT_NE(line, nullptr);
        line->setFocus();
        // With everything selected, the first key typed replaces the old text. An empty Text sends
        // no key and so leaves the old text standing.
        line->selectAll();
        QTest::keyClicks(line, Text);
        if (Enter) QTest::keyClick(line, Qt::Key_Return);
    }
    static void Click(TKXBarEditItem* Item)
    {
        auto* box = qobject_cast<QCheckBox*>(Item->Editor());
        ASSERT_NE(box, nullptr);
        // click() toggles the box and emits clicked() as a user's click does, which setChecked()
        // would not; on a disabled box it does nothing.
        box->click();
    }
    // Confirm: the change asks first and gets OK.
    void SetModule(TModuleTypes Module, bool Confirm = false)
    {
        // Confirm fits a change that raises a question, such as OPERATION to FINANCE. The answer
        // is arranged before the choice, because the dialog blocks inside Choose().
        if (Confirm) {
            test::DriveModal([](QWidget* Box) { test::ClickButton(Box, QStringLiteral("OK")); });
            Choose(Item("bcbCalcModule"), ModuleTypeName(Module));
        } else {
            // The guard lives to the end of this block and so spans the whole choice, for changes
            // expected to raise no question, such as DESIGN to FINANCE.
            test::TNoModalGuard noQuestion;
            Choose(Item("bcbCalcModule"), ModuleTypeName(Module));
        }
        Refresh();
    }
    // Saved and opened again in the window; the reference current afterwards.
    void SaveAndReopen()
    {
        const QString file = FDir + "/setup.kxpx";
        KVMainList().Save(file, false);
        // The file already holds the data, so the changed mark is taken away before the window is
        // told to close the project.
        FForm->UnMarkDataChanged();
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(file, false));
        // The callers go on to read alternatives 1 and 2 by index, so all three must have come
        // back from the file.
        ASSERT_EQ(KVMainList().Count(), 3);
    }
};

TEST_F(ProjectSetupRibbon, ModuleChangesAskFirstAndFollowThePeriodRule)
{
    SetModule(OPERATION);
    // The module reaches alternative 1 too, although its identification is its own; other
    // identification edits, such as the solver, leave it out.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Pid(i).OperationModuleSelected()) << i;
    EXPECT_EQ(Item("bcbCalcModule")->TextValue(), "OPERATION");
    // The period runs from 15 March 2023 to 14 March 2025, 730 days, which is longer than
    // OPERATION allows, so a run of the period rule shows in the end date.
    Ext(0).SetCalcStart(EncodeDate(2023, 3, 15));
    Ext(0).SetCalcEnd(EncodeDate(2025, 3, 14));

    // Cancel: the module stays and the operation period rule runs once more.
    test::DriveModal([](QWidget* Box) {
        EXPECT_TRUE(ModalText(Box).contains("change from \"Operation\" to another module"));
        test::ClickButton(Box, QStringLiteral("Cancel"));
    });
    Choose(Item("bcbCalcModule"), "DESIGN");
    EXPECT_EQ(Item("bcbCalcModule")->TextValue(), "OPERATION");
    EXPECT_TRUE(Pid(0).OperationModuleSelected());
    EXPECT_EQ(Ext(0).GetCalcStart(), EncodeDate(2023, 3, 15));
    // Twelve months from the kept start: 15 March 2023 gives 15 March 2024 in place of 14 March
    // 2025. The start keeps its day because the module is still OPERATION.
    EXPECT_EQ(Ext(0).GetCalcEnd(), EncodeDate(2024, 3, 15));

    // OK: every alternative takes the module; the start goes to the first of its month.
    test::DriveModal([](QWidget* Box) { test::ClickButton(Box, QStringLiteral("OK")); });
    Choose(Item("bcbCalcModule"), "DESIGN");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Pid(i).DesignModuleSelected()) << i;
    EXPECT_EQ(Ext(0).GetCalcStart(), EncodeDate(2023, 3, 1));
    // The end follows the moved start: 1 March 2023 plus a year.
    EXPECT_EQ(Ext(0).GetCalcEnd(), EncodeDate(2024, 3, 1));

    // A loan in the third alternative alone makes the simpler module ask.
    SetModule(FINANCE);
    TKVMain& third = *KVMainList().Items(2);
    TKVSubData* eco = third.SubDataById(800);
    TKVSubData* financing = nullptr;
    // Looks for the financing node by the type of its data. An entry without base data casts to
    // null and is passed over, and a missing economy node ends the loop at once.
    for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
        if (dynamic_cast<TEcoFinanceBaseData*>(eco->SubData().Items(i).BaseData())) financing = &eco->SubData().Items(i);
    ASSERT_NE(financing, nullptr);
    ASSERT_NE(third.NewData(financing, 0, true, "New", "Financing", "TFinancingData", "TEconomyFinancingform", nullptr),
              nullptr);
    // The current alternative is still the first, which has no loan, so this question shows that
    // the check looks through the other alternatives as well.
    test::DriveModal([](QWidget* Box) {
        EXPECT_TRUE(ModalText(Box).contains("to a simpler module"));
        test::ClickButton(Box, QStringLiteral("Cancel"));
    });
    Choose(Item("bcbCalcModule"), "DESIGN");
    // FINANCE is the module that the data reports through InvestModuleSelected().
    EXPECT_TRUE(Pid(0).InvestModuleSelected());

    SaveAndReopen();
    EXPECT_TRUE(Pid(2).InvestModuleSelected());
    EXPECT_EQ(Item("bcbCalcModule")->TextValue(), "FINANCE");
}

TEST_F(ProjectSetupRibbon, SolversNotInstalledAreListedAndRefused)
{
    SetGurobiLocalPath(QString());
    SetCplexLocalPath(QString());
    // The solver list is filled again by this action, after the two paths have been changed.
    FForm->Ribbon()->Action(QStringLiteral("acOptionsClosed"))->trigger();
    TKXBarEditItem* solver = Item("bcbSolver");
    EXPECT_EQ(solver->Items(), QStringList({"HiGHS", "CBC", "Gurobi (not installed)", "CPLEX (not installed)"}));

    auto* method = FForm->findChild<QToolButton*>("bbCalcMethod");
    ASSERT_NE(method, nullptr);
    // The caption is set to something else by hand, so that finding "MILP" below proves that the
    // solver choice rewrote it.
    method->defaultAction()->setText("Analytic");
    Choose(solver, "CBC");
    EXPECT_EQ(method->text(), "MILP");
    EXPECT_EQ(Pid(0).SolverEngine(), solvEngCbc);
    EXPECT_EQ(Pid(1).SolverEngine(), solvEngHiGHS) << "modified in its alternative";
    EXPECT_EQ(Pid(2).SolverEngine(), solvEngCbc);

    // Filled by the handler while Choose() is still running, so it can be read as soon as that
    // call returns.
    QString told;
    test::DriveModal([&told](QWidget* Box) {
        told = ModalText(Box);
        test::ClickButton(Box, QStringLiteral("OK"));
    });
    Choose(solver, "Gurobi (not installed)");
    EXPECT_TRUE(told.contains("Gurobi is not installed. Set its path under Main settings -> Solver.")) << told.toStdString();
    // A refused choice puts the box back to the engine that is stored.
    EXPECT_EQ(solver->TextValue(), "CBC");
    EXPECT_EQ(Pid(0).SolverEngine(), solvEngCbc);

    // An external set-up that no longer exists leaves the box as it was.
    Pid(0).SetSolverEngine(solvEngExternal);
    Pid(0).SetSolverEngineExternalHandle(4711);
    Refresh();
    EXPECT_EQ(solver->TextValue(), "CBC");
}

TEST_F(ProjectSetupRibbon, TypedNumbersArePostedAndBadOnesAreNotStored)
{
    // The field shows per cent and the data holds a fraction: 0.5 becomes 0.005, and the 0.01 set
    // further down reads as "1". No Enter is sent, so the value is stored by the typing itself.
    Type(Item("ceGap"), "0.5");
    EXPECT_DOUBLE_EQ(Pid(0).MilpCbcRatio(), 0.005);
    EXPECT_DOUBLE_EQ(Pid(2).MilpCbcRatio(), 0.005);
    EXPECT_DOUBLE_EQ(Pid(1).MilpCbcRatio(), 0.01);
    Pid(0).SetMilpCbcRatio(0.01);
    // The setter above changes the data alone; the field takes the new value here.
    Refresh();
    EXPECT_EQ(qobject_cast<QLineEdit*>(Item("ceGap")->Editor())->text(), "1");

    Type(Item("spnMaxCalcTime"), "300");
    EXPECT_EQ(Pid(0).MilpMaxSec(), 300);
    // Text that is no number leaves the stored 300 alone, and the field reads 300 again.
    Type(Item("spnMaxCalcTime"), "abc");
    EXPECT_EQ(Pid(0).MilpMaxSec(), 300);
    EXPECT_DOUBLE_EQ(Item("spnMaxCalcTime")->NumberValue(), 300);
    // A negative number of days does not get through: the data and the field both read 0
    // afterwards.
    Type(Item("spnExtendDays"), "-3");
    EXPECT_EQ(Pid(0).ExtendTSDays(), 0);
    EXPECT_DOUBLE_EQ(Item("spnExtendDays")->NumberValue(), 0);

    // These three edits are made in the reference and mostly read back in alternative 2, before
    // and after reopening, so they cover following the reference as well as the file.
    Click(Item("bchbIgnoreWarn"));
    Choose(Item("bcbOptimisationPeriod"), "Year");
    Click(Item("bchbHydraulicTrans"));
    EXPECT_TRUE(Pid(2).IncludeTransmissionConstraints());
    // The command becomes available through the transmission box ticked just above, and must still
    // be so once the project has been loaded again.
    EXPECT_TRUE(FForm->Ribbon()->Action("bbtnSitesOverview")->isEnabled());
    // The units of measure belong to the project's settings.
    auto* units = FForm->findChild<QComboBox*>("bcbProjectMeassuringUnits");
    ASSERT_NE(units, nullptr);
    ASSERT_GE(units->count(), 2);
    // Changing the index in code is enough here, as the test is about the stored setting and not
    // about the popup.
    units->setCurrentIndex(1);
    // The setting is held twice, as a value and as its name, and both have to change together.
    EXPECT_EQ(Settings()->UnitTemplate, tutkW);
    EXPECT_EQ(Settings()->UnitTemplateStr, "tutkW");
    SaveAndReopen();
    EXPECT_EQ(Settings()->UnitTemplate, tutkW);
    // The combo box belongs to the main window, which stays open while the project is closed and
    // loaded, so the pointer found earlier still serves.
    EXPECT_EQ(units->currentIndex(), 1);
    EXPECT_TRUE(FForm->Ribbon()->Action("bbtnSitesOverview")->isEnabled());
    EXPECT_EQ(Pid(0).MilpMaxSec(), 300);
    EXPECT_TRUE(Pid(2).MilpIgnoreMaxRunTimeExceed());
    EXPECT_EQ(Pid(2).OptimizationPeriodLength(), oplYear);
    EXPECT_TRUE(Item("bchbIgnoreWarn")->EditValue().toBool());
    EXPECT_EQ(Item("bcbOptimisationPeriod")->TextValue(), "Year");
}

TEST_F(ProjectSetupRibbon, AStepChangeReachesTheAlternativesThatFollowTheReference)
{
    TKXBarEditItem* step = Item("bcbCalcLength");
    ASSERT_EQ(step->Items().size(), 12);
    // The entries begin with a space, which is part of the text that Choose() and TextValue() work
    // with.
    EXPECT_EQ(step->Items().back(), " 60 Minutes");
    EXPECT_EQ(step->TextValue(), " 60 Minutes");
    Choose(step, " 15 Minutes");
    EXPECT_EQ(Pid(0).CalcPeriodLengthMinutes(), 15);
    EXPECT_EQ(Pid(1).CalcPeriodLengthMinutes(), 60);
    EXPECT_EQ(Pid(2).CalcPeriodLengthMinutes(), 15);

    // In the alternative with its own project identification the change stays there.
    SetCurrentKVMain(KVMainList().Items(1));
    // Fills the step box from alternative 1, which still has 60 minutes; until then it shows the
    // 15 of the reference.
    Refresh();
    Choose(step, " 30 Minutes");
    EXPECT_EQ(Pid(1).CalcPeriodLengthMinutes(), 30);
    EXPECT_EQ(Pid(0).CalcPeriodLengthMinutes(), 15);
    EXPECT_EQ(Pid(2).CalcPeriodLengthMinutes(), 15);
    // Back to the reference, whose 15 minutes the box is expected to show after reopening.
    SetCurrentKVMain(KVMainList().Items(0));

    SaveAndReopen();
    EXPECT_EQ(Pid(0).CalcPeriodLengthMinutes(), 15);
    EXPECT_EQ(Pid(1).CalcPeriodLengthMinutes(), 30);
    EXPECT_EQ(Item("bcbCalcLength")->TextValue(), " 15 Minutes");
}

TEST_F(ProjectSetupRibbon, SynchronisingAsksAndNoKeepsTheOwnIdentification)
{
    SetCurrentKVMain(KVMainList().Items(2));
    Refresh();
    TKXBarEditItem* sync = Item("bchbSyncWithRef");
    EXPECT_TRUE(sync->EditValue().toBool());
    // Taking the tick away raises no question, since nothing is lost: the alternative just gets an
    // identification of its own.
    Click(sync);
    EXPECT_TRUE(Pid(2).ModifiedInAlternative());
    test::DriveModal([](QWidget* Box) {
        EXPECT_TRUE(ModalText(Box).contains("will be lost when synchronizing to reference"));
        test::ClickButton(Box, QStringLiteral("No"));
    });
    Click(sync);
    EXPECT_TRUE(Pid(2).ModifiedInAlternative());
    // The click had already ticked the box; answering No has to take the tick away again so that
    // it agrees with the data.
    EXPECT_FALSE(sync->EditValue().toBool());

    // Makes the two identifications differ. Without this the equality after Yes could hold even if
    // nothing had been copied.
    Pid(2).SetMilpMaxSec(999);
    test::DriveModal([](QWidget* Box) { test::ClickButton(Box, QStringLiteral("Yes")); });
    Click(sync);
    EXPECT_FALSE(Pid(2).ModifiedInAlternative());
    EXPECT_EQ(Pid(2).MilpMaxSec(), Pid(0).MilpMaxSec());
}

TEST_F(ProjectSetupRibbon, EconomyItemsFollowTheCurrencyAndTheModule)
{
    SetModule(FINANCE);
    // Written straight into the data, so the list meets a currency that was not picked from it; it
    // has to appear there exactly once.
    Eco(0).SetCurrency("SEK");
    Refresh();
    TKXBarEditItem* currency = Item("bcbCurrency");
    ASSERT_GE(currency->Items().size(), 4);
    EXPECT_EQ(currency->Items().mid(0, 3), QStringList({"EUR", "DKK", "$"}));
    EXPECT_EQ(currency->Items().count("SEK"), 1);
    EXPECT_EQ(currency->TextValue(), "SEK");

    // A code of the user's own reaches every alternative and the cash account's text.
    Type(currency, "NOK", true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Eco(i).Currency(), "NOK") << i;
    EXPECT_TRUE(currency->Items().contains("NOK"));
    TKXBarEditItem* cash = Item("ceCashAccount");
    Type(cash, "1250");
    // Read from alternative 1, though typed in the reference: the identification mark does not
    // hold back economy values.
    EXPECT_DOUBLE_EQ(FinanceBaseOf(*KVMainList().Items(1))->OpeningCashAccount(), 1250);
    EXPECT_TRUE(cash->DisplayText().endsWith(" NOK")) << cash->DisplayText().toStdString();
    EXPECT_TRUE(Item("lbCashAccountDate")->Caption().startsWith("at "));
    EXPECT_FALSE(FForm->Ribbon()->FindGroup("Project Setup", "Financing")->isHidden());

    // A price index is offered once the user enters the field, and its id is stored.
    TKVMain& ref = *KVMainList().Items(0);
    TKVSubData* indexes = GetExtCondCalc()->GetIndexSubData();
    ASSERT_NE(indexes, nullptr);
    TKVBaseData* index = ref.NewData(indexes, 20, true, "New", "Index", "TIndexData", "TEconomyIndexForm", nullptr);
    ASSERT_NE(index, nullptr);
    // The name is what the drop-down lists, so it is set before the field is entered.
    ref.SetName(ref.GetSubData(index), "Prices", false, false, true);
    TKXBarEditItem* inflation = Item("bcbInterest");
    // The list takes in the new index when the field gets the focus, which needs an active window;
    // otherwise Choose() might not find "Prices".
    QApplication::setActiveWindow(FForm.get());
    inflation->Editor()->setFocus();
    Choose(inflation, "Prices");
    EXPECT_EQ(inflation->TextValue(), "Prices") << inflation->Items().join(",").toStdString();
    // The unique id is compared, so the result does not hang on the entry's name or its place in
    // the list.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Eco(i).IndexID(), index->UniqueID()) << i;
    // Deleting the only index leaves "(Select index)" and no index id.
    ref.DelData(ref.GetSubData(index), false);
    // No Refresh() comes before this check: the deletion itself has to bring the field and the
    // stored id up to date.
    EXPECT_EQ(inflation->TextValue(), "(Select index)");
    EXPECT_EQ(Eco(0).IndexID(), 0u);
    // An index id that no index has shows "(Select index)".
    Eco(0).SetIndexID(12345);
    // This does more than fill the field: the id 12345, which matches no index, is also reset to 0
    // in the data.
    Refresh();
    EXPECT_EQ(inflation->TextValue(), "(Select index)");
    EXPECT_EQ(Eco(0).IndexID(), 0u);

    Type(Item("spnDiscount"), "4.5");
    SaveAndReopen();
    EXPECT_EQ(Eco(2).Currency(), "NOK");
    // The rate is stored in the unit it is typed in, 4.5, unlike the gap field with its division
    // by 100.
    EXPECT_DOUBLE_EQ(Eco(2).CalcRate(), 4.5);
    EXPECT_DOUBLE_EQ(FinanceBaseOf(*KVMainList().Items(0))->OpeningCashAccount(), 1250);
    EXPECT_EQ(Item("bcbCurrency")->TextValue(), "NOK");

    // DESIGN: the currency and "Define Key Figures" alone, and no financing.
    SetModule(DESIGN);
    QStringList shown;
    for (QWidget* w : FForm->Ribbon()->FindGroup("Project Setup", "Economy")->Items())
        if (!w->isHidden()) shown << w->objectName();
    EXPECT_EQ(shown, QStringList({"bcbCurrency", "bbtEcoKeyFigures"}));
    EXPECT_TRUE(FForm->Ribbon()->FindGroup("Project Setup", "Financing")->isHidden());
}

TEST_F(ProjectSetupRibbon, ThePlanningPeriodFromTheRibbonReachesEveryAlternativeOnce)
{
    SetModule(DESIGN);
    int changes = 0;
    // Counts how often the change is announced. The new start differs in several parts of date and
    // time, yet it must be announced once and not per part or per alternative.
    QObject::connect(FForm->Ribbon()->Action(QStringLiteral("acExternalCondChange")), &QAction::triggered,
                     [&changes] { ++changes; });
    TKXBarEditItem* from = Item("deFromDate");
    auto* edit = qobject_cast<QDateTimeEdit*>(from->Editor());
    ASSERT_NE(edit, nullptr);
    // DESIGN drops the day and the time: 15 March 2030, 14:00 becomes 1 March 2030, and the end is
    // set to 1 March 2031.
    edit->setDateTime(QDateTime(QDate(2030, 3, 15), QTime(14, 0)));
    EXPECT_EQ(changes, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Ext(i).GetCalcStart(), EncodeDate(2030, 3, 1)) << i;
        EXPECT_EQ(Ext(i).GetCalcEnd(), EncodeDate(2031, 3, 1)) << i;
    }
    EXPECT_EQ(Item("deToDate")->NumberValue(), EncodeDate(2031, 3, 1));
    // In DESIGN the end is worked out from the start, so it can be read but not edited.
    EXPECT_FALSE(Item("deToDate")->isEnabled());

    // OPERATION keeps the day and time; a start after the end pushes the end on by an hour.
    SetModule(OPERATION);
    // Lies after the end of 1 March 2031 left by the DESIGN step, so the end has to move: 09:30 on
    // 10 June gives 10:30 the same day.
    const TDateTime later = EncodeDateTime(2031, 6, 10, 9, 30, 0, 0);
    edit->setDateTime(DateTimeToQDateTime(later));
    EXPECT_EQ(Ext(0).GetCalcStart(), later);
    // Date values count days, so 1.0 / 24 is an hour; the tolerance allows for rounding in the
    // fraction.
    EXPECT_NEAR(Ext(2).GetCalcEnd(), later + 1.0 / 24, 1e-9);
    EXPECT_EQ(Item("deFromDate")->DisplayFormat(), "ddddd hh:nn");

    // FINANCE: ten years and two days show the tenth entry of the years list.
    SetModule(FINANCE, true);
    EXPECT_EQ(Ext(0).GetCalcStart(), EncodeDate(2031, 6, 1));
    // 120 months from 1 June 2031 is 1 June 2041, and two days more give 3 June. The list still
    // settles on ten years, which is index 9 counted from zero.
    Ext(0).SetCalcEnd(IncMonth(Ext(0).GetCalcStart(), 120) + 2);
    Refresh();
    EXPECT_EQ(BarComboItemIndex(*Item("bcbToDate")), 9);
    // FINANCE offers a list of years in place of the end date.
    EXPECT_TRUE(Item("deToDate")->isHidden());

    // A change of the holiday kind keeps the old region; a region chosen afterwards is stored.
    Choose(Item("bcbHolidays"), "German holidays");
    EXPECT_EQ(Ext(1).HolyDaysType(), hdtGerman);
    EXPECT_EQ(Ext(1).HolidayGermanState(), gshBadenWürttemberg);
    // The text comes from the same function as the display, so the test does not depend on how the
    // region is spelt.
    Choose(Item("bcbHolidayArea"), GermanStateDisplayText(gshBayern));
    EXPECT_EQ(Ext(1).HolidayGermanState(), gshBayern);

    SaveAndReopen();
    EXPECT_EQ(Ext(2).HolyDaysType(), hdtGerman);
    EXPECT_EQ(Ext(2).HolidayGermanState(), gshBayern);
    // Every change of the group writes the whole group: the FINANCE start went to all.
    EXPECT_EQ(Ext(1).GetCalcStart(), EncodeDate(2031, 6, 1));
    // The end of 3 June 2041 was set in the reference alone; the holiday choices carried it to the
    // others.
    EXPECT_EQ(Ext(1).GetCalcEnd(), Ext(0).GetCalcEnd());
    EXPECT_EQ(Item("bcbHolidays")->TextValue(), "German holidays");
}

// The module rules on their own, over the same three alternatives.
TEST_F(ProjectSetupRibbon, ModuleRulesForThePeriodAndTheWarnings)
{
    // A case gives the module held, the module asked for and the period before and after the rule
    // has run.
    struct TPeriodCase {
        TModuleTypes Current, Asked;
        TDateTime Start, End, NewStart, NewEnd;
    };
    const TDateTime s = EncodeDate(2023, 3, 15), e = EncodeDate(2025, 3, 14);
    // From DESIGN, FINANCE moves the start to the first of the month and keeps the end, DESIGN
    // sets a full year from the moved start, and OPERATION keeps the day but ends twelve months
    // on. Leaving OPERATION for FINANCE shortens the period as well, so its end becomes 1 March
    // 2024. The last case spans the leap year 2024.
    const TPeriodCase periods[] = {
        {DESIGN, FINANCE, s, e, EncodeDate(2023, 3, 1), e},
        {DESIGN, DESIGN, s, e, EncodeDate(2023, 3, 1), EncodeDate(2024, 3, 1)},
        {DESIGN, OPERATION, s, e, s, EncodeDate(2024, 3, 15)},
        {OPERATION, FINANCE, s, e, EncodeDate(2023, 3, 1), EncodeDate(2024, 3, 1)},
        // Exactly 366 days stay.
        {DESIGN, OPERATION, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1), EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)},
    };
    TProjectIDInterpretor& rules = GetProjectIDInterpretor();
    for (const TPeriodCase& c : periods) {
        // Sets the module without running the period rule, so a case starts from its own dates and
        // not from those the one before has left.
        SetModuleFlag(Pid(0), c.Current);
        Ext(0).SetCalcStart(c.Start);
        Ext(0).SetCalcEnd(c.End);
        rules.UpdateProjectModule(c.Asked);
        EXPECT_EQ(Ext(0).GetCalcStart(), c.NewStart) << ModuleTypeName(c.Current).toStdString() << " to "
                                                     << ModuleTypeName(c.Asked).toStdString();
        EXPECT_EQ(Ext(0).GetCalcEnd(), c.NewEnd) << ModuleTypeName(c.Current).toStdString() << " to "
                                                 << ModuleTypeName(c.Asked).toStdString();
    }

    // Puts the current module into the reference first, because the check compares the module
    // asked for with the one held. Returns an empty text when no warning is raised.
    auto warning = [&rules](TModuleTypes Current, TModuleTypes Asked) {
        SetModuleFlag(Pid(0), Current);
        TWarningFlagVars wf = TWarningFlagVars::create(Asked, false, QString());
        rules.CheckForWarningFlags(wf);
        return wf.warningFlag ? wf.warningStr : QString();
    };
    EXPECT_EQ(warning(DESIGN, FINANCE), "");
    EXPECT_EQ(warning(DESIGN, OPERATION), "");
    EXPECT_TRUE(warning(OPERATION, ACCOUNTING).contains("from \"Operation\""));
    EXPECT_EQ(warning(OPERATION, OPERATION), "");
    // Items in one alternative only: a loan in the third, then an investment in the second.
    auto add = [](int Alt, const char* Category, const char* Class, const char* Form) {
        // Finds the category by its form class name and adds one item below it. The result is
        // false when the category is not there, so the callers assert it.
        TKVMain& alt = *KVMainList().Items(Alt);
        TKVSubData* eco = alt.SubDataById(800);
        for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
            if (eco->SubData().Items(i).FormClassName == QLatin1String(Category))
                return alt.NewData(&eco->SubData().Items(i), 0, true, "New", "Item", Class, Form, nullptr) != nullptr;
        return false;
    };
    SetModuleFlag(Pid(0), ACCOUNTING);
    // The trees of both alternatives are rebuilt for ACCOUNTING before add() searches them for the
    // financing and investment categories.
    RebuildTreesForModule(*KVMainList().Items(1));
    RebuildTreesForModule(*KVMainList().Items(2));
    ASSERT_TRUE(add(2, "TEcoFinanceBaseForm", "TFinancingData", "TEconomyFinancingform"));
    // The loan alone gives no warning on the way from ACCOUNTING to FINANCE; the investment added
    // below does, for its depreciations.
    EXPECT_EQ(warning(ACCOUNTING, FINANCE), "");
    EXPECT_TRUE(warning(FINANCE, DESIGN).contains("to a simpler module"));
    ASSERT_TRUE(add(1, "TEcoInvestBaseForm", "TInvestmentData", "TEconomyInvestmentform"));
    EXPECT_TRUE(warning(ACCOUNTING, FINANCE).contains("Depreciations will be lost"));
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0)) << "the current alternative is given back";

    // A module written in another alternative stays there.
    SetModuleFlag(Pid(0), FINANCE);
    SetModuleFlag(Pid(1), FINANCE);
    SetModuleFlag(Pid(2), FINANCE);
    SetCurrentKVMain(KVMainList().Items(2));
    // Called while alternative 2 still reads FINANCE, ahead of the change to OPERATION, and with
    // that alternative already current.
    rules.setPreModuleSelection();
    SetModuleFlag(Pid(2), OPERATION);
    rules.WriteModuleDataToKVMain(Pid(2));
    EXPECT_TRUE(Pid(0).InvestModuleSelected());
    EXPECT_TRUE(Pid(1).InvestModuleSelected());
    EXPECT_TRUE(Pid(2).OperationModuleSelected());
    // The current alternative is global, so the reference is put back.
    SetCurrentKVMain(KVMainList().Items(0));
}

// --- the framework and the quick-access toolbar ------------------------------------------------

class TTestTab : public TRibbonTabInstance {
public:
    // Has to equal the id given to RibbonTabInstanceOf(); the test first makes sure that no tab is
    // registered under it.
    int32_t TabID() const override { return 4242; }
};

TEST_F(MainWindowFiles, RibbonTabGroupsFindTheirItemsAndTabsAreMadeOnce)
{
    EXPECT_EQ(FindRibbonTabInstance(4242), nullptr);
    // The first request makes the tab and the second returns the same object, which the comparison
    // of addresses shows.
    TTestTab& tab = RibbonTabInstanceOf<TTestTab>(4242);
    EXPECT_EQ(&RibbonTabInstanceOf<TTestTab>(4242), &tab);

    TKXRibbon ribbon;
    TKXRibbonGroup* g = ribbon.Group("Tab", "Group");
    auto* box = new TKXBarEditItem(TBarEditKind::ekCheckBox, "bchbStartUp", "Start Up", g);
    g->AddItem(box);
    auto* label = new TKXBarEditItem(TBarEditKind::ekLabel, "", "filler", g);
    g->AddItem(label);
    int calls = 0;
    // The callback runs for one alternative at a time, so a single edit raises the count by
    // KVMainList().Count(). It tests the updating flag itself.
    auto group = std::make_unique<TSyncRibbonControlsGroup>(g, [&](TKVMain&) {
        if (!tab.currentlyUpdatingValues) ++calls;
    });
    // Names are matched without regard to case; a name that the group does not have throws instead
    // of returning null.
    EXPECT_EQ(group->BindItem("BCHBSTARTUP", true, 0), box);
    EXPECT_THROW(group->BindItem("bchbGone", true, 0), ERibbonItemMissing);
    group->EnableItems(false);
    // The label was never bound, so EnableItems() has to work through the ribbon group's items and
    // not just the bound ones.
    EXPECT_FALSE(label->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    // Ownership passes to the tab; group is empty afterwards and must not be used again.
    tab.AddControlGroup(std::move(group));
    box->SetEditValue(true);
    EXPECT_EQ(calls, KVMainList().Count());
    {
        // The flag lasts as long as this object, hence the braces: the edit inside them must leave
        // the count as it was.
        TUpdatingValues updating(tab);
        box->SetEditValue(false);
    }
    EXPECT_EQ(calls, KVMainList().Count());
    // Destroys the tab and the group it owns, so the tab reference is dead from here on, while the
    // ribbon and its items live on.
    FreeRibbonTabInstances();
    EXPECT_EQ(FindRibbonTabInstance(4242), nullptr);
    // The item no longer calls into the freed group.
    box->SetEditValue(true);
}

TEST(BarComboItems, IndexesOutsideTheListAndEmptyValues)
{
    TKXBarEditItem combo(TBarEditKind::ekCombo, "bcbTest", "");
    BarComboAddItems(combo, {"", "a", "b"});
    EXPECT_EQ(BarComboItemIndex(combo), -1) << "an empty value, although the list holds an empty entry";
    // With three entries the valid indexes are 0 to 2, so -1 and 3 are the nearest ones outside
    // and give an empty text.
    for (int i : {-1, 3}) EXPECT_EQ(BarComboItemText(combo, i), "") << i;
    SetBarComboItemIndex(combo, 2);
    EXPECT_EQ(combo.TextValue(), "b");
    EXPECT_TRUE(BarComboHasValidValue(combo));
    // An index past the end clears the value instead of keeping "b".
    SetBarComboItemIndex(combo, 7);
    EXPECT_EQ(combo.TextValue(), "");
}

TEST_F(MainWindowFiles, QuickAccessLinksAreStoredWithTheirVisibility)
{
    TKXRibbon& r = *FForm->Ribbon();
    QToolBar bar;
    for (const char* name : {"acOpen", "acClose", "acCalculator"}) bar.addAction(r.Action(name));
    // Hides the link in this toolbar alone; the action is shared with the rest of the ribbon.
    SetQuickAccessLinkVisible(bar, bar.actions()[1], false);
    EXPECT_TRUE(r.Action("acClose")->isVisible()) << "the command itself stays";
    SaveQuickAccessToolbar("QuickAccessTest", bar);
    QStringList lines;
    ReadRegStringListForProduct("QuickAccessTest", lines);
    // A line holds the action's name and its visibility, -1 for shown and 0 for hidden. The hidden
    // link is stored too, so that it keeps its place.
    EXPECT_EQ(lines, QStringList({"acOpen,-1", "acClose,0", "acCalculator,-1"}));

    // A fresh toolbar gets the three links at its end; names nobody has change nothing.
    WriteRegStringListForProduct("QuickAccessTest", lines + QStringList({"acGone,-1", "acSave", "acSave,maybe"}));
    QToolBar fresh;
    fresh.addAction(r.Action("acSave"));
    LoadQuickAccessToolbar("QuickAccessTest", fresh, r);
    QStringList got;
    for (QAction* a : fresh.actions())
        got << QuickAccessLinkItem(a)->objectName() + (QuickAccessLinkVisible(a) ? "+" : "-");
    // The toolbar's own acSave stays first, single and visible: a line without a visibility, or
    // with a word that is neither true nor false, is passed over.
    EXPECT_EQ(got, QStringList({"acSave+", "acOpen+", "acClose-", "acCalculator+"}));
    // Lines read back: visibility as a number or a word.
    TQuickAccessItem item;
    // Any number but 0 means visible, so 5 counts like -1, and the words are read without regard
    // to case.
    for (const auto& [line, visible] : {std::pair{"a,5", true}, {"a,TRUE", true}, {"a,false", false}, {"a,0", false}}) {
        ASSERT_TRUE(TQuickAccessItem::create(line, item)) << line;
        EXPECT_EQ(item.isVisible, visible) << line;
    }

    // The older ini file is read once, into the settings.
    const QString ini = FDir + "/QuickAccess.ini";
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // The older form has no visibility, so its two entries come out as shown, with -1.
    f.write("[QuickAccess]\nCount=2\nItem0=acCalculator\nItem1=acOpen\n");
    f.close();
    EXPECT_EQ(QuickAccessLines("QuickAccessOld", ini), QStringList({"acCalculator,-1", "acOpen,-1"}));
    // With the file gone, the same answer from the second call can come only from the settings
    // that the first call wrote.
    QFile::remove(ini);
    EXPECT_EQ(QuickAccessLines("QuickAccessOld", ini), QStringList({"acCalculator,-1", "acOpen,-1"}));
}

}  // namespace
}  // namespace kx
