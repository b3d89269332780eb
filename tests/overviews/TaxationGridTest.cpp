// The taxation grid in the started program: opened from the left-side menu of a
// budget-module project, its rows and cells (months outside 1 to 12, the rate's
// picture, the type deciding the formula cell), edits applied into the items, a formula
// the tax context refuses, and the ribbon's add and load commands.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "ecoforms/ui/EcoTaxationForms.h"
#include "ecoforms/ui/KXDataOverviewTaxationForm.h"
#include "economy/EcoInvestData.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Runs the taxation grid in a started main window and compares its cells with the TTaxationData
// items behind them. SetUp turns the first project into a budget-module project with three taxes,
// and each test then calls Open(), which rebuilds the data tree, clicks the menu entry and returns
// the expanded grid. The static helpers find a row by the text of its name column and then read or
// change one cell. Choose works through the real combo editor, while Set writes straight into the
// model. In both cases the items stay as they were until the grid's apply button is clicked.
class StartedTaxationGrid : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FForm->resize(1500, 900);
        {
            // GetProjectIDCalc() takes no project argument, so the project has to be made current
            // before its module flags are touched. The block limits the guard to this step.
            TCurrentKVMainGuard guard;
            SetCurrentKVMain(&Alt());
            TProjectID* pid = GetProjectIDCalc()->GetData();
            pid->SetDesignModuleSelected(false);
            pid->SetOperationModuleSelected(false);
            pid->SetInvestModuleSelected(false);
            pid->SetBudgetModuleSelected(true);
            // Runs after the four flags, so that the budget-only selection is in place when the
            // tree is initialised.
            Alt().InitializeDataTree(true);
        }
        // Neither a type nor a payment month is set here. The first test relies on what a new tax
        // starts with: the type reduced by loss carried forward, and month 0, which the grid shows
        // as January.
        Income = AddTax("Income tax");
        Income->SetTaxRate(22.5);
        Income->SetLossCarriedForward(5);
        // A stored formula holds a TAB where the decimal mark belongs, so this text means
        // 22.5/100*Max(...).
        Income->SetTaxFormular(QStringLiteral("22\t5/100*Max(ResultBeforeTax-LossCarriedForward(5);0)"));
        Trade = AddTax("Trade tax");
        Trade->SetTaxPaymentType(ttUserDefined);
        // Lies outside 1 to 12 on purpose: the grid shows January for it, yet the stored 13 must
        // survive edits of other cells in the row.
        Trade->SetTaxPaymentMonth(13);
        Trade->SetTaxRate(14);
        Trade->SetTaxFormular(QStringLiteral("ResultBeforeTax*0\t3"));
        Church = AddTax("Church tax");
        Church->SetTaxPaymentMonth(4);
        Church->SetTaxRate(8);
        // Building the taxes changes the project. With the mark cleared here, a later
        // DataChanged() speaks for what the test itself did.
        Alt().ResetDataChanged();
    }
    void TearDown() override
    {
        // The format settings are global to the process, and one test switches them to a decimal
        // comma. Without this line the tests that run later would inherit it.
        SetFormatSettings(FSaved);
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    // Finds the taxation node by position, as the fifth child of node 800. A child inserted before
    // it would make the helpers work on another node.
    static TKVSubData* TaxNode() { return &Alt().SubDataById(800)->SubData().Items(4); }
    // Creates the item by its class name, as the program does, hence the cast back to
    // TTaxationData. It is created as "New" and then renamed, and that name is what Row() looks
    // for.
    TTaxationData* AddTax(const char* Name)
    {
        auto* item = dynamic_cast<TTaxationData*>(Alt().NewData(TaxNode(), 0, true, QStringLiteral("New"),
                                                                QStringLiteral("Taxation"), QStringLiteral("TTaxationData"),
                                                                QStringLiteral("TecoTaxationFrm")));
        EXPECT_NE(item, nullptr);
        if (item) Alt().SetName(Alt().GetSubData(item), QLatin1String(Name), false, false, true);
        return item;
    }
    TKXDataMainForm* DataMain() const { return dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt())); }
    // Gives null when the active grid is of another type, so callers assert the result before
    // using it. The tree update comes first so that the menu is read with the taxes already in
    // place.
    TKXDataOverviewTaxationForm* Open()
    {
        TKXDataMainForm* dm = DataMain();
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 860) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // Runs the event loop for 400 ms, so that work queued by the menu click is done before the
        // active grid is asked for.
        QTest::qWait(400);
        TKXDataOverviewBaseForm* grid = dm->OverviewHost()->ActiveGrid();
        // The button is clicked only while the grid is not yet expanded, which keeps Open() usable
        // on a grid that already is.
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return dynamic_cast<TKXDataOverviewTaxationForm*>(grid);
    }
    // Returns the first row with this name, or null. The category row "Taxation" can be found this
    // way too.
    static TKXOverviewRow* Row(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    // Reads the display text, which includes edits not yet applied: after 19.75 is set, the rate
    // cell already shows "20 %".
    static QString Shown(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        return m->data(m->IndexOf(Row(G, Name), Col), Qt::DisplayRole).toString();
    }
    static bool Editable(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        return m->flags(m->IndexOf(Row(G, Name), Col)) & Qt::ItemIsEditable;
    }
    // A click into a combo cell and the entry chosen, as the user does it.
    static void Choose(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QString& Entry)
    {
        TKXOverviewTreeList* tl = G->Grid();
        const QModelIndex i = tl->Model()->IndexOf(Row(G, Name), Col);
        // The click below goes to a position in the viewport, so the cell has to be scrolled into
        // view before its rectangle is taken.
        tl->scrollTo(i);
        QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
        auto* c = qobject_cast<QComboBox*>(tl->indexWidget(i));
        // An ASSERT leaves only this helper. The calling test goes on, with the failure recorded.
        ASSERT_NE(c, nullptr) << Name.toStdString() << " " << Col;
        c->setCurrentIndex(c->findText(Entry));
        // findText gives -1 for an entry the combo does not have, and setting that index clears
        // the selection. This check therefore catches a misspelt or missing entry.
        ASSERT_GE(c->currentIndex(), 0) << Entry.toStdString();
        QTest::keyClick(c, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Skips the editor and does not ask whether the cell is editable. The expectations that follow
    // show whether the value arrived.
    static void Set(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QVariant& V)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        m->setData(m->IndexOf(Row(G, Name), Col), V, Qt::EditRole);
    }
    // The text "Taxation" alone does not tell the add button from the load button, so the ribbon
    // group that contains the button decides. Null when the group or the button is missing.
    QToolButton* RibbonButton(TKXDataOverviewBaseForm* G, const char* Group)
    {
        for (QToolButton* b : G->OwnRibbonButtons())
            if (b->text() == "Taxation" && G->Ribbon()->FindGroup("Taxation", Group) &&
                G->Ribbon()->FindGroup("Taxation", Group)->isAncestorOf(b))
                return b;
        return nullptr;
    }

    // Initialised when the fixture is constructed, before SetUp and the test body can change the
    // settings.
    TFormatSettings FSaved = FormatSettings();
    TTaxationData* Income = nullptr;
    TTaxationData* Trade = nullptr;
    TTaxationData* Church = nullptr;
};

TEST_F(StartedTaxationGrid, ListsOnlyTheTaxationNodeWithItsCells)
{
    TKXDataOverviewTaxationForm* g = Open();
    ASSERT_NE(g, nullptr) << "the Taxation entry opens its own grid";
    QStringList names;
    for (TKXOverviewRow* r : g->Grid()->Model()->AllRows()) names << r->Value(g->colName).toString();
    // AllRows() also delivers the category row, which comes first. The taxes follow in the order
    // in which SetUp added them.
    EXPECT_EQ(names, (QStringList{"Taxation", "Income tax", "Trade tax", "Church tax"}));
    // -1 means that the model has no column of that name.
    EXPECT_EQ(g->Grid()->Model()->ColumnIndex("colColor"), -1);

    struct TCase {
        const char* Name;
        const char* Type;
        const char* Month;
        const char* Rate;  // as the picture "#,# %;-#,# %" shows it (Free Pascal's FormatFloat)
        const char* Years;
        bool FormulaEditable;
    };
    // The rate picture has no decimals, so 22.5 shows as "23 %". The trade tax stores a rate of
    // 14, but as a user-defined tax it shows neither rate nor years, although both cells stay
    // editable.
    for (const TCase& c : {TCase{"Income tax", "reduced by Loss Carried Forward", "January", "23 %", "5 years", false},
                           TCase{"Trade tax", "user defined", "January", "", "", true},
                           TCase{"Church tax", "reduced by Loss Carried Forward", "April", "8 %", "0 years", false}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Shown(g, c.Name, g->colTaxType), c.Type);
        EXPECT_EQ(Shown(g, c.Name, g->colPaidIn), c.Month) << "months 0 and 13 show the first month";
        EXPECT_EQ(Shown(g, c.Name, g->colTaxRate), c.Rate);
        EXPECT_EQ(Shown(g, c.Name, g->colLossCarriedFwrd), c.Years);
        // Only the user-defined type opens the formula cell. For the other type the formula is not
        // typed in the grid.
        EXPECT_EQ(Editable(g, c.Name, g->colFormula), c.FormulaEditable);
        for (int col : {g->colTaxType, g->colPaidIn, g->colTaxRate, g->colLossCarriedFwrd})
            EXPECT_TRUE(Editable(g, c.Name, col)) << col;
    }
    EXPECT_EQ(Shown(g, "Trade tax", g->colFormula), "ResultBeforeTax*0.3") << "the TAB shows as the decimal mark";
    for (int col : {g->colTaxType, g->colPaidIn, g->colTaxRate, g->colLossCarriedFwrd, g->colFormula})
        EXPECT_FALSE(Editable(g, "Taxation", col)) << "the category row, column " << col;
    EXPECT_TRUE(g->Ribbon()->IsTabVisible("Taxation"));
    EXPECT_NE(RibbonButton(g, "Add new"), nullptr);
    EXPECT_NE(RibbonButton(g, "Load"), nullptr);
    EXPECT_EQ(g->Ribbon()->FindGroup("Taxation", "Graphs"), nullptr);
}

// Checks that Apply writes cell by cell: a field whose cell was not edited keeps its stored value,
// even where the grid shows something else for it.
TEST_F(StartedTaxationGrid, EditsReachOnlyTheChangedFieldsOnApply)
{
    TKXDataOverviewTaxationForm* g = Open();
    ASSERT_NE(g, nullptr);
    // The type cell decides the formula cell at once, before Apply.
    Choose(g, "Income tax", g->colTaxType, "user defined");
    EXPECT_TRUE(Editable(g, "Income tax", g->colFormula));
    Choose(g, "Church tax", g->colPaidIn, "March");
    Set(g, "Church tax", g->colTaxRate, 19.75);
    Set(g, "Church tax", g->colLossCarriedFwrd, 3.0);
    // The trade tax's row is touched in its name only: its month 13 stays stored.
    Set(g, "Trade tax", g->colName, "Business tax");
    // The display rounds 19.75 to 20, while the value waiting for Apply keeps its decimals, as the
    // check after Apply shows.
    EXPECT_EQ(Shown(g, "Church tax", g->colTaxRate), "20 %");
    EXPECT_EQ(Income->TaxPaymentType(), ttReducedByLossCarriedForward) << "nothing before Apply";
    g->btApplyChanges->click();
    EXPECT_EQ(g->ChangedCells().Count(), 0);
    EXPECT_EQ(Income->TaxPaymentType(), ttUserDefined);
    // Changing the type to user defined leaves the formula text as it was, TAB included.
    EXPECT_EQ(Income->TaxFormular(), "22\t5/100*Max(ResultBeforeTax-LossCarriedForward(5);0)")
        << "the grid builds no formula";
    // The cell showed "23 %". Had the whole row been written back from its display, the rate would
    // now be 23.
    EXPECT_EQ(Income->TaxRate(), 22.5);
    EXPECT_EQ(Church->TaxPaymentMonth(), 3);
    EXPECT_DOUBLE_EQ(Church->TaxRate(), 19.75) << "stored with its decimals";
    EXPECT_EQ(Church->LossCarriedForward(), 3);
    EXPECT_EQ(Trade->GetDataName(), "Business tax");
    // The cell shows January for 13, so writing back the untouched month would have turned it into
    // 1.
    EXPECT_EQ(Trade->TaxPaymentMonth(), 13);
    EXPECT_EQ(Trade->TaxRate(), 14);
    EXPECT_TRUE(Alt().DataChanged());
}

TEST_F(StartedTaxationGrid, FormulasAreTestedInTheTaxContextUnderTheUsersDecimalMark)
{
    TFormatSettings de = FormatSettings();
    de.DecimalSeparator = QLatin1Char(',');
    de.ThousandSeparator = QLatin1Char('.');
    // Set before Open(), so that the grid is filled with the decimal comma in force.
    SetFormatSettings(de);
    TKXDataOverviewTaxationForm* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Shown(g, "Trade tax", g->colFormula), "ResultBeforeTax*0,3");
    // One refused edit is paired with a valid one on another tax, to show that a single error
    // holds back the whole Apply.
    Set(g, "Trade tax", g->colFormula, "NoSuchSymbol*0,25");
    Choose(g, "Church tax", g->colPaidIn, "May");
    QString message;
    // The handler is set up before the click, because the click does not return while the modal
    // message is open.
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    g->btApplyChanges->click();
    EXPECT_TRUE(message.startsWith(ApplyErrorsText)) << message.toStdString();
    EXPECT_TRUE(message.contains("'Trade tax' : Invalid formula entered in 'Tax formula' column."))
        << message.toStdString();
    EXPECT_EQ(g->ChangedCells().Count(), 2) << "the edits wait";
    EXPECT_EQ(Church->TaxPaymentMonth(), 4) << "nothing is applied";
    // The tax functions are known to the test, and the decimal comma is stored as a TAB.
    Set(g, "Trade tax", g->colFormula, "Max(ResultBeforeTax-LossCarriedForward(2);0)*0,25");
    // The corrected formula and the waiting month go through together. No handler is set up, as no
    // message is expected this time.
    g->btApplyChanges->click();
    EXPECT_EQ(Trade->TaxFormular(), "Max(ResultBeforeTax-LossCarriedForward(2);0)*0\t25");
    EXPECT_EQ(Church->TaxPaymentMonth(), 5);
}

TEST_F(StartedTaxationGrid, RibbonAddsATaxInItsWindowAndLoadsAnEtaFile)
{
    const QString file = FDir + "/trade.eta";
    // Replaces 13 by an ordinary month before the file is written, so that the loaded tax can be
    // checked for exactly this value.
    Trade->SetTaxPaymentMonth(11);
    Alt().SaveData(Alt().GetSubData(Trade), file);
    TKXDataOverviewTaxationForm* g = Open();
    ASSERT_NE(g, nullptr);
    bool inWindow = false;
    test::DriveModal([&](QWidget* Dialog) {
        inWindow = Dialog->findChild<TecoTaxationFrm*>() != nullptr;
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    RibbonButton(g, "Add new")->click();
    EXPECT_TRUE(inWindow) << "the new tax opens in the taxation window";
    // Three taxes from SetUp and the new one make four, with the new one last at index 3.
    ASSERT_EQ(TaxNode()->SubData().Count(), 4);
    EXPECT_NE(dynamic_cast<TTaxationData*>(TaxNode()->SubData().Items(3).BaseData()), nullptr);

    QString offered;
    const auto saved = BaseFormHooks().OpenFileName;
    // Answers the file dialog with the prepared file and records the filter offered. The lambda
    // refers to local variables, so the saved hook must be put back before the test ends, and no
    // ASSERT stands in between that could skip this.
    BaseFormHooks().OpenFileName = [&](const QString& Filter, const QString&, const QString&, QString& File) {
        offered = Filter;
        File = file;
        return true;
    };
    RibbonButton(g, "Load")->click();
    BaseFormHooks().OpenFileName = saved;
    EXPECT_EQ(offered, "Taxation|*.eta|");
    ASSERT_EQ(TaxNode()->SubData().Count(), 5);
    auto* loaded = dynamic_cast<TTaxationData*>(TaxNode()->SubData().Items(4).BaseData());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->TaxPaymentType(), ttUserDefined);
    EXPECT_EQ(loaded->TaxPaymentMonth(), 11);
    // The formula comes back from the file unchanged, including its TAB.
    EXPECT_EQ(loaded->TaxFormular(), Trade->TaxFormular());
    EXPECT_NE(Row(g, loaded->GetDataName()), nullptr) << "the grid shows the loaded tax";
}

}  // namespace
}  // namespace kx
