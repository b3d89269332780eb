// The production-unit editor in the started program: a CHP unit of the example plant is
// opened from the data tree, given its type, carriers, three load lines as numbers and
// formulas (decimal-comma locale), ramps, dependences, start-up and a non-availability
// period, stored, saved with the project and reopened equal; the set-up table's
// permissions reach the item when it is stored; forced operation is left alone without
// the mixed-integer method; overwriting a unit moves its diagram component.
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "economy/EconomyData.h"
#include "editors/ui/AnnualNonAvailForm.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/EUProductionUnit.h"
#include "editors/ui/FuelsForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewECUForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

// Starts from the main window with the example district-heating plant as the first project. The
// helpers work as a user does: a click on a tree node opens its editor, and a click elsewhere
// leaves that editor, which stores its entries.
class ProductionUnitEditor : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        // Number formats are global to the program, and tests here switch to the decimal comma, so
        // they are saved now and put back in TearDown.
        FSavedFormat = FormatSettings();
        examples::BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
    }
    void TearDown() override
    {
        SetFormatSettings(FSavedFormat);
        MainWindowFiles::TearDown();
    }
    // Looked up on each call, because SaveCloseReopen replaces the project object and a kept
    // reference would point to the closed one.
    TKVMain& Alt() { return *KVMainList().Items(0); }
    void Click(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        ASSERT_NE(dm, nullptr);
        // Nodes added or renamed since the last view must be in the tree model before IndexOf can
        // find them.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        // Setting the current index selects the node but raises no click, so the click handler
        // that opens the editor is called directly.
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    // Returns null, with a failure noted, when another kind of editor is active. EXPECT lets the
    // function return, so callers check the pointer before they use it.
    TEUProductionUnit* Open(TKVBaseData* Item)
    {
        Click(Alt().GetSubData(Item));
        auto* form = dynamic_cast<TEUProductionUnit*>(ActiveDataForm(Alt()));
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Clicking the branch of the sites takes the window away from the unit editor. Tests call this
    // where a user would finish an entry, and look at the item afterwards.
    void Leave() { Click(Alt().SubDataById(350)); }
    // Searches the units branch by name and gives null when there is none; with equal names the
    // last in tree order wins.
    TEnergyPlant* Unit(const QString& Name)
    {
        TEnergyPlant* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(600), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TEnergyPlant*>(N.BaseData());
        });
        return found;
    }
    TProjectID& Project() { return *GetProjectIDCalc()->GetData(); }
    // After this call, pointers to units, load lines and nodes taken earlier are invalid; tests
    // fetch the unit and its editor again.
    void SaveCloseReopen()
    {
        FChoose = FDir + "/units.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        // The loaded project is a new object, so it has to be made current once more, as SetUp did
        // for the first.
        SetCurrentKVMain(&Alt());
    }
    // An unknown entry fails here instead of being skipped, so a misspelt carrier cannot pass as
    // an edit that was made.
    static void CheckEntry(TCheckComboBox* C, const QString& Text, bool On)
    {
        const int at = C->IndexOfText(Text);
        ASSERT_GE(at, 0) << Text.toStdString();
        C->SetChecked(at, On);
    }
    // A missing entry counts as unchecked. EXPECT_FALSE on this therefore passes both for an entry
    // without a check and for one that is not offered.
    static bool Checked(TCheckComboBox* C, const QString& Text)
    {
        const int at = C->IndexOfText(Text);
        return at >= 0 && C->Checked(at);
    }
    TFormatSettings FSavedFormat;
};

// Every cell of the power-curve table, row by row.
QStringList TableText(const TEUProductionUnit& F)
{
    // Hidden columns are left out, so two texts are equal only if the same carriers are shown too.
    // Load line k stands in table row k; row 0 is included as well.
    QStringList s;
    for (int r = 0; r < F.tvPowerCurves->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < F.tvPowerCurves->columnCount(); ++c)
            if (!F.tvPowerCurves->isColumnHidden(c)) row << F.CellText(r, c);
        s << row.join(QLatin1Char('|'));
    }
    return s;
}

TEST_F(ProductionUnitEditor, ACHPUnitIsEnteredStoredAndReopenedEqual)
{
    SetFormatSettings(TFormatSettings::DaDK());
    ASSERT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    Project().SetStartingUPSelected(true);
    TEnergyPlant* chp = Unit(examples::dh::Chp);
    TEnergyPlant* boiler = Unit(examples::dh::Boiler);
    ASSERT_NE(chp, nullptr);
    ASSERT_NE(boiler, nullptr);
    TEUProductionUnit* f = Open(chp);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->vProductionUnitType->currentText(), "CHP");
    EXPECT_TRUE(Checked(f->ccbFuelInputs, "Gas"));
    EXPECT_TRUE(Checked(f->ccbFuelOutputs, "Heat"));
    EXPECT_TRUE(Checked(f->ccbFuelOutputs, "Electricity")) << "the power it gives on the grid is an output";
    EXPECT_EQ(f->LoadLineCount(), 1);
    EXPECT_EQ(f->LineLabel(1), "Linear");

    // The type presets: a boiler gives heat only; CHP again gives heat and power, and
    // the gas input (no built-in carrier) keeps its check.
    f->vProductionUnitType->setCurrentIndex(1);
    // Choosing an entry from code does not count as a user's choice, so the handler that applies
    // the presets is called by hand.
    f->vProductionUnitTypeClick();
    EXPECT_FALSE(Checked(f->ccbFuelOutputs, "Electricity"));
    // Column keys join the carrier name with "_FuelProd" for an output or "_FuelCons" for an
    // input. The column of an unchecked carrier is hidden, not removed, so this index can still be
    // used when electricity returns.
    const int elecOut = f->ColumnOfKey("Electricity_FuelProd");
    ASSERT_GE(elecOut, 0);
    EXPECT_TRUE(f->tvPowerCurves->isColumnHidden(elecOut));
    // Heat is checked as an input to give the CHP preset something to clear: heat must go again,
    // while gas must stay.
    CheckEntry(f->ccbFuelInputs, "Heat", true);
    f->vProductionUnitType->setCurrentIndex(0);
    f->vProductionUnitTypeClick();
    EXPECT_TRUE(Checked(f->ccbFuelOutputs, "Electricity"));
    EXPECT_FALSE(Checked(f->ccbFuelInputs, "Heat"));
    EXPECT_TRUE(Checked(f->ccbFuelInputs, "Gas"));
    EXPECT_FALSE(f->tvPowerCurves->isColumnHidden(elecOut));

    // Three load lines, numbers and formulas with the decimal comma.
    f->btnAddClick();
    // Two more lines join the one the unit has. A single line is called "Linear"; with several,
    // the first is "Max.", the last "Min." and those between carry their number.
    f->btnAddClick();
    ASSERT_EQ(f->LoadLineCount(), 3);
    EXPECT_EQ(f->LineLabel(1), "Max.");
    EXPECT_EQ(f->LineLabel(2), "2");
    EXPECT_EQ(f->LineLabel(3), "Min.");
    // Formulas are switched on before the cells are filled, since without them a cell takes
    // numbers only and "2,5*1,2" would be refused.
    f->vEnableFormulars->setChecked(true);
    f->vEnableFormularsClick();
    const int gas = f->ColumnOfKey("Gas_FuelCons"), heat = f->ColumnOfKey("Heat_FuelProd");
    ASSERT_GE(gas, 0);
    ASSERT_GE(heat, 0);
    // The third line of the three carriers is a formula or a number with a comma, the first two
    // are numbers. Of these, "3,12345" has more decimals than the three that are stored.
    const QStringList gasCells = {"10,5", "7,25", "2,5*1,2"};
    const QStringList heatCells = {"5", "3,12345", "1,5"};
    const QStringList elecCells = {"4,5", "2,7", "1,5*0,9"};
    for (int k = 0; k < 3; ++k) {
        f->SetCellText(k + 1, gas, gasCells[k]);
        f->SetCellText(k + 1, heat, heatCells[k]);
        f->SetCellText(k + 1, elecOut, elecCells[k]);
    }
    // A ramp up to a line and down from it are columns of their own. The middle line gets a
    // decimal comma to show how a ramp text is stored.
    f->SetCellText(1, TEUProductionUnit::colLoadChgRampUpToMinutes, "30");
    f->SetCellText(2, TEUProductionUnit::colLoadChgRampUpToMinutes, "15,5");
    f->SetCellText(1, TEUProductionUnit::colLoadChgRampDownFromMinutes, "20");
    EXPECT_EQ(f->CellText(3, TEUProductionUnit::colLoadChgRampUpToMinutes), "0");  // the last line has none
    f->txtMaxRampUp->setText("2,5");
    f->txtMaxRampDown->setText("Gas(_)*0,1");
    // Only while the boiler produces not; start-up and shut-down.
    f->vOperationDep->setChecked(true);
    EXPECT_FALSE(f->PCDepGroupBox->isHidden());
    EXPECT_EQ(f->chkBoxComboWhenNoProduction->IndexOfText(examples::dh::Chp), -1) << "the edited unit is not listed";
    // The boiler goes into the list of units that must stand still while this one runs; the list
    // for the opposite dependence is left empty and is checked as such after the store.
    CheckEntry(f->chkBoxComboWhenNoProduction, examples::dh::Boiler, true);
    EXPECT_FALSE(f->gbStartShut->isHidden());
    f->opfStartUpPeriod->setValue(30);
    f->opfShutDownPeriod->setValue(15);
    f->opfMinOperatingTime->setValue(3);
    // A yearly maintenance over the year end.
    TAnnualNonAvailForm& na = *f->FAnnualNonAvailFrm;
    na.showAnNonAvail->setChecked(true);
    na.TilfojUdetidslinieClick();
    ASSERT_EQ(na.RowCount(), 1);
    EXPECT_EQ(na.RowOccurrence(0), "Yearly");
    // The end is entered before the start, in the same year. The store has to carry it into 2021,
    // which is checked below.
    na.SetRow(0, EncodeDateTime(2020, 11, 15, 22, 0, 0, 0), EncodeDateTime(2020, 2, 15, 6, 0, 0, 0), "Yearly");
    EXPECT_EQ(na.CellText(0, TAnnualNonAvailForm::cStart), "15-11 22:00");
    // Shown again as stored: rounded to three decimals.
    const QStringList shown = TableText(*f).replaceInStrings("3,12345", "3,123");
    Leave();

    // Stored: numbers rounded to three decimals, formulas with a tab for the comma.
    TOperState& s = *chp->State0();
    EXPECT_EQ(s.ProductionUnitType(), puCHP);
    EXPECT_TRUE(s.EnableFormulars());
    ASSERT_EQ(s.PowerCurve().Count(), 3);
    // These three fetch the side of a carrier in load line K, counted from 0 here while the table
    // rows count from 1. They look the entry up at each call and expect the carrier to exist in
    // that line.
    auto in = [&](int K) -> TPowerCurveElement& { return *s.PowerCurve().Items(K).energyTypes().getInputelementByType("Gas"); };
    auto outH = [&](int K) -> TPowerCurveElement& { return *s.PowerCurve().Items(K).energyTypes().getOutputelementByType("Heat"); };
    auto outE = [&](int K) -> TPowerCurveElement& {
        return *s.PowerCurve().Items(K).energyTypes().getOutputelementByType("Electricity");
    };
    EXPECT_DOUBLE_EQ(in(0).Value(), 10.5);
    EXPECT_FALSE(in(0).UseEX());
    EXPECT_DOUBLE_EQ(in(1).Value(), 7.25);
    // One line decides cell by cell between number and formula: "7,25" became a value with UseEX
    // off, "2,5*1,2" a text with UseEX on.
    EXPECT_TRUE(in(2).UseEX());
    EXPECT_EQ(in(2).StoredValueEx(), "2\t5*1\t2");
    EXPECT_DOUBLE_EQ(outH(1).Value(), 3.123);
    EXPECT_DOUBLE_EQ(outE(0).Value(), 4.5);
    EXPECT_EQ(outE(2).StoredValueEx(), "1\t5*0\t9");
    // Ramps are stored as text even when they are plain numbers, so "30" stays as it is and "15,5"
    // gets the tab.
    EXPECT_EQ(s.PowerCurve().Items(0).LoadChgMaxUp(), "30");
    EXPECT_EQ(s.PowerCurve().Items(1).LoadChgMaxUp(), "15\t5");
    EXPECT_EQ(s.PowerCurve().Items(0).LoadChgMaxDown(), "20");
    EXPECT_EQ(s.LoadChgMaxRampUp(), "2\t5");
    EXPECT_EQ(s.LoadChgMaxRampDown(), "Gas(_)*0\t1");
    EXPECT_EQ(s.OperOnlyNoProdIDs().Count(), 1);
    EXPECT_EQ(uint32_t(s.OperOnlyNoProdIDs()[0]), boiler->UniqueID());
    // The first entry is 0, which stands for no unit.
    EXPECT_EQ(s.OperOnlyProdIDs()[0], 0);
    EXPECT_EQ(chp->StartUpPeriod(), 30);
    EXPECT_EQ(chp->ShutDownPeriod(), 15);
    EXPECT_FLOAT_EQ(chp->MinimumOperatingTime(), 3);
    ASSERT_TRUE(chp->NonAvailableTimes().NonAvailPeriodsUsed());
    EXPECT_EQ(chp->NonAvailableTimes().PeriodEnd(0), EncodeDateTime(2021, 2, 15, 6, 0, 0, 0));
    EXPECT_EQ(chp->NonAvailableTimes().GetRepeatFrequency(0), rpEveryYear);
    EXPECT_EQ(s.FuelInputIDs()[0], chp->State0()->FuelInputIDs()[0]);
    EXPECT_EQ(s.FuelOutputIDs().Count(), 2);

    SaveCloseReopen();
    // The unit is looked up again; the load-line reference s and the boiler pointer from before
    // are not used past this point.
    chp = Unit(examples::dh::Chp);
    ASSERT_NE(chp, nullptr);
    f = Open(chp);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TableText(*f), shown);
    EXPECT_EQ(f->txtMaxRampUp->text(), "2,5");
    EXPECT_TRUE(f->vOperationDep->isChecked());
    EXPECT_TRUE(Checked(f->chkBoxComboWhenNoProduction, examples::dh::Boiler));
    EXPECT_EQ(f->opfStartUpPeriod->value(), 30);
    EXPECT_EQ(f->FAnnualNonAvailFrm->RowCount(), 1);
    // The flag is cleared while the editor is open, so leaving is the one step left that could set
    // it.
    chp->SetCalcChanged(false);
    Leave();
    EXPECT_FALSE(chp->GetCalcChanged()) << "opening and leaving changes nothing";
    EXPECT_EQ(chp->State0()->PowerCurve().Items(2).energyTypes().getInputelementByType("Gas")->StoredValueEx(),
              "2\t5*1\t2");
}

// Opened and left without an edit, a unit keeps every digit of its load lines (the
// table shows three decimals): its results do not change by being looked at.
TEST_F(ProductionUnitEditor, AUnitOpenedAndLeftKeepsEveryDigitOfItsLoadLines)
{
    for (const QString& name : {examples::dh::Chp, examples::dh::Boiler}) {
        TEnergyPlant* u = Unit(name);
        ASSERT_NE(u, nullptr);
        // Collects input and output of each carrier in the first load line, in stored order, so
        // that both vectors can be compared element by element and without a tolerance.
        const auto values = [&] {
            std::vector<double> v;
            TPowerCurve& line = u->State0()->PowerCurve().Items(0);
            for (int32_t i = 0; i < line.energyTypes().Count(); ++i)
                for (TPowerCurveElement* e : {&line.energyTypes().Items(i).Input(), &line.energyTypes().Items(i).Output()})
                    v.push_back(e->Value());
            return v;
        };
        const std::vector<double> before = values();
        // Guards the test itself: if each value had three decimals or fewer, rounding on leaving
        // would change nothing and the comparison would prove nothing. RoundTo with -3 rounds to
        // thousandths.
        ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](double v) { return v != RoundTo(v, -3); }))
            << name.toStdString() << ": a value with more than three decimals";
        ASSERT_NE(Open(u), nullptr);
        Leave();
        EXPECT_EQ(values(), before) << name.toStdString();
    }
}

TEST_F(ProductionUnitEditor, SetupChecksReachTheItemWhenItIsStored)
{
    TEnergyPlant* chp = Unit(examples::dh::Chp);
    ASSERT_NE(chp, nullptr);
    // Forced operation is set directly on the item, against the hidden set-up row, so that a store
    // writing that row would be noticed.
    chp->SetMustRunUnit(true);
    chp->SetMustRunUnitTSUID(0);
    TEUProductionUnit* f = Open(chp);
    ASSERT_NE(f, nullptr);
    // SetupRowOf gives the position in SetupRows, or a negative number when there is no such row;
    // the check has to come before the index is used.
    const int partial = f->SetupRowOf(TEnergyUnits::rkPartialLoad);
    ASSERT_GE(partial, 0);
    EXPECT_TRUE(f->SetupRows()[size_t(partial)].Checked);
    const int forced = f->SetupRowOf(TEnergyUnits::rkForced);
    ASSERT_GE(forced, 0);
    EXPECT_FALSE(f->SetupRows()[size_t(forced)].Shown) << "no mixed-integer method";
    f->SetSetupCheck(partial, false);
    EXPECT_NE(chp->State0()->ControlFlags() & kCtrlPartialLoad, 0) << "nothing is written before the store";
    // Cleared just before leaving, so that the flag found set afterwards comes from the store of
    // the changed permission.
    chp->SetCalcChanged(false);
    Leave();
    EXPECT_EQ(chp->State0()->ControlFlags() & kCtrlPartialLoad, 0);
    EXPECT_TRUE(chp->GetCalcChanged());
    EXPECT_TRUE(chp->MustRunUnit()) << "forced operation does not apply and stays as it was";

    // The same with forced operation off: together the two runs show that the hidden row neither
    // clears nor sets the value.
    chp->SetMustRunUnit(false);
    f = Open(chp);
    Leave();
    EXPECT_FALSE(chp->MustRunUnit());

    // A heat store on the unit's site: the heat output gets its store row; unchecking it
    // reaches the item's permissions only when the unit is stored.
    auto& store = examples::NewItem<TStStorageFuelData>(Alt(), *Alt().SubDataById(650), 0, "TStStorageFuelData", "Store");
    store.SetSiteID(chp->GetSiteID());
    store.SetFuelId(kHeatFuelID);
    store.SetMaxCapacity(50);
    // The storage overview is brought up to date before the editor opens and builds its set-up
    // rows.
    GetStorageDataCalc()->UpdateInternalData(0, 0);
    f = Open(chp);
    const int toStore = f->SetupRowOf(TEnergyUnits::rkStore, kHeatFuelID);
    ASSERT_GE(toStore, 0);
    EXPECT_TRUE(f->SetupRows()[size_t(toStore)].Shown);
    EXPECT_EQ(f->SetupRows()[size_t(toStore)].Caption, "Production to Heat store allowed");
    EXPECT_TRUE(f->SetupRows()[size_t(toStore)].Checked);
    f->SetSetupCheck(toStore, false);
    // Still allowed, because the check has changed in the editor and not yet in the item.
    EXPECT_TRUE(chp->GetAllowedStorage(kHeatFuelID));
    chp->SetCalcChanged(false);
    Leave();
    EXPECT_FALSE(chp->GetAllowedStorage(kHeatFuelID));
    // The power, which has no store (and no row), keeps its permission.
    EXPECT_EQ(chp->State0()->AllowedToStoreFuelIDs().Count(), 1);
    // The list holds the ids of the carriers that may be stored: heat has left it and electricity
    // is the one that remains.
    EXPECT_EQ(chp->State0()->AllowedToStoreFuelIDs()[0], kElectricityFuelID);
    EXPECT_TRUE(chp->GetCalcChanged());
}

TEST_F(ProductionUnitEditor, OverwritingAUnitMovesItsDiagramComponentToTheNewSite)
{
    // The two hooks do the work under test. If they were not set, PreSetData and PostSetData would
    // have nothing to call, so the test stops here.
    ASSERT_TRUE(TEnergyPlant::OnPreSetData) << "installed at start-up";
    ASSERT_TRUE(TEnergyPlant::OnPostSetData);
    TEnergyPlant* chp = Unit(examples::dh::Chp);
    ASSERT_NE(chp, nullptr);
    const uint32_t oldSite = chp->GetSiteID();
    const uint32_t newSite = examples::NewItem<TSitedata>(Alt(), *Alt().SubDataById(350), 0, "TSitedata", "Site 2").UniqueID();
    // The sites are recalculated so that the new one is known before a unit is moved to it.
    GetSitesDataCalc()->UpdateInternalData(0, 0);
    TKVGraphComponent& c = chp->GetPrimaryGraphComponents().Add();
    c.SiteID = oldSite;
    TEnergyPlant reference;
    reference.Assign(*chp);
    reference.SetSiteID(newSite);
    // The reference has the new site but no diagram components, so a component found there at the
    // end did not come from the assignment.
    reference.GetPrimaryGraphComponents().Clear();
    // The order matters: PreSetData runs while the unit still has its old site and components,
    // Assign overwrites them, and PostSetData runs with the new site in place.
    chp->PreSetData();
    chp->Assign(reference);
    chp->PostSetData();
    ASSERT_EQ(chp->GetSiteID(), newSite);
    TKVGraphComponent* moved = chp->GetPrimaryGraphComponents().GetItemBySiteId(newSite);
    EXPECT_NE(moved, nullptr);
}

TEST_F(ProductionUnitEditor, OperationInFixedPeriodsRefusesAMinimumThatDoesNotDivideADay)
{
    // The option belongs to the project and is set before the editor opens, which shows the check
    // box for it.
    Project().SetAllowOperationInFixedPeriods(true);
    TEnergyPlant* chp = Unit(examples::dh::Chp);
    ASSERT_NE(chp, nullptr);
    TEUProductionUnit* f = Open(chp);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->cbOperationInFixedPeriods->isHidden());
    f->cbOperationInFixedPeriods->setChecked(true);
    // A day has 1440 minutes: 1440 / 300 = 4.8 is no whole number, so 5 hours are refused. The 4
    // hours entered later are 240 minutes and fit six times.
    f->opfMinOperatingTime->setValue(5);  // 300 minutes at 60-minute steps
    QString said;
    // The answer is prepared before the check runs, because the message is modal and the call
    // would not return until it is closed. The text is picked out by a part of its wording.
    test::DriveModal([&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text().contains(QLatin1String("24 hour day"))) said = l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    });
    EXPECT_FALSE(f->CheckDataBeforeClose());
    EXPECT_TRUE(said.contains(QLatin1String("must be divisible by the value entered"))) << said.toStdString();
    f->opfMinOperatingTime->setValue(4);
    // The 9 is entered to be overruled: with fixed periods on, the store takes the operating time
    // of 4 for it.
    f->edMinNonOperatingTime->setValue(9);
    EXPECT_TRUE(f->CheckDataBeforeClose());
    Leave();
    EXPECT_TRUE(chp->OperationInFixedPeriods());
    EXPECT_EQ(chp->MinimumNonOperatingTime(), 4) << "the non-operation period follows the operation period";
}

// Types Text into a cell of the power-curve table as the user does: a double click opens
// the cell's editor, Return finishes the entry.
void TypeIntoCell(QTableWidget* T, int Row, int Column, const QString& Text)
{
    const QModelIndex at = T->model()->index(Row, Column);
    // A cell outside the visible part has no usable place to click, so it is scrolled into view
    // before its rectangle is taken.
    T->scrollTo(at);
    const QPoint p = T->visualRect(at).center();
    // The single click makes the cell current, as the first press of a real double click does.
    QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(T->viewport(), Qt::LeftButton, {}, p);
    QLineEdit* editor = nullptr;
    // The table creates the editor as a child of its viewport when editing begins. Editors of
    // former entries may still wait there for deletion, so the visible one is taken.
    for (QLineEdit* e : T->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    // With the old text selected, the typed keys replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits a finished entry from the event loop.
    QCoreApplication::processEvents();
}

// A unit copied from its editor's menu gets a colour no other unit has, so charts and
// diagrams tell it from its original, and joins the payments that name its original (the
// plant's gas is "Input(CHP;Boiler;Gas)"): else the copy would burn unpriced gas. The
// check after the copy finds no error in them.
TEST_F(ProductionUnitEditor, ACopiedUnitGetsAColourOfItsOwnAndJoinsItsOriginalsPayments)
{
    // Collects the select formulas of the payments that have one, in tree order. It reads the tree
    // at each call, so the same lambda gives the state before and after the copy.
    auto formulas = [&] {
        QStringList f;
        ForEachNodePreOrder(*Alt().SubDataById(800), [&](TKVSubData& N) {
            if (auto* p = dynamic_cast<TEconomyData*>(N.BaseData()); p && !p->PaymentSelectFormular().isEmpty())
                f << p->PaymentSelectFormular();
        });
        return f;
    };
    const QStringList before = formulas();
    // Makes sure the plant has a payment naming both units; otherwise the expectation after the
    // copy would fail for another reason.
    ASSERT_TRUE(before.contains("Input(CHP;Boiler;Gas)")) << before.join(" | ").toStdString();
    TEnergyPlant* chp = Unit(examples::dh::Chp);
    ASSERT_NE(chp, nullptr);
    TEUProductionUnit* f = Open(chp);
    ASSERT_NE(f, nullptr);
    QAction* copy = f->MenuItem(QStringLiteral("CopyItem"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    // The copy is found by the name it is given, that of the original with "_Copy" added.
    TEnergyPlant* copied = Unit(QString(examples::dh::Chp) + QStringLiteral("_Copy"));
    ASSERT_NE(copied, nullptr);
    ForEachNodePreOrder(*Alt().SubDataById(600), [&](TKVSubData& N) {
        // The copy is left out of the comparison, since it would match itself; its original is
        // compared like the other units.
        if (auto* u = dynamic_cast<TEnergyPlant*>(N.BaseData()); u && u != copied) {
            EXPECT_NE(u->Color(), copied->Color()) << u->GetDataName().toStdString();
        }
    });
    const QString c = copied->GetDataName();
    const QStringList after = formulas();
    // The name of the copy stands right after that of its original, before the boiler, and the
    // carrier stays last. The electricity sale, which names the CHP unit, is extended in the same
    // way.
    EXPECT_TRUE(after.contains("Input(CHP;" + c + ";Boiler;Gas)")) << after.join(" | ").toStdString();
    EXPECT_TRUE(after.contains("Output(CHP;" + c + ";Electricity)")) << after.join(" | ").toStdString();
    // No payment is added or lost; the check after the copy knows the copy's name.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(Alt().ErrorList().isEmpty()) << Alt().ErrorList().join('\n').toStdString();
}

// Without formulas a load-line cell takes only a number not below 0: anything else is
// refused with a message naming the cell, which keeps its value, and nothing reaches the
// item; a good entry is taken.
TEST_F(ProductionUnitEditor, ACapacityBelowZeroOrNoNumberIsRefusedNamingTheCell)
{
    TEnergyPlant* chp = Unit(examples::dh::Chp);
    ASSERT_NE(chp, nullptr);
    TEUProductionUnit* f = Open(chp);
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->vEnableFormulars->isChecked());
    const int gas = f->ColumnOfKey("Gas_FuelCons");
    ASSERT_GE(gas, 0);
    ASSERT_FALSE(f->tvPowerCurves->isColumnHidden(gas));
    // Goes from the unit down to the value at each call, so it gives the stored state even if the
    // load lines are built anew.
    auto stored = [&] { return chp->State0()->PowerCurve().Items(0).energyTypes().getInputelementByType("Gas")->Value(); };
    const double before = stored();
    // The value must differ from 0, or a refused entry that cleared the cell could not be told
    // from one that left it alone.
    ASSERT_GT(before, 0);
    const QString shown = f->CellText(1, gas);
    // Each shown carrier column shows its header's lines whole, a stored width too.
    const QFontMetrics fm(f->tvPowerCurves->horizontalHeader()->font());
    for (int col = 0; col < f->tvPowerCurves->columnCount(); ++col) {
        if (f->tvPowerCurves->isColumnHidden(col)) continue;
        // Headers are broken into lines, so the widest line decides and not the whole text. The
        // column must be wider than that line, measured in the header's own font.
        for (const QString& line : f->tvPowerCurves->horizontalHeaderItem(col)->text().split('\n'))
            EXPECT_GT(f->tvPowerCurves->columnWidth(col), fm.horizontalAdvance(line)) << line.toStdString();
    }
    const struct {
        const char* Typed;
        const char* Why;
    } refused[] = {{"-5", "Only positive value allowed"},
                   {"abc", "Invalid value: abc , only numbers allowed. A formula such as 10/0.92 is taken with "
                           "\"Enable formulas in power curve\" ticked."},
                   {"10/0.92", "Invalid value: 10/0.92 , only numbers allowed. A formula such as 10/0.92 is taken "
                               "with \"Enable formulas in power curve\" ticked."}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Typed);
        QString said;
        // Prepared before typing, because the message opens in the middle of the entry and blocks
        // it until OK is pressed.
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, QStringLiteral("OK"));
        });
        TypeIntoCell(f->tvPowerCurves, 1, gas, QLatin1String(r.Typed));
        // The message begins with the table, the column and the line. "Linear" is the label of the
        // line, as the unit has a single one.
        EXPECT_EQ(said, QStringLiteral("Power Curves Input, Gas input, Linear: ") + QLatin1String(r.Why));
        EXPECT_EQ(f->CellText(1, gas), shown);
    }
    {
        // For a good entry no message may come up.
        test::TNoModalGuard quiet;
        // FloatToStr writes the decimal mark of the current format settings, so the entry is a
        // valid number under either mark.
        TypeIntoCell(f->tvPowerCurves, 1, gas, FloatToStr(12.5));
    }
    EXPECT_EQ(f->CellText(1, gas), FloatToStr(12.5));
    Leave();
    EXPECT_DOUBLE_EQ(stored(), 12.5);
}

// The menu's entries: sections as "--caption", the actions by text.
QStringList MenuText(const QMenu* M)
{
    // A section of the menu is a separator that has a text; the two dashes keep it apart from an
    // action of the same name.
    QStringList s;
    for (const QAction* a : M->actions()) s << (a->isSeparator() ? QStringLiteral("--") + a->text() : a->text());
    return s;
}

TEST_F(ProductionUnitEditor, TheUnitsGridAddsUnitsOfTheMenusTypesWithTheirPresets)
{
    auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
    ASSERT_NE(dm, nullptr);
    dm->UpdateDataTree();
    // The units page is opened through the left-hand menu, whose item is found by the id of its
    // branch.
    for (const auto& item : dm->LeftSideMenu()->Items())
        if (item->SubId == 600) dm->LeftSideMenu()->tlMainClick(item->Node, false);
    // Gives the window time to build and show the grid before it is asked for.
    QTest::qWait(200);
    ASSERT_NE(dynamic_cast<TKXDataOverviewECUForm*>(dm->OverviewHost()->ActiveGrid()), nullptr);
    auto* units = FForm->findChild<QMenu*>("ProductionUnitMenu");
    auto* rejections = FForm->findChild<QMenu*>("RejectionUnitMenu");
    ASSERT_NE(units, nullptr);
    ASSERT_NE(rejections, nullptr);
    EXPECT_EQ(MenuText(units),
              QStringList({"--General", "CHP", "Boiler", "Electric Boiler", "User Defined", "Heat Exchanger",
                           "--Chillers", "Absorption Chiller", "Electrical Chiller", "--Electric Units", "Wind Farm",
                           "Flat Plate Solar Collector", "Photovoltaic", "Evacuated Tube Solar Collector",
                           "Electric Heat Pump", "Electrolyzer", "--Rejection Units"}));
    // The second menu keeps the headings that are empty for it, as the first one keeps its empty
    // last heading.
    EXPECT_EQ(MenuText(rejections), QStringList({"--General", "--Chillers", "--Electric Units", "--Rejection Units",
                                                 "Heat rejection", "Cooling rejection", "Process heat rejection"}));
    // The new unit opens in the data dialog, in the editor its type names.
    QString dialogEditor, shownType;
    bool shownInputs = false, shownOutputs = false;
    // The editor lives as long as the dialog, so what it shows is copied into local variables here
    // and compared after the dialog has closed.
    test::DriveModal([&](QWidget* w) {
        if (auto* e = w->findChild<TEUProductionUnit*>()) {
            dialogEditor = e->FormClassName();
            shownInputs = Checked(e->ccbFuelInputs, "Heat") && Checked(e->ccbFuelInputs, "Electricity") &&
                          !Checked(e->ccbFuelInputs, "Cooling");
            shownOutputs = Checked(e->ccbFuelOutputs, "Cooling") && !Checked(e->ccbFuelOutputs, "Heat");
            shownType = e->vProductionUnitType->currentText();
        }
        // Pressed even when the editor was not found, so the dialog closes and the test fails at
        // the comparisons instead of hanging.
        test::ClickButton(w, QStringLiteral("OK"));
    });
    for (QAction* a : units->actions())
        if (a->text() == QLatin1String("Electrical Chiller")) a->trigger();
    EXPECT_EQ(dialogEditor, "TEUProductionUnit");
    TEnergyPlant* chiller = nullptr;
    TKVSubData* node = nullptr;
    // The new unit is recognised by its production type, as the test does not know the name it was
    // given.
    ForEachNodePreOrder(*Alt().SubDataById(600), [&](TKVSubData& N) {
        if (auto* u = dynamic_cast<TEnergyPlant*>(N.BaseData()); u && u->PUType() == puElectricalCool) {
            chiller = u;
            node = &N;
        }
    });
    ASSERT_NE(chiller, nullptr);
    EXPECT_EQ(node->FormClassName, "TEUProductionUnit");
    // The type list of the editor words it differently from the menu entry "Electrical Chiller",
    // though both mean the same type.
    EXPECT_EQ(shownType, "Elec chiller");
    EXPECT_TRUE(shownInputs) << "heat and electricity in";
    EXPECT_TRUE(shownOutputs) << "cooling out";
    // Its power curve is still empty, so leaving the dialog keeps no carrier.
    EXPECT_EQ(chiller->State0()->FuelInputIDs()[0], 0u);
}

// A unit loaded from a file opens with the carriers of its first load line, matched by
// name: a name in another letter case takes the project's spelling, an unknown one is
// replaced by the user's choice, and the ids saved with the file are not trusted.
TEST_F(ProductionUnitEditor, AUnitLoadedFromAFileTakesItsCarriersFromItsFirstLoadLineByName)
{
    TEnergyPlant* boiler = Unit(examples::dh::Boiler);
    ASSERT_NE(boiler, nullptr);
    TPowerCurve& line = boiler->State0()->PowerCurve().GetItems(0);
    TenergyType* gas = line.energyTypes().getItemByTypeName(examples::plant::Gas);
    TenergyType* heat = line.energyTypes().getItemByTypeName(QStringLiteral("Heat"));
    ASSERT_NE(gas, nullptr);
    ASSERT_NE(heat, nullptr);
    // The unit in the project is altered just long enough to write the file: gas gets a name the
    // project does not know, heat one in capitals, and the input an id that belongs to no carrier
    // here.
    gas->SeteName(QStringLiteral("Wood chips"));
    heat->SeteName(QStringLiteral("HEAT"));
    const uint32_t gasId = boiler->State0()->FuelInputIDs()[0];
    boiler->State0()->FuelInputIDs().SetItem(0, 987654u);  // an id of the project it came from
    const QString file = FDir + "/boiler.kxu";
    Alt().SaveData(Alt().GetSubData(boiler), file);
    // The original is put back before the load, so the odd names and the id exist in the file
    // alone.
    boiler->State0()->FuelInputIDs().SetItem(0, gasId);
    gas->SeteName(examples::plant::Gas);
    heat->SeteName(QStringLiteral("Heat"));

    TEUProductionUnit* f = Open(boiler);
    ASSERT_NE(f, nullptr);
    QString asked;
    // Loading stops at a modal question about the unknown carrier, so the answer is prepared
    // first: choose gas from the list and close the form. The question's text is kept to show that
    // it named "Wood chips".
    test::DriveModal([&](QWidget* w) {
        auto* d = dynamic_cast<TCorrectFuelForm*>(w);
        ASSERT_NE(d, nullptr);
        asked = d->laUnknownFuelFound->text();
        d->cbFuels->setCurrentIndex(d->cbFuels->findText(examples::plant::Gas));
        d->close();
    });
    TKVSubData* loaded = Alt().LoadData(Alt().GetSubData(boiler), file, false, true, QStringLiteral("TEnergyPlant"),
                                        QStringLiteral("TEUProductionUnit"), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(asked, QStringLiteral("The fuel \"Wood chips\" is not found in the project"));
    auto* copy = dynamic_cast<TEnergyPlant*>(loaded->BaseData());
    ASSERT_NE(copy, nullptr);
    TPowerCurve& copied = copy->State0()->PowerCurve().GetItems(0);
    EXPECT_NE(copied.energyTypes().getItemByTypeName(examples::plant::Gas), nullptr) << "the chosen name replaces the stored one";
    ASSERT_NE(copied.energyTypes().getItemByTypeName(QStringLiteral("Heat")), nullptr);
    // The name itself is compared, because it has to read "Heat" as in the project and not "HEAT"
    // as in the file; no question is asked for that difference.
    EXPECT_EQ(copied.energyTypes().getItemByTypeName(QStringLiteral("Heat"))->eName(), QStringLiteral("Heat"));
    const TLongWordAr& in = copy->State0()->FuelInputIDs();
    ASSERT_EQ(in.Count(), 1);
    // The id is found from the chosen name. Had the saved list been kept, 987654 would stand here.
    EXPECT_EQ(in[0], gasId) << "the project's gas, not the saved id";
    const TLongWordAr& out = copy->State0()->FuelOutputIDs();
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0], kHeatFuelID);
}

}  // namespace
}  // namespace kx
