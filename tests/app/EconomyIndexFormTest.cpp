// The price index window in the started program: an index below "Indexes" opened from
// the data tree; the three approaches, "Add line" continuing the table, the paste rules,
// which commands mark the table changed, the chart of the calculated index and its hint,
// refused rows, "ein" files, and a demand developing with the index collated anew when
// the window's changed table is taken over.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/EconomyIndexForm.h"
#include "examples/PlantBuilding.h"
#include "formula/ui/KxChartView.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

// Drives the price index window through its own widgets inside a running main window and checks
// what reaches the item, the chart and the demands. NewIndex adds an empty item, Open clicks its
// node in the data tree and hands back the window, and the small helpers read or type into single
// table cells. Edits stay in the window's working copy until SetData writes them to the item, so
// several tests look at the item before and after that call. The current project and the format
// settings are global: NewIndex sets the first, and TearDown puts the second back.
class IndexWindow : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the lines after it already use FForm and the first
        // entry of KVMainList.
        MainWindowFiles::SetUp();
        FForm->resize(1300, 900);
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt());
        TProjectID* pid = GetProjectIDCalc()->GetData();
        // The four switches are set before InitializeDataTree, so the tree is built with the
        // budget module as the only one of them selected.
        pid->SetDesignModuleSelected(false);
        pid->SetOperationModuleSelected(false);
        pid->SetInvestModuleSelected(false);
        pid->SetBudgetModuleSelected(true);
        Alt().InitializeDataTree(true);
    }
    void TearDown() override
    {
        // FSaved was read when the fixture object was constructed, before the test body ran, so
        // separators changed by one test do not reach the next.
        SetFormatSettings(FSaved);
        MainWindowFiles::TearDown();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static TDateTime Start() { return GetExtCondCalc()->CalcStartTime(); }
    static TIndexData& NewIndex(const char* Name)
    {
        // The current project stays set after the return. GetExtCondCalc takes no project
        // argument, so the order of this line and the next matters.
        SetCurrentKVMain(&Alt());
        TKVSubData* indexes = GetExtCondCalc()->GetIndexSubData();
        EXPECT_NE(indexes, nullptr);
        auto* item = dynamic_cast<TIndexData*>(Alt().NewData(indexes, 20, true, QStringLiteral("New"),
                                                             QStringLiteral("Index"), QStringLiteral("TIndexData"),
                                                             QStringLiteral("TEconomyIndexForm"), nullptr));
        EXPECT_NE(item, nullptr);
        // The name is given through the project and the item's node. The chart title and the
        // reloaded file are later compared with it.
        Alt().SetName(Alt().GetSubData(item), QLatin1String(Name), false, false, true);
        return *item;
    }
    // A click on the item's node in the data tree.
    TEconomyIndexForm* Open(TIndexData& Item)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        if (!dm) return nullptr;
        // The item was added without the window taking part, so the tree and its model are brought
        // up to date before the node's index is looked up.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Alt().GetSubData(&Item));
        EXPECT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        // Setting the current index only moves the selection; the click handler is what opens the
        // window. The result is null when the active window is of another class, which is why
        // callers assert on it.
        dm->TreeView1Click();
        return dynamic_cast<TEconomyIndexForm*>(ActiveDataForm(Alt()));
    }
    static TDateTime Date(TEconomyIndexForm* F, int Row)
    {
        TDateTime d = -1;
        // EXPECT does not stop the test, so the comparison in the caller still runs after a
        // failure here; the row number in the message tells which row had no date.
        EXPECT_TRUE(F->RowDate(Row, d)) << Row;
        return d;
    }
    static double Value(TEconomyIndexForm* F, int Row)
    {
        double v = -1;
        EXPECT_TRUE(F->RowValue(Row, v)) << Row;
        return v;
    }
    static void Type(TEconomyIndexForm* F, int Row, int Col, const QString& Text)
    {
        // Changing the item's text makes the table widget emit itemChanged, so the window's
        // handler reacts as to typed input. Column 0 holds the row number, 1 the date and 2 the
        // value; the cell must already exist, since item() gives null for an empty one.
        F->tvIndexes->item(Row, Col)->setText(Text);
    }
    static QString Dec(const char* Number)
    {
        // Lets a test write "4.5" whatever the separator in force is: with a decimal comma the
        // cell receives "4,5".
        return QString::fromLatin1(Number).replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    }

    TFormatSettings FSaved = FormatSettings();
};

TEST_F(IndexWindow, ConstantIncreaseChartsTheMonthlyCompoundIndex)
{
    TIndexData& index = NewIndex("Prices");
    TEconomyIndexForm* f = Open(index);
    ASSERT_NE(f, nullptr) << "the index opens in its window";
    // A new index: one row at the calculation start with 0, the increase edit shown.
    ASSERT_EQ(f->tvIndexes->rowCount(), 1);
    EXPECT_EQ(Date(f, 0), Start());
    EXPECT_EQ(Value(f, 0), 0);
    EXPECT_EQ(f->Approach(), 0);
    // isVisibleTo asks whether the control would show if the window did, so the check does not
    // depend on the window being on the screen.
    EXPECT_TRUE(f->opfAnnualIncrease->isVisibleTo(f));
    EXPECT_FALSE(f->gboDateIndex->isVisibleTo(f));
    for (QAction* a : f->popmIndex->actions()) EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    EXPECT_FALSE(f->TableChanged());

    f->opfAnnualIncrease->setValue(3);
    EXPECT_TRUE(f->TableChanged());
    // Monthly points from 100, each the twelfth root of 1.03 above the one before.
    const TTimeValue& calc = f->MylocData().CalcIndexvalues();
    ASSERT_EQ(calc.Count(), 13) << "the start and twelve months";
    // Six monthly steps of the twelfth root make 1.03^(6/12), the square root of 1.03, so the
    // value is about 101.49 and not the 101.5 of a linear rise.
    EXPECT_NEAR(calc.Value(IncMonth(Start(), 6)), 100 * std::sqrt(1.03), 1e-9);
    EXPECT_NEAR(calc.ValuesArray().back(), 103, 1e-9);
    // The chart: one stair series of those points, the left axis 5 % of the range wider.
    ASSERT_EQ(f->Chart1->SeriesCount(), 1);
    EXPECT_EQ(f->Chart1->TitleText(), "Prices");
    // The values run from 100 to 103, a range of 3; 5 % of it is 0.15, which gives an axis from
    // 99.85 to 103.15.
    EXPECT_NEAR(f->Chart1->LeftMin(), 100 - 0.15, 1e-9);
    EXPECT_NEAR(f->Chart1->LeftMax(), 103 + 0.15, 1e-9);
    const TChartSeriesData& pts = f->Chart1->Series(0)->Data();
    ASSERT_GE(pts.Count(), 2);
    EXPECT_EQ(pts.X[0], Start());
    EXPECT_EQ(pts.Y[1], 100) << "a stair: the first value runs to the next month";
    // The first label is the first 1 January on the axis: a start in January 2025 is labelled
    // 2025, a start in July 2025 is labelled 2026.
    EXPECT_EQ(f->Chart1->BottomLabels().value(0), QString::number(YearOf(Start()) + (MonthOf(Start()) > 1 ? 1 : 0)));

    // The hint names the step under the pointer: the second month's value.
    f->Chart1->resize(600, 300);
    // The resize has to be worked off before pixel positions are asked for.
    QApplication::processEvents();
    // Ten days into the second month at height 101, while the step there lies at about 100.25: the
    // hint follows the date under the pointer and does not need the line itself to be hit.
    const QPoint at = f->Chart1->PositionOf(IncMonth(Start(), 1) + 10, 101);
    const QStringList hint = f->ChartHintText(at).split('\n');
    ASSERT_EQ(hint.size(), 2);
    EXPECT_TRUE(hint[0].startsWith("Date: ")) << hint[0].toStdString();
    EXPECT_EQ(hint[1], "Value: " + FormatFloat(",0.00", 100 * std::pow(1.03, 1.0 / 12)));
    EXPECT_TRUE(f->ChartHintText(QPoint(1, 1)).isEmpty()) << "outside the plot";

    EXPECT_EQ(index.Indexvalues().Count(), 0) << "the item waits for the take-over";
    f->SetData();
    EXPECT_EQ(index.IndexType(), itConstAnnualIncrease);
    ASSERT_EQ(index.Indexvalues().Count(), 1);
    EXPECT_EQ(index.Indexvalues().Times()[0], Start());
    // The item keeps the entered rate of 3 alone, not the thirteen calculated points.
    EXPECT_EQ(index.Indexvalues().ValuesArray()[0], 3);
}

TEST_F(IndexWindow, ApproachChangeAndAddLineContinueTheTable)
{
    TIndexData& index = NewIndex("Prices");
    TEconomyIndexForm* f = Open(index);
    ASSERT_NE(f, nullptr);
    // The button ids equal the numbers Approach() returns, so 2 is the index approach and 1 the
    // yearly increase. The click replaces the former row by one at the start with 100.
    f->rgrTypeButtons->button(2)->click();  // "Index"
    ASSERT_EQ(f->tvIndexes->rowCount(), 1);
    EXPECT_EQ(Date(f, 0), Start());
    EXPECT_EQ(Value(f, 0), 100);
    EXPECT_TRUE(f->gboDateIndex->isVisibleTo(f));
    EXPECT_EQ(f->tvIndexes->horizontalHeaderItem(2)->text(), "Amount");
    // The new row's date depends on the approach: one month after the last row here, twelve months
    // after it under the yearly increase below.
    f->buAddline->click();
    ASSERT_EQ(f->tvIndexes->rowCount(), 2);
    EXPECT_EQ(Date(f, 1), IncMonth(Start(), 1));
    EXPECT_EQ(Value(f, 1), 100);
    EXPECT_EQ(f->tvIndexes->item(1, 1)->text(), FormatDateTime("mm-yyyy", IncMonth(Start(), 1)));
    EXPECT_EQ(f->tvIndexes->item(1, 0)->text(), "2");

    f->rgrTypeButtons->button(1)->click();  // "Annual Increase"
    ASSERT_EQ(f->tvIndexes->rowCount(), 1) << "the table is replaced by one row";
    EXPECT_EQ(Value(f, 0), 0);
    EXPECT_EQ(f->tvIndexes->horizontalHeaderItem(2)->text(), "%");
    f->buAddline->click();
    EXPECT_EQ(Date(f, 1), IncMonth(Start(), 12));
    EXPECT_EQ(Value(f, 1), 0);
    Type(f, 1, 2, Dec("4.5"));
    f->SetData();
    EXPECT_EQ(index.IndexType(), itAnnualIncrease);
    ASSERT_EQ(index.Indexvalues().Count(), 2);
    EXPECT_EQ(index.Indexvalues().ValuesArray()[1], 4.5);
    // Yearly points: 100, then 100 * (1 + 0 %) for the first year's rate ... as the item computes.
    index.CalculateIndexValues(Start(), IncMonth(Start(), 24));
    // The first row's 0 % applies to the first year and the second row's 4.5 % to the next, so
    // month 24 reads 100 * 1.00 * 1.045 = 104.5.
    EXPECT_NEAR(index.CalcIndexvalues().Value(IncMonth(Start(), 24)), 100 * 1.0 * 1.045, 1e-9);
}

TEST_F(IndexWindow, OnlyValueEditsLinesAndApproachesMarkTheTableChanged)
{
    TIndexData& index = NewIndex("Prices");
    // The item is filled directly before its window opens, so the window starts with three rows
    // and no edit of its own.
    index.SetIndexType(itIndex);
    index.Indexvalues().InsertTimeValue(Start(), 100);
    index.Indexvalues().InsertTimeValue(IncMonth(Start(), 1), 101);
    index.Indexvalues().InsertTimeValue(IncMonth(Start(), 2), 102);
    TEconomyIndexForm* f = Open(index);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->tvIndexes->rowCount(), 3);
    struct TCase {
        const char* What;
        std::function<void()> Do;
        bool Marks;
    };
    // The last column is what TableChanged must report after the action. Removing a line, editing
    // a date and pasting leave the table unmarked, although they act on it.
    const TCase cases[] = {
        {"remove line", [&] { f->tvIndexes->setCurrentCell(1, 2); f->buRemoveLine->click(); }, false},
        {"date edit", [&] { Type(f, 0, 1, DateToStr(IncMonth(Start(), 3))); }, false},
        {"paste", [&] { QApplication::clipboard()->setText(DateToStr(Start()) + "\t" + Dec("99.5")); f->btnPaste->click(); }, false},
        {"value edit", [&] { Type(f, 0, 2, Dec("120.25")); }, true},
        {"add line", [&] { f->buAddline->click(); }, true},
        {"approach", [&] { f->rgrTypeButtons->button(0)->click(); }, true},
        {"delete selected", [&] { f->tvIndexes->setCurrentCell(0, 2); f->DeleteSelectedBtn->click(); }, true},
        {"delete all", [&] { test::DriveModal([](QWidget* w) { test::ClickButton(w, "Yes"); }); f->DeleteAllBtn->click(); }, true},
    };
    for (const TCase& c : cases) {
        // Loading from the item again undoes the previous case and clears the mark, so the cases
        // do not depend on their order.
        f->GetData();
        ASSERT_FALSE(f->TableChanged()) << c.What;
        c.Do();
        EXPECT_EQ(f->TableChanged(), c.Marks) << c.What;
    }
    f->GetData();
    // "Delete all" answered "No" leaves the table; "Yes" empties it; no row, no removal.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "No"); });
    f->DeleteAllBtn->click();
    EXPECT_EQ(f->tvIndexes->rowCount(), 3);
    EXPECT_FALSE(f->TableChanged());
    // The answer is prepared before the click, because the click does not return until the modal
    // dialog is closed.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "Yes"); });
    f->DeleteAllBtn->click();
    EXPECT_EQ(f->tvIndexes->rowCount(), 0);
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    // The table is empty now, so there is no line to remove and the window answers with a message.
    f->buRemoveLine->click();
    EXPECT_TRUE(said.contains("No line selected")) << said.toStdString();
}

TEST_F(IndexWindow, PasteDatesRowsByTheApproachAndReadsTheValueField)
{
    // The point serves here as thousands mark and date separator and the comma as decimal mark, so
    // dates and amounts in the pasted text must be read by different rules. The settings are in
    // force before the window opens.
    TFormatSettings de = FormatSettings();
    de.DecimalSeparator = QLatin1Char(',');
    de.ThousandSeparator = QLatin1Char('.');
    de.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    de.DateSeparator = QLatin1Char('.');
    SetFormatSettings(de);
    TIndexData& index = NewIndex("Prices");
    TEconomyIndexForm* f = Open(index);
    ASSERT_NE(f, nullptr);
    f->rgrTypeButtons->button(1)->click();  // "Annual Increase": one row at the start
    // Two fields: the value is the second; mid-year dates stand for 1 January.
    QApplication::clipboard()->setText("15.07.2031\t2,5\r\n10.03.2032;\t1.234,5\r\nnot a date\t3\r\n01.05.2033\tx\r\n");
    f->btnPaste->click();
    // Four lines are pasted and two are kept: the third has no date, the fourth no number, so 1 +
    // 2 = 3 rows. In the second line a semicolon is followed by a TAB, yet the amount still counts
    // as the second field, so the empty field between them is ignored.
    ASSERT_EQ(f->tvIndexes->rowCount(), 3) << "the row there stays; lines that do not convert are skipped";
    EXPECT_EQ(Date(f, 1), EncodeDate(2031, 1, 1));
    EXPECT_EQ(Value(f, 1), 2.5);
    EXPECT_EQ(Date(f, 2), EncodeDate(2032, 1, 1));
    EXPECT_EQ(Value(f, 2), 1234.5) << "the thousands mark is removed";
    EXPECT_EQ(f->tvIndexes->item(2, 2)->text(), "1.234,50");

    // Under "Index" a first line of three fields takes every value from the third, dated
    // the first of the month.
    f->rgrTypeButtons->button(2)->click();
    // The middle field is passed over, and lines ending in a bare LF are accepted like those
    // ending in CR LF above. The approach click has left one row, so two more make three.
    QApplication::clipboard()->setText("17.02.2031;Jan;104,5\n09.03.2031;Feb;106\n");
    f->btnPaste->click();
    ASSERT_EQ(f->tvIndexes->rowCount(), 3);
    EXPECT_EQ(Date(f, 1), EncodeDate(2031, 2, 1));
    EXPECT_EQ(Value(f, 1), 104.5);
    EXPECT_EQ(Date(f, 2), EncodeDate(2031, 3, 1));
    EXPECT_EQ(Value(f, 2), 106);

    // Copy all: date, TAB, two decimals, CR LF, as the paste reads them back.
    f->buCopyAll->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              DateToStr(Start()) + "\t100,00\r\n01.02.2031\t104,50\r\n01.03.2031\t106,00\r\n");

    QApplication::clipboard()->setText(QString());
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    f->btnPaste->click();
    EXPECT_TRUE(said.contains("Clipboard is empty")) << said.toStdString();
    // An empty clipboard leads to a message and leaves the three rows alone.
    EXPECT_EQ(f->tvIndexes->rowCount(), 3);
}

TEST_F(IndexWindow, ABadCellIsRefusedAndNothingIsWritten)
{
    TIndexData& index = NewIndex("Prices");
    index.SetIndexType(itIndex);
    index.Indexvalues().InsertTimeValue(Start(), 100);
    index.Indexvalues().InsertTimeValue(IncMonth(Start(), 1), 105);
    TEconomyIndexForm* f = Open(index);
    ASSERT_NE(f, nullptr);
    // A value that is no number is refused at once, the cell keeps its number.
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    // The message box opens while the text is being set, so its answer had to be prepared first.
    Type(f, 1, 2, "12x");
    EXPECT_TRUE(said.contains("Row 2")) << said.toStdString();
    EXPECT_EQ(Value(f, 1), 105);
    // A date that is no date leaves the row without one: the window refuses to close.
    Type(f, 0, 2, "110");
    // The first row now holds a good new value and the second an impossible date. A partial write
    // would therefore show up as 110 in the item.
    Type(f, 1, 1, "31.31.2020");
    TDateTime d = 0;
    EXPECT_FALSE(f->RowDate(1, d));
    said.clear();
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    EXPECT_FALSE(f->CheckDataBeforeClose());
    EXPECT_TRUE(said.contains("Row 2 has no date")) << said.toStdString();
    // Called in spite of the refusal, to show that SetData itself writes all rows or none.
    f->SetData();
    ASSERT_EQ(index.Indexvalues().Count(), 2) << "not even the good first row is written";
    EXPECT_EQ(index.Indexvalues().ValuesArray()[0], 100);
    // A symbol against the naming rule is refused with a message and the old one kept.
    const QString symbol = index.Symbol();
    said.clear();
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, "OK");
    });
    f->vSymbol->setText("1abc");
    // setText does not emit editingFinished, so the signal is sent by hand to start the check of
    // the symbol.
    emit f->vSymbol->editingFinished();
    EXPECT_TRUE(said.startsWith("Invalid input value")) << said.toStdString();
    EXPECT_EQ(f->vSymbol->text(), symbol);
}

TEST_F(IndexWindow, SavedToItsFileAndLoadedBackEqual)
{
    TIndexData& index = NewIndex("Prices");
    index.SetIndexType(itAnnualIncrease);
    index.SetSymbol("PRC");
    index.Indexvalues().InsertTimeValue(Start(), 2.5);
    index.Indexvalues().InsertTimeValue(IncMonth(Start(), 12), 3.75);
    QTemporaryDir dir;
    const QString file = dir.filePath("prices.ein");
    Alt().SaveData(Alt().GetSubData(&index), file);
    // The copy is taken before the item is deleted; from then on the reference index is no longer
    // used and the loaded item is compared with this copy.
    TIndexData saved;
    saved.Assign(index);
    // Gone from the project first: a symbol in use would be made unique on loading.
    Alt().DelData(Alt().GetSubData(&index), false);
    TKVSubData* loaded = Alt().LoadData(GetExtCondCalc()->GetIndexSubData(), file, true, true,
                                        QStringLiteral("TIndexData"), QStringLiteral("TEconomyIndexForm"), false);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<TIndexData*>(loaded->BaseData());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->IndexType(), itAnnualIncrease);
    EXPECT_EQ(back->Symbol(), "PRC");
    EXPECT_EQ(back->GetDataName(), "Prices");
    EXPECT_EQ(back->Indexvalues().Times(), saved.Indexvalues().Times());
    EXPECT_EQ(back->Indexvalues().ValuesArray(), saved.Indexvalues().ValuesArray());
    TEconomyIndexForm* f = Open(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Approach(), 1);
    ASSERT_EQ(f->tvIndexes->rowCount(), 2);
    EXPECT_EQ(Value(f, 1), 3.75);
}

TEST_F(IndexWindow, ADemandDevelopingWithTheIndexIsCollatedAnewWhenTheTableIsTakenOver)
{
    SetCurrentKVMain(&Alt());
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = Start();
    // The calculation must span 24 months, otherwise there is no second year in which the index
    // could act.
    ext->GetData()->SetCalcEnd(IncMonth(start, 24));
    TIndexData& index = NewIndex("Prices");
    index.SetIndexType(itAnnualIncrease);
    index.Indexvalues().InsertTimeValue(start, 10);
    // One year of 2 MW every hour; the second year is copied, scaled by the index.
    const int hours = int(std::lround((IncMonth(start, 12) - start) * 24));
    // The number of hours comes from the dates, so a first year with a leap day gets 8784 values
    // instead of 8760.
    TDemandData& demand = examples::AddHeatDemand(Alt(), start, examples::FirstSiteId(Alt()), "Office",
                                                  std::vector<double>(size_t(hours), 2.0));
    demand.SetDemandDeveloping(true);
    demand.SetDevelopingIndex(index.UniqueID());
    ext->UpdateInternalData(0, 0);
    // Update and collation are called by hand here. After the take-over below no such call
    // follows, so SetData alone has to bring the demand up to date.
    GetDemandCalc()->CollateDemands(-1);
    // Half a day into month 18 lies well inside the second year, away from the step between the
    // years.
    const TDateTime inYear2 = IncMonth(start, 18) + 0.5;
    ASSERT_NE(demand.GetACalcDemandData(1), nullptr);
    EXPECT_NEAR(demand.DemandValue(inYear2), 2 * 1.10, 1e-9) << "100 to 110 in the second year";

    TEconomyIndexForm* f = Open(index);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Approach(), 1);
    Type(f, 0, 2, "25");
    EXPECT_NEAR(demand.DemandValue(inYear2), 2.2, 1e-9) << "the working copy touches no demand";
    f->SetData();
    // The first year's rate now leads from 100 to 125, so the copied 2 MW become 2.5 instead of
    // 2.2.
    EXPECT_NEAR(demand.DemandValue(inYear2), 2 * 1.25, 1e-9);
    EXPECT_TRUE(index.GetCalcChanged());
}

}  // namespace
}  // namespace kx
