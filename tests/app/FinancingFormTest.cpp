// The financing form in the started program: clicking a financing node shows it in its
// form, edits reach the item when another node is clicked, the payment preview follows;
// the shared validators and the fiscal-year labels.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "document/ui/KVMainDataForms.h"
#include "document/ui/kALODataModule.h"
#include "document/ui/KVBaseForm.h"
#include "economy/EconomyFinancingData.h"
#include "economy/ui/EconomyFinancingForm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/DateUtils.h"
#include "platform/registry/RegistryStore.h"
#include "economy/ui/EcoFinanceBaseForm.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/NumFormat.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/app/StartedProgram.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QTranslator>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Each validator returns the text to display, whether it replaced the input, and a message. The
// table holds finished results, so all validators have run before the first comparison, and a
// failure prints the index of its case.
TEST(SharedEditors, ValidatorsReplaceWhatTheyRefuse)
{
    // A local copy, so the program's own settings stay untouched. With these separators "1.234,5"
    // reads as 1234.5; cases that pass no settings use the validator's default.
    TFormatSettings de = FormatSettings();
    de.ThousandSeparator = QLatin1Char('.');
    de.DecimalSeparator = QLatin1Char(',');
    de.DateSeparator = QLatin1Char('.');
    de.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    struct TCase {
        TValidation V;
        bool Replaced;
        QString Value, Message;
    };
    // Replacement and message are independent. A percentage beyond a limit is set to that limit
    // (100.5 becomes 100, -1 becomes 0), while text that is no number becomes 0. Zero passes the
    // positive-only check. 2024 is a leap year, so 29 February stands and 30 February gives an
    // empty text. The formula check never replaces in these cases: 2147483647, the largest 32-bit
    // integer, passes silently, while 3000000000 and the smallest, -2147483648, keep their text
    // but bring the range message.
    const std::vector<TCase> cases = {
        {ValidateFloat1(QStringLiteral("1.234,5"), de), false, QStringLiteral("1.234,5"), QString()},
        {ValidateFloat1(QStringLiteral("12a")), true, QStringLiteral("0"),
         QStringLiteral("Invalid value: 12a , only numbers allowed")},
        {ValidateFloat1PositiveOnly(QStringLiteral("-0.1")), true, QStringLiteral("0"),
         QStringLiteral("Only positive value allowed")},
        {ValidateFloat1PositiveOnly(QStringLiteral("0")), false, QStringLiteral("0"), QString()},
        {ValidateFloat1PositiveOnly(QStringLiteral("1.234,5"), de), false, QStringLiteral("1.234,5"), QString()},
        {ValidateFloat1PositiveOnly(QStringLiteral("abc")), true, QStringLiteral("0"), QStringLiteral("Invalid")},
        {ValidatePercentage(QStringLiteral("abc")), true, QStringLiteral("0"), QStringLiteral("Invalid")},
        {ValidatePercentage(QStringLiteral("100.5")), true, QStringLiteral("100"),
         QStringLiteral("Upper boundary of 100 exceeded")},
        {ValidatePercentage(QStringLiteral("-1")), true, QStringLiteral("0"),
         QStringLiteral("Lower boundary of 0 exceeded")},
        {ValidatePercentage(QStringLiteral("100")), false, QStringLiteral("100"), QString()},
        {ValidateDate(QStringLiteral("no date")), true, QString(), QStringLiteral("Invalid date")},
        {ValidateDate(QStringLiteral("29.02.2024"), de), false, QStringLiteral("29.02.2024"), QString()},
        {ValidateDate(QStringLiteral("30.02.2024"), de), true, QString(), QStringLiteral("Invalid date")},
        {ValidateFormulaText(QStringLiteral("-2147483648")), false, QStringLiteral("-2147483648"),
         QStringLiteral("Priority out of range")},
        {ValidateFormulaText(QStringLiteral("2147483647")), false, QStringLiteral("2147483647"), QString()},
        {ValidateFormulaText(QStringLiteral("3000000000")), false, QStringLiteral("3000000000"),
         QStringLiteral("Priority out of range")},
        {ValidateFormulaText(QStringLiteral("max(1;2)")), false, QStringLiteral("max(1;2)"), QString()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].V.Replaced, cases[i].Replaced) << i;
        EXPECT_EQ(cases[i].V.DisplayValue, cases[i].Value) << i;
        EXPECT_EQ(cases[i].V.Message, cases[i].Message) << i;
        // Error stays false even for refused input; a refusal shows only in Replaced and Message.
        EXPECT_FALSE(cases[i].V.Error) << i;
    }
}

// In English the noun's first letter is lowered inside the caption, but "CO2 method" keeps its
// capitals. In German the noun goes in unchanged. An empty noun leaves the "%s" standing.
TEST(SharedEditors, MenuCaptionsFollowTheLanguage)
{
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Add new %s"), QStringLiteral("Financing"), QStringLiteral("enu")),
              QStringLiteral("Add new financing"));
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Add new %s"), QStringLiteral("CO2 method"), QStringLiteral("enu")),
              QStringLiteral("Add new CO2 method"));
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Neu %s"), QStringLiteral("Finanzierung"), QStringLiteral("deu")),
              QStringLiteral("Neu Finanzierung"));
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Add new %s"), QString(), QStringLiteral("enu")),
              QStringLiteral("Add new %s"));
}

// The list starts with an empty label for the opening row, so two years give three entries. A year
// starting in July touches two calendar years and is written "2020/2021"; one starting in January
// needs just "2020".
TEST(FinancingForm, FiscalYearLabelsAndFirstOfMonth)
{
    EXPECT_EQ(FinancingFiscalYearLabels(EncodeDate(2020, 7, 1), 2),
              (QStringList{QString(), QStringLiteral("2020/2021"), QStringLiteral("2021/2022")}));
    EXPECT_EQ(FinancingFiscalYearLabels(EncodeDate(2020, 1, 1), 2),
              (QStringList{QString(), QStringLiteral("2020"), QStringLiteral("2021")}));
    // Both sides go through DateToStr, so the check holds whatever date format is set.
    EXPECT_EQ(FirstOfMonthText(DateToStr(EncodeDate(2021, 3, 17))), DateToStr(EncodeDate(2021, 3, 1)));
}

// The program with its main window; a project of the finance module, whose economy has
// the "Financing" category.
class StartedFinancingForm : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it provides the started window and the project that
        // the next line changes.
        MainWindowFiles::SetUp();
        SelectFinanceModule(*KVMainList().Items(0));
    }
    // GetProjectIDCalc() takes no argument and works on the current alternative, so Alt is made
    // current before the flags are set. The tree is rebuilt last, since the flags decide which
    // nodes it has.
    static void SelectFinanceModule(TKVMain& Alt)
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetDesignModuleSelected(false);
        pid->SetOperationModuleSelected(false);
        pid->SetBudgetModuleSelected(false);
        pid->SetInvestModuleSelected(true);
        Alt.InitializeDataTree(true);
    }
    // Reports a missing data window with EXPECT, because gtest's ASSERT cannot be used in a
    // function that returns a value. The caller may therefore get null, which Click checks for.
    TKXDataMainForm* View(TKVMain& Alt)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt));
        EXPECT_NE(dm, nullptr);
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    // Finds the category by the form class of its node, not by its caption, so the language does
    // not matter. The result is null when the economy node 800 is missing, since the loop
    // condition tests it, or when no child matches.
    static TKVSubData* FinancingCategory(TKVMain& Alt)
    {
        TKVSubData* eco = Alt.SubDataById(800);
        for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
            if (eco->SubData().Items(i).FormClassName == QLatin1String("TEcoFinanceBaseForm")) return &eco->SubData().Items(i);
        return nullptr;
    }
    // Looks at the first child alone: the result is null for a missing or empty category, and also
    // when that child holds something other than a TFinancingData.
    static TFinancingData* FirstLoan(TKVMain& Alt)
    {
        TKVSubData* c = FinancingCategory(Alt);
        return c && c->SubData().Count() > 0 ? dynamic_cast<TFinancingData*>(c->SubData().Items(0).BaseData()) : nullptr;
    }
    // A failed ASSERT in this helper leaves the helper, not the test that called it, so callers
    // still check the form they expect afterwards.
    void Click(TKXDataMainForm* Dm, TKVSubData* Node)
    {
        ASSERT_NE(Dm, nullptr);
        ASSERT_NE(Node, nullptr);
        // The model is synchronised first so that a node added since the last click can be found;
        // an unknown node would give an invalid index.
        Dm->DataTreeModel()->Sync();
        const QModelIndex i = Dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        Dm->DataTree()->setCurrentIndex(i);
        Dm->TreeView1Click();
    }
    // "Add new financing" of the category's item menu, the dialog answered with OK.
    TFinancingData* AddLoanFromTheMenu(TKVMain& Alt)
    {
        Click(View(Alt), FinancingCategory(Alt));
        TKVBaseForm* menu = DataTreeMenuForm();
        EXPECT_NE(dynamic_cast<TEcoFinanceBaseForm*>(menu), nullptr);
        if (!menu) return nullptr;
        bool sawForm = false;
        // The answer must be set up before the menu entry is triggered, because the modal dialog
        // holds up trigger() until it is closed. The lambda writes to sawForm by reference, which
        // is fine as the variable outlives that call.
        test::DriveModal([&](QWidget* Dialog) {
            sawForm = Dialog->findChild<TEconomyFinancingform*>() != nullptr;
            test::ClickButton(Dialog, QStringLiteral("OK"));
        });
        menu->MenuItem(QStringLiteral("AddItem"))->trigger();
        EXPECT_TRUE(sawForm) << "the new item opens in its own form in the dialog";
        // Returns the category's first loan, which is the new one only if the category was empty
        // before.
        return FirstLoan(Alt);
    }
};

// Follows one loan through its whole life: added by menu, edited in the form, written to the item
// on leaving the node, saved, closed, loaded and shown again. The values are checked at each
// stage, so a failure tells which step lost them.
TEST_F(StartedFinancingForm, AddedFromTheCategoryEditedSavedAndReopened)
{
    TKVMain& alt = *KVMainList().Items(0);
    TKXDataMainForm* dm = View(alt);
    ASSERT_NE(FinancingCategory(alt), nullptr) << "the finance module's economy holds the financing category";
    TFinancingData* loan = AddLoanFromTheMenu(alt);
    ASSERT_NE(loan, nullptr);
    TKVSubData* loanNode = alt.GetSubData(loan);
    Click(dm, loanNode);
    auto* form = dynamic_cast<TEconomyFinancingform*>(ActiveDataForm(alt));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FKVSubData, loanNode);
    // A new item: one disbursement at the calculation start, one fee of the first unit and time.
    const TDateTime start = GetExtCondCalc()->CalcStartTime();
    ASSERT_EQ(form->tvDisbursements->rowCount(), 1);
    EXPECT_EQ(form->tvDisbursements->item(0, 0)->text(), DateToStr(start));
    ASSERT_EQ(form->tvFeeGrid->rowCount(), 1);
    EXPECT_EQ(form->tvFeeGrid->item(0, 1)->text(), QStringLiteral("at each disbursement"));
    EXPECT_FALSE(form->tvFeeGrid->item(0, 3)->text().isEmpty()) << "the currency unit";
    form->cboLoanType->setCurrentIndex(0);              // nominal loan
    form->cbLoanAmortizationType->setCurrentIndex(0);   // serial
    form->opfLoanPeriodYears->setValue(4);
    form->opfAnnualInterest->setValue(5);
    form->cboPaymentsprYear->setCurrentIndex(0);  // once a year
    // A date typed on the 17th becomes the 1st of its month.
    const TDateTime first = StartOfTheMonth(IncMonth(start, 2));
    // With a start of 1 January, first is 1 March and the typed date 17 March; the cell must jump
    // back to 1 March as soon as the text is set.
    form->tvDisbursements->item(0, 0)->setText(DateToStr(IncDay(first, 16)));
    EXPECT_EQ(form->tvDisbursements->item(0, 0)->text(), DateToStr(first));
    form->tvDisbursements->item(0, 1)->setText(QStringLiteral("1000"));
    // The preview: the opening row and four yearly payments of a serial loan, 250 each
    // plus 5 % on what is left (independent arithmetic: 1000, 750, 500, 250 remain).
    ASSERT_EQ(form->tvPayments->rowCount(), 5);
    EXPECT_EQ(form->tvPayments->item(0, 0)->text(), QStringLiteral("at opening"));
    // The expected interest is 5 % of the balance before each payment: 1000 gives 50, 750 gives
    // 37.5, 500 gives 25 and 250 gives 12.5. The tolerance of 0.5 allows for cells that show
    // rounded amounts.
    const double interest[] = {50, 37.5, 25, 12.5};
    for (int r = 1; r <= 4; ++r) {
        // The thousand separator is taken out of the cell text first, because StrToFloat reads
        // plain numbers and not grouped ones.
        EXPECT_EQ(StrToFloat(form->tvPayments->item(r, 4)->text().remove(FormatSettings().ThousandSeparator)), 250) << r;
        EXPECT_NEAR(StrToFloat(form->tvPayments->item(r, 3)->text().remove(FormatSettings().ThousandSeparator)),
                    interest[r - 1], 0.5)
            << r;
    }
    // Nothing is left to pay after the fourth payment.
    EXPECT_EQ(form->tvPayments->item(4, 5)->text(), QStringLiteral("0"));
    // Removing the fee refreshes the preview as well.
    form->tvFeeGrid->setCurrentCell(0, 0);
    // The fee row was made current just before, so that the button has a row to remove. The
    // payment rows must survive the refresh.
    form->btnRemoveFee->click();
    EXPECT_EQ(form->tvFeeGrid->rowCount(), 0);
    EXPECT_EQ(form->tvPayments->rowCount(), 5);

    // Another node: the edits are written first.
    Click(dm, FinancingCategory(alt));
    // These read the item itself, not the form, so they prove that leaving the node wrote the
    // editors back. The disbursement must carry the corrected first of the month, not the typed
    // 17th.
    EXPECT_EQ(loan->Amortization(), atSerial);
    EXPECT_EQ(loan->LoanPeriodYears(), 4);
    EXPECT_DOUBLE_EQ(loan->AnnualInterest(), 5);
    EXPECT_EQ(loan->PaymentsprYear(), 1);
    ASSERT_EQ(loan->Disbursement().Count(), 1);
    EXPECT_DOUBLE_EQ(loan->Disbursement().Times()[0], first);
    EXPECT_DOUBLE_EQ(loan->Disbursement().ValuesArray()[0], 1000);
    EXPECT_EQ(loan->Fee().Count(), 0);
    // Kept by value, because the comparison comes after the project has been closed and loan must
    // not be read any more.
    const uint32_t id = loan->UniqueID();

    // Saved, closed and opened again: the values are in the file.
    FChoose = FDir + "/financing.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    // After closing, the first alternative has no loan, which shows that the one found after
    // loading came from the file.
    EXPECT_EQ(FirstLoan(*KVMainList().Items(0)), nullptr);
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    // Fetched anew: alt and the loan pointer belong to the project that was closed.
    TKVMain& again = *KVMainList().Items(0);
    TFinancingData* stored = FirstLoan(again);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->UniqueID(), id);
    EXPECT_EQ(stored->LoanType(), ltNominalLoan);
    EXPECT_EQ(stored->Amortization(), atSerial);
    EXPECT_EQ(stored->LoanPeriodYears(), 4);
    EXPECT_DOUBLE_EQ(stored->AnnualInterest(), 5);
    EXPECT_EQ(stored->PaymentsprYear(), 1);
    ASSERT_EQ(stored->Disbursement().Count(), 1);
    EXPECT_DOUBLE_EQ(stored->Disbursement().Times()[0], first);
    EXPECT_DOUBLE_EQ(stored->Disbursement().ValuesArray()[0], 1000);
    EXPECT_EQ(stored->Fee().Count(), 0);
    // And the reopened item shows in its form as it was left.
    Click(View(again), again.GetSubData(stored));
    auto* reopened = dynamic_cast<TEconomyFinancingform*>(ActiveDataForm(again));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->opfLoanPeriodYears->value(), 4);
    EXPECT_EQ(reopened->tvDisbursements->item(0, 0)->text(), DateToStr(first));
    EXPECT_EQ(reopened->tvPayments->rowCount(), 5);
}

// The same grant runs through two calculation periods, one starting in July and one in January, so
// the labels have to follow the period and not what the form showed before.
TEST_F(StartedFinancingForm, AGrantsReleaseIsLabelledByFiscalYear)
{
    TKVMain& alt = *KVMainList().Items(0);
    TKXDataMainForm* dm = View(alt);
    TFinancingData* grant = AddLoanFromTheMenu(alt);
    ASSERT_NE(grant, nullptr);
    struct TCase {
        TDateTime Start;
        QStringList Labels;
    };
    const TCase cases[] = {
        {EncodeDate(2020, 7, 1), {"2020/2021", "2021/2022", "2022/2023"}},
        {EncodeDate(2020, 1, 1), {"2020", "2021", "2022"}},
    };
    for (const TCase& c : cases) {
        TExtCond* ext = GetExtCondCalc()->GetData();
        ext->SetCalcStart(c.Start);
        // 36 months give exactly three years, matching the three labels of each case.
        ext->SetCalcEnd(IncMonth(c.Start, 36));
        // Passes the changed period on before the form is opened, as the form takes its year
        // labels from it.
        alt.RootDataRegister().UpdateInternalData(0, 0);
        Click(dm, alt.GetSubData(grant));
        auto* form = dynamic_cast<TEconomyFinancingform*>(ActiveDataForm(alt));
        ASSERT_NE(form, nullptr);
        form->cboLoanType->setCurrentIndex(4);  // grant
        // isVisibleTo asks whether the widget would show if the form did, so the result does not
        // depend on the windows around it. For a grant the depreciation group takes the place of
        // the payment preview.
        EXPECT_TRUE(form->gbDepreciation->isVisibleTo(form));
        EXPECT_FALSE(form->tvPayments->isVisibleTo(form));
        form->tvDisbursements->item(0, 0)->setText(DateToStr(c.Start));
        form->tvDisbursements->item(0, 1)->setText(QStringLiteral("3000"));
        form->rgDepreciationType->setCurrentIndex(0);  // linear
        form->opfDepreciationPeriodYears->setValue(3);
        // One opening row and three years, which is why row r below is compared with label r - 1.
        ASSERT_EQ(form->tvDepreciation->rowCount(), 4) << DateToStr(c.Start).toStdString();
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(form->tvDepreciation->item(r, 0)->text(), c.Labels[r - 1]);
            // 3000 released evenly over three years.
            EXPECT_EQ(form->tvDepreciation->item(r, 1)->text(), QStringLiteral("1,000").replace(',', FormatSettings().ThousandSeparator)) << r;
        }
        // Leaving the node writes the form to the grant. It also means the next case opens the
        // grant's form afresh from another node.
        Click(dm, FinancingCategory(alt));
        EXPECT_EQ(grant->LoanType(), ltGrant);
        EXPECT_EQ(grant->DepreciationType(), dtLinear);
        EXPECT_EQ(grant->DepreciationPeriodYears(), 3);
    }
}

// Checks captions and visibility in the item menu and in the bar menu made from it, then the
// captions of a second form set up while a translator reports German.
TEST_F(StartedFinancingForm, TheItemMenuInEnglishAndGerman)
{
    TKVMain& alt = *KVMainList().Items(0);
    Click(View(alt), FinancingCategory(alt));
    TKVBaseForm* menu = DataTreeMenuForm();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->MenuItem("AddItem")->text(), QStringLiteral("Add new financing"));
    EXPECT_EQ(menu->MenuItem("LoadItem")->text(), QStringLiteral("Load financing"));
    // The category is neither copied, deleted nor saved; the reference has nothing to
    // synchronise with.
    for (const char* hidden : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem", "Synchronizetoreference1",
                               "DesynchronizeFromReference", "ResetUniqueID", "meSaveAsJson"})
        EXPECT_FALSE(menu->MenuItem(QLatin1String(hidden))->isVisible()) << hidden;
    EXPECT_TRUE(menu->MenuItem("Open1")->isVisible());
    // The bar menu copies the entries with their state.
    menu->PopupMenuPopup(nullptr);
    // Hidden entries and separators are left out, so the list holds just what a user could choose,
    // in menu order.
    QStringList shown;
    for (QAction* a : menu->BarPopupMenu()->actions())
        if (a->isVisible() && !a->isSeparator()) shown << a->text();
    EXPECT_EQ(shown, (QStringList{"Open", "Add new financing", "Load financing"}));

    // In German the noun goes in as it is.
    class TGerman : public QTranslator {
    public:
        QString translate(const char* Context, const char* Source, const char*, int) const override
        {
            return QLatin1String(Context) == QLatin1String("Setting") && QLatin1String(Source) == QLatin1String("Eng")
                       ? QStringLiteral("Deu")
                       : QString();
        }
        // With nothing loaded the base class reports itself empty, and Qt does not treat an empty
        // translator as a full installation.
        bool isEmpty() const override { return false; }
    } german;
    QCoreApplication::installTranslator(&german);
    // A separate form is made while the translator is active, as its captions are built during
    // set-up. The smart pointer owns it, because it belongs to no window.
    std::unique_ptr<TKVBaseForm> de(CreateDataForm(QStringLiteral("TEcoFinanceBaseForm")));
    // The node is set before the menu is built, since the entries take their noun and state from
    // it.
    de->FKVSubData = FinancingCategory(alt);
    de->SetUpMenuLocal();
    // Taken out before the checks, so a failure cannot leave the rest of the program running in
    // German.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(de->MenuItem("AddItem")->text(), QStringLiteral("Add new Financing"));
    EXPECT_EQ(de->MenuItem("LoadItem")->text(), QStringLiteral("Load Financing"));
}

// Works with two alternatives in one project: the first is the reference, the second gets the
// copy. The copy is detached, changed, offered for synchronisation, kept with No and reset with
// Yes; last comes an item that the reference does not know.
TEST_F(StartedFinancingForm, EachAlternativeEditsInItsOwnWindowAndSynchronisesWithTheReference)
{
    TKVMain& ref = *KVMainList().Items(0);
    TKVMain& second = *FForm->CreateAlternative(false, 0);
    // The second alternative needs the finance module before the loan is added, or it would have
    // no category to receive the copy.
    SelectFinanceModule(second);
    SetCurrentKVMain(&ref);
    TFinancingData* loan = AddLoanFromTheMenu(ref);
    ASSERT_NE(loan, nullptr);
    // 3 is the reference's value throughout. The alternative later holds 9, so the two sides can
    // be told apart.
    loan->SetAnnualInterest(3);
    TFinancingData* copy = FirstLoan(second);
    ASSERT_NE(copy, nullptr) << "an item added in the reference comes to the alternative";
    // The shared id is what ties the copy to its reference item; it must also survive the
    // synchronisation below.
    ASSERT_EQ(copy->UniqueID(), loan->UniqueID());

    // The alternative's item shows in the alternative's own data window.
    SetCurrentKVMain(&second);
    TKXDataMainForm* dm2 = View(second);
    Click(dm2, second.GetSubData(copy));
    auto* form2 = dynamic_cast<TEconomyFinancingform*>(ActiveDataForm(second));
    ASSERT_NE(form2, nullptr);
    EXPECT_EQ(form2->FKVSubData, second.GetSubData(copy));
    // The form has to sit inside the second alternative's data window and not inside the
    // reference's.
    EXPECT_TRUE(dm2->isAncestorOf(form2));
    EXPECT_FALSE(FForm->DataFormOf(&ref)->isAncestorOf(form2));
    // Detached from the reference first, then changed here.
    ASSERT_EQ(DataTreeMenuForm(), form2);
    EXPECT_FALSE(form2->MenuItem("Synchronizetoreference1")->isVisible());
    ASSERT_TRUE(form2->MenuItem("DesynchronizeFromReference")->isVisible());
    form2->MenuItem("DesynchronizeFromReference")->trigger();
    // Detaching alone marks the item as modified, before any value differs. The mark is what swaps
    // the two menu entries.
    EXPECT_TRUE(copy->ModifiedInAlternative());
    form2->opfAnnualInterest->setValue(9);
    // Moving to the category writes the 9 from the editor to the copy; the reference's loan must
    // stay at 3.
    Click(dm2, FinancingCategory(second));
    EXPECT_DOUBLE_EQ(copy->AnnualInterest(), 9);
    EXPECT_DOUBLE_EQ(loan->AnnualInterest(), 3) << "the reference keeps its value";

    // The changed item offers the synchronisation; No keeps the change, Yes takes the reference's.
    Click(dm2, second.GetSubData(copy));
    TKVBaseForm* menu = DataTreeMenuForm();
    ASSERT_EQ(menu, form2);
    QAction* sync = menu->MenuItem("Synchronizetoreference1");
    ASSERT_TRUE(sync->isVisible());
    EXPECT_FALSE(menu->MenuItem("DesynchronizeFromReference")->isVisible());
    QString asked;
    // Reads the question's text before answering, since the dialog is gone once the button is
    // clicked.
    test::DriveModal([&](QWidget* Question) {
        if (auto* text = Question->findChild<QLabel*>(QStringLiteral("lMsg"))) asked = text->text();
        test::ClickButton(Question, QStringLiteral("No"));
    });
    sync->trigger();
    EXPECT_TRUE(asked.contains(QStringLiteral("All changes done to %1 in this alternative will be lost").arg(copy->GetDataName())))
        << asked.toStdString();
    EXPECT_DOUBLE_EQ(copy->AnnualInterest(), 9);
    EXPECT_TRUE(copy->ModifiedInAlternative());
    // A new answer is set up for the second trigger, this time accepting the loss of the changes.
    test::DriveModal([](QWidget* Question) { test::ClickButton(Question, QStringLiteral("Yes")); });
    sync->trigger();
    EXPECT_DOUBLE_EQ(copy->AnnualInterest(), 3);
    EXPECT_FALSE(copy->ModifiedInAlternative());
    EXPECT_EQ(copy->UniqueID(), loan->UniqueID());
    // The window shows the synchronised item, and leaving it does not write the old value back.
    EXPECT_DOUBLE_EQ(form2->opfAnnualInterest->value(), 3);
    Click(dm2, FinancingCategory(second));
    EXPECT_DOUBLE_EQ(copy->AnnualInterest(), 3);

    // An item of the alternative alone is not found in the reference: a note, no question.
    TKVBaseData* own = second.NewData(FinancingCategory(second), 0, true, QStringLiteral("New"),
                                      QStringLiteral("Financing"), QStringLiteral("TFinancingData"),
                                      QStringLiteral("TEconomyFinancingform"), nullptr);
    ASSERT_NE(own, nullptr);
    second.SetName(second.GetSubData(own), QStringLiteral("Own loan"), false, false, true);
    Click(dm2, second.GetSubData(own));
    ASSERT_EQ(DataTreeMenuForm(), form2);
    ASSERT_TRUE(form2->MenuItem("Synchronizetoreference1")->isVisible());
    QString told;
    QStringList buttons;
    test::DriveModal([&](QWidget* Note) {
        if (auto* text = Note->findChild<QLabel*>(QStringLiteral("lMsg"))) told = text->text();
        // The button captions are collected while the dialog is open; a lone OK shows that nothing
        // was asked.
        buttons = test::ButtonCaptions(Note);
        test::ClickButton(Note, QStringLiteral("OK"));
    });
    form2->MenuItem("Synchronizetoreference1")->trigger();
    EXPECT_EQ(told, QStringLiteral("\"Own loan\" is not found in the reference"));
    EXPECT_EQ(buttons, QStringList{"OK"}) << "a note, no question";
    // With nothing to take over, the item keeps its modified mark.
    EXPECT_TRUE(own->ModifiedInAlternative());
}

// The finance module given up for the design module takes the loan's node with it; the
// next update of the calculation-side objects must not read the freed loan.
TEST_F(StartedFinancingForm, AModuleSwitchThatDropsALoanLeavesNoStaleLoanBehind)
{
    TKVMain& alt = *KVMainList().Items(0);
    // The pointer is only checked and not kept, because the switch below frees the loan.
    ASSERT_NE(AddLoanFromTheMenu(alt), nullptr);
    TCurrentKVMainGuard guard;
    SetCurrentKVMain(&alt);
    TProjectIDCalc* calc = GetProjectIDCalc();
    TProjectID* pid = calc->GetData();
    // Runs once while the loan exists, so that the calculation side has taken it in before it
    // disappears.
    alt.RootDataRegister().UpdateInternalData(0, 0);
    pid->SetInvestModuleSelected(false);
    pid->SetDesignModuleSelected(true);
    // Rebuilding the tree for the new modules is the step that drops the category and its loan.
    alt.InitializeDataTree(true);
    EXPECT_EQ(FirstLoan(alt), nullptr) << "the design module has no financing";
    alt.RootDataRegister().UpdateInternalData(0, 0);
    // The second update starts from the state the first one left, so a reference kept past the
    // first would still be met here.
    alt.RootDataRegister().UpdateInternalData(0, 0);
}

}  // namespace
}  // namespace kx
