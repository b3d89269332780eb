// The bid and production table, the block-bid list with its split dialog and the
// graphical bid editor on the district-heating plant as a calculated trading project,
// driven by mouse and key events.
#include "platform/rtl/NumFormat.h"
#include "foundation/axsDialogs.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/trading_ui/BidTableFixture.h"
#include "sites/EnergyCarrierIds.h"
#include "trading/DayAheadBlockBids.h"
#include "units/PowerCurveData.h"
#include "trading/ui/BidEditorForm.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/BlockBidForm.h"
#include "examples/PlantBuilding.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderCalc.h"
#include "tests/support/UiTestSupport.h"
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QRadioButton>

#include <QtCharts/QChart>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace kx {
namespace {

QStringList BidMessages()
{
    QStringList out;
    for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
    return out;
}

QStringList BidComboTexts(const QComboBox* b)
{
    QStringList out;
    for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
    return out;
}

// Item index of position P of traded unit U.
int Col(int P, int U = 0)
{
    return 2 + U * 34 + P;
}

class BidTable : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FSavedMessage = std::move(OnShowMessageForm);
        FSavedMsgDlg = std::move(OnShowMsgDlgForm);
        OnShowMessageForm = nullptr;
        OnShowMsgDlgForm = nullptr;
        P = test::BuildTradingPlant(*FForm, Alt());
        ASSERT_NE(P.Unit, nullptr);
        THeadlessDialogs::Clear();
    }
    void TearDown() override
    {
        FTable.reset();
        SimulatedTimeTestMode = false;
        OnShowMessageForm = std::move(FSavedMessage);
        OnShowMsgDlgForm = std::move(FSavedMsgDlg);
        THeadlessDialogs::Clear();
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TKaloriMarktData& Trading() { return *GetKaloriMarktDataCalc()->Data(); }

    TkMarktBidProdTableForm& Table()
    {
        if (!FTable) {
            FTable = std::make_unique<TkMarktBidProdTableForm>();
            FTable->OnDataChanged = [this](QObject*) { ++FChanged; };
            FTable->resize(1200, 800);
            FTable->show();
            FTable->UpdateGridCols();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(FTable.get()));
        }
        return *FTable;
    }
    QString Cell(int Row, int Item) { return Table().GridDataSource()->CellText(Row, Item); }
    double Value(int Row, int Item) { return Table().GridDataSource()->GetValue(Row, Item).toDouble(); }
    QTableView* View() { return Table().grBidPlanned->View(); }

    // Types Text into a cell of the bid grid: a double click opens its editor.
    void Type(int Row, int Item, const QString& Text)
    {
        QTableView* v = View();
        const QModelIndex i = v->model()->index(Row, Item);
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
        QTest::keyClick(v, Qt::Key_F2);
        QWidget* ed = QApplication::focusWidget();
        ASSERT_NE(ed, nullptr);
        ASSERT_NE(ed, v);
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ed, Text);
        QTest::keyClick(ed, Qt::Key_Return);
        // The delegate commits from the event loop.
        QCoreApplication::processEvents();
    }
    // Clicks the caption of a bid grid column.
    void ClickHeader(int Item)
    {
        QTableView* v = View();
        v->scrollTo(v->model()->index(0, Item));
        QHeaderView* h = v->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(Item) + h->sectionSize(Item) / 2, h->height() - 4));
    }

    test::TTradingPlant P;
    std::unique_ptr<TkMarktBidProdTableForm> FTable;
    int FChanged = 0;
    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
};

TEST_F(BidTable, ColumnsBandsAndValuesOfACalculatedDay)
{
    TkMarktBidProdTableForm& t = Table();
    // One unit: 2 + 34 columns, the calculated day-ahead bids of tomorrow shown.
    EXPECT_EQ(t.FColumnsPerUnit, 34);
    EXPECT_EQ(View()->model()->columnCount(), 36);
    EXPECT_EQ(t.SelectedTableType(), kmttCalcDayAhead);
    EXPECT_EQ(t.TableDate(), P.Day);
    EXPECT_EQ(BidComboTexts(t.cbTableType),
              QStringList({"Planned production", "Calculated day-ahead Bid", "Offered day-ahead Bid", "Calculated regulating bids",
                           "Offered regulating bids", "Calculated primary reserve bids", "Offered primary reserve bids",
                           "Select resource"}));
    EXPECT_EQ(View()->model()->rowCount(), 24);
    EXPECT_EQ(Cell(0, 0), "00-01");
    EXPECT_EQ(Cell(23, 0), "23-24");
    // Block bids without price-independent members: only "Block bid" of the three.
    EXPECT_TRUE(View()->isColumnHidden(Col(2)));
    EXPECT_FALSE(View()->isColumnHidden(Col(4)));
    EXPECT_TRUE(View()->isColumnHidden(Col(5)));
    EXPECT_EQ(Value(9, Col(4)), 5);
    EXPECT_EQ(Value(12, Col(4)), 0);
    // The combined cell is amount plus block, also while the amount column is hidden.
    EXPECT_EQ(Value(9, Col(5)), 7);
    EXPECT_EQ(Value(3, Col(5)), 2);
    EXPECT_EQ(Cell(9, Col(5)), "7.00");
    // The spot price prognosis: the plant's spot series hour by hour.
    const examples::TPlantYear year = examples::PlantYear(examples::dh::Year);
    const int first = int(std::lround((P.Day - year.Start) * 24));
    for (int r : {0, 9, 18}) EXPECT_NEAR(Value(r, 1), year.Spot[size_t(first + r)], 1e-9) << r;
    EXPECT_FALSE(View()->isColumnHidden(1));

    // With a price-independent member all three show; a value of 0.004 shows as 0.
    P.Chp->SetTradePriceIndep(true);
    P.Unit->CalcDayAheadData.HourlyBids().Amount().InsertPeriodValue(P.Day + 20 / 24.0, P.Day + 21 / 24.0, 0.004);
    t.UpdateGridCols();
    for (int p : {2, 4, 5}) EXPECT_FALSE(View()->isColumnHidden(Col(p))) << p;
    EXPECT_EQ(Cell(20, Col(2)), "0.00");
    EXPECT_EQ(Value(20, Col(2)), 0);
    // The other bands follow the table type; the footer sums the day.
    ASSERT_TRUE(t.SelectTableType(kmttCalcReg));
    EXPECT_TRUE(View()->isColumnHidden(Col(2)));
    EXPECT_FALSE(View()->isColumnHidden(Col(14)));
    EXPECT_FALSE(View()->isColumnHidden(Col(15)));
    EXPECT_TRUE(View()->isColumnHidden(1));
    EXPECT_EQ(Value(5, Col(14)), 1.5);
    EXPECT_EQ(Value(5, Col(15)), 410);
    EXPECT_TRUE(t.btSendRegBids->isVisibleTo(&t));
    EXPECT_FALSE(t.grBidPlanned->FooterVisible());
    ASSERT_TRUE(t.SelectTableType(kmttOfferedDayAhead));
    EXPECT_TRUE(t.grBidPlanned->FooterVisible());
    EXPECT_EQ(t.grBidPlanned->Footer()->Text(Col(6)), "30.00");
    EXPECT_TRUE(t.grBidPlanned->Footer()->Text(0).startsWith("Total "));
    EXPECT_TRUE(t.btUpdateOffered->isVisibleTo(&t));

    // A second unit's columns start at item 36.
    TKmTradedUnit* second = test::AddTradedUnitItem(Alt(), "Second");
    ASSERT_NE(second, nullptr);
    GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
    second->CalcRegUpData.Amount().InsertPeriodValue(P.Day, P.Day + 1, 9);
    t.UpdateGridCols();
    EXPECT_EQ(View()->model()->columnCount(), 70);
    EXPECT_EQ(t.GridDataSource()->UnitOfItem(36), second);
    EXPECT_EQ(t.GridDataSource()->UnitOfItem(35), P.Unit);
    EXPECT_EQ(Value(3, Col(14, 1)), 9);
}

TEST_F(BidTable, EditsByKeysWriteTheirHoursAndMarkTheDay)
{
    TkMarktBidProdTableForm& t = Table();
    // A primary reserve amount in row 5 writes the four-hour block 04 to 08.
    ASSERT_TRUE(t.SelectTableType(kmttCalcPrim));
    Type(5, Col(22), "3.5");
    const TTimeValue& prim = P.Unit->CalcPrimPosData.Amount();
    EXPECT_NEAR(prim.MeanValue(P.Day + 4 / 24.0, P.Day + 8 / 24.0), 3.5, 1e-6);
    EXPECT_EQ(prim.MeanValue(P.Day + 3 / 24.0, P.Day + 4 / 24.0), 0.5);
    EXPECT_EQ(prim.MeanValue(P.Day + 8 / 24.0, P.Day + 9 / 24.0), 0.5);
    EXPECT_EQ(Trading().UserDefinedPrimary.Value(P.Day + 0.9), 1);
    EXPECT_EQ(Trading().UserDefinedPrimary.Value(P.Day + 1.5), 0);
    EXPECT_TRUE(t.cbUserDefinedBids->isChecked());
    EXPECT_TRUE(P.Unit->GetCalcChanged());
    EXPECT_EQ(FChanged, 1);

    // A price into the empty calculated price series: first the point (0, 0).
    P.Unit->SetDayAheadBidType(kmDABPriceDep);
    t.UpdateGridCols();
    ASSERT_EQ(t.SelectedTableType(), kmttCalcDayAhead);
    EXPECT_FALSE(View()->isColumnHidden(Col(3)));
    EXPECT_FALSE(t.cbUserDefinedBids->isChecked());
    const TTimeValue& price = P.Unit->CalcDayAheadData.HourlyBids().Price();
    ASSERT_EQ(price.Count(), 0);
    Type(0, Col(3), "412.5");
    ASSERT_GE(price.Count(), 1);
    EXPECT_EQ(price.At(0).Time, 0);
    EXPECT_EQ(price.At(0).Value, 0);
    EXPECT_EQ(price.MeanValue(P.Day, P.Day + 1 / 24.0), 412.5);
    EXPECT_EQ(price.MeanValue(P.Day + 1 / 24.0, P.Day + 2 / 24.0), 0);
    EXPECT_TRUE(t.cbUserDefinedBids->isChecked());
    EXPECT_EQ(FChanged, 2);
    // Text that is no number writes nothing.
    Type(1, Col(3), "abc");
    EXPECT_EQ(price.MeanValue(P.Day + 1 / 24.0, P.Day + 2 / 24.0), 0);
    EXPECT_EQ(FChanged, 2);

    // A write where the row has nothing to write into marks nothing and tells no one.
    P.Unit->SetCalcChanged(false);
    t.GridDataSource()->SetValue(3, Col(1), 4.0);
    EXPECT_FALSE(P.Unit->GetCalcChanged());
    t.GridDataSource()->SetValue(3, Col(31), 4.0);
    EXPECT_EQ(BidMessages(), QStringList({"error in \"TGridProdBidDataSource.SetValue\" Bandndx Contact QEL"}));
    EXPECT_FALSE(P.Unit->GetCalcChanged());
    EXPECT_EQ(FChanged, 2);
    EXPECT_EQ(P.Unit->PlannedRegReservePosData.Price().Count(), 0);
}

TEST_F(BidTable, PlannedProductionAndUserDefinedDayThroughSaveAndReopen)
{
    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttPlanned));
    Type(7, Col(0), "2.75");
    EXPECT_EQ(P.Planned->WeatherData().MeanValue(P.Day + 7 / 24.0, P.Day + 8 / 24.0), 2.75);
    EXPECT_EQ(P.Planned->WDataChanged().Value(P.Day + 7.5 / 24.0), 1);
    EXPECT_EQ(Value(7, Col(0)), 2.75);
    EXPECT_EQ(Value(6, Col(0)), 0);
    // The user-defined day of the calculated bids, with its notification.
    ASSERT_TRUE(t.SelectTableType(kmttCalcDayAhead));
    const int32_t notes = Trading().Notifications().Count();
    QTest::mouseClick(t.cbUserDefinedBids, Qt::LeftButton);
    EXPECT_EQ(Trading().UserDefinedDayAhead.Value(P.Day + 0.5), 1);
    EXPECT_EQ(Trading().Notifications().Count(), notes + 1);
    EXPECT_TRUE(Trading().GetCalcChanged());
    // Another day is not user-defined; back on the day the box is checked again.
    QTest::mouseClick(t.btIncDay, Qt::LeftButton);
    EXPECT_EQ(t.TableDate(), P.Day + 1);
    EXPECT_FALSE(t.cbUserDefinedBids->isChecked());
    QTest::mouseClick(t.btDecDay, Qt::LeftButton);
    EXPECT_TRUE(t.cbUserDefinedBids->isChecked());

    // Saved: the day stays user-defined while the project is open; reopened, the planned
    // production is back in its series (user-defined days and calculated bids live only
    // while the project is open).
    FChoose = FDir + "/trading.kmpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    EXPECT_EQ(Trading().UserDefinedDayAhead.Value(P.Day + 0.5), 1);
    FTable.reset();
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    SetCurrentKVMain(&Alt());
    GetExtCondCalc()->UpdateInternalData(0, 0);
    GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
    ASSERT_EQ(GetKaloriMarktDataCalc()->GetTradedUnitCount(), 1);
    TkMarktBidProdTableForm& again = Table();
    ASSERT_TRUE(again.SelectTableType(kmttPlanned));
    again.SetDate(P.Day);
    EXPECT_EQ(Value(7, Col(0)), 2.75);
    EXPECT_EQ(Value(8, Col(0)), 0);
}

TEST_F(BidTable, DailyValuesSumTheDaysToTheEndOfThePeriod)
{
    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttOfferedDayAhead));
    QTest::mouseClick(t.cbDailyValues, Qt::LeftButton);
    // Switching moves the table to yesterday, and the rows run to the period's end.
    EXPECT_EQ(t.TableDate(), std::floor(double(SimulatedNow)) - 1);
    const TDateTime end = GetExtCondCalc()->CalcEndTime();
    EXPECT_EQ(View()->model()->rowCount(), int(std::ceil(end - t.TableDate() - 1e-9)));
    t.SetDate(P.Day);
    EXPECT_EQ(Cell(0, 0), DateToStr(P.Day));
    EXPECT_EQ(Value(0, Col(6)), 30);
    EXPECT_EQ(Value(1, Col(6)), 0);
    // Daily sums are not edited.
    EXPECT_FALSE(View()->model()->flags(View()->model()->index(0, Col(0))) & Qt::ItemIsEditable);
    t.SetDate(end + 2);
    EXPECT_EQ(View()->model()->rowCount(), 0);
}

TEST_F(BidTable, HeatBidCurvesWithTheirBestPoint)
{
    TKmTradedUnit* second = test::AddTradedUnitItem(Alt(), "Second");
    ASSERT_NE(second, nullptr);
    GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
    THeatBidCurveItem& c1 = P.Unit->HeatBidCurve.Add(P.Day);
    for (int i = 0; i < 5; ++i) c1.AddValues(10 * (i + 1), 200 + i, 210 + i, false);
    c1.BestAmount = 30;
    c1.BestPrice = 222;
    THeatBidCurveItem& c2 = second->HeatBidCurve.Add(P.Day);
    for (int i = 0; i < 3; ++i) c2.AddValues(i + 1, 100, 101, false);
    c2.BestPrice = 99;
    TkMarktBidProdTableForm& t = Table();
    TGridHeatBidDataSource* h = t.HeatBidDataSource();
    ASSERT_EQ(t.grHeatBid->Columns.size(), 8u);
    EXPECT_EQ(t.grHeatBid->Columns[1].Caption.left(7), "Amount ");
    EXPECT_EQ(h->GetRecordCount(), 6);
    EXPECT_EQ(h->CellText(0, 0), "1");
    EXPECT_EQ(h->GetValue(4, 1).toDouble(), 50);
    EXPECT_EQ(h->CellText(5, 0), "Best");
    EXPECT_EQ(h->GetValue(5, 1).toDouble(), 30);
    EXPECT_EQ(h->GetValue(5, 2).toDouble(), 222);
    EXPECT_EQ(h->GetValue(5, 3).toDouble(), 222);
    EXPECT_EQ(h->CellText(2, 4), "3");
    EXPECT_EQ(h->CellText(3, 4), "Best");
    EXPECT_EQ(h->GetValue(3, 6).toDouble(), 99);
    EXPECT_EQ(h->CellText(4, 4), "");
    EXPECT_EQ(h->CellText(5, 5), "");
    // Without a curve of the first unit for the day: no rows.
    t.SetDate(P.Day + 1);
    EXPECT_EQ(h->GetRecordCount(), 0);
}

TEST_F(BidTable, EnergyTypeGridOfTheFreeUnitsAndTheDemand)
{
    TkMarktBidProdTableForm& t = Table();
    ASSERT_NE(t.EnergyTypes(), nullptr);
    EXPECT_EQ(t.EnergyTypes()->value(0), "Heat_Prod");
    EXPECT_TRUE(t.EnergyTypes()->contains("Elec_Prod"));
    ASSERT_TRUE(t.SelectTableType(kmttSelectResource));
    EXPECT_TRUE(t.cbEnergyType->isVisibleTo(&t));
    TBandedGrid* g = t.VisibleGrid();
    ASSERT_NE(g, nullptr);
    QStringList captions;
    for (const TGridColumn& c : g->Columns) captions << c.Caption;
    // Heat: the traded unit, the units that belong to no traded unit, and the demand.
    // The rows' clock: the project's standard time, in summer too.
    EXPECT_EQ(captions.front(), "Time [UTC+01:00]");
    EXPECT_EQ(g->DataSource()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Hours of the project's standard time, UTC+01:00 all year, also in summer");
    EXPECT_EQ(captions.value(1), "CHP trade");
    EXPECT_FALSE(captions.mid(2).contains(P.Chp->GetDataName()));
    EXPECT_EQ(captions.back(), "Heat demand");
    EXPECT_EQ(g->DataSource()->GetRecordCount(), 24);
    EXPECT_EQ(g->DataSource()->GetValue(3, 1).toDouble(), 0);
    EXPECT_TRUE(g->Footer()->Text(0).startsWith("Total "));
    EXPECT_FALSE(t.PringBiddingTable->isVisibleTo(&t));
}

TEST_F(BidTable, EnergyTypeGridShowsTheHistoryBeforeTheCalculationStart)
{
    // Heat history of the traded unit from two days before the calculation on: 1, 2, 3, ...
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext->CalcStartTime();
    std::vector<double> values(72);
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i + 1);
    TExtCondWeather& history = examples::AddHourlySeries(Alt(), start - 2, "Heat history", "HEATHIST", "MW", values);
    P.Unit->SetTSHistMapList({"Heat_Prod;" + QString::number(history.UniqueID())});
    ext->UpdateInternalData(0, 0);
    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttSelectResource));
    TBandedGrid* g = t.VisibleGrid();
    ASSERT_NE(g, nullptr);
    TGridDataSource* s = g->DataSource();
    t.SetDate(start - 1);
    EXPECT_DOUBLE_EQ(s->GetValue(0, 1).toDouble(), 25);
    EXPECT_DOUBLE_EQ(s->GetValue(23, 1).toDouble(), 48);
    t.SetDate(start);
    EXPECT_EQ(s->GetValue(0, 1).toDouble(), 0);
    // Daily: the sum of the day before the calculation, nothing of the first day.
    QTest::mouseClick(t.cbDailyValues, Qt::LeftButton);
    t.SetDate(start - 1);
    EXPECT_DOUBLE_EQ(s->GetValue(0, 1).toDouble(), (25 + 48) * 24 / 2.0);
    EXPECT_EQ(s->GetValue(1, 1).toDouble(), 0);
}

TEST_F(BidTable, ExpandedCopyShowsEveryBandAndPrintsAsNinetyNine)
{
    TkMarktBidProdTableForm& t = Table();
    TReportSpecifier printed;
    t.OnPrintReport = [&](const TReportSpecifier& R) { printed = R; };
    QTest::mouseClick(t.PringBiddingTable, Qt::LeftButton);
    EXPECT_EQ(printed.TradeBids, kmttCalcDayAhead);
    EXPECT_EQ(printed.Days, 1);
    EXPECT_EQ(printed.Date, P.Day);
    bool checked = false;
    test::DriveModal([&](QWidget* modal) {
        auto* copy = modal->findChild<TkMarktBidProdTableForm*>();
        ASSERT_NE(copy, nullptr);
        checked = true;
        EXPECT_TRUE(copy->IsExpandedCopy());
        EXPECT_FALSE(copy->cbTableType->isVisibleTo(copy));
        EXPECT_FALSE(copy->btSendDayAhead->isVisibleTo(copy));
        EXPECT_FALSE(copy->btSendRegBids->isVisibleTo(copy));
        EXPECT_FALSE(copy->btSendPrimBids->isVisibleTo(copy));
        QTableView* v = copy->grBidPlanned->View();
        // Every band: planned, day-ahead, regulating and primary reserve columns at once.
        for (int p : {0, 4, 8, 14, 18, 22, 26, 30}) EXPECT_FALSE(v->isColumnHidden(Col(p))) << p;
        // The provider offers no day-ahead prognosis; the unit bids no regulating reserve.
        for (int p : {12, 31}) EXPECT_TRUE(v->isColumnHidden(Col(p))) << p;
        TReportSpecifier inCopy;
        copy->OnPrintReport = [&](const TReportSpecifier& R) { inCopy = R; };
        QTest::mouseClick(copy->PringBiddingTable, Qt::LeftButton);
        EXPECT_EQ(inCopy.TradeBids, 99);
        QTest::mouseClick(copy->btClose, Qt::LeftButton);
    });
    // The "Expand" band's caption opens it.
    TBandedHeaderView* h = t.grBidPlanned->Header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->BandRect(0).center());
    EXPECT_TRUE(checked);
}

TEST(BidTableEmpty, NoTradedUnitLeavesTimeSpotAndSelectResource)
{
    // A project without trading set-up: the started program's new project.
    std::unique_ptr<TStartup> startup;
    std::unique_ptr<TKXMainForm> form;
    TRegistryStore::SetDefaultFileName(test::NewTempFolder("bidtableempty") + "/settings.kxreg");
    ASSERT_EQ(test::StartProgram(startup), 0);
    form = std::make_unique<TKXMainForm>();
    form->show();
    {
        TkMarktBidProdTableForm t;
        t.UpdateGridCols();
        EXPECT_EQ(t.grBidPlanned->View()->model()->columnCount(), 2);
        EXPECT_EQ(t.grBidPlanned->View()->model()->rowCount(), 24);
        EXPECT_EQ(t.grHeatBid->Columns.size(), 0u);
        EXPECT_EQ(BidComboTexts(t.cbTableType), QStringList({"Select resource"}));
        EXPECT_EQ(t.SelectedTableType(), kmttSelectResource);
        EXPECT_EQ(t.TableDate(), std::floor(CurrentOrSimulatedTime()));
    }
    test::StopProgram(form, startup);
}

// ---- the block-bid list ---------------------------------------------------------------------------

TEST_F(BidTable, BlockBidListSplitsConvertsAndFoldsIntoTheHourlyBids)
{
    TDayAheadBlockBids& blocks = P.Unit->CalcDayAheadData.BlockBids();
    blocks.Add(250, 4, P.Day + 18 / 24.0, P.Day + 1, 0, false);
    blocks.Add(260, 1, P.Day + 13 / 24.0, P.Day + 18 / 24.0, 0, false);
    const uint32_t evening = blocks.GetItems(1).UID();
    Table();
    bool seen = false;
    test::DriveModals({[&](QWidget* modal) {
                           auto* f = qobject_cast<TkMarktBlockBidForm*>(modal);
                           ASSERT_NE(f, nullptr);
                           seen = true;
                           EXPECT_TRUE(f->windowTitle().startsWith("Block Bids - CHP trade - "));
                           QAbstractItemModel* m = f->grBlockBids->model();
                           ASSERT_EQ(m->rowCount(), 3);
                           // The row of the block that starts at an hour.
                           auto rowAt = [m](int Start) {
                               for (int r = 0; r < m->rowCount(); ++r)
                                   if (m->index(r, TGridBlockBidDataSource::colStart).data().toInt() == Start) return r;
                               return -1;
                           };
                           auto button = [&](int Row, int Column) {
                               return qobject_cast<QPushButton*>(f->grBlockBids->indexWidget(m->index(Row, Column)));
                           };
                           const int evening = rowAt(18);
                           ASSERT_GE(evening, 0);
                           EXPECT_EQ(m->index(evening, TGridBlockBidDataSource::colEnd).data().toInt(), 24);
                           // Five hours (13 to 18) cannot be split.
                           ASSERT_NE(button(rowAt(13), TGridBlockBidDataSource::colSplit), nullptr);
                           QTest::mouseClick(button(rowAt(13), TGridBlockBidDataSource::colSplit), Qt::LeftButton);
                           EXPECT_EQ(BidMessages(), QStringList({"Not possible to split blocks less than 6 hours"}));
                           // 18-24 splits at 21 only.
                           test::DriveModal([](QWidget* d) {
                               auto* s = d->findChild<QSpinBox*>("seSplitHour");
                               ASSERT_NE(s, nullptr);
                               EXPECT_EQ(s->minimum(), 21);
                               EXPECT_EQ(s->maximum(), 21);
                               EXPECT_EQ(s->value(), 21);
                               test::ClickButton(d, "&Ok");
                           });
                           QTest::mouseClick(button(evening, TGridBlockBidDataSource::colSplit), Qt::LeftButton);
                           ASSERT_EQ(m->rowCount(), 4);
                           // The morning block 08-12 converted into hourly bids leaves the list.
                           QTest::mouseClick(button(rowAt(8), TGridBlockBidDataSource::colConverted2), Qt::LeftButton);
                           EXPECT_EQ(m->rowCount(), 3);
                           EXPECT_EQ(rowAt(8), -1);
                           test::ClickButton(f, "&Ok");
                       }});
    ClickHeader(Col(4));
    ASSERT_TRUE(seen);
    // 18-21 new, 21-24 the old bid; the converted 08-12 is now hourly: 2 + 5.
    TDayAheadBlockBids& after = P.Unit->CalcDayAheadData.BlockBids();
    ASSERT_EQ(after.Count(), 3);
    const TDayAheadBlockBidItem* old = after.GetItem(evening);
    ASSERT_NE(old, nullptr);
    EXPECT_NEAR(old->StartTime(), P.Day + 21 / 24.0, 1e-9);
    EXPECT_NEAR(old->EndTime(), P.Day + 1, 1e-9);
    bool newPiece = false;
    for (int i = 0; i < after.Count(); ++i)
        newPiece |= std::abs(after.GetItems(i).StartTime() - (P.Day + 18 / 24.0)) < 1e-9 &&
                    std::abs(after.GetItems(i).EndTime() - (P.Day + 21 / 24.0)) < 1e-9 && after.GetItems(i).Amount() == 4;
    EXPECT_TRUE(newPiece);
    const TTimeValue& amount = P.Unit->CalcDayAheadData.HourlyBids().Amount();
    for (int h : {8, 11}) EXPECT_EQ(amount.MeanValue(P.Day + h / 24.0, P.Day + (h + 1) / 24.0), 7) << h;
    EXPECT_EQ(amount.MeanValue(P.Day + 7 / 24.0, P.Day + 8 / 24.0), 2);
    EXPECT_EQ(amount.MeanValue(P.Day + 12 / 24.0, P.Day + 13 / 24.0), 0);
    EXPECT_EQ(Trading().UserDefinedDayAhead.Value(P.Day + 0.5), 1);
    EXPECT_GE(FChanged, 1);
}

TEST_F(BidTable, OfferedBlockBidsOpenReadOnlyAndConfirmingChangesNothing)
{
    P.Unit->PlannedDayAheadData.BlockBids().Add(310, 3, P.Day + 6 / 24.0, P.Day + 10 / 24.0, 0, false);
    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttOfferedDayAhead));
    EXPECT_EQ(Value(7, Col(8)), 3);
    bool seen = false;
    test::DriveModal([&](QWidget* modal) {
        auto* f = qobject_cast<TkMarktBlockBidForm*>(modal);
        ASSERT_NE(f, nullptr);
        seen = true;
        EXPECT_EQ(f->grBlockBids->model()->rowCount(), 1);
        EXPECT_FALSE(f->grBlockBids->isEnabled());
        EXPECT_FALSE(f->btCancel->isVisibleTo(f));
        EXPECT_FALSE(f->lbSendMKPlanner->isVisibleTo(f));
        test::ClickButton(f, "&Ok");
    });
    FChanged = 0;
    ClickHeader(Col(8));
    EXPECT_TRUE(seen);
    EXPECT_EQ(P.Unit->PlannedDayAheadData.BlockBids().Count(), 1);
    EXPECT_EQ(P.Unit->CalcDayAheadData.BlockBids().Count(), 1);
    EXPECT_EQ(Trading().UserDefinedDayAhead.Value(P.Day + 0.5), 0);
    EXPECT_EQ(FChanged, 0);
}

TEST_F(BidTable, PlacedInAPanelItTellsTheOwnerOfEdits)
{
    QWidget panel;
    QObject* sender = nullptr;
    TkMarktBidProdTableForm* t = PlaceBidTable(&panel, [&](QObject* S) { sender = S; });
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parentWidget(), &panel);
    panel.resize(1100, 700);
    panel.show();
    t->UpdateGridCols();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(t->SelectTableType(kmttCalcReg));
    QTableView* v = t->grBidPlanned->View();
    const QModelIndex i = v->model()->index(2, Col(16));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
    QTest::keyClick(v, Qt::Key_F2);
    QWidget* ed = QApplication::focusWidget();
    ASSERT_NE(ed, v);
    QTest::keyClicks(ed, "2.5");
    QTest::keyClick(ed, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(sender, t);
    EXPECT_NEAR(P.Unit->CalcRegDownData.Amount().MeanValue(P.Day + 2 / 24.0, P.Day + 3 / 24.0), 2.5, 1e-9);
}

// "Send day-ahead bids" asks the period, sends the shown day into the unit's SQLite store
// (read back with sqlite3) and lists the sending; Cancel in the period dialog sends nothing.
TEST_F(BidTable, TheSendButtonAsksThePeriodAndSendsTheShownDayIntoTheStore)
{
    TKVSubData& providers = examples::ExtCondGroup(Alt(), "TDataProviderBaseBaseData");
    auto& store = examples::NewItem<TDataProviderQelStoreSqlite>(Alt(), providers, 0, "TDataProviderQelStoreSqlite",
                                                               QStringLiteral("Store"));
    store.SetFilename(FDir + QStringLiteral("/bids.sqlite"));
    GetDataProviderCalc()->UpdateInternalData(0, 0);
    P.Unit->SetDayAheadProvider(store.UniqueID());
    P.Unit->FData.DayAheadProviderItem = 7;
    GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
    // The morning before the shown day: before the day-ahead deadline.
    SimulatedNow = P.Day - 1 + 9 / 24.0;
    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttCalcDayAhead));
    ASSERT_TRUE(t.btSendDayAhead->isVisible());
    const int32_t sentBefore = Trading().Notifications().Count();
    const auto select = [](const QString& Button) {
        return [Button](QWidget* w) {
            for (QRadioButton* r : w->findChildren<QRadioButton*>())
                if (r->text() == QLatin1String("Selected day") && r->isVisible())
                    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
            QTest::mouseClick(w->findChild<QPushButton*>(Button), Qt::LeftButton);
        };
    };
    test::DriveModal(select(QStringLiteral("btCancel")));
    QTest::mouseClick(t.btSendDayAhead, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(store.Filename()));
    EXPECT_EQ(Trading().Notifications().Count(), sentBefore);

    test::DriveModal(select(QStringLiteral("btOk")));
    QTest::mouseClick(t.btSendDayAhead, Qt::LeftButton);
    const auto sqlite3 = [&store](const QString& Sql) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), store.Filename(), Sql});
        p.waitForFinished(test::WaitLimitMs);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed().split(QLatin1Char('\n'));
    };
    // The shown day's bids as the table has them: the block, and the hourly amount of
    // 2 MW until noon (stored as its points).
    const QString day = DateTimeToQDateTime(P.Day).date().toString(Qt::ISODate);
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT StartTimeStamp, EndTimeStamp, Price, Amount FROM BlockBid_7;")),
              QStringList{day + " 08:00:00|" + day + " 12:00:00|300|5"});
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT TimeStamp, Value FROM NoPrice_7 ORDER BY TimeStamp;")),
              (QStringList{day + "|2", day + " 12:00:00|0"}));
    bool listed = false;
    for (int32_t i = sentBefore; i < Trading().Notifications().Count(); ++i)
        listed = listed || Trading().Notifications().Items(i)->TypeGuid() == QLatin1String(KmarktTypeGuids::DayAheadSent);
    EXPECT_TRUE(listed);
    bool told = false;
    for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) told = told || r.Msg == "Bids sent correctly";
    EXPECT_TRUE(told);
}

TEST(BidTableGrid, PaintingResumesWhenARebuildFails)
{
    TBandedGrid g;
    try {
        TGridPaintLock outer(&g);
        TGridPaintLock inner(&g);
        EXPECT_FALSE(g.updatesEnabled());
        throw std::runtime_error("a step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(g.updatesEnabled());
}

TEST_F(BidTable, AutoSplitCutsADayLongBlockWhereThePrognosisCrossesItsPrice)
{
    // The day's prognosis rises through 60 between 05 and 06 and falls back below it
    // late in the evening.
    TDayAheadBlockBids bids;
    bids.Add(60, 2, P.Day, P.Day + 1, 0, false);
    test::DriveModal([&](QWidget* modal) {
        test::ClickButton(modal, "Auto split all");
        EXPECT_EQ(BidMessages(), QStringList({"Auto-split completed"}));
        EXPECT_GT(qobject_cast<TkMarktBlockBidForm*>(modal)->grBlockBids->model()->rowCount(), 1);
        test::ClickButton(modal, "&Ok");
    });
    EXPECT_TRUE(ShowBlockBidForm(P.Unit, P.Day, bids, true, false));
    ASSERT_GT(bids.Count(), 1);
    EXPECT_NEAR(bids.GetItems(0).StartTime(), P.Day, 1e-9);
    EXPECT_NEAR(bids.GetItems(0).EndTime(), P.Day + 6 / 24.0, 1e-9);
    for (int i = 0; i < bids.Count(); ++i) EXPECT_EQ(bids.GetItems(i).Amount(), 2);
}

TEST_F(BidTable, BlockBidListWithoutPriceSeriesAndReadOnly)
{
    TDayAheadBlockBids bids;
    bids.Add(100, 2, P.Day, P.Day + 10 / 24.0, 0, false);
    // No prognosis series: the spot series names none and has no calculated values.
    for (int32_t i = 0; TExtCondWeather* w = GetExtCondCalc()->GetWeather(i); ++i) w->SetPrognosisID(0);
    bool seen = false;
    test::DriveModal([&](QWidget* modal) {
        seen = true;
        test::ClickButton(modal, "Auto split all");
        EXPECT_EQ(BidMessages(), QStringList({"Auto-split found no blocks to split"}));
        // Delete without a selection; then an added bid 00-03 edited by keys.
        auto* f = qobject_cast<TkMarktBlockBidForm*>(modal);
        f->grBlockBids->clearSelection();
        test::ClickButton(modal, "Delete");
        EXPECT_EQ(BidMessages().value(1), "No selected bid");
        test::ClickButton(modal, "Add");
        ASSERT_EQ(bids.Count(), 2);
        EXPECT_EQ(bids.GetItems(1).EndTime(), IncMinute(P.Day, 180));
        // Its start hour typed: a whole hour of the window's day.
        QTableView* v = f->grBlockBids;
        const QModelIndex start = v->model()->index(1, TGridBlockBidDataSource::colStart);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(start).center());
        QTest::keyClick(v, Qt::Key_F2);
        QWidget* ed = QApplication::focusWidget();
        ASSERT_NE(ed, v);
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ed, "5");
        QTest::keyClick(ed, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(bids.GetItems(1).StartTime(), IncMinute(P.Day, 300));
        test::ClickButton(modal, "&Cancel");
    });
    EXPECT_FALSE(ShowBlockBidForm(P.Unit, P.Day, bids, true, false));
    EXPECT_TRUE(seen);
    // Cancelled: the edits stay in the collection handed in.
    EXPECT_EQ(bids.Count(), 2);
    // Read-only with the planner's label: only OK.
    test::DriveModal([&](QWidget* modal) {
        auto* f = qobject_cast<TkMarktBlockBidForm*>(modal);
        EXPECT_TRUE(f->lbSendMKPlanner->isVisibleTo(f));
        EXPECT_EQ(test::ButtonCaptions(modal).filter(QRegularExpression("^(&Ok|&Cancel|Add|Delete|Auto split all)$")).size(), 1);
        EXPECT_FALSE(f->grBlockBids->isEnabled());
        test::ClickButton(modal, "&Ok");
    });
    EXPECT_TRUE(ShowBlockBidForm(P.Unit, P.Day, bids, false, true));
}

// ---- the graphical bid editor ------------------------------------------------------------------------

class BidEditor : public BidTable {
protected:
    static TRedigerTilbudGrafiskForm* Editor(QWidget* Modal)
    {
        test::ProcessEventsFor(50);
        return qobject_cast<TRedigerTilbudGrafiskForm*>(Modal);
    }
    static void Press(TBidChartView* V, double Hours, double Value, Qt::MouseButton B = Qt::LeftButton)
    {
        QTest::mousePress(V->viewport(), B, {}, V->PointOf(Hours, Value));
    }
    static void Move(TBidChartView* V, double Hours, double Value) { QTest::mouseMove(V->viewport(), V->PointOf(Hours, Value)); }
    static void Release(TBidChartView* V, double Hours, double Value)
    {
        QTest::mouseRelease(V->viewport(), Qt::LeftButton, {}, V->PointOf(Hours, Value));
    }
    // The amount of bid 0 in hour H as the chart holds it.
    static double Amount(TRedigerTilbudGrafiskForm* F, int H) { return F->FAreas[0].Value[size_t(2 * H)]; }
    // Opens the editor from the calculated amount column's caption (confirming that the
    // block bids go).
    void OpenFromHeader()
    {
        P.Chp->SetTradePriceIndep(true);
        TkMarktBidProdTableForm& t = Table();
        t.UpdateGridCols();
        ASSERT_FALSE(View()->isColumnHidden(Col(2)));
        THeadlessDialogs::PushReply(mrYes);
        ClickHeader(Col(2));
    }
};

TEST_F(BidEditor, DragsAmountsAndPeriodEndsUndoesAndStoresTheDay)
{
    bool seen = false;
    test::DriveModal([&](QWidget* modal) {
        TRedigerTilbudGrafiskForm* f = Editor(modal);
        ASSERT_NE(f, nullptr);
        seen = true;
        EXPECT_EQ(f->windowTitle(), "Edit day ahead offer - ");
        TBidChartView* a = f->Charts[1];
        const float max = f->FBud[0].MaxMengde;
        ASSERT_GT(max, 3);
        // 2 hourly + 5 block in 08 to 11, 2 before, nothing from 12.
        EXPECT_EQ(Amount(f, 7), 2);
        for (int h : {8, 11}) EXPECT_EQ(Amount(f, h), 7) << h;
        EXPECT_TRUE(f->FAreas[0].Null[24]);
        EXPECT_FALSE(f->FortrydButton->isEnabled());
        // The hint over hour 10 of the price chart: the hour and the prognosis.
        const QString hint = f->HintText(0, 10.5);
        EXPECT_TRUE(hint.startsWith("Tidspunkt " + FormatDateTime("dd-mm-yy hh", P.Day + 10.5 / 24) + ":\r\n")) << hint.toStdString();
        EXPECT_TRUE(hint.contains("Elspotprisprognose: ")) << hint.toStdString();

        // The end of the offered period from 12 to 14: hours 12 and 13 take hour 11's 7.
        Press(a, 12.02, 3);
        EXPECT_TRUE(f->FMovingMengdeTidsRum);
        // A press leaves the title alone (it showed a press count).
        EXPECT_EQ(f->windowTitle(), "Edit day ahead offer - ");
        Move(a, 13.0, 3);
        Move(a, 14.0, 3);
        Release(a, 14.0, 3);
        EXPECT_EQ(Amount(f, 12), 7);
        EXPECT_EQ(Amount(f, 13), 7);
        EXPECT_TRUE(f->FAreas[0].Null[28]);
        EXPECT_TRUE(f->FortrydButton->isEnabled());
        // And back: emptied again.
        Press(a, 14.02, 3);
        Move(a, 13.0, 3);
        Move(a, 12.0, 3);
        Release(a, 12.0, 3);
        EXPECT_TRUE(f->FAreas[0].Null[24]);
        EXPECT_TRUE(f->FAreas[0].Null[26]);
        // Two undos: the state after the first drag, then the opened one.
        test::ClickButton(f, "Undo");
        EXPECT_EQ(Amount(f, 13), 7);
        test::ClickButton(f, "Undo");
        EXPECT_TRUE(f->FAreas[0].Null[24]);
        EXPECT_FALSE(f->FortrydButton->isEnabled());

        // Hour 3 dragged far above the limit stops at MaxMengde ...
        Press(a, 3.5, 2);
        EXPECT_TRUE(f->FMovingMengde);
        Move(a, 3.5, max + 5);
        Release(a, 3.5, max + 5);
        EXPECT_FLOAT_EQ(float(Amount(f, 3)), max);
        // ... and a drag to 1.26 lands on 1.3.
        Press(a, 3.5, max);
        Move(a, 3.5, 1.26);
        Release(a, 3.5, 1.26);
        EXPECT_NEAR(Amount(f, 3), 1.3, 1e-6);
        // Selecting hours 5 to 6 and dragging both to 1.
        Press(a, 5.5, 0.5 * 2 + 0.6);
        Release(a, 5.5, 1.6);
        EXPECT_EQ(f->BandStart[1], 5);
        // The drags leave the title alone.
        EXPECT_EQ(f->windowTitle(), "Edit day ahead offer - ");
        test::ClickButton(f, "&Ok");
    });
    OpenFromHeader();
    ASSERT_TRUE(seen);
    const TTimeValue& amount = P.Unit->CalcDayAheadData.HourlyBids().Amount();
    auto at = [&](int h) { return amount.MeanValue(P.Day + h / 24.0, P.Day + (h + 1) / 24.0); };
    for (int h : {8, 11}) EXPECT_EQ(at(h), 7) << h;
    EXPECT_EQ(at(3), 1.3);
    EXPECT_EQ(at(2), 2);
    EXPECT_EQ(at(12), 0);
    // The day's block bid is folded in and gone; the day is user-defined.
    EXPECT_EQ(P.Unit->CalcDayAheadData.BlockBids().Count(), 0);
    EXPECT_EQ(Trading().UserDefinedDayAhead.Value(P.Day + 0.5), 1);
    EXPECT_TRUE(Table().cbUserDefinedBids->isChecked());
    EXPECT_EQ(Value(9, Col(2)), 7);
}

TEST_F(BidEditor, CancelLeavesTheBidsAndNoAnswerKeepsTheBlocks)
{
    const QString before = P.Unit->CalcDayAheadData.HourlyBids().Amount().DumpToString();
    test::DriveModal([&](QWidget* modal) {
        TRedigerTilbudGrafiskForm* f = Editor(modal);
        ASSERT_NE(f, nullptr);
        Press(f->Charts[1], 3.5, 2);
        Move(f->Charts[1], 3.5, 1);
        Release(f->Charts[1], 3.5, 1);
        EXPECT_EQ(Amount(f, 3), 1);
        test::ClickButton(f, "&Cancel");
    });
    OpenFromHeader();
    EXPECT_EQ(P.Unit->CalcDayAheadData.HourlyBids().Amount().DumpToString(), before);
    EXPECT_EQ(P.Unit->CalcDayAheadData.BlockBids().Count(), 1);
    EXPECT_EQ(Trading().UserDefinedDayAhead.Value(P.Day + 0.5), 0);
    // "No" to the block bids' question opens nothing.
    {
        test::TNoModalGuard guard;
        THeadlessDialogs::PushReply(mrNo);
        ClickHeader(Col(2));
    }
    EXPECT_EQ(BidMessages().back(), "Editing will remove all block bids. Continue?");
    EXPECT_EQ(P.Unit->CalcDayAheadData.BlockBids().Count(), 1);
}

// A unit of block bids only shows no amount column: the caption of its calculated band
// opens the editor instead (after the block bids' question).
TEST_F(BidEditor, ABlockBidOnlyUnitOpensItFromItsCalculatedBand)
{
    TkMarktBidProdTableForm& t = Table();
    t.UpdateGridCols();
    ASSERT_TRUE(P.Unit->CalcBlockBids());
    ASSERT_TRUE(View()->isColumnHidden(Col(2)));
    int band = -1;
    for (int b = 0; b < int(t.grBidPlanned->Bands.size()); ++b) {
        const TGridBand& g = t.grBidPlanned->Bands[size_t(b)];
        if (g.Underlined && b > 0) {
            EXPECT_EQ(g.Tag, int(kmttCalcDayAhead)) << g.Caption.toStdString();
            band = b;
        }
    }
    ASSERT_GT(band, 0);
    bool opened = false;
    test::DriveModal([&](QWidget* modal) {
        TRedigerTilbudGrafiskForm* f = Editor(modal);
        ASSERT_NE(f, nullptr);
        opened = true;
        test::ClickButton(f, "&Cancel");
    });
    THeadlessDialogs::PushReply(mrYes);
    View()->scrollTo(View()->model()->index(0, Col(4)));
    TBandedHeaderView* h = t.grBidPlanned->Header();
    // Its one column is wide enough for the band's caption, in a grid as narrow as the
    // trading window's panel, and the columns still fit without a scroll bar.
    t.show();
    t.resize(440, 700);
    QApplication::processEvents();
    int shownColumns = 0;
    for (int c = 0; c < View()->model()->columnCount(); ++c) shownColumns += View()->isColumnHidden(c) ? 0 : 1;
    const int caption = h->fontMetrics().horizontalAdvance(t.grBidPlanned->Bands[size_t(band)].Caption) + 6;
    ASSERT_LT(View()->viewport()->width() / shownColumns, caption) << "an equal share would fit it";
    EXPECT_LE(h->length(), View()->viewport()->width());
    EXPECT_GE(h->BandRect(band).width(), caption);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->BandRect(band).center());
    EXPECT_TRUE(opened);
    EXPECT_EQ(BidMessages().back(), "Editing will remove all block bids. Continue?");
}

// After the editor's OK a block-bid unit's day is held by the hour: its amount column
// shows the hours and the total adds what is held, unrounded; another day with blocks
// hides the column again.
TEST_F(BidEditor, ABlockBidUnitsDayHeldByTheHourShowsItsAmounts)
{
    TkMarktBidProdTableForm& t = Table();
    t.UpdateGridCols();
    ASSERT_TRUE(View()->isColumnHidden(Col(2)));
    int band = -1;
    for (int b = 1; b < int(t.grBidPlanned->Bands.size()); ++b)
        if (t.grBidPlanned->Bands[size_t(b)].Underlined) band = b;
    ASSERT_GT(band, 0);
    test::DriveModal([&](QWidget* modal) {
        TRedigerTilbudGrafiskForm* f = Editor(modal);
        ASSERT_NE(f, nullptr);
        test::ClickButton(f, "&Ok");
    });
    THeadlessDialogs::PushReply(mrYes);
    t.show();
    QApplication::processEvents();
    TBandedHeaderView* h = t.grBidPlanned->Header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->BandRect(band).center());
    ASSERT_EQ(P.Unit->CalcDayAheadData.BlockBids().Count(), 0);
    EXPECT_FALSE(View()->isColumnHidden(Col(2)));
    EXPECT_EQ(Cell(9, Col(2)), "7.00");
    // A third of a MW in three hours: 1.00 in total, not three rounded 0.33.
    TTimeValue& amount = P.Unit->CalcDayAheadData.HourlyBids().Amount();
    for (int hr = 20; hr < 23; ++hr) amount.InsertPeriodValue(P.Day + hr / 24.0, P.Day + (hr + 1) / 24.0, 1.0 / 3);
    t.UpdateGridData();
    EXPECT_EQ(Cell(20, Col(2)), "0.33");
    double held = 0;
    for (int hr = 0; hr < 24; ++hr) held += amount.MeanValue(P.Day + hr / 24.0, P.Day + (hr + 1) / 24.0);
    EXPECT_EQ(t.grBidPlanned->Footer()->Text(Col(2)), FormatFloat(QStringLiteral(",.00"), held));

    // The next day has calculated blocks: the column hides there.
    P.Unit->CalcDayAheadData.BlockBids().Add(40, 2, P.Day + 1 + 8 / 24.0, P.Day + 1 + 12 / 24.0, 1, false);
    t.SetDate(P.Day + 1);
    EXPECT_TRUE(View()->isColumnHidden(Col(2)));
    t.SetDate(P.Day);
    EXPECT_FALSE(View()->isColumnHidden(Col(2)));
}

TEST_F(BidEditor, AConsumingUnitIsShownPositiveAndStoredWithItsSign)
{
    TEnergyPlant& boiler = examples::AddUnit(Alt(), examples::FirstSiteId(Alt()), puBoiler, "El boiler", "Electricity",
                                             kElectricityFuelID, 4, 3.96,
                                             [](TEnergyPlant&, TPowerCurve& pc) { pc.SetColumnValue(pvElCon, 4.0f); });
    TKmTradedUnit* consumer = test::AddTradedUnitItem(Alt(), "Boiler trade");
    ASSERT_NE(consumer, nullptr);
    consumer->IncludeKaloUnit(true, boiler.UniqueID());
    consumer->UpdateInternal(0, 0);
    ASSERT_TRUE(consumer->ConsumptionUnit());
    consumer->SetDayAheadBidType(kmDABPriceIndep);
    TTimeValue& amount = consumer->CalcDayAheadData.HourlyBids().Amount();
    amount.InsertPeriodValue(P.Day, P.Day + 6 / 24.0, -3);
    test::DriveModal([&](QWidget* modal) {
        TRedigerTilbudGrafiskForm* f = Editor(modal);
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->FBud[0].MaxMengde, 4);
        EXPECT_EQ(Amount(f, 2), 3);
        Press(f->Charts[1], 2.5, 3);
        Move(f->Charts[1], 2.5, 1.5);
        Release(f->Charts[1], 2.5, 1.5);
        test::ClickButton(f, "&Ok");
    });
    ASSERT_TRUE(EditDayAheadOffer(P.Day + 10.5 / 24, *consumer, nullptr));
    EXPECT_EQ(amount.MeanValue(P.Day + 2 / 24.0, P.Day + 3 / 24.0), -1.5);
    EXPECT_EQ(amount.MeanValue(P.Day + 1 / 24.0, P.Day + 2 / 24.0), -3);
    EXPECT_EQ(amount.MeanValue(P.Day + 7 / 24.0, P.Day + 8 / 24.0), 0);
}

TEST(BidEditorBlocks, ShortBlockRunsAreListedAndBlockOk)
{
    TRedigerTilbudGrafiskForm f;
    TEnhedBud b;
    b.Navn = "Blok";
    b.Block = true;
    // A block's hours carry its price; the empty hours between have none.
    for (int h = 8; h < 10; ++h) b.Mengde[size_t(h)] = 4, b.Pris[size_t(h)] = 300;
    for (int h = 14; h < 18; ++h) b.Mengde[size_t(h)] = 2, b.Pris[size_t(h)] = 280;
    EXPECT_FALSE(f.CheckBlockLengths({b}));
    ASSERT_EQ(f.ErrorListBox->count(), 1);
    EXPECT_EQ(f.ErrorListBox->item(0)->text(), "Blokken for Blok fra 8 til 10 er mindre end 3");
    EXPECT_FALSE(f.OkButton->isEnabled());
    b.Mengde[10] = 4;
    b.Pris[10] = 300;
    EXPECT_TRUE(f.CheckBlockLengths({b}));
    EXPECT_TRUE(f.OkButton->isEnabled());
}

}  // namespace
}  // namespace kx
