// The emission methods window in the started program, on the district-heating plant
// (boiler and CHP unit on gas, the town's heat demand) with a heat pump on electricity, a
// second heat demand and a cooling demand: the lists it builds, the formula composed from
// its unsaved choices as the builders compose it from the stored item, what is written
// (vanished units, fuels, demands and indexes; user-defined methods; unchecked fuels),
// the Carnot factor, quick fill directly and through its dialog, the category's add
// command, "enm" files and a saved and reopened project.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/RootDataRegister.h"
#include "document/ui/KVMainDataForms.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "ecoforms/ui/EnvironMethodsForm.h"
#include "economy/EnvironmentMethods.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "timeseries/ExtCondCalc.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Starts the program for each test on the same plant and resolves the ids of its units and its
// gas, so that the tests can name things by id. The helpers lead from an emission method to its
// tree node, select that node and return the window that then shows the method. A test makes its
// choices in that window, where the formula follows at once, while the item changes only when
// SetData writes the choices back. In the other direction a test fills the item first and lets
// Open or GetData load it into the window.
class EmissionMethods : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base class comes first: the lines after it already use FForm and the project behind
        // Alt().
        MainWindowFiles::SetUp();
        FForm->resize(1300, 950);
        SetCurrentKVMain(&Alt());
        examples::BuildDistrictHeatingPlant(Alt(), {});
        const uint32_t site = examples::FirstSiteId(Alt());
        examples::AddUnit(Alt(), site, puElHeatPump, QStringLiteral("Heat pump"), QStringLiteral("Electricity"),
                          kElectricityFuelID, 1, 3, {});
        // Both demands lie on the plant's first site and differ only in name and carrier. The
        // returned reference belongs to the project, so callers may ignore it.
        auto demand = [&](uint32_t Fuel, const char* Name) -> TDemandData& {
            auto& d = examples::NewItem<TDemandData>(Alt(), examples::Node(Alt(), ridDemandCalc), int32_t(Fuel),
                                                     "TDemandData", QLatin1String(Name));
            d.SetSiteID(site);
            d.SetWeatherDependend(false);
            return d;
        };
        // A second demand for heat beside the town's: with both checked, two demands ask for the
        // same carrier, which must be listed once per unit.
        demand(kHeatFuelID, "Hospital");
        demand(kCoolingFuelID, "Office cooling");
        // Runs before the first lookup by name, and once more after the CHP unit's outputs change,
        // so the ids below are read from data that has seen both steps.
        Alt().RootDataRegister().UpdateInternalData(0, 0);
        // The CHP unit gives electricity as an output carrier (as the unit editor lists it).
        TEnergyPlant* chp = GetEnergyPlantCalc()->UIDToEnergyPlantData(Unit("CHP"));
        ASSERT_NE(chp, nullptr);
        // Heat stays an output as well: the first test expects both Output(CHP;Heat) and
        // Output(CHP;Electricity) in the formula.
        chp->State0()->FuelOutputIDs().SetItem(1, kElectricityFuelID);
        chp->UpdateEnergyTypeFuelDic(false);
        Alt().RootDataRegister().UpdateInternalData(0, 0);
        Gas = GetFuelDataCalc()->DataNameToUid(QStringLiteral("Gas"));
        // An id of 0 counts as not found. A fatal failure in SetUp keeps the test body from
        // running, so the tests can use the ids without checking them.
        ASSERT_NE(Gas, 0u);
        Chp = Unit("CHP");
        Boiler = Unit("Boiler");
        HeatPump = Unit("Heat pump");
        ASSERT_TRUE(Chp && Boiler && HeatPump);
    }
    // Looked up at each call and not kept, so after a close and a load it gives the project that
    // was loaded.
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static uint32_t Unit(const char* Name)
    {
        return uint32_t(GetEnergyPlantCalc()->DataNameToUid(QLatin1String(Name)));
    }
    // Needs the district-heating plant to be built already: it takes the first child of node 750
    // without checking that either exists.
    static TKVSubData* MethodsNode() { return &Alt().SubDataById(750)->SubData().Items(0); }
    // The item is made below the category with its data class and window class given by name, then
    // renamed. The project holds it; tests keep only the reference and must drop it when the
    // project is closed.
    static TEnvirMethodsData& NewMethod(const char* Name)
    {
        auto* m = dynamic_cast<TEnvirMethodsData*>(Alt().NewData(MethodsNode(), 0, true, QStringLiteral("New"),
                                                                 QStringLiteral("CO2 and PEF intensity calculation"),
                                                                 QStringLiteral("TEnvirMethodsData"),
                                                                 QStringLiteral("TEnvironMethodsform")));
        EXPECT_NE(m, nullptr);
        Alt().SetName(Alt().GetSubData(m), QLatin1String(Name), false, false, true);
        return *m;
    }
    // Selects a node as a user would and returns the data window active afterwards, or null. The
    // order matters: the tree is updated and the model synchronised first, since IndexOf could not
    // find a node just added; the click handler then works on the current index.
    TKVBaseForm* Click(TKVSubData* Node)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        // EXPECT with a return by hand, because the fatal ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_NE(dm, nullptr);
        if (!dm) return nullptr;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        EXPECT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
        return ActiveDataForm(Alt());
    }
    // Null if the active window is of another class or there is none, so callers assert the result
    // before using it.
    TEnvironMethodsform* Open(TEnvirMethodsData& M)
    {
        return dynamic_cast<TEnvironMethodsform*>(Click(Alt().GetSubData(&M)));
    }
    // Only for columns with an item in each row: QTableWidget::item gives null for a cell that was
    // never set.
    static QStringList Column(QTableWidget* T, int Col)
    {
        QStringList r;
        for (int i = 0; i < T->rowCount(); ++i) r << T->item(i, Col)->text();
        return r;
    }
    static QStringList Demands(TEnvironMethodsform* F)
    {
        QStringList r;
        for (int i = 0; i < F->clbHeatAndCoolDemands->count(); ++i) r << F->clbHeatAndCoolDemands->item(i)->text();
        return r;
    }
    // Matches the whole name, case included, and gives -1 if the demand is not listed.
    static int DemandRow(TEnvironMethodsform* F, const char* Name)
    {
        return Demands(F).indexOf(QLatin1String(Name));
    }
    // The states text that checks Ids among the unit's carriers of the column.
    static QString States(TEnvironMethodsform* F, uint32_t U, int Col, const std::vector<uint32_t>& Ids)
    {
        // ColumnFuels supplies the carriers the column offers for this unit, so the text fits that
        // cell only. With empty Ids it is the text that leaves each carrier unchecked.
        return FuelStatesText(F->ColumnFuels(U, Col), Ids);
    }
    static std::vector<uint32_t> Ids(const TLongintAr& L) { return IdListOf(L); }
    // Null if the method stores nothing for the unit. The pointer leads into the item's own
    // collection, so use it before the next SetData writes that collection anew.
    static const TECUEnvironUnit* Entry(const TEnvirMethodsData& M, uint32_t U)
    {
        for (int32_t i = 0; i < M.ECUEnvironIDs().Count(); ++i)
            if (M.ECUEnvironIDs()[i].ECUUID == U) return &M.ECUEnvironIDs()[i];
        return nullptr;
    }

    // Filled by SetUp; 0 stands for not resolved.
    uint32_t Gas = 0, Chp = 0, Boiler = 0, HeatPump = 0;
};

// Checks the window while the item is still untouched, then the item after the write-back, then
// the window again for other methods.
TEST_F(EmissionMethods, ListsAndTheFormulaComposedFromTheUnsavedChoices)
{
    TEnvirMethodsData& m = NewMethod("CO2 of the town");
    TEnvironMethodsform* f = Open(m);
    ASSERT_NE(f, nullptr) << "the method opens in its window";
    EXPECT_EQ(Column(f->gtvECUs, f->colECUs), (QStringList{"Boiler", "CHP", "Heat pump"}));
    EXPECT_EQ(Demands(f), (QStringList{"Town", "Hospital", "Office cooling"})) << "heat, then cooling demands";
    EXPECT_EQ(f->cxComboBox1->count(), 6);
    EXPECT_EQ(f->lbFactors->text(), "CO2 factors [kg/MWh]");
    // No method has been chosen yet: a new item starts with the Carnot method for CO2, which is
    // why this page, the caption above and the formula below belong to it.
    EXPECT_EQ(f->pcExtraSettings->currentWidget(), f->tsTemperatures);

    const int chp = f->RowOfUnit(Chp), boiler = f->RowOfUnit(Boiler);
    f->SetUnitEnabled(chp, true);
    f->SetUnitEnabled(boiler, true);
    f->SetFuelStates(chp, f->colFuelInput, States(f, Chp, f->colFuelInput, {Gas}));
    f->SetFuelStates(boiler, f->colFuelInput, States(f, Boiler, f->colFuelInput, {Gas}));
    f->SetFuelStates(chp, f->colElecOutput, States(f, Chp, f->colElecOutput, {kElectricityFuelID}));
    f->SetDemandChecked(DemandRow(f, "Town"), true);
    f->SetDemandChecked(DemandRow(f, "Hospital"), true);
    // Gas checked for two units and electricity once: one factor row each, at 1 and 1.
    EXPECT_EQ(Column(f->gtvFactors, f->colResourceName), (QStringList{"Gas", "Electricity"}));
    EXPECT_EQ(f->gtvFactors->item(0, f->colImportFactor)->text(), "1.0");
    // Two demands of heat name the CHP unit's heat once.
    EXPECT_EQ(f->FuelOutputIDs(Chp), (std::vector<uint32_t>{kHeatFuelID}));
    // The two enabled units fall into one list each, and that decides their term in the formula:
    // the boiler's gas counts in full, the CHP unit's gas is split between heat and electricity.
    EXPECT_EQ(f->CHPList(), (std::vector<uint32_t>{Chp}));
    EXPECT_EQ(f->BoilerList(), (std::vector<uint32_t>{Boiler}));
    // Leaves Town as the only demand, so the formula compared below has one quotient.
    f->SetDemandChecked(DemandRow(f, "Hospital"), false);
    // With CF = 0.149, 100 of heat and 80 of electricity, the CHP unit's bracket is 14.9 / (80 +
    // 14.9) = 0.157: about 16 percent of its gas is charged to the heat.
    const QString shown = f->reMethodFormula->toPlainText();
    // Carnot: boiler inputs plus the CHP unit's inputs times the heat's exergy share, per demand.
    EXPECT_EQ(shown, "(Input(Boiler;Gas)*CO2factorImport(Gas)+Input(CHP;Gas)*CO2factorImport(Gas)*"
                     "(((Output(CHP;Heat))*CF)/(Output(CHP;Electricity)+(Output(CHP;Heat))*CF)))/(Demand(Town))");
    EXPECT_TRUE(m.envMethodFormula().isEmpty()) << "the item waits for the take-over";

    f->SetData();
    // The stored item, read through its own lists, composes the formula the window showed.
    EXPECT_EQ(m.envMethodFormula(), shown);
    // The builder accepts the item here and the window further down. Both answer the same
    // questions, such as FuelInputIDs, so equal choices must give equal text.
    EXPECT_EQ(BuildEnvirMethodFormula(enmCO2Carnot, m), shown);
    // Only enabled units are stored; the heat pump was left alone and gets no entry.
    EXPECT_EQ(m.ECUEnvironIDs().Count(), 2);
    EXPECT_EQ(Ids(Entry(m, Chp)->FuelInputArr), (std::vector<uint32_t>{Gas}));
    EXPECT_EQ(Ids(Entry(m, Chp)->ElecOutputArr), (std::vector<uint32_t>{kElectricityFuelID}));
    EXPECT_TRUE(Ids(Entry(m, Boiler)->ElecOutputArr).empty()) << "a cell never edited keeps the empty default";
    EXPECT_EQ(m.HeatAndCoolDemandIDs().size(), 1u);

    // Each method its page: the reference methods the CHP page, the credit methods none.
    struct TCase {
        TEnvirMethods Method;
        // Null for a method without extra settings; the whole page control is then expected to be
        // hidden.
        QWidget* Page;
        const char* Caption;
    };
    // The method without a page comes last, after one with a visible page, so the hiding is a real
    // change.
    for (const TCase& c : {TCase{enmPEFCarnot, f->tsTemperatures, "PEF factors [-/MWh]"},
                           TCase{enmCO2reference, f->tsCHPSettings, "CO2 factors [kg/MWh]"},
                           TCase{enmPEFCredit, nullptr, "PEF factors [-/MWh]"}}) {
        // The entries carry the method's value as their data, so the test does not depend on their
        // order. The handler is then called explicitly.
        f->cxComboBox1->setCurrentIndex(f->cxComboBox1->findData(int(c.Method)));
        f->cxComboBox1Click();
        EXPECT_EQ(f->lbFactors->text(), c.Caption);
        // isVisibleTo asks whether the control would show if the form did, so the result does not
        // depend on the form being on the screen.
        EXPECT_EQ(f->pcExtraSettings->isVisibleTo(f), c.Page != nullptr) << int(c.Method);
        if (c.Page) {
            EXPECT_EQ(f->pcExtraSettings->currentWidget(), c.Page);
        }
        EXPECT_EQ(f->reMethodFormula->toPlainText(), BuildEnvirMethodFormula(c.Method, *f)) << int(c.Method);
        EXPECT_EQ(f->MylocData().EnvirMethod(), c.Method) << "the working copy follows";
    }
}

// Gives the item ids that match nothing in the project and watches the write-back treat them
// differently: the unit and the demand disappear, the factor row stays with its fuel id but loses
// its index.
TEST_F(EmissionMethods, WhatIsWrittenForUncheckedVanishedAndUserDefinedChoices)
{
    TEnvirMethodsData& m = NewMethod("Stored");
    {
        // The block keeps the names chp and f free for the row number and the window used after
        // it.
        TECUEnvironUnitColl units;
        TECUEnvironUnit& gone = units.Add();
        gone.ECUUID = 999999;
        TECUEnvironUnit& chp = units.Add();
        chp.ECUUID = Chp;
        SetIdList(chp.FuelInputArr, {Gas});
        m.SetECUEnvironIDs(units);
        TEnvironFactorCollection factors;
        TEnvironFactor& f = factors.Add();
        f.FuelID = 777777;
        f.ImportFactor = 0.2;
        // No index has this id: the window shows an empty cell and 0 is written back, while the
        // factor beside it stays at 0.2.
        f.ImportIndex = 666;
        f.ExportFactor = 0.5;
        m.SetEnvironFactors(factors);
        m.SetHeatAndCoolDemandIDs({888888});
    }
    TEnvironMethodsform* f = Open(m);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->gtvECUs->rowCount(), 3) << "no row for the unit that is gone";
    const int chp = f->RowOfUnit(Chp);
    // The check mark comes from the stored entry alone: a unit with an entry is shown as enabled.
    EXPECT_EQ(f->gtvECUs->item(chp, f->colEnabled)->checkState(), Qt::Checked);
    EXPECT_EQ(f->gtvECUs->item(chp, f->colFuelInput)->text(), "Gas");
    ASSERT_EQ(f->gtvFactors->rowCount(), 1);
    EXPECT_EQ(f->gtvFactors->item(0, f->colResourceName)->text(), "0") << "a fuel that is gone";
    EXPECT_TRUE(f->gtvFactors->item(0, f->colImportDevelopment)->text().isEmpty());
    // The CHP unit's fuel unchecked: the item's readers must see an empty list.
    f->SetFuelStates(chp, f->colFuelInput, States(f, Chp, f->colFuelInput, {}));
    f->SetData();
    ASSERT_EQ(m.ECUEnvironIDs().Count(), 1);
    EXPECT_EQ(m.ECUEnvironIDs()[0].ECUUID, Chp);
    // The array is not of length 0: it holds a single 0. Code that walks FuelInputArr itself would
    // meet that 0 as an id, whereas FuelInputIDs turns it into an empty list.
    EXPECT_EQ(m.ECUEnvironIDs()[0].FuelInputArr.Count(), 1);
    EXPECT_EQ(m.ECUEnvironIDs()[0].FuelInputArr[0], 0) << "the list mark the item reads as empty, not -1";
    EXPECT_TRUE(m.FuelInputIDs(Chp).empty());
    ASSERT_EQ(m.EnvironFactors().Count(), 1);
    EXPECT_EQ(m.EnvironFactors()[0].FuelID, 777777u) << "kept with its id";
    EXPECT_EQ(m.EnvironFactors()[0].ImportIndex, 0u);
    EXPECT_DOUBLE_EQ(m.EnvironFactors()[0].ImportFactor, 0.2);
    EXPECT_TRUE(m.HeatAndCoolDemandIDs().empty()) << "the demand that is gone is dropped";

    // A user-defined method keeps its text; its stored choices are not loaded, so a plain
    // write-back stores none.
    m.SetIsUserdefined(true);
    m.SetenvMethodFormula(QStringLiteral("Demand(Town)*0+42"));
    // Loads the changed item into the window that is already open; it is the counterpart of
    // SetData and needs no new click in the tree.
    f->GetData();
    EXPECT_FALSE(f->panWizardControls->isVisibleTo(f));
    EXPECT_TRUE(f->reMethodFormula->isEnabled());
    EXPECT_EQ(f->reMethodFormula->toPlainText(), "Demand(Town)*0+42");
    f->SetData();
    EXPECT_EQ(m.envMethodFormula(), "Demand(Town)*0+42");
    EXPECT_EQ(m.ECUEnvironIDs().Count(), 0);
    EXPECT_EQ(m.EnvironFactors().Count(), 0);
    // Back to the wizard: the formula is composed again and no longer editable.
    f->cbUserDefined->click();
    EXPECT_TRUE(f->panWizardControls->isVisibleTo(f));
    EXPECT_FALSE(f->reMethodFormula->isEnabled());
    // The typed text must give way to what the builder makes of the window's present choices,
    // hence no fixed string here.
    EXPECT_EQ(f->reMethodFormula->toPlainText(), BuildEnvirMethodFormula(enmCO2Carnot, *f));
}

// The first item has one factor row and the second none, so a row left over from the first would
// show in the count after the switch.
TEST_F(EmissionMethods, ASecondItemInTheSameWindowAndTheCarnotFactor)
{
    TEnvirMethodsData& first = NewMethod("First");
    TEnvirMethodsData& second = NewMethod("Second");
    {
        TEnvironFactorCollection factors;
        factors.Add().FuelID = Gas;
        first.SetEnvironFactors(factors);
    }
    // Flow 80, return 40, ambient 10 degC: 1 - 283.15 / ((313.15 - 353.15) / ln(313.15 / 353.15)),
    // 0.1490593 by Python.
    second.SetInletTemp(40);
    // In kelvin the mean temperature of the heat is 40 / ln(353.15 / 313.15) = 332.75, and 1 -
    // 283.15 / 332.75 gives 0.149. The inlet is the colder side.
    second.SetOutletTemp(80);
    second.SetAmbientTemp(10);
    TEnvironMethodsform* f = Open(first);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->gtvFactors->rowCount(), 1);
    // Equal temperatures (all 0 for a new item): the core's finite factor, 0.
    EXPECT_EQ(f->edCarnotFactor->text(), FormatFloat("0.00; -,0.00", 0));
    EXPECT_EQ(Open(second), f) << "one window serves every method";
    EXPECT_EQ(f->gtvECUs->rowCount(), 3) << "every unit once";
    EXPECT_EQ(f->gtvFactors->rowCount(), 0) << "only the second item's factor rows";
    // The window shows two decimals, 0.1490593 as 0.15, so the exact value is checked on the item
    // in the next line.
    EXPECT_EQ(f->edCarnotFactor->text(), FormatFloat("0.00; -,0.00", 0.1490593));
    EXPECT_NEAR(second.CalcCarnotFactor(), 0.14905930809835766, 1e-12);
}

// Prepares rows by hand in different states, so that the fill has something to enable, something
// to rewrite and something to keep.
TEST_F(EmissionMethods, QuickFillDirectlyAndThroughItsDialog)
{
    TEnvirMethodsData& m = NewMethod("Quick");
    TEnvironMethodsform* f = Open(m);
    ASSERT_NE(f, nullptr);
    const int hp = f->RowOfUnit(HeatPump);
    // The heat pump is enabled by hand, its electricity unchecked; gas had a factor of its own.
    f->SetUnitEnabled(hp, true);
    f->SetFuelStates(hp, f->colElecInput, States(f, HeatPump, f->colElecInput, {}));
    // The CHP unit is not enabled yet, but checking its gas already creates the factor row that
    // the next line edits.
    f->SetFuelStates(f->RowOfUnit(Chp), f->colFuelInput, States(f, Chp, f->colFuelInput, {Gas}));
    f->gtvFactors->item(0, f->colImportFactor)->setText("0.2");

    f->bbtQuickFillDirect->click();
    // The heat pump is among them because it was enabled by hand. Where nothing was enabled
    // before, as in the test with the reopened project, the fill leaves two units stored.
    for (uint32_t u : {Chp, Boiler, HeatPump})
        EXPECT_EQ(f->gtvECUs->item(f->RowOfUnit(u), f->colEnabled)->checkState(), Qt::Checked) << u;
    EXPECT_EQ(f->FuelInputIDs(Boiler), (std::vector<uint32_t>{Gas}));
    EXPECT_EQ(f->ElecOutputIDs(Chp), (std::vector<uint32_t>{kElectricityFuelID}));
    EXPECT_EQ(f->ElecInputIDs(HeatPump), (std::vector<uint32_t>{kElectricityFuelID})) << "rows enabled before are rewritten";
    EXPECT_TRUE(f->FuelInputIDs(HeatPump).empty());
    EXPECT_EQ(Column(f->gtvFactors, f->colResourceName), (QStringList{"Gas", "Electricity"}));
    EXPECT_EQ(f->gtvFactors->item(0, f->colImportFactor)->text(), "0.2") << "a factor there keeps its value";
    // Heating and cooling resources check the demands (and add no factor rows).
    EXPECT_EQ(f->DemandIDs().size(), 3u);
    EXPECT_EQ(f->reMethodFormula->toPlainText(), BuildEnvirMethodFormula(enmCO2Carnot, *f));

    // The dialog: its defaults, then no unit and no fuel chosen.
    f->SetDemandChecked(DemandRow(f, "Hospital"), false);
    // Filled inside the dialog's callback and compared after the dialog has closed.
    QStringList units, electricity;
    // Must be set up before the button is clicked: the modal dialog runs within that click, and
    // the code after it goes on only once the dialog is closed.
    test::DriveModal([&](QWidget* w) {
        auto* d = qobject_cast<TEnvironMethodsQuickFillForm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Quick Fill");
        units = TEnvironMethodsQuickFillForm::Items(d->ccbECUs);
        for (int i = 0; i < d->ccbElectricity->count(); ++i)
            if (TEnvironMethodsQuickFillForm::Checked(d->ccbElectricity, i)) electricity << d->ccbElectricity->itemText(i);
        // The dialog proposes the CHP unit but not the heat pump, although the window has both
        // enabled: the proposal does not copy the table's check marks.
        EXPECT_TRUE(TEnvironMethodsQuickFillForm::Checked(d->ccbECUs, int(units.indexOf("CHP"))));
        EXPECT_FALSE(TEnvironMethodsQuickFillForm::Checked(d->ccbECUs, int(units.indexOf("Heat pump"))));
        // With these four boxes cleared, the fill runs on an empty choice of units, fuels,
        // electricity and heating.
        for (QComboBox* b : {d->ccbECUs, d->ccbFuels, d->ccbElectricity, d->ccbHeating})
            for (int i = 0; i < b->count(); ++i) TEnvironMethodsQuickFillForm::SetChecked(b, i, false);
        d->cxButton1->click();
    });
    f->bbtQuickFillWindow->click();
    EXPECT_EQ(units, (QStringList{"Boiler", "CHP", "Heat pump"}));
    EXPECT_EQ(electricity, QStringList{"Electricity"});
    // Nothing is unchecked, but the fuel columns of the enabled rows are replaced.
    EXPECT_EQ(f->ECUList().size(), 3u);
    EXPECT_TRUE(f->FuelInputIDs(Boiler).empty());
    EXPECT_TRUE(f->ElecOutputIDs(Chp).empty());
    // Three demands less Hospital, unchecked before the dialog, make 2.
    EXPECT_EQ(f->DemandIDs().size(), 2u) << "no demand is unchecked or checked";
    // The gas and electricity rows stay even though the fuel lists checked above are now empty, so
    // their factors are not lost.
    EXPECT_EQ(f->gtvFactors->rowCount(), 2);
}

// Takes one method through its whole life: added by the category's command, edited, written to a
// file and read back as another item, then saved and reopened with the project.
TEST_F(EmissionMethods, TheCategoryAddsAMethodAndEditsSurviveFilesAndAReopen)
{
    TKVBaseForm* cat = Click(MethodsNode());
    // The category's window may be the active data window or the tree's menu form, so both are
    // tried; the second attempt covers an active window of another class.
    auto* base = dynamic_cast<TEnvironMethodsBaseForm*>(cat ? cat : DataTreeMenuForm());
    if (!base) base = dynamic_cast<TEnvironMethodsBaseForm*>(DataTreeMenuForm());
    ASSERT_NE(base, nullptr) << "the category node has its window";
    const int32_t before = MethodsNode()->SubData().Count();
    bool inWindow = false;
    // AddItemClick returns only after the dialog is answered, so the callback notes what it sees
    // and presses OK.
    test::DriveModal([&](QWidget* Dialog) {
        inWindow = Dialog->findChild<TEnvironMethodsform*>() != nullptr;
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    base->AddItemClick();
    EXPECT_TRUE(inWindow) << "the new method opens in its window";
    ASSERT_EQ(MethodsNode()->SubData().Count(), before + 1);
    // The new item is appended, so the old count is its index.
    auto* m = dynamic_cast<TEnvirMethodsData*>(MethodsNode()->SubData().Items(before).BaseData());
    ASSERT_NE(m, nullptr);

    TEnvironMethodsform* f = Open(*m);
    ASSERT_NE(f, nullptr);
    f->cxComboBox1->setCurrentIndex(f->cxComboBox1->findData(int(enmCO2reference)));
    f->cxComboBox1Click();
    f->bbtQuickFillDirect->click();
    // Two different values, so that an exchange of the two on the way through the file or the
    // project would show.
    f->edRefCHPth->setValue(90);
    f->edRefCHPel->setValue(52);
    f->SetData();
    const QString formula = m->envMethodFormula();
    EXPECT_FALSE(formula.isEmpty());

    // The folder and the file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString file = dir.filePath("method.enm");
    Alt().SaveData(Alt().GetSubData(m), file);
    // The file is loaded as a further item below the same category, so m is still there to compare
    // with.
    TKVSubData* loaded = Alt().LoadData(MethodsNode(), file, true, true, QStringLiteral("TEnvirMethodsData"),
                                        QStringLiteral("TEnvironMethodsform"), false);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<TEnvirMethodsData*>(loaded->BaseData());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->EnvirMethod(), enmCO2reference);
    EXPECT_EQ(back->envMethodFormula(), formula);
    EXPECT_EQ(back->RefCHPel(), 52);
    EXPECT_EQ(back->ECUEnvironIDs().Count(), m->ECUEnvironIDs().Count());
    EXPECT_EQ(back->HeatAndCoolDemandIDs(), m->HeatAndCoolDemandIDs());

    // Taken before the close, since the id is the only way from the old item to the reopened one.
    // From CloseBtnClick on, m, back and f must not be used.
    const uint32_t id = m->UniqueID();
    FChoose = FDir + "/methods.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    auto* again = dynamic_cast<TEnvirMethodsData*>(Alt().GetSubDataById(id)->BaseData());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->EnvirMethod(), enmCO2reference);
    EXPECT_EQ(again->RefCHPth(), 90);
    EXPECT_EQ(again->envMethodFormula(), formula);
    // Boiler and CHP unit, with gas and electricity as the factor rows, all chosen by the direct
    // fill.
    EXPECT_EQ(again->ECUEnvironIDs().Count(), 2);
    EXPECT_EQ(again->EnvironFactors().Count(), 2);
    TEnvironMethodsform* reopened = Open(*again);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->reMethodFormula->toPlainText(), formula) << "composed again from the reopened choices";
}

// The method taken over from the window, the plant calculated: the environment summary's
// row of the method is the boiler's annual gas at 200 kg/MWh over the town's heat.
TEST_F(EmissionMethods, CalculatedPlantsEnvironmentSummaryShowsTheMethodsValue)
{
    TEnvirMethodsData& m = NewMethod("Town CO2");
    TEnvironMethodsform* f = Open(m);
    ASSERT_NE(f, nullptr);
    const int boiler = f->RowOfUnit(Boiler);
    f->SetUnitEnabled(boiler, true);
    f->SetFuelStates(boiler, f->colFuelInput, States(f, Boiler, f->colFuelInput, {Gas}));
    f->SetDemandChecked(DemandRow(f, "Town"), true);
    ASSERT_EQ(Column(f->gtvFactors, f->colResourceName), QStringList{"Gas"});
    f->gtvFactors->item(0, f->colImportFactor)->setText(QStringLiteral("200"));
    // Without a CHP unit the Carnot formula has no CF term, so the expected value below needs no
    // temperatures.
    EXPECT_EQ(f->reMethodFormula->toPlainText(), "(Input(Boiler;Gas)*CO2factorImport(Gas))/(Demand(Town))");
    // The calculation works on the item, so the choices must be written back before Calculate.
    f->SetData();
    ASSERT_TRUE(Alt().Calculate());

    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // The monthly consumption is asked by position, not by id, for the unit as well as for the
    // fuel.
    const int32_t gas = fuels->UIDToNdx(Gas);
    double boilerGas = 0;
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
        if (units->GetProdUnit(u)->GetDataName() == QLatin1String("Boiler"))
            for (int32_t mo = 0; mo < 12; ++mo) boilerGas += units->GetMFuelConsumption2(mo, u, gas, fctAll);
    // Keeps the comparison from passing on nothing: with no gas burnt, expected would be 0 as
    // well.
    ASSERT_GT(boilerGas, 1000);
    // The divisor is the town's whole annual heat, not the boiler's part of it: 3000 MWh of gas
    // and 10000 MWh of heat would give 200 * 3000 / 10000 = 60 kg/MWh.
    const double expected = 200 * boilerGas / examples::dh::AnnualHeat;

    TEconomyDataCalc* eco = GetEconomyDataCalc();
    ASSERT_NE(eco, nullptr);
    // The service is a slot that can be empty, so it is checked before it is called.
    ASSERT_TRUE(EconomyServices().CalculateEnvirMethods);
    EconomyServices().CalculateEnvirMethods(*eco);
    TEcoReportState& st = EcoReportState();
    // A copy, while st refers to the shared state itself. It is put back right after the rows are
    // made, with no assertion in between that could leave the test early.
    const TEcoReportState saved = st;
    st.ReportKind = 9;  // the summary's rows over the calculation's years, as it sets them
    uint16_t y = 0, mo = 0, d = 0;
    // Only the year is used; month and day are there because DecodeDate fills all three.
    DecodeDate(GetExtCondCalc()->CalcStartTime(), y, mo, d);
    st.FirstYear = y;
    DecodeDate(GetExtCondCalc()->CalcEndTime(), y, mo, d);
    st.LastYear = y;
    std::vector<double> columns;
    TEcoReportList list;
    AddEnvironmentFactorRows(columns, 0, list);
    st = saved;
    QString row;
    // If several rows contain the name, the last one counts; if none does, the assertion below
    // prints all rows.
    for (const QString& t : list.Texts())
        if (t.contains(QLatin1String("Town CO2"))) row = t;
    ASSERT_FALSE(row.isEmpty()) << list.Texts().join('|').toStdString();
    // Fields are counted from 0, so this is the fourth: "a", "b", "c", "d" separated by tabs would
    // give "d".
    QString cell = row.section(QLatin1Char('\t'), 3, 3).trimmed();
    cell.remove(FormatSettings().ThousandSeparator);
    std::printf("  boiler gas %.1f MWh: %.2f kg/MWh, shown \"%s\"\n", boilerGas, expected, qPrintable(cell));
    // The cell is compared as a value rounded to a whole number, which can be off by up to 0.5;
    // the tiny extra allows for a value exactly halfway.
    EXPECT_NEAR(cell.toDouble(), expected, 0.5 + 1e-9) << row.toStdString();
    // The item keeps the unrounded result as its first key value, so here the tolerance is one
    // millionth of the value.
    EXPECT_NEAR(m.AKeyValue().GetItem(0), expected, 1e-6 * expected);
}

}  // namespace
}  // namespace kx
