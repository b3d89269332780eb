// The operation-strategy editor in the started program, on the district-heating example
// (a boiler without electricity and a CHP unit on an hourly spot market): the priority
// values and formula texts, loading without changes, the strategy switch and back with
// the market's tariff periods, the store of priorities and functions, the checks that
// refuse a close before anything is stored, Cancel in the data dialog, the priorities
// of the net-production-cost calculation, and a dispatch by user-defined priorities
// entered in the editor.
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ProjectIDData.h"
#include "sites/DemandData.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseFormDialog.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "formula/ui/KxChartView.h"
#include "strategy/StrategyFormulas.h"
#include "strategy/StrategyGraph.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportRenderers.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "strategy/StrategyValues.h"
#include "strategy/ui/Strategy.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/app/PlantFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageInletOutletData.h"
#include "units/UnitsServices.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QProcess>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtTest/QTest>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace examples;

// Checks the text conversions the editor relies on, without a started program. A cell's text
// becomes a number, a number becomes cell text, and a formula is written one way for storing and
// another for showing.
TEST(StrategyValues, CellsAndFormulaTexts)
{
    // The format settings are shared state, so the test swaps in a decimal comma and puts the
    // saved ones back in its last line. The checks between are EXPECT ones, which do not return
    // early, so the restore is reached even when one of them fails.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    // Each case gives the cell text, whether the cell belongs to a tariff table, and the expected
    // number. "High" and "low" count only in a tariff table and in either letter case; elsewhere
    // they give kNoPriority, as empty and unreadable text do. "2,5" is read with the local decimal
    // mark, and the blanks around 7 are dropped.
    struct TCase {
        QString Cell;
        bool Tariff;
        double Value;
    } const cases[] = {
        {"", true, kNoPriority},        {"High", true, kForcedFirst}, {"low", true, kForcedLast},
        {"High", false, kNoPriority},   {"abc", false, kNoPriority},  {"2,5", false, 2.5},
        {" 7 ", true, 7},
    };
    for (const TCase& c : cases) EXPECT_EQ(PriorityFromCell(c.Cell, c.Tariff), c.Value) << c.Cell.toStdString();
    EXPECT_EQ(PriorityCellText(kNoPriority), "");
    EXPECT_EQ(PriorityCellText(kNoPriority, true), "High");
    EXPECT_EQ(PriorityCellText(2.5), "2,5");
    // Stored with a tab for the decimal mark; empty stands for no priority.
    EXPECT_EQ(FormulaForStore("0,5*SPOT(_)+1"), "0\t5*SPOT(_)+1");
    // The stored text for an empty cell is the largest signed 32-bit integer. FormulaForDisplay
    // turns exactly this text back into an empty cell, so the two functions have to agree on it.
    EXPECT_EQ(FormulaForStore(""), "2147483647");
    EXPECT_EQ(FormulaForDisplay("0\t5*SPOT(_)+1"), "0,5*SPOT(_)+1");
    EXPECT_EQ(FormulaForDisplay("2147483647"), "");
    // The upper limit belongs to the range: 2147483647 still passes, while 3000000000 lies above
    // it and is refused.
    EXPECT_TRUE(PriorityTextInRange("2147483647"));
    EXPECT_FALSE(PriorityTextInRange("3000000000"));
    SetFormatSettings(saved);
}

// Fixture for the editor tests: a started main window with the district-heating example in its
// first project. The tests change items through Market(), Strategy() and Unit(), edit cells
// through the form that Open() returns, and then compare the items before and after SetData().
// Until SetData() or the dialog's OK runs, the items must not follow the cells.
class StrategyEditor : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, because Alt() reads the first entry of the project
        // list. The plant is then built into that project and made the current one, since helpers
        // such as Unit() look at the current alternative and not at Alt().
        MainWindowFiles::SetUp();
        BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
        // Messages of the editor are collected here so that a test can count and compare them. The
        // hook keeps a pointer to this fixture, which is why TearDown empties it.
        StrategyMessageHook() = [this](const QString& M) { Messages << M; };
    }
    void TearDown() override
    {
        // Cleared before the base tears the window down, so that no later message is written into
        // the Messages list of a fixture that is gone.
        StrategyMessageHook() = {};
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() { return *KVMainList().Items(0); }
    // The editor as the strategy report reaches it, bound to the strategy item.
    TStrategy* Open()
    {
        TStrategy* f = StrategyForm();
        // An ASSERT returns without a value and does not compile in a function that returns a
        // pointer. So the failure is recorded with EXPECT, nullptr is returned, and the tests stop
        // on it themselves.
        EXPECT_NE(f, nullptr) << "the program makes the strategy editor";
        if (!f) return nullptr;
        // The qualified call picks the base form's SetData, which takes the item to edit. The
        // SetData() without arguments that the tests call later goes the other way and stores the
        // tables into the items. GetData() then fills the editor from the items, so calling Open()
        // again reloads it.
        f->TKVBaseForm::SetData(Alt().SubDataById(700)->BaseData());
        f->GetData();
        return f;
    }
    // Finds a unit by its name among those of the current alternative and returns nullptr if there
    // is none. Most tests dereference the result at once, so the names have to be those the
    // example or the test itself gave.
    TEnergyPlant* Unit(const QString& Name)
    {
        for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative())
            if (u->GetDataName() == Name) return u;
        return nullptr;
    }
    // Finds a unit's row by the name in column 0 of the priority table, or returns -1. The tests
    // use the same number as row of tvMisc and as unit index in units->Priority(), so tables and
    // unit list must keep the same order.
    int Row(TStrategy* F, const QString& Name)
    {
        for (int i = 0; i < F->tvPrio->rowCount(); ++i)
            if (F->tvPrio->item(i, 0)->text() == Name) return i;
        return -1;
    }
    // The first wholesale market. Which one that is depends on the order in which markets were
    // made: here the example's spot market, in StrategyEditorResourceMarketFirst the oil market.
    TPriorityPeriods& Market() { return *GetPriorityPeriodsCalc()->GetData(mmtWholesale, 0); }
    TStrategyData& Strategy() { return *GetStrategyDataCalc()->GetData(); }
    void Choose(TStrategy* F, TStrategyMode M)
    {
        // The mode's enum value is the button's id. Checking a button by program does not send the
        // group's click signal, so the handler is called by hand in the next line; without it the
        // editor would keep its former mode.
        F->rgOperationStrategy->button(int(M))->setChecked(true);
        F->rgOperationStrategyClick();
    }
    QStringList Messages;
};

TEST_F(StrategyEditor, LoadingChangesNoItemAndTheNodeOpensTheEditor)
{
    Market().SetMarketType(mtSpotMarketUserDef);  // as the example makes it, under NPC
    TEnergyPlant* chp = Unit(dh::Chp);
    ASSERT_NE(chp, nullptr);
    // With the connected markets removed, loading has something it could wrongly add. The count
    // must still be 0 after Open() and become 1 only with SetData().
    chp->ConnectedMarkets().Clear();
    // The changes just made may themselves have marked the items as changed. Both flags are reset
    // here so that the later check sees the effect of loading alone.
    Strategy().SetCalcChanged(false);
    chp->SetCalcChanged(false);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(StrategyForm(), f) << "one editor per alternative";
    EXPECT_EQ(Market().MarketType(), mtSpotMarketUserDef) << "loading converts no market";
    EXPECT_EQ(chp->ConnectedMarkets().Count(), 0) << "loading adds no connected market";
    EXPECT_FALSE(chp->GetCalcChanged());
    // The editor's model and the market item differ at this point: the model already holds the
    // type that belongs to the NPC strategy, while the item keeps mtSpotMarketUserDef until the
    // store below.
    EXPECT_EQ(f->Model().Markets[0].Type, mtSpotMarketAuto) << "the editor shows the NPC market type";
    // The boiler has no electricity: no market cell, a boiler-substitution check box.
    const int boiler = Row(f, dh::Boiler);
    ASSERT_GE(boiler, 0);
    EXPECT_EQ(f->tvMisc->cellWidget(boiler, cSelectionOfWholesaleMarket), nullptr);
    EXPECT_TRUE(f->tvMisc->item(boiler, cUseInBoilerSubstKMarkt)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(f->tvMisc->item(boiler, cCoolingBlowoff)->text(), "Never");
    // Storing makes the changes and marks them.
    f->Editing = true;
    f->SetData();
    EXPECT_EQ(Market().MarketType(), mtSpotMarketAuto);
    EXPECT_EQ(chp->ConnectedMarkets().Count(), 1);
    // The connection added by the store comes with the bidding price formula "0", not with an
    // empty one.
    EXPECT_EQ(chp->ConnectedMarketByMainMarket(mmtWholesale)->BiddingPriceAsFormula(), "0");
    EXPECT_TRUE(chp->GetCalcChanged());
}

// Follows the period names through a switch of strategy in two rounds: first without storing,
// where only the editor's model changes, then with a store in each direction, where the market
// item changes too.
TEST_F(StrategyEditor, SwitchingAndBackKeepsTheTariffPeriodsAndMarketsChangeOnStore)
{
    Market().SetMarketType(mtSpotMarketAuto);
    Market().SetPeriodNames({"Peak", "Off-peak"});
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    Choose(f, smUserDefined);
    EXPECT_EQ(f->Model().Markets[0].Names, QStringList{"DummyPeriodName"}) << "the tables follow at once";
    EXPECT_EQ(Market().PeriodNames(), (QStringList{"Peak", "Off-peak"})) << "the market changes on store";
    EXPECT_EQ(Market().MarketType(), mtSpotMarketAuto);
    EXPECT_EQ(f->mainPageControl->tabText(f->mainPageControl->indexOf(f->tsStrategyTable)), "Production Strategy");
    Choose(f, smMinimizeNPC);
    EXPECT_EQ(f->Model().Markets[0].Names, (QStringList{"Peak", "Off-peak"}));

    // Stored under the user-defined strategy, and back to NPC in a later visit.
    Choose(f, smUserDefined);
    f->Editing = true;
    f->SetData();
    EXPECT_EQ(Market().MarketType(), mtSpotMarketUserDef);
    // After this store the market item itself holds only the placeholder name. The last check of
    // the test still finds "Peak" and "Off-peak", so the names of the automatic strategy must
    // survive somewhere other than in PeriodNames(), across the store and the reload by Open().
    EXPECT_EQ(Market().PeriodNames(), QStringList{"DummyPeriodName"});
    EXPECT_EQ(Strategy().StrategyMode(), smUserDefined);
    f = Open();
    Choose(f, smMinimizeNPC);
    f->Editing = true;
    f->SetData();
    EXPECT_EQ(Market().MarketType(), mtSpotMarketAuto);
    EXPECT_EQ(Market().PeriodNames(), (QStringList{"Peak", "Off-peak"})) << "switching back restores the names";
}

// Follows a priority from cell to item and back, first as a function under the user-defined
// strategy, then as a class under NPC.
TEST_F(StrategyEditor, StoresPrioritiesFunctionsAndClasses)
{
    const TFormatSettings saved = FormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    Choose(f, smUserDefined);
    const int chp = Row(f, dh::Chp), boiler = Row(f, dh::Boiler);
    ASSERT_TRUE(f->Model().UsesPriorityFunctions()) << "a user-defined spot market takes functions";
    // Column 1 is the first period. "1,5" is stored twice: as the formula text "1" tab "5", which
    // does not depend on the local decimal mark, and as the number 1.5 in the table of priorities.
    // An empty cell is stored as the text that stands for no priority.
    f->tvPrio->item(chp, 1)->setText("1,5");
    f->tvPrio->item(boiler, 1)->setText("");
    f->Editing = true;
    f->SetData();
    TOperState* sc = Unit(dh::Chp)->State0();
    TOperState* sb = Unit(dh::Boiler)->State0();
    EXPECT_EQ(sc->PriorityFunc(), "1\t5");
    EXPECT_EQ(sc->PrioritiesNew().GetItem(0), 1.5) << "the dispatch reads the table: a number ranks the unit";
    EXPECT_EQ(sb->PriorityFunc(), "2147483647");
    // Shown again: local decimal mark, and empty for no priority.
    f->GetData();
    EXPECT_EQ(f->tvPrio->item(Row(f, dh::Chp), 1)->text(), "1,5");
    EXPECT_EQ(f->tvPrio->item(Row(f, dh::Boiler), 1)->text(), "");
    SetFormatSettings(saved);

    // Under NPC a unit of class High is shown "High" and stored with its fixed value.
    Choose(f, smMinimizeNPC);
    // The class is chosen in a combo box whose index is the enum value of the class. It is laid
    // over the cell as a widget, so it is reached by cellWidget() and not by item().
    auto* cls = qobject_cast<QComboBox*>(f->tvMisc->cellWidget(Row(f, dh::Boiler), cOverRulingPriority));
    ASSERT_NE(cls, nullptr);
    cls->setCurrentIndex(int(aptHigh));
    f->Editing = true;
    f->SetData();
    EXPECT_EQ(Unit(dh::Boiler)->AutoPrioType(), aptHigh);
    // The fixed value depends on class, unit type and row, so the expected number has to be
    // computed with the unit's own row.
    const int32_t ndx = Row(f, dh::Boiler);
    EXPECT_EQ(sb->PrioritiesNew().GetItem(0), double(HighLowPrioValue(aptHigh, puBoiler, ndx)));
    f->GetData();
    EXPECT_EQ(f->tvPrio->item(Row(f, dh::Boiler), 1)->text(), "High");
}

// On a market with tariff periods a priority is a number per period, not a function, and the words
// High and Low are accepted as values.
TEST_F(StrategyEditor, TariffTablesTakeHighAndLow)
{
    // The market and the strategy are changed directly on the items before the editor is opened,
    // and the internal data is updated, so that Open() loads a two-period tariff table from the
    // start.
    Market().SetMarketType(mtFixedTariffsUserDef);
    Market().SetPeriodNames({"Day", "Night"});
    Strategy().SetStrategyMode(smUserDefined);
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->Model().UsesPriorityFunctions());
    const int chp = Row(f, dh::Chp);
    // Table columns are one ahead of the stored index because column 0 holds the name: column 1
    // (Day) is stored as item 0 and column 2 (Night) as item 1.
    f->tvPrio->item(chp, 1)->setText("High");
    f->tvPrio->item(chp, 2)->setText("Low");
    f->Editing = true;
    f->SetData();
    TOperState* s = Unit(dh::Chp)->State0();
    EXPECT_EQ(s->PrioritiesNew().GetItem(0), kForcedFirst);
    EXPECT_EQ(s->PrioritiesNew().GetItem(1), kForcedLast);
    f->GetData();
    EXPECT_EQ(f->tvPrio->item(chp, 1)->text(), "High");
    EXPECT_EQ(f->tvPrio->item(chp, 2)->text(), "Low");
}

// Checks the test run when the dialog is to be closed and the same checks behind the test buttons.
// Neither writes to an item.
TEST_F(StrategyEditor, ARefusedCloseNamesTheUnitAndStoresNothing)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    Choose(f, smUserDefined);
    const int chp = Row(f, dh::Chp);
    // An operator without its right-hand operand, which the formula check cannot accept.
    f->tvPrio->item(chp, 1)->setText("1+*");
    const QString before = Unit(dh::Chp)->State0()->PriorityFunc();
    Messages.clear();
    EXPECT_FALSE(f->CheckDataBeforeClose());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith(dh::Chp + ": priority function")) << Messages[0].toStdString();
    EXPECT_EQ(Unit(dh::Chp)->State0()->PriorityFunc(), before) << "a refused close stores nothing";
    // The strategy switch made by Choose() was an edit in the form too, so the refusal leaves the
    // stored mode at its old value along with the formula.
    EXPECT_EQ(Strategy().StrategyMode(), smMinimizeNPC);

    // The test buttons name the unit and the error, or say the formula is fine.
    EXPECT_TRUE(f->TestPriorityCell(chp, false).startsWith(dh::Chp + ": "));
    // The word "high" is no formula in a table of functions. The test button answers with an empty
    // text here, neither an error nor "Formula OK".
    f->tvPrio->item(chp, 1)->setText("high");
    EXPECT_EQ(f->TestPriorityCell(chp, false), "");
    // This is a well-formed number, but larger than 2147483647, so it fails on the range and not
    // on the syntax.
    f->tvPrio->item(chp, 1)->setText("3000000000");
    EXPECT_TRUE(f->TestPriorityCell(chp, false).endsWith("Priority out of range"));
    f->tvPrio->item(chp, 1)->setText("2*SPOT(_)");
    EXPECT_EQ(f->TestPriorityCell(chp, false), "Formula OK");
    EXPECT_TRUE(f->CheckDataBeforeClose());
    f->tvMisc->item(chp, cSpotBiddingPrice)->setText("1+*");
    EXPECT_TRUE(f->TestBiddingPriceCell(chp, cSpotBiddingPrice).startsWith(dh::Chp + ": "));
    // An empty bidding price gets a message of its own, while a wrong formula gets the unit's name
    // and the parser's error.
    f->tvMisc->item(chp, cSpotBiddingPrice)->setText("");
    EXPECT_EQ(f->TestBiddingPriceCell(chp, cSpotBiddingPrice), dh::Chp + ": Formula field must not be blank");
}

// With the market module on, the bidding price becomes part of the check before closing. The test
// goes through refusal, correction and store in one visit of the editor.
TEST_F(StrategyEditor, WithTheMarketModuleAnEmptyBiddingPriceRefusesTheClose)
{
    // The switch is set on the project's data, not on the form, and has to be on before Open()
    // loads the editor. The last line turns it off again.
    GetProjectIDCalc()->GetData()->SetMarketModuleSelected(true);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    // Unlike setChecked, click() sends the button's click signals, so no handler has to be called
    // by hand. Button 2 is stored as btFixed, as the check after the store shows.
    f->rgBiddingPrice->button(2)->click();  // "User defined"
    const int chp = Row(f, dh::Chp);
    f->tvMisc->item(chp, cSpotBiddingPrice)->setText("");
    Messages.clear();
    EXPECT_FALSE(f->CheckDataBeforeClose());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], dh::Chp + ": Elec. spot bidding price formula field must not be blank. Please correct");
    // The radio button was already changed in the form, but the item still has the calculated
    // method, because the close was refused before storing.
    EXPECT_EQ(Strategy().SpotBiddingPriceMethod(), btCalculated) << "nothing stored";
    f->tvMisc->item(chp, cSpotBiddingPrice)->setText("SPOT(_)-5");
    EXPECT_TRUE(f->CheckDataBeforeClose());
    f->Editing = true;
    f->SetData();
    EXPECT_EQ(Strategy().SpotBiddingPriceMethod(), btFixed);
    EXPECT_EQ(Unit(dh::Chp)->ConnectedMarketByMainMarket(mmtWholesale)->BiddingPriceAsFormula(), "SPOT(_)-5");
    GetProjectIDCalc()->GetData()->SetMarketModuleSelected(false);
}

// Runs the editor the way a user does, in the modal dialog opened from the ribbon. The same edits
// are made twice, closed first with Cancel and then with OK, so that the two outcomes can be
// compared item by item.
TEST_F(StrategyEditor, CancelInTheDataDialogLeavesEveryItemAsItWasOkStores)
{
    Market().SetMarketType(mtSpotMarketAuto);
    Market().SetPeriodNames({"Peak", "Off-peak"});
    TEnergyPlant* chp = Unit(dh::Chp);
    // Removed so that a connection added by the dialog would show: after Cancel the count must
    // still be 0.
    chp->ConnectedMarkets().Clear();
    const QString func = chp->State0()->PriorityFunc();
    // The steps in the dialog are handed over before it is opened, because the ribbon's click
    // handler below does not return until the modal dialog is closed. They must end with a button
    // that closes it.
    test::DriveModal([&](QWidget* w) {
        auto* d = dynamic_cast<TKVBaseFormDialog*>(w);
        ASSERT_NE(d, nullptr);
        // The form is looked up inside the dialog, so the edits go to the instance that the
        // dialog's buttons act on.
        auto* f = w->findChild<TStrategy*>();
        ASSERT_NE(f, nullptr);
        Choose(f, smUserDefined);
        f->tvPrio->item(Row(f, dh::Chp), 1)->setText("5");
        d->CancelBtn->click();
    });
    FForm->bbtnOperationStrategyClick();  // the ribbon's "Operation Strategy"
    EXPECT_EQ(Market().MarketType(), mtSpotMarketAuto);
    EXPECT_EQ(Market().PeriodNames(), (QStringList{"Peak", "Off-peak"}));
    EXPECT_EQ(chp->ConnectedMarkets().Count(), 0);
    EXPECT_EQ(chp->State0()->PriorityFunc(), func);
    EXPECT_EQ(Strategy().StrategyMode(), smMinimizeNPC);

    // OK stores what the dialog holds.
    test::DriveModal([&](QWidget* w) {
        auto* d = dynamic_cast<TKVBaseFormDialog*>(w);
        ASSERT_NE(d, nullptr);
        auto* f = w->findChild<TStrategy*>();
        ASSERT_NE(f, nullptr);
        Choose(f, smUserDefined);
        f->tvPrio->item(Row(f, dh::Chp), 1)->setText("5");
        d->OKBtn->click();
    });
    FForm->bbtnOperationStrategyClick();
    EXPECT_EQ(Strategy().StrategyMode(), smUserDefined);
    EXPECT_EQ(Market().MarketType(), mtSpotMarketUserDef);
    EXPECT_EQ(chp->State0()->PriorityFunc(), "5");
    // A formula that is a plain number also sets the number in the priority table, so both forms
    // are checked after OK.
    EXPECT_EQ(chp->State0()->PrioritiesNew().GetItem(0), 5.0);
}

// Compares the calculated cost lines with values worked out from the example's data. A unit's cost
// per MWh of heat is EcoCoeffAx times the spot price plus EcoCoeffB, and a lower number ranks the
// unit earlier.
TEST_F(StrategyEditor, NetProductionCostsOfTheUnitsAndTheirLineFunctions)
{
    // A second boiler, less efficient (1.25 MWh gas per MWh heat), with its own gas bill.
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    AddUnit(Alt(), FirstSiteId(Alt()), puBoiler, QStringLiteral("Boiler 2"), dh::Gas, fuels->DataNameToUid(dh::Gas),
            1.25, 1.0, nullptr);
    // The costs come from the payments, so the new boiler needs one that reads its own gas input.
    // It takes 1.25 MWh gas for each MWh heat, which at 35 EUR/MWh makes 43.75 EUR.
    AddPayment(Alt(), QStringLiteral("Operation expenditures"), QStringLiteral("Gas of boiler 2"),
               QStringLiteral("Input(Boiler 2;Gas)"), dh::GasPrice, QString());
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    f->CalcPriorities(0, false, ectNPO, true, false);
    TEnergyPlant* boiler = Unit(dh::Boiler);
    TEnergyPlant* chp = Unit(dh::Chp);
    // Independently: gas at 35 EUR/MWh; the boiler burns 1/0.92 MWh gas per MWh heat;
    // the CHP unit (4 MW heat, 3.6 MW power, 88 %) sells its 0.9 MWh power per MWh heat.
    const double boilerCost = dh::GasPrice / dh::BoilerEfficiency;
    // The unit burns (4 + 3.6) / 0.88 = 8.64 MW gas for 4 MW heat, so its gas costs about 75.57
    // EUR per MWh heat. Less 0.9 times the spot price, it becomes cheaper than the boiler's 38.04
    // EUR above a price of about 41.7 EUR/MWh.
    const double chpFuel = dh::GasPrice * dh::ChpGas / dh::ChpHeat;
    EXPECT_NEAR(boiler->EcoCoeffB, boilerCost, 1e-6);
    EXPECT_NEAR(boiler->EcoCoeffAx, 0, 1e-9);
    EXPECT_NEAR(chp->EcoCoeffB, chpFuel, 1e-6);
    EXPECT_NEAR(chp->EcoCoeffAx, -dh::ChpPowerToHeat, 1e-9);
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    EXPECT_NEAR(units->Priority(Row(f, dh::Boiler), 0), boilerCost, 1e-3) << "the boiler's priority is its cost";
    EXPECT_NEAR(units->Priority(Row(f, "Boiler 2"), 0), dh::GasPrice * 1.25, 1e-3);
    EXPECT_EQ(f->tvPrio->item(Row(f, dh::Boiler), 1)->text(), FloatToStr(units->Priority(Row(f, dh::Boiler), 0)))
        << "the table shows the calculated priority";
    // The line as a function of the spot series.
    const QString line = NpcLineFormula(*chp, aptCalc);
    EXPECT_TRUE(line.startsWith("-0.9*")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("(_)+" + QString::number(chpFuel, 'f', 4))) << line.toStdString();
    // A unit of class High gets a constant far below ordinary costs instead of its line. A unit
    // without a slope gets the intercept alone, with no series in the formula.
    EXPECT_EQ(NpcLineFormula(*boiler, aptHigh), "-999999999");
    EXPECT_EQ(NpcLineFormula(*boiler, aptCalc), QString::number(boilerCost, 'f', 4));
    // Switching to user defined writes the lines as the units' functions.
    Choose(f, smUserDefined);
    // The switch has to take over the text of the line and not its value at one price. Otherwise
    // the user-defined priorities would no longer follow the spot price from hour to hour.
    EXPECT_EQ(f->tvPrio->item(Row(f, dh::Chp), 1)->text(), line);
    EXPECT_EQ(NpcMaxAllowedFormula(*boiler, aptCalc), "") << "no electric chiller: no limit";
}

// The gas priced on the import of a market no unit buys gas from (the power market)
// reaches no net production cost: the table shows what the dispatch ranks the boiler by,
// and beside it the calculation log's note names the boiler, not the CHP unit, whose
// power sale still prices it, and the payment. Bought on the boiler's input, no note.
TEST_F(StrategyEditor, TheTableSaysWhichUnitsTheImportPricesLeaveUnpriced)
{
    TEconomyData* gas = nullptr;
    // Walks the whole subtree below the economy node. It is a std::function because a lambda
    // stored with auto cannot call itself by name without being passed to itself. If two payments
    // had the same name, the one visited last would be kept.
    const std::function<void(TKVSubData&)> find = [&](TKVSubData& N) {
        if (auto* p = dynamic_cast<TEconomyData*>(N.BaseData()); p && p->GetDataName() == "Gas purchase") gas = p;
        for (int32_t i = 0; i < N.SubData().Count(); ++i) find(N.SubData().Items(i));
    };
    find(*Alt().SubDataById(ridEconomyDataCalc));
    ASSERT_NE(gas, nullptr);
    // The original formula is kept, because the second half of the test puts it back and expects
    // the note to disappear.
    const QString onInput = gas->PaymentSelectFormular();
    gas->SetPaymentSelectFormular(QStringLiteral("Import(%1)").arg(Market().GetDataName()));
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    f->CalcPriorities(0, false, ectNPO, true, false);
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    const double boiler = units->Priority(Row(f, dh::Boiler), 0);
    // With the payment tied to the market's import, no part of the gas price ends up in the
    // boiler's cost. The priority falls from about 38.04 to 0, and the table shows that 0 as it
    // is.
    EXPECT_NEAR(boiler, 0, 1e-3) << "the gas price reaches no unit";
    EXPECT_EQ(f->tvPrio->item(Row(f, dh::Boiler), 1)->text(), FloatToStr(boiler));
    EXPECT_FALSE(f->laImportPricesNote->isHidden());
    const QString note = f->laImportPricesNote->text();
    EXPECT_TRUE(note.startsWith(dh::Boiler + QStringLiteral(": its energy prices are left out of its priority. The net")))
        << note.toStdString();
    EXPECT_FALSE(note.contains(dh::Chp)) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("(\"Gas purchase\"): none reached the units above"))) << note.toStdString();

    gas->SetPaymentSelectFormular(onInput);
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    // Both the priorities and the note belong to the last calculation. Restoring the formula alone
    // would leave the old note standing until the priorities are calculated again.
    f->CalcPriorities(0, false, ectNPO, true, false);
    EXPECT_TRUE(f->laImportPricesNote->isHidden()) << f->laImportPricesNote->text().toStdString();
}

// A planner who opens the editor of a new plant and switches at once to the user-defined
// strategy, before any chart or calculation ran, gets the units' cost lines of the month
// the charts show, not a priority function of 0 for every unit.
TEST_F(StrategyEditor, SwitchingToUserDefinedAtOnceGivesTheUnitsCostLines)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(Strategy().StrategyMode(), smMinimizeNPC);
    // No CalcPriorities call comes before this one, so the switch itself must make sure that the
    // costs exist before it writes the functions.
    Choose(f, smUserDefined);
    const double boilerCost = dh::GasPrice / dh::BoilerEfficiency;
    const double chpFuel = dh::GasPrice * dh::ChpGas / dh::ChpHeat;
    const QString chp = f->tvPrio->item(Row(f, dh::Chp), 1)->text();
    EXPECT_TRUE(chp.startsWith("-0.9*")) << chp.toStdString();
    EXPECT_TRUE(chp.endsWith("(_)+" + QString::number(chpFuel, 'f', 4))) << chp.toStdString();
    // The boiler's line has no slope, so its function is just the number 35 / 0.92, written as
    // 38.0435.
    EXPECT_EQ(f->tvPrio->item(Row(f, dh::Boiler), 1)->text(), QString::number(boilerCost, 'f', 4));
}

// The priority calculation on a plant with both kinds of market and both chillers: the
// boiler and the CHP unit on the spot market, a second boiler on a tariff market of two
// periods, an electric chiller (1 MW power for 3 MW cooling, power bought at 90 EUR/MWh)
// and an absorption chiller (1 MW heat for 0.75 MW cooling). Each period of each market
// gets the costs computed here by hand, after the cooling and then the heat pass as the
// month selector runs them.
TEST_F(StrategyEditor, NetProductionCostsPerPeriodOfBothMarketsAndBothChillers)
{
    const uint32_t site = FirstSiteId(Alt());
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    // The second market is made beside the example's spot market. Its two period names decide how
    // many priorities a unit on it has: one for Peak and one for Offpeak.
    auto& tariff = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", QStringLiteral("Tariff"));
    tariff.SetMainMarketType(mmtWholesale);
    tariff.SetMarketType(mtFixedTariffsAuto);
    tariff.SetPeriodNames({QStringLiteral("Peak"), QStringLiteral("Offpeak")});
    TEnergyPlant& boiler2 = AddUnit(Alt(), site, puBoiler, QStringLiteral("Boiler 2"), dh::Gas,
                                    fuels->DataNameToUid(dh::Gas), 1.25, 1.0, nullptr);
    // A boiler makes no electricity, yet the market it is assigned to decides the periods its
    // priority is given for. Without this line the loop over two periods below would not be
    // testing the tariff market with this unit.
    boiler2.SetElectricityMarketID(tariff.UniqueID());
    AddPayment(Alt(), QStringLiteral("Operation expenditures"), QStringLiteral("Gas of boiler 2"),
               QStringLiteral("Input(Boiler 2;Gas)"), dh::GasPrice, QString());
    // Makes a chiller from its input and cooling power. The cooling is entered twice, as a curve
    // entry and as the column pvCoolProd, and the absorption chiller also gets its heat input in
    // pvHeatCon. The unit is returned by reference so that the caller can set its market.
    auto chiller = [&](TProductionUnitType Type, const QString& Name, const QString& Input, uint32_t InputId,
                       double In, double Cool) -> TEnergyPlant& {
        return AddUnit(Alt(), site, Type, Name, Input, InputId, In, 0, [&](TEnergyPlant&, TPowerCurve& C) {
            AddCurveEntry(C, QStringLiteral("Cooling"), 0, Cool);
            C.SetColumnValue(pvCoolProd, float(Cool));
            if (Type == puAbsorpCool) C.SetColumnValue(pvHeatCon, float(In));
        });
    };
    chiller(puElectricalCool, "Chiller", "Electricity", kElectricityFuelID, 1, 3)
        .SetElectricityMarketID(tariff.UniqueID());
    chiller(puAbsorpCool, "Absorption", "Heat", kHeatFuelID, 1, 0.75);
    AddPayment(Alt(), QStringLiteral("Operation expenditures"), QStringLiteral("Chiller power"),
               QStringLiteral("Input(Chiller;Electricity)"), 90, QString());
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    // The cooling pass comes first because the absorption chiller's limit needs the electric
    // chiller's cost. The heat pass that follows writes into the same priorities and must leave
    // the chillers' values in place.
    f->CalcPriorities(0, false, ectNPOCool, true, false);
    f->CalcPriorities(0, false, ectNPO, true, false);

    // By hand, per MWh of heat or cooling.
    const double boilerCost = dh::GasPrice / dh::BoilerEfficiency;    // 38.04
    const double boiler2Cost = dh::GasPrice * 1.25;                    // 43.75
    const double chpFuel = dh::GasPrice * dh::ChpGas / dh::ChpHeat;   // the sale priced at 0
    const double chillerCost = 90.0 / 3;                               // 30
    // One MWh heat gives 0.75 MWh cooling, and each MWh cooling replaces one that costs 30 EUR
    // with the electric chiller. Heat is therefore worth up to 30 x 0.75 = 22.5 EUR per MWh. The
    // unit's priority is the negative of that, -22.5.
    const double absorptionLimit = (chillerCost - 0) * 0.75;          // no bill of its own
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    const auto prio = [&](const QString& Name, int Period) { return units->Priority(Row(f, Name), Period); };
    EXPECT_NEAR(prio(dh::Boiler, 0), boilerCost, 1e-3);
    EXPECT_NEAR(prio(dh::Chp, 0), chpFuel, 1e-3);
    for (int j : {0, 1}) {
        EXPECT_NEAR(prio("Boiler 2", j), boiler2Cost, 1e-3) << "tariff period " << j;
        EXPECT_NEAR(prio("Chiller", j), chillerCost, 1e-3) << "the cooling pass's cost survives the heat pass, " << j;
        EXPECT_NEAR(units->MaxAllowedPrio(Row(f, "Absorption"), j), absorptionLimit, 1e-3)
            << "the absorption chiller's limit follows the electric chiller's cost, period " << j;
        EXPECT_NEAR(prio("Absorption", j), -absorptionLimit, 1e-3) << "period " << j;
    }
    // The tariff market's cost table: one entry per unit and period, the payments' sum.
    ASSERT_EQ(tariff.NPCArray.size(), size_t(units->ProductionUnitCount()) * 2);
    const int b2 = Row(f, "Boiler 2");
    for (int j : {0, 1}) {
        double sum = 0;
        for (double c : tariff.NPCArray[size_t(b2 * 2 + j)]) sum += c;
        EXPECT_NEAR(sum, boiler2Cost, 1e-9) << "period " << j;
    }
}

// A unit set to High or Low is ranked by its class and not by its cost. The comparison at the end
// holds the direction: the number for High is the smaller one, and smaller numbers run first.
TEST_F(StrategyEditor, HighAndLowUnitsGetTheirFixedValues)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    Unit(dh::Boiler)->SetAutoPrioType(aptHigh);
    Unit(dh::Chp)->SetAutoPrioType(aptLow);
    f->CalcPriorities(0, false, ectNPO, true, false);
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    const int b = Row(f, dh::Boiler), c = Row(f, dh::Chp);
    EXPECT_EQ(units->Priority(b, 0), double(HighLowPrioValue(aptHigh, puBoiler, b)));
    EXPECT_EQ(units->Priority(c, 0), double(HighLowPrioValue(aptLow, puCHP, c)));
    EXPECT_LT(units->Priority(b, 0), units->Priority(c, 0));
}

// The limit of an absorption chiller is a line in the spot price, derived from the electric
// chiller that cools at the lowest cost. The test sets the cost coefficients by hand, so that it
// decides which chiller that is.
TEST_F(StrategyEditor, TheAbsorptionChillersLimitFollowsTheCheaperElectricChiller)
{
    const uint32_t site = FirstSiteId(Alt());
    auto chiller = [&](TProductionUnitType Type, const QString& Name, const QString& Input, uint32_t InputId,
                       double In, double Cool) -> TEnergyPlant& {
        return AddUnit(Alt(), site, Type, Name, Input, InputId, In, 0, [&](TEnergyPlant&, TPowerCurve& C) {
            AddCurveEntry(C, QStringLiteral("Cooling"), 0, Cool);
            C.SetColumnValue(pvCoolProd, float(Cool));
            if (Type == puAbsorpCool) C.SetColumnValue(pvHeatCon, float(In));
        });
    };
    TEnergyPlant& a = chiller(puElectricalCool, "Chiller A", "Electricity", kElectricityFuelID, 1, 3);
    TEnergyPlant& b = chiller(puElectricalCool, "Chiller B", "Electricity", kElectricityFuelID, 1, 3);
    TEnergyPlant& abs = chiller(puAbsorpCool, "Absorption", "Heat", kHeatFuelID, 1, 0.75);
    b.SetElectricityMarketID(Market().UniqueID());
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    // Cooling cost at a price of 1000: A 0.30 x 1000 + 10 = 310, B 0.25 x 1000 + 20 = 270.
    a.EcoCoolCoeffAx = 0.30;
    a.EcoCoolCoeffB = 10;
    b.EcoCoolCoeffAx = 0.25;
    b.EcoCoolCoeffB = 20;
    abs.EcoCoolCoeffB = 5;
    // Slope 0.25 x 0.75, intercept (20 - 5) x 0.75, on the spot market's series.
    const QString symbol = SpotPrognosisSymbol(Market().ExternID());
    ASSERT_FALSE(symbol.isEmpty());
    EXPECT_EQ(NpcMaxAllowedFormula(abs, aptCalc), "0.1875*" + symbol + "(_)+11.25");
    // Class Low gives a constant with the opposite sign to the one for High, with no regard to the
    // chillers.
    EXPECT_EQ(NpcMaxAllowedFormula(abs, aptLow), "999999999");
    // Now A is cheaper: its market is no spot market (it has none: the first one is).
    a.EcoCoolCoeffAx = 0.1;
    abs.EcoCoolCoeffB = 15;  // (10 - 15) x 0.75: a negative intercept brings its own sign
    EXPECT_EQ(NpcMaxAllowedFormula(abs, aptCalc), "0.075*" + symbol + "(_)-3.75");
    // Without a spot market there is no price series the line could refer to, so the formula falls
    // back to the constant "0".
    Market().SetMarketType(mtFixedTariffsAuto);
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    EXPECT_EQ(NpcMaxAllowedFormula(abs, aptCalc), "0") << "a reference on a tariff market gives no line";
}

// Three electricity demands on a project with two wholesale markets: under the analytic
// method one row gives all three their market, under MILP each demand has its own row.
TEST_F(StrategyEditor, DemandMarketsUnderTheAnalyticMethodAndUnderMilp)
{
    auto& second = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", QStringLiteral("Tariff"));
    second.SetMainMarketType(mmtWholesale);
    second.SetMarketType(mtFixedTariffsAuto);
    std::vector<TDemandData*> demands;
    for (int k = 0; k < 3; ++k) {
        auto& d = NewItem<TDemandData>(Alt(), Node(Alt(), ridDemandCalc), int32_t(kElectricityFuelID), "TDemandData",
                                       QStringLiteral("Power %1").arg(k + 1));
        d.SetDemandType(dtElectricity);
        d.SetMarketID(Market().UniqueID());
        demands.push_back(&d);
    }
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    // A row is found by its name and by the method it is shown for, as the model keeps the rows of
    // both methods at once and the table only hides those that do not apply. The index is also the
    // row in tvMisc; -1 means not found.
    auto rowOf = [](TStrategy* F, const QString& Name, TMiscVisType Vis) {
        for (int i = 0; i < int(F->Model().Rows.size()); ++i)
            if (F->Model().Rows[size_t(i)].Name == Name && F->Model().Rows[size_t(i)].ShowWhenCalcType == Vis) return i;
        return -1;
    };
    // Chooses a market by its position in the row's list: 0 is the example's spot market and 1 the
    // tariff market made above. The ASSERT can be used here because the lambda returns nothing.
    auto choose = [](TStrategy* F, int Row, int Market) {
        auto* c = qobject_cast<QComboBox*>(F->tvMisc->cellWidget(Row, cSelectionOfWholesaleMarket));
        ASSERT_NE(c, nullptr);
        c->setCurrentIndex(Market);
    };

    pid->SetUseMilpSolver(false);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    const int all = rowOf(f, "Electricity demand", mvtAnalyticOnly);
    ASSERT_GE(all, 0);
    EXPECT_FALSE(f->tvMisc->isRowHidden(all));
    EXPECT_TRUE(f->tvMisc->isRowHidden(rowOf(f, "Power 1", mvtMilpOnly))) << "per-demand rows only under MILP";
    // One choice in the common row must reach all three demands when it is stored, although they
    // have rows of their own that stay hidden.
    choose(f, all, 1);
    f->Editing = true;
    f->SetData();
    for (TDemandData* d : demands) EXPECT_EQ(d->MarketID(), second.UniqueID()) << d->GetDataName().toStdString();

    pid->SetUseMilpSolver(true);
    // The method is a setting of the project, so the editor is opened again to load the rows that
    // belong to it.
    f = Open();
    EXPECT_TRUE(f->tvMisc->isRowHidden(rowOf(f, "Electricity demand", mvtAnalyticOnly)));
    choose(f, rowOf(f, "Power 1", mvtMilpOnly), 0);
    choose(f, rowOf(f, "Power 3", mvtMilpOnly), 0);
    f->Editing = true;
    f->SetData();
    EXPECT_EQ(demands[0]->MarketID(), Market().UniqueID());
    // The second demand was not touched under MILP, so it keeps the tariff market from the store
    // before. This shows that the rows are stored one by one and that the hidden common row no
    // longer overrides them.
    EXPECT_EQ(demands[1]->MarketID(), second.UniqueID());
    EXPECT_EQ(demands[2]->MarketID(), Market().UniqueID());
    EXPECT_EQ(Strategy().StrategyMode(), smMinimizeNPC) << "MILP stores the automatic strategy";
    pid->SetUseMilpSolver(false);
}

TEST_F(StrategyEditor, SelfSupplyEligibilityAndPaymentChoice)
{
    // This project setting makes the page for the electricity demands visible, so it has to be set
    // before the editor is opened. It is turned off again at the end.
    GetProjectIDCalc()->GetData()->SetAllowPrioritizingOfElecDemand(true);
    auto& d = NewItem<TDemandData>(Alt(), Node(Alt(), ridDemandCalc), int32_t(kElectricityFuelID), "TDemandData",
                                   QStringLiteral("Power"));
    d.SetDemandType(dtElectricity);
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->mainPageControl->isTabVisible(f->mainPageControl->indexOf(f->tsElecDemandSetup)));
    ASSERT_GE(f->tvConsumptionEEG->rowCount(), 1);
    EXPECT_EQ(f->tvConsumptionEEG->item(0, 0)->text(), "Power") << "the demands come first";
    auto* eligibility = qobject_cast<QComboBox*>(f->tvConsumptionEEG->cellWidget(0, 1));
    ASSERT_NE(eligibility, nullptr);
    EXPECT_EQ(eligibility->count(), 2) << "\"not eligible\" only with the first payment choice";
    // Of the two entries offered under the first payment choice, the second is stored as eegumNet.
    eligibility->setCurrentIndex(1);
    f->Editing = true;
    f->SetData();
    EXPECT_EQ(d.EEGUmlage(), eegumNet);
    // The private-wire choice: every consumer is eligible, and only that is offered.
    f->GetData();
    // The click changes what the eligibility column offers, so the combo box is fetched again from
    // the cell afterwards and the earlier pointer is no longer used.
    f->rgEEG->button(1)->click();
    eligibility = qobject_cast<QComboBox*>(f->tvConsumptionEEG->cellWidget(0, 1));
    EXPECT_EQ(eligibility->count(), 1);
    EXPECT_EQ(eligibility->currentText(), "eligible");
    f->Editing = true;
    f->SetData();
    // The only entry left is "eligible", and it is stored as eegumFull. The value from the store
    // before, eegumNet, does not survive the change of payment choice.
    EXPECT_EQ(d.EEGUmlage(), eegumFull);
    EXPECT_EQ(Strategy().EEGType(), eegPrivateWire);
    GetProjectIDCalc()->GetData()->SetAllowPrioritizingOfElecDemand(false);
}

TEST_F(StrategyEditor, ElectricStoresOnDifferentMarketsAreReportedUnderTheAnalyticMethod)
{
    auto& second = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", QStringLiteral("Tariff"));
    second.SetMainMarketType(mmtWholesale);
    second.SetMarketType(mtFixedTariffsAuto);
    for (const char* name : {"Battery 1", "Battery 2"})
        NewItem<TStStorageBatteryData>(Alt(), Node(Alt(), ridStorageDataCalc), int32_t(kElectricityFuelID),
                                       "TStStorageBatteryData", QString::fromLatin1(name));
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    std::vector<int> stores;
    // The rows of the stores are found by their kind, as their position depends on the units and
    // demands listed with them.
    for (int i = 0; i < int(f->Model().Rows.size()); ++i)
        if (f->Model().Rows[size_t(i)].MiscType == msElecStore) stores.push_back(i);
    ASSERT_EQ(stores.size(), 2u);
    auto* c = qobject_cast<QComboBox*>(f->tvMisc->cellWidget(stores[1], cSelectionOfWholesaleMarket));
    ASSERT_NE(c, nullptr);
    c->setCurrentIndex(1);
    Messages.clear();
    // Setting the index by program does not send activated(), which Qt keeps for a choice made by
    // the user. The signal is sent by hand so that the check behind it runs.
    emit c->activated(1);
    EXPECT_EQ(Messages, QStringList{"All electric storages must be on the same wholesale market"});
    f->Editing = true;
    f->SetData();
    auto* b2 = dynamic_cast<TStStorageInletOutletData*>(f->Model().Rows[size_t(stores[1])].Store);
    ASSERT_NE(b2, nullptr);
    // The message only informs. It does not put the selection back, so the second battery is
    // stored on the tariff market while the first stays where it was.
    EXPECT_EQ(b2->GetElectricityMarketID(), second.UniqueID()) << "the choice stays and is stored";
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
    f = Open();
    Messages.clear();
    // The same signal is sent again with the same unequal markets; only the calculation method
    // differs. The row numbers found before are used again, so they must not change when the
    // editor is reloaded.
    emit qobject_cast<QComboBox*>(f->tvMisc->cellWidget(stores[1], cSelectionOfWholesaleMarket))->activated(1);
    EXPECT_TRUE(Messages.isEmpty()) << "MILP trades each store on its own market";
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(false);
}

// A resource's market made before the electricity market is listed first; the
// "Electricity Market" selector starts on the electricity market all the same, and
// keeps the user's choice when the window opens again.
class StrategyEditorResourceMarketFirst : public StrategyEditor {
protected:
    void SetUp() override
    {
        // Calls the window fixture's SetUp and not that of StrategyEditor, which would build the
        // plant first. The oil market has to exist before the example's market in order to be the
        // first in the list. The message hook is not set on this way, so Messages stays empty in
        // these tests.
        MainWindowFiles::SetUp();
        auto& oil = NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", QStringLiteral("Oil"));
        // A market belongs to the energy carrier whose id it is made with: here the new resource's
        // own id, where the electricity markets of the other tests pass kElectricityFuelID.
        auto& market = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(oil.UniqueID()),
                                                 "TPriorityPeriods", QStringLiteral("Oil Market"));
        market.SetMainMarketType(mmtWholesale);
        market.SetMarketType(mtFuelMarket);
        BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
    }
};

TEST_F(StrategyEditorResourceMarketFirst, TheMarketSelectorStartsOnTheElectricityMarket)
{
    ASSERT_EQ(Market().MarketType(), mtFuelMarket) << "the resource's market is the first wholesale market";
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cboSelectedMarket->count(), 2);
    EXPECT_EQ(f->cboSelectedMarket->itemText(0), "Oil Market");
    EXPECT_NE(f->cboSelectedMarket->currentText(), "Oil Market");
    EXPECT_NE(f->Model().SelectedMarketType(), mtFuelMarket);
    // Moves the selector to the resource's market as a user would: the index first, then the
    // signal that Qt sends only for a user's choice. The second Open() reloads the form and must
    // not go back to the electricity market.
    f->cboSelectedMarket->setCurrentIndex(0);
    emit f->cboSelectedMarket->activated(0);
    f = Open();
    EXPECT_EQ(f->cboSelectedMarket->currentText(), "Oil Market") << "the user's choice stays";
}

TEST_F(StrategyEditor, NetProductionCostIsRefusedWhileAUnitProducesAFuel)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    // The switch there and back is done once before the plant is changed, to show that the heat
    // and power the units make do not block it. The refusal further down can then only come from
    // the added gas output.
    Choose(f, smUserDefined);
    Choose(f, smMinimizeNPC);
    EXPECT_EQ(f->Model().Mode, smMinimizeNPC) << "heat and power are no fuels";
    Choose(f, smUserDefined);
    // The CHP unit also gives gas, which the boiler takes.
    AddCurveEntry(Unit(dh::Chp)->State0()->PowerCurve().Items(0), dh::Gas, 0, 1);
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    ASSERT_NE(fuels, nullptr);
    // Makes sure that the register counts the CHP unit as a producer of gas after the update.
    // Without this the test could pass or fail for a reason unrelated to the editor.
    ASSERT_TRUE(Unit(dh::Chp)->FuelProductionByNdx(fuels->UIDToNdx(fuels->DataNameToUid(dh::Gas))));
    QString shown;
    // Handed over before the switch, since the refusal opens a modal message that Choose() waits
    // for.
    test::DriveModal([&](QWidget* w) {
        for (QWidget* c : w->findChildren<QWidget*>())
            for (const char* prop : {"text", "plainText"}) {
                // The text is looked for in every child widget under two property names, because
                // the kind of widget that shows it is not fixed. A widget without the property
                // gives an empty string and is passed over.
                const QString t = c->property(prop).toString();
                if (t.contains("AUTOMATIC")) shown = t;
            }
        test::ClickButton(w, "OK");
    });
    Choose(f, smMinimizeNPC);
    EXPECT_TRUE(shown.startsWith("AUTOMATIC CALCULATION NOT POSSIBLE!  Reason: There are fuel producing energy units"))
        << shown.toStdString();
    EXPECT_EQ(f->Model().Mode, smUserDefined);
    EXPECT_TRUE(f->rbUserDefined->isChecked()) << "the radio goes back to user defined";
}

// The example built by a user in the editor: user-defined priorities, entered in the
// tables, decide which unit covers the demand first.
class StrategyDispatch : public test::TPlantProgramTest {
protected:
    StrategyDispatch() : TPlantProgramTest(QStringLiteral("strategydispatch")) {}
    // Enters the two priorities in the editor while the project is being made, runs the year, and
    // returns the heat of the CHP unit and of the other unit in MWh. A value of -1 means that the
    // calculated project did not contain the unit.
    std::pair<double, double> HeatOf(int ChpPriority, int BoilerPriority)
    {
        const QString file = MakeProject(QStringLiteral("Strategy.kxpx"), [&](TKVMain& Alt) {
            BuildDistrictHeatingPlant(Alt, {});
            SetCurrentKVMain(&Alt);
            auto* f = dynamic_cast<TStrategy*>(GetOrCreateDataForm(Alt, QStringLiteral("TStrategy")));
            // This ASSERT leaves only the lambda. HeatOf itself returns a value, so its own check
            // of the exit code has to be an EXPECT.
            ASSERT_NE(f, nullptr);
            f->TKVBaseForm::SetData(Alt.SubDataById(700)->BaseData());
            f->GetData();
            f->rgOperationStrategy->button(int(smUserDefined))->setChecked(true);
            f->rgOperationStrategyClick();
            for (int i = 0; i < f->tvPrio->rowCount(); ++i)
                f->tvPrio->item(i, 1)->setText(
                    QString::number(f->tvPrio->item(i, 0)->text() == dh::Chp ? ChpPriority : BoilerPriority));
            // The same order as when a user closes the dialog: first the check, then the store.
            // The numbers entered are valid, so the check must pass.
            EXPECT_TRUE(f->CheckDataBeforeClose());
            f->Editing = true;
            f->SetData();
        });
        QStringList messages;
        double chp = -1, boiler = -1;
        const int code = RunQuantTest(file, messages, [&](int) {
            TKVMain* alt = CalculatedProject(messages);
            if (!alt) return;
            auto* units = static_cast<TEnergyPlantCalc*>(alt->RootDataRegister().GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(alt->RootDataRegister().GetFromId(ridFuelDataCalc));
            if (!fuels) return;
            // Production is asked for by the carrier's position in the register, not by its id, so
            // the heat's id is translated first. The twelve months are then added up for each
            // unit.
            const int32_t heatNdx = fuels->UIDToNdx(kHeatFuelID);
            for (int32_t u = 0; units && u < units->ProductionUnitCount(); ++u) {
                double heat = 0;
                for (int32_t m = 0; m < 12; ++m) heat += units->GetMFuelProduction2(m, u, heatNdx, fctAll);
                (units->GetProdUnit(u)->GetDataName() == dh::Chp ? chp : boiler) = heat;
            }
        });
        EXPECT_EQ(code, 0) << messages.join('\n').toStdString();
        return {chp, boiler};
    }
};

// Each order in a program of its own (one new project per started program).
TEST_F(StrategyDispatch, TheCombinedHeatAndPowerUnitFirst)
{
    // Lower numbers run first, so (1, 2) puts the CHP unit before the boiler.
    const auto [chp, boiler] = HeatOf(1, 2);
    std::printf("CHP first: CHP %.1f MWh, boiler %.1f MWh\n", chp, boiler);
    EXPECT_GT(chp, boiler) << "the CHP unit (4 MW) first covers most of the heat";
}

TEST_F(StrategyDispatch, TheBoilerFirst)
{
    const auto [chp, boiler] = HeatOf(2, 1);
    std::printf("boiler first: CHP %.1f MWh, boiler %.1f MWh\n", chp, boiler);
    // The share is taken of the heat of both units together: the boiler must make more than 95 %
    // of it, which leaves the CHP unit less than 5 %.
    EXPECT_GT(boiler, 0.95 * (chp + boiler)) << "the boiler (12 MW) first leaves the CHP unit almost nothing";
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

using namespace examples;

// Checks the chart's arithmetic on plain numbers, without a window. Cost lines are given as slope
// and intercept, followed by the price range they are drawn over.
TEST(StrategyGraph, AxesSliderValueHintLineAndBoxHeight)
{
    double lo = 0, hi = 0;
    StrategyCostAxis({{0, 0}, {0, 0}}, 0, 50, lo, hi);
    EXPECT_EQ(lo, 0) << "all costs 0: from 0";
    EXPECT_NEAR(hi, 1.1, 1e-12) << "all costs 0: to 1.1";
    // A falling line (CHP) and a flat one (boiler): 60 - 0.9 x 50 = 15 and 38.
    StrategyCostAxis({{-0.9, 60}, {0, 38}}, 0, 50, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_NEAR(hi, 66, 1e-9);
    // The costs run from -20 to -10. The margin is 10 % of the amount at each end, added outwards:
    // -20 - 2 = -22 below and -10 + 1 = -9 above.
    StrategyCostAxis({{1, -20}}, 0, 10, lo, hi);
    EXPECT_NEAR(lo, -22, 1e-9);
    EXPECT_NEAR(hi, -9, 1e-9) << "the 10 % margin of a negative maximum lies above it";
    StrategyCostAxis({}, 0, 10, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_NEAR(hi, 1.1, 1e-12) << "no line: no axis of minus two billion";
    // A constant price: the series' largest value, or that + 1.
    EXPECT_EQ(StrategyPriceAxisMax(0, 80, 99), 80);
    // When the smallest and largest price are equal, the axis would have no width. It then ends at
    // the third value, 55, and if that is the same price too, at 40 + 1 = 41.
    EXPECT_EQ(StrategyPriceAxisMax(40, 40, 55), 55);
    EXPECT_EQ(StrategyPriceAxisMax(40, 40, 40), 41);
    // The slider runs from 0 to 100 and picks a value linearly between the two limits: 10 + (30 -
    // 10) x 0.5 = 20.
    EXPECT_EQ(SliderEvalValue(10, 30, 50), 20);
    EXPECT_EQ(SliderEvalValue(10, 30, 0), 10);
    EXPECT_EQ(SliderEvalValue(10, 30, 100), 30);
    EXPECT_EQ(ThumbDecimals(20), 2);
    // Values of larger size get one decimal instead of two, and the sign makes no difference.
    EXPECT_EQ(ThumbDecimals(150.5), 1);
    EXPECT_EQ(ThumbDecimals(-150.5), 1);
    // Linear interpolation between the points (0, 10) and (100, 30): at 25 it gives 10 + 20 x 0.25
    // = 15.
    EXPECT_DOUBLE_EQ(LineValueAt(0, 10, 100, 30, 25), 15);
    EXPECT_EQ(TrackbarBoxHeight(1), 50);
    EXPECT_EQ(TrackbarBoxHeight(2), 80);
    EXPECT_EQ(TrackbarBoxHeight(3), 100);
}

// Fixture for the chart page, on the same plant as the editor tests. Its message hook drops what
// the editor reports, as no test here looks at messages.
class StrategyCharts : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
        StrategyMessageHook() = [](const QString&) {};
    }
    void TearDown() override
    {
        StrategyMessageHook() = {};
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TStrategy* Open()
    {
        TStrategy* f = StrategyForm();
        if (!f) return nullptr;
        f->TKVBaseForm::SetData(Alt().SubDataById(700)->BaseData());
        f->GetData();
        return f;
    }
    TEnergyPlant* Unit(const QString& Name)
    {
        for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative())
            if (u->GetDataName() == Name) return u;
        return nullptr;
    }
    // Finds a line in a chart by its title, which is the unit's name. The pointer belongs to the
    // chart, so after a redraw the line has to be looked up again.
    static const TKxSeries* SeriesOf(const TKxChart* C, const QString& Name)
    {
        for (int i = 0; i < C->SeriesCount(); ++i)
            if (C->Series(i)->Title() == Name) return C->Series(i);
        return nullptr;
    }
    // January's hourly spot prices of the plant's year, sorted.
    static std::vector<double> JanuaryPrices()
    {
        std::vector<double> p = PlantYear(dh::Year).Spot;
        // The year starts with January, so its first 31 x 24 = 744 hourly values are kept. Sorted,
        // the first is the month's lowest price, the last its highest, and percentiles can be read
        // off by index.
        p.resize(31 * 24);
        std::sort(p.begin(), p.end());
        return p;
    }
};

TEST_F(StrategyCharts, TheHeatChartDrawsEachUnitsLineOverTheMonthsPriceRange)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    QTabWidget* pages = f->mainPageControl;
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(f->tsStrategyGraphics))) << "a spot market under NPC shows the chart page";
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(f->tsStrategyTable))) << "instead of the table";
    // Draws the chart again from the current data. The tests call it after each change of a unit
    // and before they read the lines or axes.
    f->StrategyGraphGetData(0, 0, 0, false, false);
    const TKxChart* c = f->StrategyChart[0];
    ASSERT_EQ(c->SeriesCount(), 2);
    for (const QString& l : c->BottomLabels()) {
        bool number = false;
        QLocale().toDouble(l, &number);
        EXPECT_TRUE(number) << "the price axis is labelled with prices: " << l.toStdString();
    }
    // Independently: gas at 35 EUR/MWh, the boiler at 92 %; the CHP unit sells 0.9 MWh
    // power per MWh heat.
    const TKxSeries* boiler = SeriesOf(c, dh::Boiler);
    const TKxSeries* chp = SeriesOf(c, dh::Chp);
    ASSERT_TRUE(boiler && chp);
    // Slope and intercept are recovered from the first two points of the drawn line, so the test
    // checks what is on the chart and not just the coefficients behind it.
    auto slope = [](const TKxSeries* s) { return (s->Data().Y[1] - s->Data().Y[0]) / (s->Data().X[1] - s->Data().X[0]); };
    auto intercept = [&](const TKxSeries* s) { return s->Data().Y[0] - slope(s) * s->Data().X[0]; };
    EXPECT_NEAR(slope(boiler), 0, 1e-9);
    EXPECT_NEAR(intercept(boiler), dh::GasPrice / dh::BoilerEfficiency, 1e-6);
    EXPECT_NEAR(slope(chp), -dh::ChpPowerToHeat, 1e-9);
    EXPECT_NEAR(intercept(chp), dh::GasPrice * dh::ChpGas / dh::ChpHeat, 1e-6);
    EXPECT_NEAR(slope(chp), Unit(dh::Chp)->EcoCoeffAx, 1e-12);
    // Price axis: 0 (all prices positive) to January's 95th percentile.
    const std::vector<double> jan = JanuaryPrices();
    const size_t n = jan.size();
    EXPECT_EQ(c->BottomMin(), 0);
    // With 744 hours, 744 x 5 / 100 is 37 in whole numbers, so the axis ends at index 706. The 37
    // highest prices lie beyond it, which keeps a few extreme hours from squeezing the lines
    // together.
    EXPECT_NEAR(c->BottomMax(), jan[n - n * 5 / 100 - 1], 1e-6);
    // Cost axis: the largest cost at either end + 10 %.
    const double xmax = c->BottomMax();
    // Straight lines have their extremes at the ends of the range, so looking at price 0 and at
    // the largest price is enough. The boiler's flat line needs only one of them.
    const double ymax = std::max({intercept(boiler), intercept(chp), intercept(chp) + slope(chp) * xmax});
    const double ymin = std::min(0.0, intercept(chp) + slope(chp) * xmax);
    EXPECT_NEAR(c->LeftMax(), ymax * 1.1, 1e-6);
    EXPECT_NEAR(c->LeftMin(), ymin * 1.1, 1e-6) << "the CHP unit's cost turns negative at high prices";
    const QString cur = GetEconomyDataCalc()->GetCurrency();
    EXPECT_EQ(c->LeftTitle(), QStringLiteral("NHPC [%1/MWh-heat]").arg(cur));

    // A unit forced first is neither drawn nor ranged.
    const double boilerCost = intercept(boiler);
    Unit(dh::Chp)->SetAutoPrioType(aptHigh);
    f->StrategyGraphGetData(0, 0, 0, false, false);
    ASSERT_EQ(c->SeriesCount(), 1);
    EXPECT_EQ(c->Series(0)->Title(), dh::Boiler);
    // With the CHP unit left out, the axis shrinks to the boiler alone, about 38.04 x 1.1 = 41.85.
    // Had the hidden line still been counted, the maximum would have stayed near 83.
    EXPECT_NEAR(c->LeftMax(), boilerCost * 1.1, 1e-6);
}

TEST_F(StrategyCharts, ASliderSetsTheSeriesEvaluationValueInTheMonthsRange)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    TExtCondCalc* ext = GetExtCondCalc();
    ASSERT_EQ(f->TrackbarCount(), ext->GetWeatherCount()) << "one slider per series";
    int spot = -1;
    // Slider number i belongs to series number i, so the position of the spot series found here is
    // used for its slider, its label and its evaluation value.
    for (int i = 0; i < ext->GetWeatherCount(); ++i)
        if (ext->GetWeather(i)->Symbol() == plant::Spot) spot = i;
    ASSERT_GE(spot, 0);
    EXPECT_TRUE(f->GetTrackbarLabel(spot)->text().endsWith("]"));
    const std::vector<double> jan = JanuaryPrices();
    f->GetTrackbar(spot)->setValue(50);
    // Half way means the middle between the month's lowest and highest price, not the median hour.
    // At 100 the slider reaches the true maximum, although the chart's price axis ends at the 95th
    // percentile.
    EXPECT_NEAR(ext->GetWeather(spot)->EvalValue(), (jan.front() + jan.back()) / 2, 1e-6);
    f->GetTrackbar(spot)->setValue(100);
    EXPECT_NEAR(ext->GetWeather(spot)->EvalValue(), jan.back(), 1e-6);
}

// The slider of the spot series by keyboard and mouse: an arrow key moves it one step and
// recalculates the month (the boiler's new gas price shows in its priority), a drag of the
// thumb (40 x 20, the value drawn on it) to the right end gives the month's largest
// price; resizing the window keeps the shown sliders 350 pixels narrower than the pages.
TEST_F(StrategyCharts, ArrowKeysAndADragMoveTheSliderAndRecalculate)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    TExtCondCalc* ext = GetExtCondCalc();
    int spot = -1;
    for (int i = 0; i < ext->GetWeatherCount(); ++i)
        if (ext->GetWeather(i)->Symbol() == plant::Spot) spot = i;
    ASSERT_GE(spot, 0);
    QSlider* s = f->GetTrackbar(spot);
    ASSERT_NE(s, nullptr);
    QWidget* top = f->window();
    top->resize(1400, 900);
    top->show();
    // The editor's page of the data window comes to the front.
    for (QWidget* w = f; w && w != top; w = w->parentWidget()) {
        // Every stacked widget on the way up from the editor is switched to the page that contains
        // it. A page left in the background would stay hidden, and its slider would have no proper
        // size and could not take the keyboard focus.
        if (auto* st = qobject_cast<QStackedWidget*>(w->parentWidget())) st->setCurrentWidget(w);
        w->show();
    }
    s->parentWidget()->show();
    f->gbSliders->show();
    f->mainPageControl->setCurrentWidget(f->tsStrategyGraphics);
    // Lets the pending show and layout events run, so that the slider has its real size before its
    // thumb is read and pressed.
    test::ProcessEventsFor(50);
    const std::vector<double> jan = JanuaryPrices();
    s->setValue(50);
    EXPECT_EQ(s->property("thumbText").toString(), QLocale().toString((jan.front() + jan.back()) / 2, 'f', 2));

    TEnergyPlant* boiler = Unit(dh::Boiler);
    TEconomyData* gas = nullptr;
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    for (int32_t i = 0; eco && i < eco->PaymentCount(true); ++i)
        if (eco->GetPayment(uint32_t(i), true)->GetDataName() == "Gas purchase") gas = eco->GetPayment(uint32_t(i), true);
    ASSERT_NE(gas, nullptr);
    // The gas price is changed behind the editor's back, from 35 to 46 EUR/MWh. The boiler's
    // priority can become 46 / 0.92 = 50 only if the key press really starts a new calculation.
    gas->SetAmount(46);
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Right);
    EXPECT_EQ(s->value(), 51);
    EXPECT_NEAR(ext->GetWeather(spot)->EvalValue(), jan.front() + 0.51 * (jan.back() - jan.front()), 1e-6);
    EXPECT_NEAR(boiler->State0()->PrioritiesNew().GetItem(0), 46 / dh::BoilerEfficiency, 1e-3)
        << "the arrow key recalculated the month";

    // The thumb is where it is drawn: pressed at its centre and dragged to the right end.
    const QRect thumb = s->property("thumbRect").toRect();
    EXPECT_EQ(thumb.size(), QSize(40, 20));
    // Changed once more, so that the drag has to recalculate as well: the expected priority is now
    // 50 / 0.92, about 54.35.
    gas->SetAmount(50);
    QTest::mousePress(s, Qt::LeftButton, {}, thumb.center());
    // The event is built by hand so that it states the left button as held during the move. Its
    // position is 50 pixels beyond the right edge, which also checks that the value stops at 100.
    QMouseEvent move(QEvent::MouseMove, QPointF(s->width() + 50, thumb.center().y()),
                     s->mapToGlobal(QPointF(s->width() + 50, thumb.center().y())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() + 50, thumb.center().y()));
    EXPECT_EQ(s->value(), 100);
    EXPECT_NEAR(ext->GetWeather(spot)->EvalValue(), jan.back(), 1e-6);
    EXPECT_NEAR(boiler->State0()->PrioritiesNew().GetItem(0), 50 / dh::BoilerEfficiency, 1e-3)
        << "releasing the thumb recalculated the charts' month";

    top->resize(1200, 900);
    test::ProcessEventsFor(50);
    // Makes sure that the pages have a real width after the resize, so that the comparison with a
    // slider 350 pixels narrower says something.
    EXPECT_GT(f->mainPageControl->width(), 600);
    EXPECT_EQ(s->width(), f->mainPageControl->width() - 350);
}

TEST_F(StrategyCharts, TheHintReadsEachLineAndLeavesOtherToolTipsAlone)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    // The chart needs a size and has to be laid out before positions on it can be turned into
    // prices and costs and back.
    f->resize(1200, 900);
    f->show();
    f->mainPageControl->setCurrentWidget(f->tsStrategyGraphics);
    f->StrategyGraphGetData(0, 0, 0, false, false);
    QApplication::processEvents();
    TKxChart* c = f->StrategyChart[0];
    const TKxSeries* chp = SeriesOf(c, dh::Chp);
    ASSERT_NE(chp, nullptr);
    const QPoint at = c->PositionOf(40, 10);
    // A position is a whole number of pixels, so the price under it is not exactly 40. It is read
    // back from the chart, and the expected cost is computed at that price.
    const double x = c->ValueAt(at).x();
    const QString hint = f->ChartHintText(0, at);
    const double a = -dh::ChpPowerToHeat, b = dh::GasPrice * dh::ChpGas / dh::ChpHeat;
    const QString cur = GetEconomyDataCalc()->GetCurrency();
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Electricity Spot Price [%1/MWh-el]: ").arg(cur))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QString(dh::Chp) + ": " + QLocale().toString(a * x + b, 'f', 2))) << hint.toStdString();
    EXPECT_EQ(f->ChartHintText(0, c->PositionOf(-5, 10)), "") << "no hint at a negative price";
    // Another window's tool tip is not swallowed.
    QLabel other(QStringLiteral("other"));
    other.setToolTip(QStringLiteral("still shown"));
    other.show();
    // The tool tip event goes to a window outside the editor through the application. The editor's
    // handling of hints must let it pass, so that the label's own text appears.
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), other.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&other, &e);
    EXPECT_EQ(QToolTip::text(), "still shown");
    f->hide();
}

TEST_F(StrategyCharts, APrintedChartCarriesItsAxisTitlesIntoThePdf)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    f->StrategyGraphGetData(0, 0, 0, true, false);
    TReportCanvas canvas;
    canvas.BeginDocument();
    const double y0 = canvas.YPos();
    f->StrategyGraphToReportPrinter(0, 0, canvas, false, 600, 400);
    // The chart is 400 pixels high at 96 pixels per inch, which makes 400 x 25.4 / 96 = 105.8 mm
    // on the page. What is printed next starts below it.
    EXPECT_NEAR(canvas.YPos() - y0, 400 * 25.4 / 96, 1e-6) << "the position moves below the chart";
    std::unique_ptr<TReportDocument> doc = canvas.TakeDocument();
    const QString dir = test::NewTempFolder("strategychart");
    const QString pdf = dir + "/chart.pdf";
    TReportPdfRenderer().Render(*doc, pdf);
    QProcess p;
    // The external program pdftotext writes the page's text to its standard output. It has to be
    // installed: if it cannot start, waitForFinished returns false and the test stops here.
    // Finding the titles shows that they are in the PDF as text and not as part of a picture.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("NHPC ["))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Electricity Spot Price ["))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString(dh::Chp))) << "the legend";
    // The report's chart writes its titles, labels and legend bold.
    QProcess fonts;
    // Lists the fonts used in the PDF, of which at least one must have a bold face.
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished(60000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(list.contains(QStringLiteral("Bold"))) << list.toStdString();
}

// Takes the axis settings through their life: an edit without a change, a real change, a redraw
// and the reset. The user's range is kept on the strategy's data, so it does not depend on the
// chart.
TEST_F(StrategyCharts, ChangedAxesAreKeptOnTheStrategyUntilReset)
{
    TStrategy* f = Open();
    ASSERT_NE(f, nullptr);
    f->StrategyGraphGetData(0, 0, 0, false, false);
    TKxChart* c = f->StrategyChart[0];
    const double l0 = c->LeftMin(), l1 = c->LeftMax(), b0 = c->BottomMin(), b1 = c->BottomMax();
    // The ranges passed in are those from before the edit, and the editor compares them with what
    // the chart has now. Nothing was moved, so nothing may be stored and the saved maximum stays
    // 0.
    f->AxesEdited(l0, l1, b0, b1);
    TStrategyData& sd = *GetStrategyDataCalc()->GetData();
    EXPECT_FALSE(sd.GraphModified) << "closing the editor untouched";
    EXPECT_TRUE(f->buReset->isHidden());
    EXPECT_EQ(sd.SavedGraphSettingData().KXLeftAxisMax, 0);
    c->SetLeftRange(-5, 200);
    f->AxesEdited(l0, l1, b0, b1);
    EXPECT_TRUE(sd.GraphModified);
    EXPECT_EQ(sd.SavedGraphSettingData().KXLeftAxisMax, 200);
    // The redraw works out the automatic axis again, but the saved range has to win over it for as
    // long as GraphModified is set.
    f->StrategyGraphGetData(0, 0, 0, false, false);
    EXPECT_EQ(c->LeftMax(), 200) << "a redraw keeps the user's axis";
    EXPECT_FALSE(f->buReset->isHidden());
    // The reset clears the mark and redraws at once, so the axis returns to the maximum noted at
    // the beginning without another call.
    f->buResetClick();
    EXPECT_FALSE(sd.GraphModified);
    EXPECT_TRUE(f->buReset->isHidden());
    EXPECT_NEAR(c->LeftMax(), l1, 1e-9) << "reset brings back the automatic axis";
}

}  // namespace
}  // namespace kx
