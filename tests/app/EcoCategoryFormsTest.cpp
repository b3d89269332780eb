// The economy's category windows in the started program: which categories each module
// shows, the payment categories' add commands (a payment opened in the payment editor's
// dialog, a group without one), the investments heading's menu, and a payment loaded
// from its single-item file shown by the payment editor.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/EcoCategoryForms.h"
#include "ecoforms/ui/EcoTaxationForms.h"
#include "ecoforms/ui/Economy.h"
#include "ecoforms/ui/EconomyInvestmentForm.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoInvestData.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "economy/EconomyData.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Drives the economy categories, the investment editor and the taxation editor through the running
// main window, and checks both what the forms show and what they write to the project. A test
// first selects a module, which rebuilds the data tree, then finds a category by the class name of
// its form and clicks it to get the form to work on. Edits stay in the form until its SetData
// writes them to the item. The two fixtures further down build on these helpers and each put one
// new item below a category. Everything works on the first project of the main window's list.
class EcoCategoryForms : public MainWindowFiles {
protected:
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    // Switches the project to one module: 1 is design, 2 investment, 3 operation and 5 budget. The
    // guard holds the current project only for this call, so callers that need Alt() to stay
    // current set it again afterwards.
    static void SelectModule(int32_t Code)
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt());
        TProjectID* pid = GetProjectIDCalc()->GetData();
        // Each flag is written from a comparison, so the module chosen before is switched off in
        // the same pass. Code 3 gives false, false, true, false.
        pid->SetDesignModuleSelected(Code == 1);
        pid->SetInvestModuleSelected(Code == 2);
        pid->SetOperationModuleSelected(Code == 3);
        pid->SetBudgetModuleSelected(Code == 5);
        // The categories depend on the flags, so the tree is rebuilt only after all four are set.
        Alt().InitializeDataTree(true);
    }
    static QStringList CategoryClasses()
    {
        // Gives the form classes of the direct children of node 800, in tree order. Without that
        // node the loop condition fails at once and the list stays empty.
        QStringList r;
        TKVSubData* eco = Alt().SubDataById(800);
        for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i) r << eco->SubData().Items(i).FormClassName;
        return r;
    }
    // Finds a category by its form class, not by its displayed name. The result is null when the
    // selected module does not show that category, so select the module first.
    static TKVSubData* Category(const char* FormClass)
    {
        TKVSubData* eco = Alt().SubDataById(800);
        for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
            if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
        return nullptr;
    }
    // Selects the node in the tree view and runs the tree's click handler, as a user's click
    // would. The checks are EXPECT and not ASSERT because gtest's ASSERT macros need a function
    // returning void; the explicit return below stops on null instead.
    TKVBaseForm* Click(TKVSubData* Node)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        EXPECT_NE(Node, nullptr);
        if (!dm || !Node) return nullptr;
        // An item added just before has to be in the model before its index is looked up, hence
        // the update and the sync ahead of IndexOf.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        EXPECT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
        // A category node has no page of its own: its window serves the item menu.
        TKVBaseForm* shown = ActiveDataForm(Alt());
        // The active form counts only if it belongs to the clicked node. Otherwise it may be the
        // page of an item opened earlier, and the form serving the item menu is returned.
        return shown && shown->FKVSubData == Node ? shown : DataTreeMenuForm();
    }
    static bool Visible(TKVBaseForm* Form, const char* Entry)
    {
        // The menu is set up first, so that the answer reflects the form's present state. An entry
        // that does not exist counts as not visible.
        Form->SetUpMenuLocal();
        QAction* a = Form->MenuItem(QLatin1String(Entry));
        return a && a->isVisible();
    }
};

TEST_F(EcoCategoryForms, CategoriesFollowTheSelectedModule)
{
    // Revenues and operating expenditures are expected in every module tried here; the other two
    // depend on the Money flag of the case.
    const QStringList all{"TEcoRevenuesBaseForm", "TEcoOperExpBaseForm", "TEcoInvestBaseForm", "TEcoFinanceBaseForm"};
    struct TCase {
        int32_t Module;
        bool Money;  // investments and financing shown
    };
    // The cases run in one project, so moving from module 3 to 2 also checks that categories
    // hidden before come back when the tree is rebuilt.
    for (const TCase& c : {TCase{1, false}, TCase{3, false}, TCase{2, true}, TCase{5, true}}) {
        SelectModule(c.Module);
        const QStringList got = CategoryClasses();
        for (const QString& f : all) {
            // For module 3 and TEcoInvestBaseForm, Money is false and the name contains "Invest",
            // so false is expected. TEcoRevenuesBaseForm contains neither word and is expected
            // whatever Money says.
            const bool expected = c.Money || (!f.contains(QLatin1String("Invest")) && !f.contains(QLatin1String("Finance")));
            EXPECT_EQ(got.contains(f), expected) << c.Module << " " << f.toStdString();
        }
    }
}

TEST_F(EcoCategoryForms, PaymentCategoriesAddAPaymentInTheDialogAndAGroupWithout)
{
    SelectModule(5);
    for (const char* cls : {"TEcoRevenuesBaseForm", "TEcoOperExpBaseForm"}) {
        SCOPED_TRACE(cls);
        TKVSubData* cat = Category(cls);
        ASSERT_NE(cat, nullptr);
        TKVBaseForm* form = Click(cat);
        ASSERT_NE(dynamic_cast<TEcoPaymentCategoryForm*>(form), nullptr);
        EXPECT_EQ(form->FormClassName(), QLatin1String(cls));
        EXPECT_EQ(form->EditBtn->text(), QStringLiteral("Add new payment/payment group"));
        EXPECT_TRUE(Visible(form, "AddPaymentItem"));
        EXPECT_TRUE(Visible(form, "AddPaymentGroupItem"));
        EXPECT_TRUE(Visible(form, "LoadItem"));
        // A category is a fixed heading: it takes new or loaded payments, but cannot itself be
        // copied, renamed, deleted or saved, and the general add command gives way to the two
        // specific ones.
        for (const char* hidden : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
            EXPECT_FALSE(Visible(form, hidden)) << hidden;
        // Hidden entries and separators are passed over, since only the first entry the user can
        // see matters.
        QString firstShown;
        for (QAction* a : form->PopupMenu()->actions())
            if (a->isVisible() && !a->isSeparator() && firstShown.isEmpty()) firstShown = a->objectName();
        EXPECT_EQ(firstShown, QStringLiteral("AddPaymentItem"));

        // New items are appended, so the old count is the index of the payment added next, and one
        // more is the index of the group.
        const int32_t before = cat->SubData().Count();
        bool inEditor = false;
        // The handler is set up before the command is triggered, because the modal dialog keeps
        // trigger() from returning until it is closed. The flag is captured by reference and read
        // after that.
        test::DriveModal([&](QWidget* Dialog) {
            inEditor = Dialog->findChild<TEconomy*>() != nullptr;
            test::ClickButton(Dialog, QStringLiteral("OK"));
        });
        form->MenuItem(QStringLiteral("AddPaymentItem"))->trigger();
        EXPECT_TRUE(inEditor) << "the new payment opens in the payment editor's dialog";
        ASSERT_EQ(cat->SubData().Count(), before + 1);
        auto* payment = dynamic_cast<TEconomyData*>(cat->SubData().Items(before).BaseData());
        ASSERT_NE(payment, nullptr);
        // Names are unique in the tree: the second category's payment is numbered.
        EXPECT_EQ(payment->GetDataName().section(QLatin1Char('_'), 0, 0), QStringLiteral("Payment"));
        EXPECT_EQ(payment->PaymentType(), ptPayment);
        EXPECT_EQ(cat->SubData().Items(before).FormClassName, QStringLiteral("TEconomy"));

        {
            // The guard lives only in this block, so it covers the group command alone and not the
            // payment dialog of the next category.
            test::TNoModalGuard noDialog;
            form->MenuItem(QStringLiteral("AddPaymentGroupItem"))->trigger();
        }
        ASSERT_EQ(cat->SubData().Count(), before + 2);
        auto* group = dynamic_cast<TEconomyData*>(cat->SubData().Items(before + 1).BaseData());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetDataName().section(QLatin1Char('_'), 0, 0), QStringLiteral("Payment group"));
        EXPECT_EQ(group->PaymentType(), ptPaymentGroup);
    }
}

TEST_F(EcoCategoryForms, InvestmentsHeadingAddsInvestments)
{
    SelectModule(2);
    auto* form = dynamic_cast<TEcoInvestBaseForm*>(Click(Category("TEcoInvestBaseForm")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->EditBtn->text(), QStringLiteral("Add new investment"));
    // These class names and the extension are the ones the file test below uses to save an
    // investment and load it back.
    EXPECT_EQ(form->DefDataClassName, QStringLiteral("TInvestmentData"));
    EXPECT_EQ(form->DefFormClassName, QStringLiteral("TEconomyInvestmentform"));
    EXPECT_EQ(form->FileExt, QStringLiteral("eiv"));
    EXPECT_TRUE(Visible(form, "AddItem"));
    EXPECT_TRUE(Visible(form, "LoadItem"));
    for (const char* hidden : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"}) EXPECT_FALSE(Visible(form, hidden)) << hidden;
}

TEST_F(EcoCategoryForms, PaymentLoadedFromItsFileOpensInThePaymentEditor)
{
    SelectModule(1);
    // The item is saved from one category and loaded into the other, so the file must not tie a
    // payment to the category it came from.
    TKVSubData* revenues = Category("TEcoRevenuesBaseForm");
    TKVSubData* opex = Category("TEcoOperExpBaseForm");
    ASSERT_NE(revenues, nullptr);
    ASSERT_NE(opex, nullptr);
    auto* source = dynamic_cast<TEcoPaymentCategoryForm*>(Click(revenues));
    ASSERT_NE(source, nullptr);
    // A group is used because adding one opens no dialog, so the call returns the new data
    // directly.
    TKVBaseData* made = source->AddPaymentGroupItemClick();
    ASSERT_NE(made, nullptr);
    // A name of its own tells the item apart from a freshly made default one. The loaded item
    // keeps it although the source is still in the tree.
    made->SetDataName(QStringLiteral("Heat sales"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("heat.eco"));
    Alt().SaveData(Alt().GetSubData(made), file);
    TKVSubData* loaded =
        Alt().LoadData(opex, file, true, true, QStringLiteral("TEconomyData"), QStringLiteral("TEconomy"), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->BaseData()->GetDataName(), QStringLiteral("Heat sales"));
    // The form class handed to LoadData decides what is expected here: a click on the loaded item
    // must open TEconomy.
    EXPECT_NE(dynamic_cast<TEconomy*>(Click(loaded)), nullptr);
}

// The investments window on an investment below "Investments".
class InvestmentsWindow : public EcoCategoryForms {
protected:
    TInvestmentData& NewInvestment(int32_t Module)
    {
        // The module has to be 2 or 5, since the investments category is missing in the others and
        // Category() would return the null that is dereferenced below. The current project is set
        // again because SelectModule does so only for its own duration.
        SelectModule(Module);
        SetCurrentKVMain(&Alt());
        auto& inv = examples::NewItem<TInvestmentData>(Alt(), *Category("TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                        QStringLiteral("Boiler"));
        // The form class is set on the tree node, not on the data; it names the editor that a
        // click on the node should open.
        Alt().GetSubData(&inv)->FormClassName = QStringLiteral("TEconomyInvestmentform");
        return inv;
    }
    TEconomyInvestmentform* Open(TInvestmentData& Inv)
    {
        // Null when the click shows another kind of form, so callers assert on the result before
        // using it.
        return dynamic_cast<TEconomyInvestmentform*>(Click(Alt().GetSubData(&Inv)));
    }
    // Setting the item's text raises the table's change signal, as an edit by the user does, so
    // the form reacts to it. The cell must already have an item.
    static void Type(QTableWidget* T, int Row, int Col, const QString& Text) { T->item(Row, Col)->setText(Text); }
    static double Cell(QTableWidget* T, int Row, int Col)
    {
        QString s = T->item(Row, Col)->text();
        s.remove(FormatSettings().ThousandSeparator);
        return s.toDouble();
    }
    static TDateTime Start() { return GetExtCondCalc()->CalcStartTime(); }
};

TEST_F(InvestmentsWindow, LinearTableIsTheEconomysBookValuesAndIsWrittenOnlyWhenTakenOver)
{
    TInvestmentData& inv = NewInvestment(5);
    TEconomyInvestmentform* form = Open(inv);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->gbDepreciation->isVisibleTo(form));
    // A new item: one line at the calculation start, amount 0.
    ASSERT_EQ(form->tvInvestments->rowCount(), 1);
    EXPECT_EQ(form->tvInvestments->item(0, 1)->text(), InvestmentDateText(Start()));
    EXPECT_EQ(Cell(form->tvInvestments, 0, 2), 0);

    // Button 0 is linear depreciation, 1 the declining balance (dtSaldo) and 2 user defined.
    form->rgTypeButtons->button(0)->click();
    form->opfDepreciationPeriodYears->setValue(4);
    Type(form->tvInvestments, 0, 2, QStringLiteral("100000"));
    // Linear over four years from the start: a quarter each year, nothing left after.
    QTableWidget* t = form->tvDepreciation;
    // (one row per fiscal year of the calculation period).
    ASSERT_GE(t->rowCount(), 2);
    // 100000 over four years is 25000 a year: row 1 leaves 75000 and row 4 leaves 0. The loop ends
    // at row 4 because the formula would give a negative remainder beyond it, and earlier if the
    // calculation period has fewer years.
    for (int r = 1; r < t->rowCount() && r <= 4; ++r) {
        EXPECT_NEAR(Cell(t, r, 2), 25000, 1) << r;
        EXPECT_NEAR(Cell(t, r, 3), 100000 - 25000.0 * r, 1) << r;
    }
    // Row 0 is the opening line: it has no date and no amount, and its remaining value is the cell
    // the user may edit. In the yearly rows below, linear depreciation locks the amounts.
    EXPECT_TRUE(t->item(0, 1)->text().isEmpty());
    EXPECT_TRUE(t->item(0, 2)->text().isEmpty());
    EXPECT_TRUE(t->item(0, 3)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(t->item(1, 2)->flags() & Qt::ItemIsEditable);
    // The same item through the economy's own calculation gives the same rows.
    TInvestmentData copy;
    // The calculation fills the depreciation rows of the item it is given, so it works on a copy
    // of the form's local data. Only those rows are compared, which is why one scratch series can
    // serve for all four outputs.
    copy.Assign(form->MyLocData());
    TTimeValue scratch;
    GetEconomyDataCalc()->CalcInvestmentValue(copy, true, {&scratch, &scratch, &scratch, &scratch});
    ASSERT_EQ(copy.Depreciation().Count(), t->rowCount());
    for (int r = 1; r < t->rowCount(); ++r) {
        EXPECT_NEAR(Cell(t, r, 2), copy.Depreciation().Items(r).Amount(), 0.5) << r;
        EXPECT_NEAR(Cell(t, r, 3), copy.Depreciation().Items(r).LeftForDepreciation, 0.5) << r;
    }
    EXPECT_EQ(inv.Investment().Count(), 0) << "the edited item waits for the take-over";

    // "User Defined" zeroes the amounts and makes them editable.
    form->rgTypeButtons->button(2)->click();
    for (int r = 1; r < t->rowCount(); ++r) {
        EXPECT_EQ(Cell(t, r, 2), 0) << r;
        EXPECT_TRUE(t->item(r, 2)->flags() & Qt::ItemIsEditable) << r;
    }
    form->rgTypeButtons->button(0)->click();
    EXPECT_FALSE(t->item(1, 2)->flags() & Qt::ItemIsEditable);

    // A date typed on the 15th stands for the 1st of its month.
    const TDateTime mid = EncodeDate(YearOf(Start()) + 1, 3, 15);
    Type(form->tvInvestments, 0, 1, DateToStr(mid));
    EXPECT_EQ(form->tvInvestments->item(0, 1)->text(), InvestmentDateText(mid));
    // Until this call the project's item is untouched; now the amount, the date moved to the first
    // of March, and the depreciation settings are written together.
    form->SetData();
    ASSERT_EQ(inv.Investment().Count(), 1);
    EXPECT_EQ(inv.Investment().Times()[0], EncodeDate(YearOf(Start()) + 1, 3, 1));
    EXPECT_EQ(inv.Investment().ValuesArray()[0], 100000);
    EXPECT_EQ(inv.DepreciationType(), dtLinear);
    EXPECT_EQ(inv.DepreciationPeriodYears(), 4);
    EXPECT_EQ(inv.IndexID(), 0u);
}

TEST_F(InvestmentsWindow, AnAmountThatIsNoNumberChangesNothing)
{
    TInvestmentData& inv = NewInvestment(5);
    // Stored before the editor opens, so the table starts with this line and the added one becomes
    // row index 1.
    inv.Investment().InsertTimeValue(Start(), 500);
    TEconomyInvestmentform* form = Open(inv);
    ASSERT_NE(form, nullptr);
    form->InvestmentsAddLine();
    Type(form->tvInvestments, 0, 2, QStringLiteral("700"));
    Type(form->tvInvestments, 1, 2, QStringLiteral("12x"));
    QString shown;
    test::DriveModal([&](QWidget* Dialog) {
        for (QLabel* l : Dialog->findChildren<QLabel*>()) shown += l->text();
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    // The message counts rows from 1, so the bad text in row index 1 is reported as "Row 2".
    EXPECT_FALSE(form->CheckDataBeforeClose());
    EXPECT_TRUE(shown.contains(QStringLiteral("Row 2"))) << shown.toStdString();
    // Called although the check failed: SetData has to refuse the whole table by itself, leaving
    // the stored 500 and not the 700 typed over it.
    form->SetData();
    ASSERT_EQ(inv.Investment().Count(), 1);
    EXPECT_EQ(inv.Investment().ValuesArray()[0], 500) << "not even the good first row is written";
}

TEST_F(InvestmentsWindow, OutsideTheBudgetModuleNoDepreciationIsKept)
{
    TInvestmentData& inv = NewInvestment(2);
    // Set before opening, so the item enters the form with a depreciation that SetData then has to
    // clear to dtNone.
    inv.SetDepreciationType(dtLinear);
    TEconomyInvestmentform* form = Open(inv);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->gbDepreciation->isVisibleTo(form));
    Type(form->tvInvestments, 0, 2, QStringLiteral("1000"));
    form->SetData();
    EXPECT_EQ(inv.DepreciationType(), dtNone);
    ASSERT_EQ(inv.Investment().Count(), 1);
    EXPECT_EQ(inv.Investment().ValuesArray()[0], 1000);
}

TEST_F(InvestmentsWindow, SavedToItsFileAndLoadedBackEqual)
{
    TInvestmentData& inv = NewInvestment(5);
    inv.Investment().InsertTimeValue(Start(), 2500);
    inv.SetDepreciationType(dtSaldo);
    // 12.5 has an exact binary form, so the exact comparison after loading is fair.
    inv.SetDepreciationSaldoPercentage(12.5);
    inv.SetOldRemainDep(300);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("boiler.eiv"));
    Alt().SaveData(Alt().GetSubData(&inv), file);
    // The source stays in the tree, so loading makes a second item; the checks read that one and
    // not the original.
    TKVSubData* loaded = Alt().LoadData(Category("TEcoInvestBaseForm"), file, true, true,
                                        QStringLiteral("TInvestmentData"), QStringLiteral("TEconomyInvestmentform"), false);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<TInvestmentData*>(loaded->BaseData());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->DepreciationType(), dtSaldo);
    EXPECT_EQ(back->DepreciationSaldoPercentage(), 12.5);
    EXPECT_EQ(back->OldRemainDep(), 300);
    ASSERT_EQ(back->Investment().Count(), 1);
    EXPECT_EQ(back->Investment().ValuesArray()[0], 2500);
    TEconomyInvestmentform* form = Open(*back);
    ASSERT_NE(form, nullptr);
    // The loaded type must also reach the form: dtSaldo checks button 1, and the percentage field
    // shows the stored 12.5.
    EXPECT_EQ(form->rgTypeButtons->checkedId(), 1);
    EXPECT_DOUBLE_EQ(form->opfDepreciationPercentage->value(), 12.5);
}

// The taxation windows in a budget-module project.
class TaxationWindow : public EcoCategoryForms {
protected:
    void TearDown() override
    {
        // The format settings are shared by the whole program. Restoring them here, before the
        // base class tears down, also works when an ASSERT has left the test early.
        SetFormatSettings(FSaved);
        EcoCategoryForms::TearDown();
    }
    TTaxationData& NewTax()
    {
        // The taxation category is looked up after module 5 is selected, because the lookup result
        // is dereferenced without a check.
        SelectModule(5);
        SetCurrentKVMain(&Alt());
        auto& tax = examples::NewItem<TTaxationData>(Alt(), *Category("TecoTaxationBaseForm"), 0, "TTaxationData",
                                                     QStringLiteral("Income tax"));
        Alt().GetSubData(&tax)->FormClassName = QStringLiteral("TecoTaxationFrm");
        return tax;
    }
    // Read when the fixture is constructed, before a test body can change the settings.
    TFormatSettings FSaved = FormatSettings();
};

TEST_F(TaxationWindow, NewItemShowsTheFirstMonthAndTheBuiltFormula)
{
    TTaxationData& tax = NewTax();
    auto* form = dynamic_cast<TecoTaxationFrm*>(Click(Alt().GetSubData(&tax)));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboPayMonthInFinancialYear->currentIndex(), 0) << "month 0 shows the first month";
    EXPECT_EQ(form->opfTaxFormular->text(), QStringLiteral("0/100*Max(ResultBeforeTax-LossCarriedForward(0);0)"));
    EXPECT_FALSE(form->opfTaxFormular->isEnabled());
    // Changing either field rebuilds the formula text: rate 22 and loss 5 replace the two zeros of
    // the new item.
    form->opfTaxRate->setValue(22);
    form->opfLossCarriedForward->setValue(5);
    EXPECT_EQ(form->opfTaxFormular->text(), QStringLiteral("22/100*Max(ResultBeforeTax-LossCarriedForward(5);0)"));
    // "user defined" keeps the last built formula as editable text; back rebuilds it.
    form->rgrTypeButtons->button(1)->click();
    EXPECT_TRUE(form->opfTaxFormular->isEnabled());
    EXPECT_FALSE(form->opfTaxRate->isVisibleTo(form));
    EXPECT_EQ(form->opfTaxFormular->text(), QStringLiteral("22/100*Max(ResultBeforeTax-LossCarriedForward(5);0)"));
    form->opfTaxFormular->setText(QStringLiteral("ResultBeforeTax*0.3"));
    // Going back to the built type discards the text typed by the user; the formula comes from the
    // rate and loss fields again.
    form->rgrTypeButtons->button(0)->click();
    EXPECT_EQ(form->opfTaxFormular->text(), QStringLiteral("22/100*Max(ResultBeforeTax-LossCarriedForward(5);0)"));
    form->SetData();
    // The list counts months from 0 and the item from 1, so index 0 is stored as 1.
    EXPECT_EQ(tax.TaxPaymentMonth(), 1);
    EXPECT_EQ(tax.TaxRate(), 22);
    EXPECT_EQ(tax.LossCarriedForward(), 5);
    EXPECT_EQ(tax.TaxPaymentType(), ttReducedByLossCarriedForward);

    // Month 13 is no month either: the first is shown and stored (index 12 selected nothing,
    // and the write-back stored 0, a month no tax is ever paid in).
    tax.SetTaxPaymentMonth(13);
    form->GetData();
    EXPECT_EQ(form->cboPayMonthInFinancialYear->currentIndex(), 0);
    form->SetData();
    EXPECT_EQ(tax.TaxPaymentMonth(), 1);
}

TEST_F(TaxationWindow, CommaLocaleStoresATabAndUserDefinedKeepsTheStoredRate)
{
    TFormatSettings de = FormatSettings();
    de.DecimalSeparator = QLatin1Char(',');
    de.ThousandSeparator = QLatin1Char('.');
    // The comma locale is set before the form is opened, so both the building of the formula and
    // its display use it.
    SetFormatSettings(de);
    EXPECT_EQ(BuiltTaxFormula(22.5, 3), QStringLiteral("22,5/100*Max(ResultBeforeTax-LossCarriedForward(3);0)"));
    TTaxationData& tax = NewTax();
    tax.SetTaxRate(22.5);
    tax.SetLossCarriedForward(3);
    tax.SetTaxPaymentMonth(12);
    auto* form = dynamic_cast<TecoTaxationFrm*>(Click(Alt().GetSubData(&tax)));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboPayMonthInFinancialYear->currentIndex(), 11);
    form->SetData();
    // The stored formula has a tab in place of the decimal separator, so it does not depend on the
    // locale: "22,5" on screen is "22\t5" in the item.
    EXPECT_EQ(tax.TaxFormular(), QStringLiteral("22\t5/100*Max(ResultBeforeTax-LossCarriedForward(3);0)"));

    tax.SetTaxPaymentType(ttUserDefined);
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*0\t3"));
    // Reloading turns the tab back into the local separator, so "0\t3" is shown as "0,3". The rate
    // and loss fields show 0 for a user-defined tax.
    form->GetData();
    EXPECT_EQ(form->opfTaxRate->value(), 0);
    EXPECT_EQ(form->opfLossCarriedForward->value(), 0);
    EXPECT_EQ(form->opfTaxFormular->text(), QStringLiteral("ResultBeforeTax*0,3"));
    // Those zeros must not be written back, or switching to the built formula later would find the
    // rate 22.5 and the loss 3 gone.
    form->SetData();
    EXPECT_EQ(tax.TaxRate(), 22.5) << "a user-defined tax keeps its stored rate";
    EXPECT_EQ(tax.LossCarriedForward(), 3);
    EXPECT_EQ(tax.TaxFormular(), QStringLiteral("ResultBeforeTax*0\t3"));
}

TEST_F(TaxationWindow, CategoryAddsTaxesAndItsFilesLoadBackEqual)
{
    // The tax is made first, since this also selects the budget module in which the category is
    // then clicked.
    TTaxationData& tax = NewTax();
    auto* cat = dynamic_cast<TecoTaxationBaseForm*>(Click(Category("TecoTaxationBaseForm")));
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->EditBtn->text(), QStringLiteral("Add new tax"));
    EXPECT_EQ(cat->DefFormClassName, QStringLiteral("TecoTaxationFrm"));
    for (const char* hidden : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"}) EXPECT_FALSE(Visible(cat, hidden)) << hidden;
    tax.SetTaxPaymentType(ttUserDefined);
    tax.SetTaxPaymentMonth(4);
    // Written in the stored form with the tab, which the file has to carry through unchanged for
    // the loaded formula to compare equal.
    tax.SetTaxFormular(QStringLiteral("ResultBeforeTax*0\t25"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tax.eta"));
    Alt().SaveData(Alt().GetSubData(&tax), file);
    TKVSubData* loaded = Alt().LoadData(Category("TecoTaxationBaseForm"), file, true, true,
                                        QStringLiteral("TTaxationData"), QStringLiteral("TecoTaxationFrm"), false);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<TTaxationData*>(loaded->BaseData());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->TaxPaymentType(), ttUserDefined);
    EXPECT_EQ(back->TaxPaymentMonth(), 4);
    EXPECT_EQ(back->TaxFormular(), tax.TaxFormular());
    EXPECT_NE(dynamic_cast<TecoTaxationFrm*>(Click(loaded)), nullptr);
}

}  // namespace
}  // namespace kx
