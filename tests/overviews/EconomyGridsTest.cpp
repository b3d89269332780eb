// The investments and financing grids in the started program: opened from the left-side
// menu into the overview host, cells typed, framed and applied into the items, the
// project saved and opened again; Revert, the close question, the refusal of item
// commands while edits wait, validation messages, sorting, drag and drop, Esc, and a
// row that fails while it is applied.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyFinancingData.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewFinancingForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXDataOverviewInvestmentsForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/overviews/PopupAnswer.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kx {
namespace {

// Pairs Times[i] with Values[i] and inserts them one by one. The loop runs to Times.size(), so
// Values must be at least as long; two empty vectors give a series without entries.
TTimeValue Series(const std::vector<double>& Times, const std::vector<double>& Values)
{
    TTimeValue s;
    for (size_t i = 0; i < Times.size(); ++i) s.InsertTimeValue(Times[i], Values[i]);
    return s;
}

// A finance-module project with three investments (the first of three payments, the
// last without any) and two loans (the first of two disbursements, the second an
// extraordinary income).
class StartedEconomyGrids : public MainWindowFiles {
protected:
    // The order matters: the base set-up comes first because FForm and Alt() are used right after
    // it, the module flags are set before the data tree is initialized, and the items are added to
    // the tree's groups after that. The changed mark is cleared at the very end.
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FForm->resize(1500, 900);
        TKVMain& alt = Alt();
        {
            // GetProjectIDCalc() takes no project argument, so the current project is set before
            // the call. The inner braces end the guard's life as soon as the flags are set and the
            // tree is built.
            TCurrentKVMainGuard guard;
            SetCurrentKVMain(&alt);
            TProjectID* pid = GetProjectIDCalc()->GetData();
            pid->SetDesignModuleSelected(false);
            pid->SetOperationModuleSelected(false);
            pid->SetBudgetModuleSelected(false);
            pid->SetInvestModuleSelected(true);
            alt.InitializeDataTree(true);
        }
        // Both dates belong to the planning period. Payments are placed relative to Start, and the
        // tests compare default dates, date checks and the chart range with these two values.
        Start = GetExtCondCalc()->CalcStartTime();
        End = GetExtCondCalc()->CalcEndTime();
        const double y = 365;
        // Three payments, 30 days apart. The grid's amount cell shows the first, 100000, and the
        // other two make the "more amounts" cell true. An applied amount must leave 5000 and 7000
        // alone.
        Boiler = AddInvestment("Boiler house", Series({Start, Start + 30, Start + 60}, {100000, 5000, 7000}));
        // A single payment half a year after Start (365 / 2 = 182.5 days). Its value 9 is what the
        // tests look for when an edit has been dropped or has not been applied.
        Pipes = AddInvestment("Pipes", Series({Start + y / 2}, {9}));
        // An item without payments gives empty date and amount cells, sorts last, and receives its
        // first payment when an amount is typed and applied.
        Pumps = AddInvestment("Pumps", TTimeValue());
        Loan = AddLoan("Bank loan", ltNominalLoan, Series({Start, Start + 90}, {1000, 500}));
        // This is the same item class as the bank loan, told apart by its loan type. The grid
        // shows that type as "Grant", a text that must not find its way back into the item when
        // the cell was not edited.
        Subsidy = AddLoan("Subsidy", ltExtraordinaryIncome, Series({Start}, {250}));
        Loan->SetLoanPeriodYears(10);
        Loan->SetAnnualInterest(4.5);
        Loan->SetPaymentsprYear(1);
        // Making and filling the items counts as set-up. With the mark reset here, a later
        // DataChanged() that is true comes from what the test itself did.
        Alt().ResetDataChanged();
    }
    // Several tests register a derived grid under a real grid's class name. The register is
    // reached through a free function and not through the fixture, so such an entry has to be
    // removed here or the next test could open the wrong class.
    void TearDown() override
    {
        // The grids made here go before the next start-up registers the real ones again.
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    // Looks the project up anew on each call instead of keeping a pointer, so it can still be used
    // after a test has closed the project and loaded it from a file.
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    // Returns a child of the tree node with id 800. Index 2 holds the investments and 3 the
    // financing items, as AddInvestment and AddLoan use them. The result points into the project's
    // tree and is not a copy.
    TKVSubData* Group(int Index) const { return &Alt().SubDataById(800)->SubData().Items(Index); }
    // Creates the item through the project, as a child of the investments group, and then names it
    // through its tree node. Name is read as Latin-1. A failure is recorded with EXPECT and gives
    // a null pointer, because the ASSERT macros cannot be used in a function that returns a value.
    TInvestmentData* AddInvestment(const char* Name, const TTimeValue& Payments)
    {
        auto* item = dynamic_cast<TInvestmentData*>(Alt().NewData(Group(2), 0, true, QStringLiteral("New"),
                                                                  QStringLiteral("Investments"),
                                                                  QStringLiteral("TInvestmentData"),
                                                                  QStringLiteral("TEconomyInvestmentform")));
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        Alt().SetName(Alt().GetSubData(item), QLatin1String(Name), false, false, true);
        item->SetInvestment(Payments);
        return item;
    }
    // Works like AddInvestment but in the financing group. The annual interest, loan period and
    // payments per year are not set here; SetUp gives them to the bank loan alone.
    TFinancingData* AddLoan(const char* Name, TLoanType Type, const TTimeValue& Disbursements)
    {
        auto* item = dynamic_cast<TFinancingData*>(Alt().NewData(Group(3), 0, true, QStringLiteral("New"),
                                                                 QStringLiteral("Financing"),
                                                                 QStringLiteral("TFinancingData"),
                                                                 QStringLiteral("TEconomyFinancingform")));
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        Alt().SetName(Alt().GetSubData(item), QLatin1String(Name), false, false, true);
        item->SetLoanType(Type);
        item->SetDisbursement(Disbursements);
        return item;
    }
    // Gives null when the project's form is not a TKXDataMainForm. Host() and Open() use the
    // result without a test, so they need a project that is open in the main window.
    TKXDataMainForm* DataMain() const { return dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt())); }
    TKXDataOverviewForm* Host() const { return DataMain()->OverviewHost(); }
    // A click on the left-side menu's row of the category.
    TKXDataOverviewBaseForm* Open(int SubId)
    {
        // The tests pass 840 for investments and 850 for financing. The data tree is updated
        // before the menu rows are searched. An id without a row clicks nothing, and the grid
        // returned is then whichever one the host has active, so callers cast the result and check
        // it.
        TKXDataMainForm* dm = DataMain();
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == SubId) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // The status refresh that the new items asked for comes first (it rebuilds the grid).
        QTest::qWait(400);
        // Expanded, so that the host shows the item columns too.
        TKXDataOverviewBaseForm* grid = Host()->ActiveGrid();
        // The expand image is a toggle: clicking it on a grid that is already expanded would
        // collapse it. That is why the state is asked first.
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return grid;
    }
    // Compares the text in the name cell, not the item's own name, and returns the first match, so
    // names should be unique within a test. The rows are made again when the grid is rebuilt, for
    // instance by Apply, so look a row up again instead of keeping the pointer.
    static TKXOverviewRow* RowNamed(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    // Lists the model's rows in their current order, with the group row among them. Rows hidden by
    // a column filter are listed too; the filter test therefore builds its own list with
    // RowFilteredOut.
    static QStringList Names(TKXDataOverviewBaseForm* G)
    {
        QStringList out;
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows()) out << r->Value(G->colName).toString();
        return out;
    }
    // A click into the cell, the text typed into its editor and Enter.
    static void Type(TKXDataOverviewBaseForm* G, const QString& Row, int Col, const QString& Text)
    {
        // A failing ASSERT leaves this helper but not the test that called it; the test carries on
        // with its next line.
        TKXOverviewTreeList* tl = G->Grid();
        TKXOverviewRow* r = RowNamed(G, Row);
        ASSERT_NE(r, nullptr) << Row.toStdString();
        const QModelIndex i = tl->Model()->IndexOf(r, Col);
        // The click goes to a position in the viewport, so the cell has to be scrolled into view
        // before its rectangle is taken.
        tl->scrollTo(i);
        QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
        auto* e = qobject_cast<QLineEdit*>(tl->indexWidget(i));
        ASSERT_NE(e, nullptr) << "the click opens the cell's editor";
        // The editor opens with the cell's present value. Selecting it makes the typed text
        // replace it: "2500" typed over 1000 gives 2500 and not a mixture of both.
        e->selectAll();
        QTest::keyClicks(e, Text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();  // the editor commits after its own key handling
        // An edit is recorded by the row's AbsoluteIndex and the column. Checking it here makes a
        // key press that did not reach the cell fail at once, and not later as a puzzling value
        // after Apply.
        ASSERT_TRUE(G->ChangedCells().HasItem(r->AbsoluteIndex, Col)) << Row.toStdString() << " " << Col << " "
                                                                        << e->text().toStdString();
    }
    // A click into a combo cell and the entry chosen.
    static void Choose(TKXDataOverviewBaseForm* G, const QString& Row, int Col, const QString& Entry)
    {
        TKXOverviewTreeList* tl = G->Grid();
        // The row must exist, as it is not checked here. Unlike Type, this helper does not look at
        // the changed cells either; the caller counts them.
        const QModelIndex i = tl->Model()->IndexOf(RowNamed(G, Row), Col);
        tl->scrollTo(i);
        QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
        auto* c = qobject_cast<QComboBox*>(tl->indexWidget(i));
        ASSERT_NE(c, nullptr);
        // findText gives -1 for an entry the list does not have, and setCurrentIndex(-1) then
        // leaves nothing chosen. The next line turns that into a failure that names the entry.
        c->setCurrentIndex(c->findText(Entry));
        ASSERT_GE(c->currentIndex(), 0) << Entry.toStdString();
        QTest::keyClick(c, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The text of the message box the call shows, answered with Button.
    QString Answered(const QString& Button, const std::function<void()>& Call)
    {
        QString said;
        // The handler is set up before Call, because a modal box keeps Call from returning until
        // it is answered. The handler writes into the local variable while Call is still running,
        // and the text is returned afterwards.
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, Button);
        });
        Call();
        return said;
    }
    QToolButton* RibbonButton(TKXDataOverviewBaseForm* G, const QString& Caption)
    {
        // The "Selected" buttons are searched before the grid's own ones, and the first match
        // wins. For a caption that occurs more than once, such as "Investment", the caller has to
        // search by ribbon group instead.
        for (QToolButton* b : G->SelectedButtons() + G->OwnRibbonButtons())
            if (b->text() == Caption) return b;
        return nullptr;
    }

    TDateTime Start = 0, End = 0;
    // These pointers refer to items of the project made in SetUp. They must not be used once that
    // project is closed; the test that reopens a file carries the UniqueID values over and finds
    // the items again.
    TInvestmentData* Boiler = nullptr;
    TInvestmentData* Pipes = nullptr;
    TInvestmentData* Pumps = nullptr;
    TFinancingData* Loan = nullptr;
    TFinancingData* Subsidy = nullptr;
};

// Opens both grids one after the other in the same host, so that the second half can also check
// what closing the first grid does to the ribbon.
TEST_F(StartedEconomyGrids, TheMenuOpensEachGridWithItsRowsAndTab)
{
    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr) << "the investments entry opens its own grid in the host";
    EXPECT_TRUE(Host()->isVisible());
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Boiler house", "Pipes", "Pumps"}));
    TKXOverviewRow* boiler = RowNamed(inv, "Boiler house");
    EXPECT_DOUBLE_EQ(boiler->Value(inv->colDate).toDouble(), Start);
    EXPECT_DOUBLE_EQ(boiler->Value(inv->colAmount).toDouble(), 100000);
    // Three payments make this true for the boiler house, and the single payment of Pipes makes it
    // false on the next line.
    EXPECT_TRUE(boiler->Value(inv->colMoreAmounts).toBool());
    EXPECT_FALSE(RowNamed(inv, "Pipes")->Value(inv->colMoreAmounts).toBool());
    EXPECT_TRUE(OverviewValueIsEmpty(RowNamed(inv, "Pumps")->Value(inv->colDate)));
    // Without the budget module the depreciation columns stay empty and hidden.
    EXPECT_TRUE(inv->Grid()->isColumnHidden(inv->colDepreciationType));
    EXPECT_EQ(inv->Grid()->Model()->ColumnIndex("colColor"), -1) << "no colour column";
    // The group row's cells cannot be edited, an item's can.
    TKXOverviewModel* m = inv->Grid()->Model();
    TKXOverviewRow* group = RowNamed(inv, "Investments");
    for (int c : {inv->colDate, inv->colAmount, inv->colMoreAmounts, inv->colDepreciationType})
        EXPECT_FALSE(m->flags(m->IndexOf(group, c)) & Qt::ItemIsEditable) << c;
    EXPECT_TRUE(m->flags(m->IndexOf(boiler, inv->colAmount)) & Qt::ItemIsEditable);
    // The cell shows whether there are further payments, which follows from the item's data. It
    // must therefore offer neither an editor nor a tick box.
    EXPECT_FALSE(m->flags(m->IndexOf(boiler, inv->colMoreAmounts)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    // Its ribbon tab: its own buttons, the "Selected" group, no "Graphs".
    TKXRibbon* ribbon = inv->Ribbon();
    ASSERT_NE(ribbon, nullptr);
    EXPECT_TRUE(ribbon->IsTabVisible("Investments"));
    EXPECT_EQ(ribbon->ActiveTabCaption(), "Investments");
    ASSERT_NE(RibbonButton(inv, "Investment"), nullptr);
    EXPECT_EQ(inv->SelectedButtons().size(), 4);
    EXPECT_EQ(ribbon->FindGroup("Investments", "Graphs"), nullptr);

    // The investments grid is replaced here, so inv and its rows are not touched from this point
    // on. The ribbon pointer was fetched earlier and goes on being used.
    auto* fin = dynamic_cast<TKXDataOverviewFinancingForm*>(Open(850));
    ASSERT_NE(fin, nullptr);
    EXPECT_FALSE(ribbon->IsTabVisible("Investments")) << "the closed grid's tab goes";
    EXPECT_TRUE(ribbon->IsTabVisible("Financing"));
    EXPECT_EQ(Names(fin), (QStringList{"Financing", "Bank loan", "Subsidy"}));
    TKXOverviewRow* loan = RowNamed(fin, "Bank loan");
    EXPECT_EQ(loan->Value(fin->colType).toString(), "Nominal loan");
    EXPECT_DOUBLE_EQ(loan->Value(fin->colDisbursements).toDouble(), 1000);
    EXPECT_TRUE(loan->Value(fin->colMoreDisbursements).toBool());
    // Value() gives the raw number 4.5, while the model's data() gives the text as displayed, with
    // the percent sign. The check is on the second, because the formatting is what matters here.
    EXPECT_EQ(fin->Grid()->model()->data(fin->Grid()->Model()->IndexOf(loan, fin->colAnnualInterest)).toString(),
              "4.5 %");
    EXPECT_EQ(RowNamed(fin, "Subsidy")->Value(fin->colType).toString(), "Grant") << "an extraordinary income";
    // The copy button: captions, then one line per row.
    fin->imgCopyData->click();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Name\tEdit\tType\tAmortization\tDisbursements\tMore disbursements"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Bank loan\t…\tNominal loan\tAnnuity\t1000\tTrue")) << lines[2].toStdString();
}

// Follows edits all the way: from the cell editors through ChangedCells and Apply into the items,
// then into the saved file and back into a newly opened grid.
TEST_F(StartedEconomyGrids, TypedCellsAreFramedAppliedAndInTheFileAfterAReopen)
{
    auto* fin = dynamic_cast<TKXDataOverviewFinancingForm*>(Open(850));
    ASSERT_NE(fin, nullptr);
    Choose(fin, "Subsidy", fin->colYearlyPayments, "4");
    Type(fin, "Bank loan", fin->colDisbursements, "2500");
    Type(fin, "Bank loan", fin->colAnnualInterest, "3.25");
    Choose(fin, "Bank loan", fin->colType, "Indexed loan");
    // One changed cell in the Subsidy row and three in the Bank loan row.
    EXPECT_EQ(fin->ChangedCells().Count(), 4);
    EXPECT_TRUE(fin->btApplyChanges->isVisible());
    EXPECT_DOUBLE_EQ(Loan->AnnualInterest(), 4.5) << "nothing reaches the item before Apply";
    // A changed cell is framed in the highlight colour.
    TKXOverviewTreeList* tl = fin->Grid();
    // Without a current cell no focus drawing gets mixed into the pixels that are compared below.
    tl->setCurrentIndex(QModelIndex());
    const QModelIndex framed = tl->Model()->IndexOf(RowNamed(fin, "Bank loan"), fin->colAnnualInterest);
    tl->scrollTo(framed);
    const QRect cell = tl->visualRect(framed);
    // The picture is taken of the viewport, because visualRect gives viewport coordinates and the
    // pixels can then be addressed directly.
    const QImage shot = tl->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(cell.center().x(), cell.top())), fin->Colors().Highlight);
    // The pixel at the cell's top edge has the highlight colour and this one, 6 below the centre,
    // does not. Together they show a frame and not a filled cell.
    EXPECT_NE(QColor(shot.pixel(cell.center().x(), cell.center().y() + 6)), fin->Colors().Highlight);

    fin->btApplyChanges->click();
    EXPECT_EQ(fin->ChangedCells().Count(), 0);
    EXPECT_FALSE(fin->btApplyChanges->isVisible());
    EXPECT_EQ(Loan->LoanType(), ltIndexedLoan);
    EXPECT_DOUBLE_EQ(Loan->AnnualInterest(), 3.25);
    ASSERT_EQ(Loan->Disbursement().Count(), 2);
    EXPECT_DOUBLE_EQ(Loan->Disbursement().ValuesArray()[0], 2500);
    EXPECT_DOUBLE_EQ(Loan->Disbursement().ValuesArray()[1], 500) << "only the first disbursement";
    EXPECT_EQ(Subsidy->PaymentsprYear(), 4);
    // The cell reads "Grant", which is a display text. Writing back the row's unchanged cells as
    // well could alter the type, although only the payments per year were edited.
    EXPECT_EQ(Subsidy->LoanType(), ltExtraordinaryIncome) << "an unchanged Type cell keeps the type";
    EXPECT_TRUE(Alt().DataChanged());

    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr);
    Type(inv, "Boiler house", inv->colAmount, "120000");
    Type(inv, "Pumps", inv->colAmount, "42");
    // The name in the focused row: F2 edits it.
    TKXOverviewTreeList* itl = inv->Grid();
    itl->setCurrentIndex(itl->Model()->IndexOf(RowNamed(inv, "Pipes"), inv->colName));
    QTest::keyClick(itl, Qt::Key_F2);
    auto* nameEdit = qobject_cast<QLineEdit*>(itl->indexWidget(itl->currentIndex()));
    ASSERT_NE(nameEdit, nullptr);
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, "Heat pipes");
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QApplication::processEvents();
    // The grid takes its key before a window's shortcut of it (the main window's "Save as").
    QKeyEvent overrideKey(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // A new Qt event counts as accepted. It is set to ignored first, so that isAccepted() below is
    // true only if something took the key.
    overrideKey.ignore();
    QApplication::sendEvent(itl, &overrideKey);
    EXPECT_TRUE(overrideKey.isAccepted());
    QTest::keyClick(itl, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // Apply
    EXPECT_EQ(inv->ChangedCells().Count(), 0);
    ASSERT_EQ(Boiler->Investment().Count(), 3);
    EXPECT_DOUBLE_EQ(Boiler->Investment().ValuesArray()[0], 120000);
    EXPECT_DOUBLE_EQ(Boiler->Investment().ValuesArray()[2], 7000);
    EXPECT_EQ(Pipes->GetDataName(), "Heat pipes");
    ASSERT_EQ(Pumps->Investment().Count(), 1) << "a first payment for an item without one";
    // An amount was typed but no date, and the new payment is placed at the start of the planning
    // period.
    EXPECT_DOUBLE_EQ(Pumps->Investment().Times()[0], Start);
    // The item objects go when the project is closed, but the ids are stored in the file, so they
    // are kept for finding the items after loading.
    const uint32_t boilerId = Boiler->UniqueID(), loanId = Loan->UniqueID();

    FChoose = FDir + "/grids.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    auto* loan = dynamic_cast<TFinancingData*>(Alt().GetSubDataById(loanId)->BaseData());
    auto* boiler = dynamic_cast<TInvestmentData*>(Alt().GetSubDataById(boilerId)->BaseData());
    ASSERT_NE(loan, nullptr);
    ASSERT_NE(boiler, nullptr);
    EXPECT_EQ(loan->LoanType(), ltIndexedLoan);
    EXPECT_DOUBLE_EQ(loan->AnnualInterest(), 3.25);
    EXPECT_DOUBLE_EQ(loan->Disbursement().ValuesArray()[0], 2500);
    EXPECT_DOUBLE_EQ(boiler->Investment().ValuesArray()[0], 120000);
    // The reopened project's grid shows them.
    auto* again = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Names(again), (QStringList{"Investments", "Boiler house", "Heat pipes", "Pumps"}));
    EXPECT_DOUBLE_EQ(RowNamed(again, "Pumps")->Value(again->colAmount).toDouble(), 42);
}

// The financing grid with a record of the rows Apply writes.
class TRecordingFinancingGrid : public TKXDataOverviewFinancingForm {
public:
    // One entry for each call, in call order. A row written twice would appear twice, so a single
    // comparison checks both the number of writes and their order.
    QList<TKVSubData*> Applied;

protected:
    // Notes the row and then lets the real method do the writing, so that the values in the items
    // can be checked as well.
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override
    {
        Applied << Data;
        TKXDataOverviewFinancingForm::ApplyNodeToData(Row, Data);
    }
};

TEST_F(StartedEconomyGrids, ApplyWritesEachChangedRowOnceInTreeOrder)
{
    // The derived grid is registered under the real grid's class name, before Open, so that the
    // menu creates it without knowing the difference. The cast to the derived class below confirms
    // this.
    OverviewFormRegister().RegisterOverviewFormClass("TKXDataOverviewFinancingForm",
                                                     [] { return new TRecordingFinancingGrid(); });
    Subsidy->SetDisbursement(TTimeValue());
    auto* fin = dynamic_cast<TRecordingFinancingGrid*>(Open(850));
    ASSERT_NE(fin, nullptr);
    // The edits are typed in an order that differs from the tree: three in Subsidy, then one in
    // Bank loan. The expected record has two entries with Bank loan first, so neither the number
    // of cells nor the typing order may show through.
    Type(fin, "Subsidy", fin->colLoanPeriodYears, "3");
    Type(fin, "Subsidy", fin->colDisbursements, "300");
    Type(fin, "Subsidy", fin->colLoanPeriodMonths, "6");
    Type(fin, "Bank loan", fin->colLoanPeriodYears, "12");
    fin->ApplyChanges();
    EXPECT_EQ(fin->Applied, (QList<TKVSubData*>{Alt().GetSubData(Loan), Alt().GetSubData(Subsidy)}));
    EXPECT_EQ(Subsidy->LoanPeriodMonths(), 6);
    ASSERT_EQ(Subsidy->Disbursement().Count(), 1) << "a first disbursement for an item without one";
    EXPECT_DOUBLE_EQ(Subsidy->Disbursement().Times()[0], Start);
    EXPECT_DOUBLE_EQ(Subsidy->Disbursement().ValuesArray()[0], 300);
    EXPECT_EQ(Loan->LoanPeriodYears(), 12);
}

// The investments grid with a formula column, its changed dates checked against the
// planning period and its formulas compiled; a row named "Pumps" fails while it is
// written; the expanded state's columns counted.
class TCheckedInvestmentsGrid : public TKXDataOverviewInvestmentsForm {
public:
    TCheckedInvestmentsGrid()
    {
        // The base class has already made its columns when this body runs, so colShowAsChart can
        // be used here. The index that AddColumn returns is the one later used for cells and for
        // validation.
        colFormula = AddColumn("colFormula", "Formula", &erFormulaTextEdit);
        Grid()->Model()->Column(colFormula).Tag = 1;
        Grid()->Model()->Column(colShowAsChart).Tag = 1;  // with the line charts
    }
    int colFormula = -1;
    int ExpandedColumnsShown = 0;

protected:
    // Looks at changed cells in two columns, first the formulas and then the dates. Cells of other
    // columns, such as a changed amount, pass without a check here.
    void ValidateChangedCells() override
    {
        for (const TKXCellIdentifier& c : ChangedCells().AllCellsWithColNdx(colFormula)) ValidateFormulaCell(c, 0, nullptr);
        for (const TKXCellIdentifier& c : ChangedCells().AllCellsWithColNdx(colDate)) ValidateDateWithinCalcPeriod(c);
    }
    // The real method runs before the exception, so the Pumps item has already been written when
    // its row fails. The test on failing rows relies on this and compares the grid with whatever
    // the item holds afterwards.
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override
    {
        TKXDataOverviewInvestmentsForm::ApplyNodeToData(Row, Data);
        if (Data->GetName() == "Pumps") throw std::runtime_error("the item refused the value");
    }
    // Counts the calls and does nothing else; the base method is not called.
    void ShowExpandedColumns() override { ++ExpandedColumnsShown; }
};

// The steps build on one another: the amount typed into Pipes after the Revert check stays pending
// through the refusals and the failed validation, until the last close drops it.
TEST_F(StartedEconomyGrids, RevertCloseQuestionRefusalsAndValidationMessages)
{
    OverviewFormRegister().RegisterOverviewFormClass("TKXDataOverviewInvestmentsForm",
                                                     [] { return new TCheckedInvestmentsGrid(); });
    auto* inv = dynamic_cast<TCheckedInvestmentsGrid*>(Open(840));
    ASSERT_NE(inv, nullptr);
    Type(inv, "Pipes", inv->colAmount, "77");
    // Revert answered No keeps the edit, Yes drops it.
    EXPECT_EQ(Answered("No", [&] { inv->btRevertChanges->click(); }), QString::fromLatin1(RevertText));
    EXPECT_EQ(inv->ChangedCells().Count(), 1);
    Answered("Yes", [&] { inv->btRevertChanges->click(); });
    EXPECT_EQ(inv->ChangedCells().Count(), 0);
    EXPECT_DOUBLE_EQ(RowNamed(inv, "Pipes")->Value(inv->colAmount).toDouble(), 9);

    // With an edit waiting, "Copy" refuses and copies nothing.
    Type(inv, "Pipes", inv->colAmount, "77");
    inv->Grid()->setCurrentIndex(inv->Grid()->Model()->IndexOf(RowNamed(inv, "Pipes"), inv->colName));
    // The number of items is taken before the refused command, so that a copy made in spite of the
    // message would show up.
    const int32_t before = Group(2)->SubData().Count();
    EXPECT_EQ(Answered("OK", [&] { inv->CopyClick(); }),
              "Items can not be copied while changes are made. Either apply or revert the changes before editing");
    EXPECT_FALSE(RibbonButton(inv, "Copy")->isEnabled()) << "the Selected buttons wait for Apply";
    EXPECT_EQ(Group(2)->SubData().Count(), before);
    EXPECT_EQ(Answered("OK", [&] { inv->AddInvestmentClick(); }),
              "Items can not be added while changes are made. Either apply or revert the changes before editing");
    // A double click on a name opens the item, which waits as well.
    const QModelIndex name = inv->Grid()->Model()->IndexOf(RowNamed(inv, "Boiler house"), inv->colName);
    const QPoint at = inv->Grid()->visualRect(name).center();
    QTest::mouseClick(inv->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Answered("OK", [&] { QTest::mouseDClick(inv->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at); }),
              "Items can not be edited while changes are made. Either apply or revert the changes before editing");
    // The Edit cell's button asks first; Cancel keeps everything as it is.
    EXPECT_EQ(Answered("Cancel", [&] { inv->EditButtonClick(RowNamed(inv, "Pipes")); }),
              QString::fromLatin1(EditWhileChangedText));
    EXPECT_EQ(inv->ChangedCells().Count(), 1);

    // A formula with an unknown symbol and a date after the planning period: one box
    // lists both; nothing is written and the grid stays open after "Yes".
    TKXOverviewModel* m = inv->Grid()->Model();
    // The values are set through the model in the edit role, without an editor on the screen. They
    // count as changed cells just like typed ones.
    m->setData(m->IndexOf(RowNamed(inv, "Boiler house"), inv->colFormula), "2*NoSuchSymbol", Qt::EditRole);
    m->setData(m->IndexOf(RowNamed(inv, "Pipes"), inv->colDate), End + 40, Qt::EditRole);
    QString message;
    // Two boxes follow one another inside the single TryToClose() call: the question whether to
    // apply, answered "Yes", and then the list of errors. The handlers are given in that order and
    // before the call.
    test::DriveModals({[](QWidget* w) { test::ClickButton(w, "Yes"); },
                       [&](QWidget* w) {
                           message = ModalText(w);
                           test::ClickButton(w, "OK");
                       }});
    EXPECT_FALSE(Host()->TryToClose());
    EXPECT_TRUE(Host()->isVisible());
    EXPECT_TRUE(message.startsWith(ApplyErrorsText)) << message.toStdString();
    EXPECT_TRUE(message.contains("'Boiler house' : Invalid formula entered in 'Formula' column.")) << message.toStdString();
    EXPECT_TRUE(message.contains("'Pipes' : ")) << message.toStdString();
    EXPECT_TRUE(message.contains("(" + DateToStr(End) + ").")) << message.toStdString();
    // Two errors against three changed cells: the pending amount of Pipes is not validated by this
    // grid, while the formula and the date both fail.
    EXPECT_EQ(inv->CellErrorList().size(), 2);
    EXPECT_EQ(inv->ChangedCells().Count(), 3) << "the edits wait";
    // One bad cell holds back the whole Apply. The amount 77 is valid, yet the item still has its
    // 9.
    EXPECT_DOUBLE_EQ(Pipes->Investment().ValuesArray()[0], 9);
    // A date exactly at the end passes; "No" closes and drops the edits.
    m->setData(m->IndexOf(RowNamed(inv, "Pipes"), inv->colDate), End, Qt::EditRole);
    m->setData(m->IndexOf(RowNamed(inv, "Boiler house"), inv->colFormula), "2*3", Qt::EditRole);
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "No"); });
    EXPECT_TRUE(Host()->TryToClose());
    EXPECT_FALSE(Host()->isVisible());
    EXPECT_DOUBLE_EQ(Pipes->Investment().ValuesArray()[0], 9);
}

// Two rows are changed and the second one fails. What was written before the failure stays, and
// the grid is filled again from the items instead of keeping the edits.
TEST_F(StartedEconomyGrids, AFailingRowRestoresTheFlagsAndTheGridShowsTheItems)
{
    OverviewFormRegister().RegisterOverviewFormClass("TKXDataOverviewInvestmentsForm",
                                                     [] { return new TCheckedInvestmentsGrid(); });
    auto* inv = dynamic_cast<TCheckedInvestmentsGrid*>(Open(840));
    ASSERT_NE(inv, nullptr);
    // An edit made in its form before: the item is marked changed.
    Boiler->SetChanged(true);
    // Pipes stands before Pumps in the tree and is therefore written first. That order decides
    // which of the two values has reached its item when the exception comes.
    Type(inv, "Pipes", inv->colAmount, "11");
    Type(inv, "Pumps", inv->colAmount, "12");
    // The exception does not leave ApplyChanges; its text arrives in a message box, which has to
    // be answered for the call to return.
    const QString said = Answered("OK", [&] { inv->ApplyChanges(); });
    EXPECT_TRUE(said.contains("the item refused the value")) << said.toStdString();
    EXPECT_EQ(inv->ChangedCells().Count(), 0) << "rebuilt from the data";
    EXPECT_DOUBLE_EQ(Pipes->Investment().ValuesArray()[0], 11) << "the row before it is written";
    EXPECT_TRUE(Pipes->GetChanged());
    EXPECT_TRUE(Boiler->GetChanged()) << "the earlier change is still marked";
    // The grid shows what the items hold.
    for (TKXOverviewRow* r : inv->Grid()->Model()->AllRows()) {
        // Rows without data and rows of another kind, such as the group row, give null here and
        // are skipped.
        auto* item = r->Data ? dynamic_cast<TInvestmentData*>(r->Data->BaseData()) : nullptr;
        if (!item) continue;
        const QVariant shown = r->Value(inv->colAmount);
        if (item->Investment().Count() == 0)
            EXPECT_TRUE(OverviewValueIsEmpty(shown)) << item->GetDataName().toStdString();
        else
            EXPECT_DOUBLE_EQ(shown.toDouble(), item->Investment().ValuesArray()[0]) << item->GetDataName().toStdString();
    }
    // The expanded state's columns follow every change of it.
    const int shown = inv->ExpandedColumnsShown;
    // The key leaves the grid expanded and the click after it collapses it. The columns are
    // updated once for each, hence shown + 1 and then shown + 2.
    QTest::keyClick(inv->Grid(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(inv->Expanded());
    EXPECT_EQ(inv->ExpandedColumnsShown, shown + 1);
    inv->imgExpand->click();
    EXPECT_FALSE(inv->Expanded());
    EXPECT_EQ(inv->ExpandedColumnsShown, shown + 2);
}

// One column serves two units. Its text, its editor and the item field it is written to depend on
// the depreciation type of the row.
TEST_F(StartedEconomyGrids, DepreciationCellsEditByTypeInTheBudgetModule)
{
    {
        // The budget module is switched on before the grid is opened; without it the depreciation
        // columns are hidden, as the first test checks.
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt());
        GetProjectIDCalc()->GetData()->SetBudgetModuleSelected(true);
    }
    Boiler->SetDepreciationType(dtLinear);
    Boiler->SetDepreciationPeriodYears(20);
    Pipes->SetDepreciationType(dtSaldo);
    Pipes->SetDepreciationSaldoPercentage(12);
    Pumps->SetDepreciationType(dtNone);
    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr);
    TKXOverviewModel* m = inv->Grid()->Model();
    struct TCase {
        const char* Row;
        QString Type, Shown;
        TKXEditorKind Editor;
    };
    // Linear reads the number as years, Saldo as a percentage, and an item without depreciation
    // shows nothing and gets a blank editor.
    const std::vector<TCase> cases = {{"Boiler house", "Linear", "20 years", TKXEditorKind::Currency},
                                      {"Pipes", "Saldo", "12 %", TKXEditorKind::Currency},
                                      {"Pumps", "", "", TKXEditorKind::Blank}};
    for (const TCase& c : cases) {
        TKXOverviewRow* r = RowNamed(inv, c.Row);
        EXPECT_EQ(r->Value(inv->colDepreciationType).toString(), c.Type) << c.Row;
        EXPECT_EQ(m->data(m->IndexOf(r, inv->colPeriodPercentage), Qt::DisplayRole).toString(), c.Shown) << c.Row;
        EXPECT_EQ(m->EditProps(r, inv->colPeriodPercentage)->Kind, c.Editor) << c.Row;
    }
    EXPECT_FALSE(inv->Grid()->isColumnHidden(inv->colDepreciationType));
    // An edited period reaches the item's depreciation of its type.
    Type(inv, "Boiler house", inv->colPeriodPercentage, "25");
    Type(inv, "Pipes", inv->colPeriodPercentage, "15");
    inv->ApplyChanges();
    // The same column was edited in both rows: 25 arrives as years in the linear item, 15 as a
    // percentage in the Saldo item.
    EXPECT_EQ(Boiler->DepreciationPeriodYears(), 25);
    EXPECT_DOUBLE_EQ(Pipes->DepreciationSaldoPercentage(), 15);
    EXPECT_EQ(Pipes->DepreciationType(), dtSaldo);
}

TEST_F(StartedEconomyGrids, ALoadedFileOfAnotherKindIsReportedAndRemoved)
{
    // A loan is saved under the extension of investment files. The name fits the dialog's filter,
    // so the mismatch can be noticed only from the content.
    const QString file = FDir + "/loan.eiv";
    Alt().SaveData(Alt().GetSubData(Loan), file);
    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr);
    const int32_t before = Group(2)->SubData().Count();
    QString offered;
    // The hook is shared by the whole program, and the replacement refers to local variables of
    // this test. The previous function is kept here and put back right after the click.
    const auto saved = BaseFormHooks().OpenFileName;
    BaseFormHooks().OpenFileName = [&](const QString& Filter, const QString&, const QString&, QString& File) {
        offered = Filter;
        File = file;
        return true;
    };
    QString message;
    QToolButton* load = nullptr;
    // More than one button may carry the caption "Investment", so the one that lies inside the
    // ribbon's "Load" group is picked.
    for (QToolButton* b : inv->OwnRibbonButtons())
        if (b->text() == "Investment" && b->parentWidget() &&
            inv->Ribbon()->FindGroup("Investments", "Load")->isAncestorOf(b))
            load = b;
    ASSERT_NE(load, nullptr);
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    load->click();
    BaseFormHooks().OpenFileName = saved;
    EXPECT_EQ(offered, "Investments|*.eiv|");
    EXPECT_EQ(message, QString::fromLatin1(LoadMismatchText));
    // The item is added to the group while loading, before its kind is known to be wrong. The
    // unchanged count shows that nothing of it remains.
    EXPECT_EQ(Group(2)->SubData().Count(), before) << "the loaded item is removed again";
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Boiler house", "Pipes", "Pumps"}));
}

TEST_F(StartedEconomyGrids, TickedChartCellsChooseTheItemsOfTheLineCharts)
{
    OverviewFormRegister().RegisterOverviewFormClass("TKXDataOverviewInvestmentsForm",
                                                     [] { return new TCheckedInvestmentsGrid(); });
    QString caption;
    QList<TKVBaseData*> shown;
    double from = 0, to = 0;
    bool separate = true;
    // The replacement keeps the arguments in local variables instead of opening a chart window.
    // The real function is put back directly after the click on the button.
    const auto realCharts = OverviewGridHooks().ShowLineCharts;
    OverviewGridHooks().ShowLineCharts = [&](const QString& C, const QList<TKVBaseData*>& Items, double F, double T,
                                             bool Separate) {
        separate = Separate;
        caption = C;
        shown = Items;
        from = F;
        to = T;
    };
    auto* inv = dynamic_cast<TCheckedInvestmentsGrid*>(Open(840));
    ASSERT_NE(inv, nullptr);
    QToolButton* charts = inv->ShowLineChartsButton();
    ASSERT_NE(charts, nullptr) << "a grid with the chart feature has the Graphs group";
    EXPECT_FALSE(charts->isEnabled());
    TKXOverviewTreeList* tl = inv->Grid();
    TKXOverviewModel* m = tl->Model();
    EXPECT_FALSE(m->flags(m->IndexOf(RowNamed(inv, "Investments"), inv->colShowAsChart)) & Qt::ItemIsUserCheckable);
    // Pumps is ticked before Boiler house, against the order of the rows. The list handed to the
    // charts must still start with Boiler house, so it cannot simply follow the order of the
    // clicks.
    for (const char* row : {"Pumps", "Boiler house"}) {
        const QModelIndex i = m->IndexOf(RowNamed(inv, row), inv->colShowAsChart);
        tl->scrollTo(i);
        QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
    }
    EXPECT_EQ(inv->ChangedCells().Count(), 0) << "ticks are no edits";
    EXPECT_FALSE(inv->btApplyChanges->isVisible());
    // The button was disabled while no row was ticked; the ticks enable it without an Apply.
    EXPECT_TRUE(charts->isEnabled());
    charts->click();
    OverviewGridHooks().ShowLineCharts = realCharts;
    EXPECT_EQ(shown, (QList<TKVBaseData*>{Boiler, Pumps})) << "in row order";
    EXPECT_FALSE(separate) << "one chart";
    EXPECT_EQ(caption, "Economy");
    EXPECT_DOUBLE_EQ(from, Start);
    EXPECT_DOUBLE_EQ(to, End);
}

TEST_F(StartedEconomyGrids, CopyAndDeleteOfTheSelectedRow)
{
    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr);
    TKXOverviewTreeList* tl = inv->Grid();
    // The "Selected" buttons work on the focused row, so a row is made current before the button
    // is looked at.
    tl->setCurrentIndex(tl->Model()->IndexOf(RowNamed(inv, "Pipes"), inv->colName));
    QToolButton* copy = RibbonButton(inv, "Copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->click();
    // Three items and the copy make four. The copy is last in the group, at index 3, and the grid
    // has five rows because of the group row.
    ASSERT_EQ(Group(2)->SubData().Count(), 4);
    const QString copied = Group(2)->SubData().Items(3).GetName();
    EXPECT_TRUE(copied.startsWith("Pipes")) << copied.toStdString();
    EXPECT_EQ(Names(inv).size(), 5);
    ASSERT_NE(tl->FocusedRow(), nullptr);
    EXPECT_EQ(tl->FocusedRow()->Value(inv->colName).toString(), copied) << "the copy is focused";
    // The payments are copied along with the name: the copy shows the 9 of Pipes.
    EXPECT_DOUBLE_EQ(tl->FocusedRow()->Value(inv->colAmount).toDouble(), 9);
    // Delete asks first: "No" keeps the row, "Yes" deletes it.
    QString asked;
    test::DriveModal([&asked](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) asked += l->text();
        test::ClickButton(w, QStringLiteral("No"));
    });
    RibbonButton(inv, "Delete")->click();
    // The question must name the copy, which has the focus, and not the original whose name its
    // own begins with.
    EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete ") + copied + QLatin1Char('?'));
    EXPECT_EQ(Group(2)->SubData().Count(), 4);
    tl->setCurrentIndex(tl->Model()->IndexOf(RowNamed(inv, copied), inv->colName));
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("Yes")); });
    RibbonButton(inv, "Delete")->click();
    EXPECT_EQ(Group(2)->SubData().Count(), 3);
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Boiler house", "Pipes", "Pumps"}));
}

TEST_F(StartedEconomyGrids, HeaderClicksSortEmptyLastAndNumbersByValue)
{
    // With 10 here and 9 in Pipes the two ways of sorting differ: as text "10" comes before "9",
    // as numbers 9 comes before 10. The first click must therefore put Pipes above Boiler house.
    Boiler->SetInvestment(Series({Start}, {10}));
    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr);
    QHeaderView* h = inv->Grid()->header();
    auto click = [&](int Col) {
        const int x = h->sectionViewportPosition(Col) + h->sectionSize(Col) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, h->height() - 6));
    };
    click(inv->colAmount);
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Pipes", "Boiler house", "Pumps"}));
    // The second click turns the order round, 10 before 9, but the empty amount of Pumps stays at
    // the end instead of moving to the top.
    click(inv->colAmount);
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Boiler house", "Pipes", "Pumps"}));
    // While an edit waits a click does not re-sort.
    Type(inv, "Pipes", inv->colAmount, "99");
    click(inv->colAmount);
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Boiler house", "Pipes", "Pumps"}));
}

TEST_F(StartedEconomyGrids, DropsMoveIntoGroupsAndReorderSiblings)
{
    // A subgroup beside the three items. It is added last, so its row comes after theirs, and it
    // gives the drops a target that can take children.
    TKVBaseData* g = Alt().NewData(Group(2), 0, true, QStringLiteral("New"), QStringLiteral("Plant"),
                                   QStringLiteral("TKVDataGroup"), QStringLiteral("TKVDataGroupForm"));
    ASSERT_NE(g, nullptr);
    Alt().SetName(Alt().GetSubData(g), QStringLiteral("Plant"), false, false, true);
    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Boiler house", "Pipes", "Pumps", "Plant"}));
    TKXOverviewTreeList* tl = inv->Grid();
    // A drop as the tree list receives it.
    auto drop = [&](const QString& From, const QString& Onto) {
        TKXOverviewRow* dragged = RowNamed(inv, From);
        tl->setCurrentIndex(tl->Model()->IndexOf(dragged, inv->colName));
        // The mime data is just a marker and does not say which row is dragged, so the tree list
        // has to be told separately. The dragged row is reset at the end, whether or not the drop
        // was taken.
        tl->SetDraggedRow(dragged);
        const QPoint at = tl->visualRect(tl->Model()->IndexOf(RowNamed(inv, Onto), inv->colName)).center();
        QMimeData mime;
        mime.setData("application/x-kx-overview-row", "row");
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tl->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tl->viewport(), &move);
        const bool accepted = move.isAccepted();
        // The drop is sent only when the move before it was accepted, which is how Qt treats a
        // real drag. The returned value therefore tells whether the target took the row.
        if (accepted) {
            QDropEvent d(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tl->viewport(), &d);
        }
        tl->SetDraggedRow(nullptr);
        return accepted;
    };
    const uint32_t pipesId = Pipes->UniqueID();
    EXPECT_TRUE(drop("Pipes", "Plant"));
    TKVSubData* plant = Alt().GetSubData(g);
    ASSERT_EQ(plant->SubData().Count(), 1);
    EXPECT_EQ(plant->SubData().Items(0).GetName(), "Pipes");
    // The same id before and after shows that the item was moved and not replaced by a copy.
    EXPECT_EQ(plant->SubData().Items(0).BaseData()->UniqueID(), pipesId);
    // A group's children are listed directly below it, so Pipes now follows Plant.
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Boiler house", "Pumps", "Plant", "Pipes"}));
    // Among siblings the dragged row takes the target's place.
    EXPECT_TRUE(drop("Pumps", "Boiler house"));
    EXPECT_EQ(Names(inv), (QStringList{"Investments", "Pumps", "Boiler house", "Plant", "Pipes"}));
    // The category row does not move, and no row goes into its own subtree.
    EXPECT_FALSE(inv->CanDragRow(RowNamed(inv, "Investments")));
    // This depends on the first drop: Pipes now lies inside Plant, so Plant would become a child
    // of its own child.
    EXPECT_FALSE(drop("Plant", "Pipes"));
    // No drags while an edit waits.
    Type(inv, "Pumps", inv->colAmount, "5");
    EXPECT_FALSE(inv->CanDragRow(RowNamed(inv, "Pumps")));
}

// A single Esc has two effects here: the open editor gives up its text, and the grid closes. With
// no changed cell left there is nothing to ask about.
TEST_F(StartedEconomyGrids, EscInAnEditCancelsItAndClosesTheGrid)
{
    auto* inv = dynamic_cast<TKXDataOverviewInvestmentsForm*>(Open(840));
    ASSERT_NE(inv, nullptr);
    TKXOverviewTreeList* tl = inv->Grid();
    const QModelIndex i = tl->Model()->IndexOf(RowNamed(inv, "Pipes"), inv->colAmount);
    tl->scrollTo(i);
    QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
    auto* e = qobject_cast<QLineEdit*>(tl->indexWidget(i));
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, "55");
    test::TNoModalGuard noQuestion;  // nothing waits, so closing asks nothing
    // The key goes to the editor and not to the grid, as it does when a user is typing. The events
    // are processed afterwards so that follow-up work of the key is done before the checks.
    QTest::keyClick(e, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(inv->ChangedCells().Count(), 0);
    EXPECT_DOUBLE_EQ(Pipes->Investment().ValuesArray()[0], 9);
    EXPECT_FALSE(Host()->isVisible());
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The fixed columns are drawn by a second view that lies over the tree list and uses the same
// model indexes. The test scrolls the list fully to the right and then works through that second
// view.
TEST_F(StartedEconomyGrids, TheBaseColumnsStayAtTheLeftWhileTheOthersScroll)
{
    auto* fin = dynamic_cast<TKXDataOverviewFinancingForm*>(Open(850));
    ASSERT_NE(fin, nullptr);
    TKXOverviewTreeList* tl = fin->Grid();
    TKXOverviewFrozenView* frozen = tl->Frozen();
    EXPECT_GE(tl->FrozenWidth(), 400) << "band 0 is at least 400 pixels wide";
    // 700 pixels leave room for the fixed band of at least 400 and force the other columns to
    // scroll. The assertion on the scroll range below makes sure that there is something to
    // scroll.
    tl->resize(700, tl->height());
    QApplication::processEvents();
    QScrollBar* h = tl->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0) << "the item columns are wider than the grid";
    h->setValue(h->maximum());
    QApplication::processEvents();

    TKXOverviewRow* loan = RowNamed(fin, "Bank loan");
    const QModelIndex name = tl->Model()->IndexOf(loan, fin->colName);
    // A right edge below 0 means that the cell lies completely outside the viewport. The name seen
    // on the screen can then come only from the fixed band.
    EXPECT_LT(tl->visualRect(name).right(), 0) << "the tree list's own name cell has scrolled away";
    const QRect cell = frozen->visualRect(name);
    // The cell's centre is converted from the band's viewport to the tree list's coordinates,
    // because childAt expects the latter and returns the topmost child at that point.
    const QPoint at = frozen->viewport()->mapTo(tl, cell.center());
    EXPECT_GE(at.x(), 0);
    EXPECT_LT(at.x(), 400);
    EXPECT_EQ(tl->childAt(at), frozen->viewport()) << "the fixed band lies on top";
    EXPECT_EQ(frozen->indexAt(cell.center()), name);
    // A click on a fixed cell selects its row; one on the edit button cell opens the
    // row's item menu there.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(tl->FocusedRow(), loan);
    EXPECT_TRUE(tl->selectionModel()->isRowSelected(name.row(), name.parent()));
    const QModelIndex button = tl->Model()->IndexOf(RowNamed(fin, "Subsidy"), fin->colOpenEdit);
    {
        // Set up before the click, since the menu opens while the click is being handled. Seen
        // records that it did appear.
        test::TPopupAnswer closeIt{QString()};
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, frozen->visualRect(button).center());
        EXPECT_TRUE(closeIt.Seen);
    }
    EXPECT_EQ(tl->FocusedRow(), RowNamed(fin, "Subsidy"));
    EXPECT_FALSE(tl->Editing());
    EXPECT_EQ(h->value(), h->maximum()) << "the item columns stay where they were scrolled";
}

// A filter hides rows in the view but takes nothing out of the model. Pending edits in hidden rows
// are therefore still found by Apply, and the filter has to be used again on the rebuilt rows.
TEST_F(StartedEconomyGrids, AColumnFilterHidesRowsInAnyCaseAndApplyStillWritesThem)
{
    auto* fin = dynamic_cast<TKXDataOverviewFinancingForm*>(Open(850));
    ASSERT_NE(fin, nullptr);
    TKXOverviewTreeList* tl = fin->Grid();
    // isVisibleTo asks whether the box would be visible if the grid were, so the result does not
    // depend on the windows around the grid.
    EXPECT_FALSE(fin->FilterBox->isVisibleTo(fin));
    // The edit button and chart columns have no filter.
    for (int col : {fin->colOpenEdit, fin->colShowAsChart}) EXPECT_EQ(tl->HeaderMenu(col, tl), nullptr) << col;
    // This edit is made before the filter hides the Subsidy row, so that Apply later has a hidden
    // row to write.
    Type(fin, "Subsidy", fin->colLoanPeriodYears, "3");

    // The name column's filter through its header menu.
    std::unique_ptr<QMenu> menu(tl->HeaderMenu(fin->colName, tl));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Filter...");
    EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "nothing to clear yet";
    // The handler is prepared before the menu action is triggered, because the filter dialog is
    // modal. An ASSERT that fails inside it leaves the handler, not the test.
    test::DriveModal([](QWidget* w) {
        auto* e = w->findChild<QLineEdit*>();
        ASSERT_NE(e, nullptr);
        e->setText("BaNK");
        test::ClickButton(w, "OK");
    });
    menu->actions()[0]->trigger();
    // Collects the names of the rows that pass the filter, in model order. It asks the tree list
    // on every call, so it can be used again after the rows have been rebuilt.
    auto shown = [&] {
        QStringList out;
        for (TKXOverviewRow* r : tl->Model()->AllRows())
            if (!tl->RowFilteredOut(r)) out << r->Value(fin->colName).toString();
        return out;
    };
    const QString group = tl->Model()->TopRows()[0]->Value(fin->colName).toString();
    EXPECT_EQ(shown(), (QStringList{group, "Bank loan"})) << "the group row stays above its match";
    EXPECT_TRUE(fin->FilterBox->isVisibleTo(fin));
    EXPECT_EQ(fin->lbFilter->text(), "Name contains \"BaNK\"");
    const QModelIndex subsidy = tl->Model()->IndexOf(RowNamed(fin, "Subsidy"));
    EXPECT_TRUE(tl->Frozen()->isRowHidden(subsidy.row(), subsidy.parent())) << "the fixed band hides it too";

    // Apply writes the hidden row's edit; the rebuilt rows are filtered the same way.
    fin->ApplyChanges();
    EXPECT_EQ(Subsidy->LoanPeriodYears(), 3);
    EXPECT_EQ(fin->ChangedCells().Count(), 0);
    EXPECT_EQ(shown(), (QStringList{group, "Bank loan"}));

    // Two filters must both match; the box names both.
    tl->SetColumnFilter(fin->colName, "s");
    // "Subsidy" contains an s and "Bank loan" does not. The group row has to stay because a row
    // below it matches.
    EXPECT_EQ(shown(), (QStringList{group, "Subsidy"}));
    tl->SetColumnFilter(fin->colName, "");
    EXPECT_EQ(shown().size(), tl->Model()->RowCount());
    tl->SetColumnFilter(fin->colName, "LOAN");
    tl->SetColumnFilter(fin->colLoanPeriodYears, "1");
    // The name filter matches "Bank loan", and its period of 10 years contains the typed "1". The
    // column filter compares text, so it need not be the whole number.
    EXPECT_EQ(shown(), (QStringList{group, "Bank loan"}));
    EXPECT_TRUE(fin->lbFilter->text().contains(" and "));
    // A new text for the same column replaces the "1", while the name filter stays. Bank loan
    // still matches by name but no longer by period, so nothing is left.
    tl->SetColumnFilter(fin->colLoanPeriodYears, "xyz");
    EXPECT_EQ(shown(), QStringList{}) << "no match hides the group row too";

    // One click removes the filters of both columns, and the box that names them disappears as
    // well.
    fin->btClearFilter->click();
    EXPECT_EQ(shown().size(), tl->Model()->RowCount());
    EXPECT_FALSE(fin->FilterBox->isVisibleTo(fin));
    EXPECT_FALSE(tl->Filtered());
}

}  // namespace
}  // namespace kx
