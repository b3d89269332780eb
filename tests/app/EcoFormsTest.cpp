// The economy windows in the started program, on the district-heating plant with its
// heat store, a fixed-tariff market with two periods and an index: the payment editor
// opened from the data tree builds each concern's formula, which the economy
// calculation accepts and sums as the units, the demand and the market say; the
// editor's rules for groups, markets, periods, spot payments, restrictions and the
// decimal mark; the economy node's window with its key figures; the economy grid's
// cells, editors, refusals and Apply, each kept through save and reopen.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/Economy.h"
#include "foundation/ui/QELStyleDM.h"
#include "ecoforms/ui/EconomyBase.h"
#include "ecoforms/ui/KXDataOverviewEconomyForm.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/PaymentFormula.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "formula/KVCUtils.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/EcoIndexData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace examples;

// An ASSERT here ends only Pick, not the test that calls it: a missing text is recorded as a
// failure, the box keeps its old entry and the test runs on with it. The text must match a whole
// entry, including upper and lower case. Picking the entry that is already current changes no
// index, so QComboBox reports no index change for it.
void Pick(QComboBox* Box, const QString& Text)
{
    const int at = Box->findText(Text);
    ASSERT_GE(at, 0) << Box->objectName().toStdString() << ": " << Text.toStdString();
    Box->setCurrentIndex(at);
}

// Gives the entries in list order, so comparing the result with a QStringList checks the order and
// the number of entries as well as their texts.
QStringList Entries(const QComboBox* Box)
{
    QStringList r;
    for (int i = 0; i < Box->count(); ++i) r << Box->itemText(i);
    return r;
}

// Each test gets its own plant with a store, an index "Steel" and a second market "Tariff" besides
// the example's "Spot market". The helpers form a path: NewPayment or PaymentNamed gives an item,
// Open clicks its node and gives the editor, the test works the editor's widgets, and Leave makes
// the editor write the item. Only after Leave do the item's getters show what was chosen.
class EcoForms : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the next line already uses the main window FForm.
        MainWindowFiles::SetUp();
        FForm->resize(1600, 900);
        TKVMain& alt = Alt();
        TDistrictHeatingOptions options;
        // The storage cases pick a store named "Store" in the editor and compare formulas such as
        // "InputStorage(Store)", so the plant needs it.
        options.WithStore = true;
        BuildDistrictHeatingPlant(alt, options);
        // Getters such as GetProjectIDCalc() and GetEnergyPlantCalc() take no alternative as an
        // argument, so the current one is set before the tests use them.
        SetCurrentKVMain(&alt);
        auto* ext = dynamic_cast<TExtCond*>(Node(alt, ridExtCondCalc).BaseData());
        auto& index = NewItem<TIndexData>(alt, ExtCondGroup(alt, "TExtCondSubDataIndexes"), 20, "TIndexData",
                                          QStringLiteral("Steel"));
        index.SetSymbol(QStringLiteral("STEEL"));
        index.SetIndexType(itConstAnnualIncrease);
        // The list is emptied first, so that the single value 2.5 at the calculation's start is
        // all the index holds.
        index.Indexvalues().Clear();
        index.Indexvalues().InsertTimeValue(ext->StoredCalcStart(), 2.5);
        // The id is kept rather than a pointer, since payments and the economy base refer to their
        // index by id. It can therefore still be compared after the project was saved and loaded
        // again.
        IndexId = index.UniqueID();
        auto& tariff = NewItem<TPriorityPeriods>(alt, Node(alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                                 "TPriorityPeriods", QStringLiteral("Tariff"));
        tariff.SetMainMarketType(mmtWholesale);
        tariff.SetMarketType(mtFixedTariffsAuto);
        // The order matters: the editor lists "All Periods", "Peak", "Night", and the test of the
        // periods relies on "Night" being the later of the two.
        tariff.SetPeriodNames({QStringLiteral("Peak"), QStringLiteral("Night")});
        // The update comes before the reset, so that change marks from building the plant or from
        // the update itself are cleared too and each test starts with an unchanged project.
        alt.RootDataRegister().UpdateInternalData(0, 0);
        alt.ResetDataChanged();
    }
    void TearDown() override
    {
        // The overview forms go before the base fixture takes down what it set up, the reverse of
        // the order in which they came about.
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    // Looks up the first alternative on each call, so after SaveCloseReopen it gives the one just
    // loaded. A reference kept from before the close belongs to the closed project.
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    // Selects exactly one module: 1 design, 2 investment, 3 operation, 5 budget; any other code
    // switches off all four. The data tree is then initialized anew for the chosen module. Call it
    // before opening a form or grid, since the module decides which parts these show.
    static void SelectModule(int32_t Code, TKVMain* In = nullptr)
    {
        TCurrentKVMainGuard guard;
        // GetProjectIDCalc() is not told which alternative is meant, so In is made current before
        // the call. Without this, choosing a module for a second alternative could change the
        // first one's.
        SetCurrentKVMain(In ? In : &Alt());
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetDesignModuleSelected(Code == 1);
        pid->SetInvestModuleSelected(Code == 2);
        pid->SetOperationModuleSelected(Code == 3);
        pid->SetBudgetModuleSelected(Code == 5);
        (In ? In : &Alt())->InitializeDataTree(true);
    }
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and so fit only void
    // functions. Callers get nullptr and must check it. Updating the tree here brings nodes added
    // since the last look, as by NewPayment, into the view before one is clicked.
    TKXDataMainForm* View(TKVMain* In = nullptr)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(In ? In : &Alt()));
        EXPECT_NE(dm, nullptr);
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    // Does what a user's click on a tree node does. The ASSERTs end only this function, so a
    // caller runs on after a failure. Inside it the parameter Node hides the function of the same
    // name that Leave uses.
    void Click(TKVSubData* Node, TKVMain* In = nullptr)
    {
        TKXDataMainForm* dm = View(In);
        ASSERT_NE(dm, nullptr);
        ASSERT_NE(Node, nullptr);
        // The model is synchronized before it is asked for an index, as a node added just now
        // would otherwise have no valid one.
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        // Making the index current only selects the node; the handler that opens its page is
        // called directly.
        dm->TreeView1Click();
    }
    // The category below the economy node: 0 "Revenues", 1 "Operation expenditures".
    static TKVSubData& Category(int Ndx) { return Alt().SubDataById(800)->SubData().Items(Ndx); }
    // A DType of 0 gives a payment and 1 a payment group. The amount of 1 makes a payment's sum
    // equal the quantity it prices, and shows as "1.00" in the grid. The strategy flag starts off,
    // so that the Apply test can see it switched on.
    static TEconomyData& NewPayment(int CategoryNdx, const QString& Name, int32_t DType = 0)
    {
        auto& p = NewItem<TEconomyData>(Alt(), Category(CategoryNdx), DType, "TEconomyData", Name);
        p.SetIncludeInOperStrategy(false);
        p.SetAmount(1);
        // As the add commands do: the economy numbers its payments anew.
        Alt().RootDataRegister().UpdateInternalData(0, 0);
        return p;
    }
    // Searches the whole economy subtree without stopping at the first hit, so of several nodes
    // with one name the last in pre-order wins. Names in the tests must therefore be unique below
    // the economy node. Gives nullptr when nothing matches or the last match is no payment.
    static TEconomyData* PaymentNamed(const QString& Name)
    {
        TEconomyData* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(800), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TEconomyData*>(N.BaseData());
        });
        return found;
    }
    // The payment's node clicked in the data tree: its editor.
    TEconomy* Open(TEconomyData& P)
    {
        // Gives nullptr if the active page is not a payment editor. Fetch the form again after
        // each Open instead of using a pointer from before a Leave.
        Click(Alt().GetSubData(&P));
        return dynamic_cast<TEconomy*>(ActiveDataForm(Alt()));
    }
    // Another node clicked: the editor writes its item.
    // A node outside the economy with a page of its own: the editor's page is left.
    void Leave() { Click(&Node(Alt(), ridExtCondCalc)); }
    // Takes the project through a file and back. Payments, forms and grids obtained before belong
    // to the closed project afterwards, so callers look them up again, for example with
    // PaymentNamed or OpenGrid. A failed step ends only this function.
    void SaveCloseReopen()
    {
        // The same path serves both sides: it is the answer to the file choice when saving and the
        // argument when loading.
        FChoose = FDir + "/economy.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        // The loaded project has a new first alternative, which has to become the current one
        // again.
        SetCurrentKVMain(&Alt());
    }
    // Passes the alternative to both the click and the search for the active form, so the economy
    // window of a second alternative can be opened as well.
    TEconomyBase* OpenBase(TKVMain& In)
    {
        Click(In.SubDataById(800), &In);
        return dynamic_cast<TEconomyBase*>(ActiveDataForm(In));
    }
    // Opens the grid the way a user does, from the left-side menu, and unfolds it so that the
    // columns the tests read are there. Gives nullptr if the active grid is of another class.
    // Called again in one test it returns the grid now active, so take the new pointer.
    TKXDataOverviewEconomyForm* OpenGrid()
    {
        TKXDataMainForm* dm = View();
        if (!dm) return nullptr;
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 800) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // The wait lets the event loop run, so that work queued by the menu click is done before
        // the active grid is asked for.
        QTest::qWait(200);
        auto* grid = dynamic_cast<TKXDataOverviewEconomyForm*>(dm->OverviewHost()->ActiveGrid());
        // The button is clicked only while the grid is folded, so a second OpenGrid leaves an
        // expanded grid as it is.
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return grid;
    }
    // Gives the first row with that name, unlike PaymentNamed, which gives the last match; nullptr
    // if the grid lists none.
    static TKXOverviewRow* Row(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    // A missing row gives "<no row>" instead of an empty text, so a test that expects an empty
    // cell cannot pass just because the payment is not listed.
    static QString Text(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewRow* r = Row(G, Name);
        return r ? r->Value(Col).toString() : QStringLiteral("<no row>");
    }
    static const TKXEditorProps* Editor(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        return G->Grid()->Model()->EditProps(Row(G, Name), Col);
    }
    // A cell counts as editable only if two sources agree: the model's flags, where a check box
    // cell qualifies by ItemIsUserCheckable, and editor properties that exist and are not
    // read-only.
    static bool Editable(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        const QModelIndex i = m->IndexOf(Row(G, Name), Col);
        const TKXEditorProps* p = m->EditProps(Row(G, Name), Col);
        return (m->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) && p && !p->IsReadOnly();
    }
    // Writes through the model with the edit role, as a cell editor does, after making sure that a
    // user could edit the cell at all. The payment itself does not change yet: the value waits
    // among the grid's changed cells until ApplyChanges.
    static void Edit(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QVariant& V)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        ASSERT_NE(Row(G, Name), nullptr) << Name.toStdString();
        ASSERT_TRUE(Editable(G, Name, Col)) << Name.toStdString() << " " << Col;
        ASSERT_TRUE(m->setData(m->IndexOf(Row(G, Name), Col), V, Qt::EditRole));
    }
    QString Answered(const QString& Button, const std::function<void()>& Call)
    {
        QString said;
        // The handler is set up before Call, because a modal dialog holds Call until it is
        // answered. The result stays empty if no dialog came, so comparing it with a text also
        // proves that the dialog appeared.
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, Button);
        });
        Call();
        return said;
    }
    // Unique id of the "Steel" index made in SetUp.
    uint32_t IndexId = 0;
};

// --- the payment editor -------------------------------------------------------------------

struct TConcernCase {
    // Serves as the payment's name too, by which its yearly sum is found after the calculation, so
    // each case needs a name of its own.
    const char* Name;
    // Concern, target, quantity and resource are texts exactly as the editor's lists show them,
    // since Pick searches for them.
    const char* Concern;
    const char* Target;  // unit, storage, demand or market
    // An empty quantity or resource means that the concern has no such selector, or needs none,
    // and the test leaves it alone.
    const char* Quantity;
    const char* Resource;
    const char* Formula;
};

// Each concern chosen in the editor, the payment calculated with a price of 1: the built
// formula passes the calculation's check, and its sum is what the units, the store, the
// demand and the market report for the year.
TEST_F(EcoForms, EachConcernBuildsAFormulaTheCalculationSums)
{
    // Units appear with inputs, outputs, hours and starts, the store with both directions, and the
    // demand, the fixed payment and the two market directions once each. The expected formula is
    // the complete text, so a change in how the editor composes formulas shows up here.
    const TConcernCase cases[] = {
        {"boiler gas", "Energy conversion unit", "Boiler", "Input", "", "Input(Boiler;Gas)"},
        {"boiler heat", "Energy conversion unit", "Boiler", "Output", "", "Output(Boiler;Heat)"},
        {"boiler hours", "Energy conversion unit", "Boiler", "Hours of operation", "", "HoursOfOperation(Boiler)"},
        {"CHP starts", "Energy conversion unit", "CHP", "Turn ons", "", "TurnOns(CHP)"},
        {"store in", "Storage", "Store", "Input", "", "InputStorage(Store)"},
        {"store out", "Storage", "Store", "Output", "", "OutputStorage(Store)"},
        {"town", "Demand", "Town", "", "", "Demand(Town)/UnitOfDemand(Town)"},
        {"fixed", "Fixed payment", "", "", "", "1/12/(TimestepsInMonth)"},
        {"sold", "Export", "Spot market", "", "", "Export(Spot market)"},
        {"bought", "Import", "Tariff", "", "", "Import(Tariff)"},
    };
    for (const TConcernCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEconomyData& p = NewPayment(1, QString::fromLatin1(c.Name));
        p.SetPaymentType(ptPayment);
        TEconomy* form = Open(p);
        ASSERT_NE(form, nullptr);
        // The concern is picked first, then the target, the quantity and the resource. The later
        // lists depend on the earlier choices: a storage offers other quantities than a unit, and
        // the resources are those of the chosen unit and quantity.
        Pick(form->cboPaymentConcernVer2, QLatin1String(c.Concern));
        const QString target = QString::fromLatin1(c.Target);
        // Units, stores, demands and markets each have their own list in the editor, so the target
        // goes to the one that fits the concern. "Fixed payment" has no target and passes all four
        // tests by.
        if (QLatin1String(c.Concern) == QLatin1String("Energy conversion unit")) Pick(form->cboProductionUnit, target);
        if (QLatin1String(c.Concern) == QLatin1String("Storage")) Pick(form->cboInletOutStores, target);
        if (QLatin1String(c.Concern) == QLatin1String("Demand")) Pick(form->CboDemands, target);
        if (QLatin1String(c.Concern) == QLatin1String("Export") || QLatin1String(c.Concern) == QLatin1String("Import"))
            Pick(form->cboMarket, target);
        if (*c.Quantity) Pick(form->cboConversionDetails, QLatin1String(c.Quantity));
        if (*c.Resource) Pick(form->cboEnergyTypes, QLatin1String(c.Resource));
        EXPECT_EQ(form->teFormular->text(), QString::fromLatin1(c.Formula));
        EXPECT_TRUE(form->CheckDataBeforeClose()) << "the silent formula test";
        // At a price of 1 the money a payment yields is in number the quantity itself, which is
        // what makes the comparisons below possible.
        form->edPricePerUnit->SetValue(1);
        // Up to here the choices exist only in the editor; leaving writes them to the payment,
        // whose stored formula is then compared.
        Leave();
        EXPECT_EQ(p.PaymentSelectFormular(), QString::fromLatin1(c.Formula));
        EXPECT_TRUE(p.MonthlyPaymentcheck());
    }
    // One calculation after the loop covers all ten payments together.
    ASSERT_TRUE(Alt().Calculate());

    // Adds up a payment's twelve monthly sums. An unknown name gives 0. Callers take the absolute
    // value, so the comparison does not depend on the sign a payment gets in its category.
    auto year = [](const char* Name) {
        TEconomyData* p = PaymentNamed(QLatin1String(Name));
        double s = 0;
        for (int32_t m = 0; m < 12 && p; ++m) s += p->MIncome().GetItem(m);
        return s;
    };
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // The calculation addresses fuels by position, so the gas is taken from name to id to
    // position, and heat, which has a fixed id, directly from id to position.
    const int32_t gas = fuels->UIDToNdx(fuels->DataNameToUid(dh::Gas));
    const int32_t heat = fuels->UIDToNdx(kHeatFuelID);
    double boilerGas = 0, boilerHeat = 0, hours = 0, starts = 0;
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
        const QString name = units->GetProdUnit(u)->GetDataName();
        for (int32_t m = 0; m < 12; ++m) {
            if (name == dh::Boiler) boilerGas += units->GetMFuelConsumption2(m, u, gas, fctAll);
            if (name == dh::Boiler) boilerHeat += units->GetMFuelProduction2(m, u, heat, fctAll);
        }
        // Hours and starts from the hourly heat output.
        const TTimeValue* q = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Heat"), 0);
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        // Declared inside the loop over the units, so each unit begins as switched off and a unit
        // already running in the first hour counts one start.
        bool on = false;
        for (int h = 0; h < s.Hours() && q; ++h) {
            // Times are in days, so hour h is read at its middle, h + 0.5, divided by 24: hour 0
            // at about 0.021 and hour 25 at 1.0625 days after the start. Reading at the middle
            // avoids the border between two steps, where it would be unclear which value applies.
            const bool now = q->Value(s.Start + (h + 0.5) / 24) > 1e-9;
            if (name == dh::Boiler && now) hours += 1;
            // A start is a change from off to on. A heat output of 5, 5, 0, 5 over four hours
            // makes 3 hours of operation and 2 starts.
            if (name == dh::Chp && now && !on) starts += 1;
            on = now;
        }
    }
    double sold = 0;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    for (int32_t m = 0; m < 12; ++m) sold += markets->GetMElecSale(m, -1, 0);
    std::printf("  boiler gas %.1f, heat %.1f, boiler hours %.0f, CHP starts %.0f, sold %.1f\n", boilerGas,
                boilerHeat, hours, starts, sold);
    // Without this the comparisons could pass with nothing on either side, since a boiler that
    // never ran would give 0 for both the payment and the units.
    ASSERT_GT(boilerGas, 1000);
    // The tolerance grows with the value and has a small fixed part: for a quantity of 10,000 it
    // is 0.01 + 0.01 = 0.02.
    EXPECT_NEAR(std::abs(year("boiler gas")), boilerGas, 1e-6 * boilerGas + 0.01);
    EXPECT_NEAR(std::abs(year("boiler heat")), boilerHeat, 1e-6 * boilerHeat + 0.01);
    EXPECT_NEAR(std::abs(year("boiler hours")), hours, 1);
    EXPECT_NEAR(std::abs(year("sold")), sold, 1e-6 * sold + 0.01);
    EXPECT_NEAR(std::abs(year("town")), dh::AnnualHeat, 0.5);
    // A twelfth a month, spread over its steps: the price once a year.
    EXPECT_NEAR(std::abs(year("fixed")), 1, 1e-9);
    // Starts are whole numbers, so a tolerance of 0.5 demands the exact count. The boiler's hours
    // above may differ by one.
    EXPECT_NEAR(std::abs(year("CHP starts")), starts, 0.5);
    // What the store takes in it gives out, less what it keeps at the end.
    EXPECT_LE(std::abs(year("store out")), std::abs(year("store in")) + 1e-6);
    // In this plant nothing is bought on the "Tariff" market, so the case proves that the formula
    // is accepted and sums to zero, not how a purchase is priced.
    EXPECT_NEAR(std::abs(year("bought")), 0, 1e-9);
}

// A group shows only its panel and the button of the item menu, whose two commands add
// a payment (opened in the edit dialog) and a group below it; a payment's menu has neither.
TEST_F(EcoForms, AGroupOffersTheCommandsThatAddPaymentsAndGroupsBelowIt)
{
    // The last argument 1 makes this a payment group, which the next line confirms before the form
    // is examined.
    TEconomyData& group = NewPayment(0, QStringLiteral("Heat sales"), 1);
    ASSERT_EQ(group.PaymentType(), ptPaymentGroup);
    TEconomy* form = Open(group);
    ASSERT_NE(form, nullptr);
    // isVisibleTo(form) tells whether the widget would show if the form were shown, so the checks
    // do not depend on the state of the main window.
    EXPECT_FALSE(form->pnlEconomy->isVisibleTo(form));
    EXPECT_TRUE(form->EditBtn->isVisibleTo(form));
    EXPECT_EQ(form->EditBtn->text(), QStringLiteral("Add new payment/payment group"));
    EXPECT_TRUE(form->Insertnewpayment1->isVisible());
    EXPECT_TRUE(form->Insertnewpaymentgroup1->isVisible());
    bool sawEditor = false;
    // Set up before the command is triggered, as the edit dialog holds trigger() until it is
    // answered. Finding a TEconomy inside the dialog proves that it is the payment editor and not
    // a message.
    test::DriveModal([&](QWidget* Dialog) {
        sawEditor = Dialog->findChild<TEconomy*>() != nullptr;
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    form->Insertnewpayment1->trigger();
    EXPECT_TRUE(sawEditor) << "the new payment opens in the edit dialog";
    form->Insertnewpaymentgroup1->trigger();
    TKVSubData* node = Alt().GetSubData(&group);
    // Both commands append below the group, so the payment triggered first is item 0 and the group
    // is item 1.
    ASSERT_EQ(node->SubData().Count(), 2);
    auto* child = dynamic_cast<TEconomyData*>(node->SubData().Items(0).BaseData());
    auto* sub = dynamic_cast<TEconomyData*>(node->SubData().Items(1).BaseData());
    ASSERT_TRUE(child && sub);
    EXPECT_EQ(child->PaymentType(), ptPayment);
    EXPECT_EQ(child->GetDataName(), QStringLiteral("New Payment"));
    EXPECT_EQ(sub->PaymentType(), ptPaymentGroup);
    EXPECT_EQ(sub->GetDataName(), QStringLiteral("New Payment group"));

    TEconomy* payment = Open(*child);
    ASSERT_NE(payment, nullptr);
    EXPECT_TRUE(payment->pnlEconomy->isVisibleTo(payment));
    EXPECT_FALSE(payment->EditBtn->isVisibleTo(payment));
    EXPECT_FALSE(payment->Insertnewpayment1->isVisible());
    EXPECT_FALSE(payment->Insertnewpaymentgroup1->isVisible());
}

// A new payment imports from the first market; the fixed and user-defined concerns;
// a unit's resources are its own; a unit's quantity left over is cleared for a storage.
TEST_F(EcoForms, TheSelectorsBuildTheFormulaAndOnlyUserDefinedIsTyped)
{
    // The payment lies in category 1, the expenditures, for which the editor proposes an import.
    TEconomyData& p = NewPayment(1, QStringLiteral("Mixed"));
    TEconomy* form = Open(p);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboPaymentConcernVer2->currentText(), QStringLiteral("Import"));
    EXPECT_EQ(form->cboPaymentConcernVer2->count(), 9);
    EXPECT_EQ(Entries(form->cboMarket), (QStringList{QStringLiteral("Spot market"), QStringLiteral("Tariff")}));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Import(Spot market)"));
    EXPECT_TRUE(form->teFormular->isReadOnly());

    Pick(form->cboPaymentConcernVer2, QStringLiteral("Fixed payment"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("1/12/(TimestepsInMonth)"));
    Pick(form->cboPaymentConcernVer2, QStringLiteral("User defined"));
    EXPECT_FALSE(form->teFormular->isReadOnly());
    EXPECT_TRUE(form->oedUserDefinedUnit->isVisibleTo(form));
    form->teFormular->setText(QStringLiteral("2*Demand(Town)"));
    form->oedUserDefinedUnit->setText(QStringLiteral("house"));
    Pick(form->cboCO2orAmount, QStringLiteral("Amount"));
    // Changing "Quantified by" rebuilds the formula for other concerns; with "User defined" the
    // typed text must survive it.
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("2*Demand(Town)")) << "a user's formula stays";

    Pick(form->cboPaymentConcernVer2, QStringLiteral("Energy conversion unit"));
    Pick(form->cboProductionUnit, dh::Boiler);
    Pick(form->cboConversionDetails, QStringLiteral("Input"));
    // The gas is listed because "Input" was chosen for the boiler; the list follows both the unit
    // and the direction.
    EXPECT_EQ(Entries(form->cboEnergyTypes), QStringList{dh::Gas}) << "only the boiler's input fuels";
    EXPECT_TRUE(form->cboEnergyTypes->isVisibleTo(form));
    Pick(form->cboConversionDetails, QStringLiteral("Hours of operation"));
    EXPECT_FALSE(form->cboEnergyTypes->isVisibleTo(form));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("HoursOfOperation(Boiler)"));
    // "Turn ons" is picked on purpose just before the change to a storage, because a storage has
    // only two quantities and this is not one of them.
    Pick(form->cboConversionDetails, QStringLiteral("Turn ons"));
    Pick(form->cboPaymentConcernVer2, QStringLiteral("Storage"));
    EXPECT_EQ(form->cboConversionDetails->currentIndex(), -1) << "a unit's quantity is no storage's";
    EXPECT_EQ(form->cboConversionDetails->count(), 2);
    // With no quantity chosen there is nothing to build from, so the text of the former concern
    // stays until "Output" is picked on the next line.
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("TurnOns(Boiler)")) << "no quantity: the formula stays";
    Pick(form->cboConversionDetails, QStringLiteral("Output"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("OutputStorage(Store)"));
    Leave();
    EXPECT_EQ(p.PaymentConcernType(), pctStorage);
    EXPECT_EQ(p.ConversionDetailType(), cdtOutPut);
    EXPECT_EQ(p.PaymentSelectFormular(), QStringLiteral("OutputStorage(Store)"));
}

// A new revenue is offered as a sale on the market of what the plant produces, a new
// expenditure as a purchase; a revenue the user made an import stays one.
TEST_F(EcoForms, ANewRevenueOffersAnExportAndANewExpenditureAnImport)
{
    TEconomyData& sale = NewPayment(0, QStringLiteral("Sale"));
    TEconomy* form = Open(sale);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboPaymentConcernVer2->currentText(), QStringLiteral("Export"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Export(Spot market)"));
    // The choice goes against the proposal for a revenue. When the payment is opened a second
    // time, the stored import must win over the proposed export.
    Pick(form->cboPaymentConcernVer2, QStringLiteral("Import"));
    Leave();
    EXPECT_EQ(sale.PaymentConcernType(), pctImport);
    EXPECT_EQ(sale.PaymentSelectFormular(), QStringLiteral("Import(Spot market)"));
    form = Open(sale);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboPaymentConcernVer2->currentText(), QStringLiteral("Import")) << "the user's choice stays";
    Leave();

    TEconomyData& purchase = NewPayment(1, QStringLiteral("Purchase"));
    form = Open(purchase);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboPaymentConcernVer2->currentText(), QStringLiteral("Import"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Import(Spot market)"));
    Leave();
}

// The example's payments carry formulas their selectors do not describe (the concern is
// the new payment's Import, the formula a unit's input or output): the editor shows them
// as the user's, and opened and left, each keeps its formula and concern and the project
// stays unchanged; a selector the user changes still rebuilds the formula.
TEST_F(EcoForms, OpeningAPaymentKeepsItsFormulaAndOnlyASelectorRebuildsIt)
{
    // The payment's own marks (a click in the data tree updates the units' internal data,
    // which marks a unit of the example by itself).
    const auto marked = [](TEconomyData& P) {
        // Three places count as a change: the payment's data mark, its calculation mark and the
        // mark of its tree node. The node is tested for null before its mark is read.
        TKVSubData* n = Alt().GetSubData(&P);
        return P.GetChanged() || P.GetCalcChanged() || (n && n->IsDataChanged());
    };
    for (const char* name : {"Gas purchase", "Power sale"}) {
        SCOPED_TRACE(name);
        TEconomyData* p = PaymentNamed(QLatin1String(name));
        ASSERT_NE(p, nullptr);
        const QString stored = p->PaymentSelectFormular();
        // Guards the test's own premise. If the example stored "Import(...)", the selectors would
        // describe the formula and the editor would have no reason to show it as user defined.
        ASSERT_FALSE(stored.startsWith(QLatin1String("Import("))) << "the case needs a formula the selectors do not give";
        // Done for each payment anew, since clicks in the former round may have left marks in the
        // project.
        Alt().ResetDataChanged();
        p->SetCalcChanged(false);  // as a calculation leaves it
        ASSERT_FALSE(marked(*p));
        TEconomy* form = Open(*p);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->cboPaymentConcernVer2->currentText(), QStringLiteral("User defined"));
        EXPECT_EQ(form->teFormular->text(), stored);
        Leave();
        EXPECT_EQ(p->PaymentSelectFormular(), stored);
        // "User defined" is only how the editor shows the payment. The stored concern stays
        // pctImport, because no selector was touched.
        EXPECT_EQ(p->PaymentConcernType(), pctImport);
        EXPECT_FALSE(marked(*p)) << "opening a payment changes nothing";
    }

    TEconomyData* gas = PaymentNamed(QStringLiteral("Gas purchase"));
    TEconomy* form = Open(*gas);
    ASSERT_NE(form, nullptr);
    // From here the user does change selectors, so the same payment must take the new concern and
    // formula on Leave and be marked as changed.
    Pick(form->cboPaymentConcernVer2, QStringLiteral("Energy conversion unit"));
    Pick(form->cboProductionUnit, dh::Boiler);
    Pick(form->cboConversionDetails, QStringLiteral("Input"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Input(Boiler;Gas)"));
    Leave();
    EXPECT_EQ(gas->PaymentSelectFormular(), QStringLiteral("Input(Boiler;Gas)"));
    EXPECT_EQ(gas->PaymentConcernType(), pctConversionUnit);
    EXPECT_TRUE(marked(*gas));
}

// A tariff market lists its periods; a period goes into the formula; a formula naming
// two periods selects the later one of the list and is kept until a selector changes.
TEST_F(EcoForms, ATariffMarketsPeriodsGoIntoTheImport)
{
    TEconomyData& p = NewPayment(1, QStringLiteral("Grid power"));
    p.SetPaymentSelectFormular(QStringLiteral("Import(Tariff;Night)+Import(Tariff;Peak)"));
    TEconomy* form = Open(p);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboMarket->currentText(), QStringLiteral("Tariff"));
    EXPECT_TRUE(form->cboMarketPeriod->isVisibleTo(form));
    EXPECT_EQ(Entries(form->cboMarketPeriod),
              (QStringList{QStringLiteral("All Periods"), QStringLiteral("Peak"), QStringLiteral("Night")}));
    // The formula names "Night" first and "Peak" second, yet "Night" is selected: the position in
    // the list decides (0 "All Periods", 1 "Peak", 2 "Night"), not the order in the formula.
    EXPECT_EQ(form->cboMarketPeriod->currentText(), QStringLiteral("Night"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Import(Tariff;Night)+Import(Tariff;Peak)"));
    // The first change of a selector replaces the whole typed sum: both terms go, and
    // "Import(Tariff)" without a period is left.
    Pick(form->cboMarketPeriod, QStringLiteral("All Periods"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Import(Tariff)"));
    Pick(form->cboMarketPeriod, QStringLiteral("Peak"));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Import(Tariff;Peak)"));
    Pick(form->cboMarket, QStringLiteral("Spot market"));
    // The spot market has no periods to choose, so the list is hidden and the period "Peak" picked
    // before must not stay in the formula.
    EXPECT_FALSE(form->cboMarketPeriod->isVisibleTo(form));
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Import(Spot market)"));
}

// A payment of a spot market with its own price series: "Spotmarket payment" forces the
// market's series as a variable price and hides "Quantified by"; emission items never
// offer it.
TEST_F(EcoForms, ASpotMarketPaymentTakesTheMarketsSeries)
{
    auto* spot = dynamic_cast<TPriorityPeriods*>(GetPriorityPeriodsCalc()->DataNameToData(QStringLiteral("Spot market")));
    ASSERT_NE(spot, nullptr);
    // The market type is set before the editor opens, because the editor decides by it whether to
    // offer the "Spotmarket payment" box.
    spot->SetMarketType(mtSpotMarketAuto);
    TEconomyData& p = NewPayment(0, QStringLiteral("Day ahead"));
    p.SetPaymentConcernType(pctExport);
    TEconomy* form = Open(p);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->cbPoolFunctions->isVisibleTo(form));
    // click() is used instead of setChecked() because it also sends the button's clicked signal,
    // as a user's click does.
    form->cbPoolFunctions->click();
    EXPECT_TRUE(form->cbPricePerUnit->isChecked());
    EXPECT_FALSE(form->cbPricePerUnit->isEnabled());
    EXPECT_EQ(form->cbFixedOrVariable->currentText(), QStringLiteral("Variable monthly price"));
    EXPECT_FALSE(form->cbFixedOrVariable->isEnabled());
    // The list shows the market's price series by its name with "(_)" appended, and the same text
    // is stored as the payment's price series.
    EXPECT_EQ(form->cbTSSymbols->currentText(), dh::Spot + QStringLiteral("(_)"));
    EXPECT_FALSE(form->cboCO2orAmount->isVisibleTo(form));
    EXPECT_TRUE(form->laSpotmarket->isVisibleTo(form));
    EXPECT_TRUE(form->laSpotmarket->text().startsWith(QStringLiteral("(Timeseries: ")));
    EXPECT_TRUE(form->laSpotmarket->text().endsWith(QStringLiteral(", defined in Spot market)")))
        << form->laSpotmarket->text().toStdString();
    Leave();
    EXPECT_TRUE(p.PoolFlag());
    EXPECT_TRUE(p.PriceAsTS());
    EXPECT_EQ(p.PriceAsTSString(), dh::Spot + QStringLiteral("(_)"));
    // The fixed amount of 1 set by NewPayment is left as it was, although the price now comes from
    // the series.
    EXPECT_FLOAT_EQ(p.Amount(), 1);

    TEconomyData& e = NewPayment(0, QStringLiteral("Emission"));
    // The type is set before the editor opens. The concern and market are the same as above, so
    // the missing check box is due to the emission type alone.
    e.SetPaymentType(ptEnvironment);
    e.SetPaymentConcernType(pctExport);
    form = Open(e);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->cbPoolFunctions->isVisibleTo(form));
    EXPECT_EQ(form->gbPriceperUnit->title(), QStringLiteral("Amount per unit"));
}

// The investment module offers the restrictions: the delay codes shown and written
// back, "Advanced" unchecked clears them; the design module drops them.
TEST_F(EcoForms, RestrictionsAndDelaysFollowTheModule)
{
    SelectModule(2);
    TEconomyData& p = NewPayment(1, QStringLiteral("Late"));
    // Switched on at the item, so that the editor opens with "Advanced" checked and its group
    // shown.
    p.SetRestrictions(1);
    // Each row holds the code stored before the editor opens, the text it shows and the code
    // written on Leave. The codes 6, 999 and 2 come back unchanged. The code 12 has no entry in
    // the list, so it shows as "No delay" and is written back as 0. Keep "2 months" last: the part
    // after the loop goes on with that delay and expects it again after the reopening.
    const struct {
        int32_t Stored;
        const char* Shown;
        int32_t Written;
    } delays[] = {{6, "6 months", 6}, {999, "Not paid", 999}, {12, "No delay", 0}, {2, "2 months", 2}};
    for (const auto& d : delays) {
        p.SetPaymentDelayed(d.Stored);
        TEconomy* form = Open(p);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->cbAdvanced->isVisibleTo(form));
        EXPECT_TRUE(form->gbAdvanced->isVisibleTo(form));
        EXPECT_TRUE(form->gbDevelopmentOfUnitPrice->isVisibleTo(form));
        EXPECT_EQ(form->cboPaymentDelayed->currentText(), QLatin1String(d.Shown));
        // The panel for the missing payment belongs to a delay, so it shows for 6, 999 and 2 but
        // not for 12, which the editor treats as no delay.
        EXPECT_EQ(form->pnlMissingPayment->isVisibleTo(form), d.Written != 0);
        Leave();
        EXPECT_EQ(p.PaymentDelayed(), d.Written) << d.Stored;
        // "Advanced" stays checked even when the delay itself became 0; only unchecking it clears
        // the restrictions.
        EXPECT_EQ(p.Restrictions(), 1);
    }
    // A period and a missing payment, kept through save and reopen.
    TEconomy* form = Open(p);
    ASSERT_NE(form, nullptr);
    // The same two days are written once as the program's date values, for the item, and once as
    // QDate, for the editor's fields.
    const TDateTime from = EncodeDate(2025, 3, 1), to = EncodeDate(2025, 9, 30);
    form->opfRestrictionPeriodFrom->setDate(QDate(2025, 3, 1));
    form->opfRestrictionPeriodTo->setDate(QDate(2025, 9, 30));
    form->opfMissingPayment->setValue(1500);
    Leave();
    EXPECT_DOUBLE_EQ(p.StartDate(), from);
    EXPECT_DOUBLE_EQ(p.EndDate(), to);
    EXPECT_DOUBLE_EQ(p.MissingPayment(), 1500);
    const uint32_t id = p.UniqueID();
    SaveCloseReopen();
    TEconomyData* again = PaymentNamed(QStringLiteral("Late"));
    ASSERT_NE(again, nullptr);
    // The id is compared to make sure that this is the same payment and not merely one with the
    // same name; p belongs to the closed project and is not used from here on.
    EXPECT_EQ(again->UniqueID(), id);
    EXPECT_EQ(again->PaymentDelayed(), 2);
    EXPECT_DOUBLE_EQ(again->StartDate(), from);
    EXPECT_DOUBLE_EQ(again->EndDate(), to);
    form = Open(*again);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->opfRestrictionPeriodFrom->date(), QDate(2025, 3, 1));
    EXPECT_EQ(form->cboPaymentDelayed->currentText(), QStringLiteral("2 months"));
    // Unchecked: dates, delay and missing payment go.
    form->cbAdvanced->setChecked(false);
    // The editor's fields are emptied as soon as the box is unchecked, while the item keeps its
    // values until Leave.
    EXPECT_EQ(form->cboPaymentDelayed->currentText(), QStringLiteral("No delay"));
    EXPECT_EQ(form->opfMissingPayment->value(), 0);
    EXPECT_FALSE(form->gbAdvanced->isVisibleTo(form));
    Leave();
    EXPECT_EQ(again->Restrictions(), 0);
    EXPECT_EQ(again->StartDate(), 0);
    EXPECT_EQ(again->EndDate(), 0);
    EXPECT_EQ(again->PaymentDelayed(), 0);
    EXPECT_EQ(again->MissingPayment(), 0);

    // The design module: the restrictions go as the payment is shown.
    again->SetRestrictions(1);
    again->SetPaymentDelayed(3);
    SelectModule(1);
    form = Open(*again);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(again->Restrictions(), 0);
    EXPECT_FALSE(form->cbAdvanced->isVisibleTo(form));
    EXPECT_FALSE(form->gbDevelopmentOfUnitPrice->isVisibleTo(form));
}

// "Increased with inflation" names the economy's inflation index, or warns without one;
// "Following an Index" stores the index chosen.
TEST_F(EcoForms, TheDevelopmentOfThePriceNamesTheInflationIndex)
{
    // The module here is the budget, which offers the development of the price as the investment
    // module does.
    SelectModule(5);
    TEconomyData& p = NewPayment(1, QStringLiteral("Rising"));
    p.SetIndexDevelopment(idIncreaseWithInflation);
    TEconomy* form = Open(p);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->laInFlationInformation->isVisibleTo(form));
    EXPECT_TRUE(form->laInFlationInformation->text().startsWith(
        QStringLiteral("Warning: No index is currently selected as Inflation index")));
    Leave();
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800));
    ASSERT_NE(base, nullptr);
    // Set while the payment is closed; the editor is then opened again to read the index's name
    // for its text.
    base->SetIndexID(IndexId);
    form = Open(p);
    EXPECT_EQ(form->laInFlationInformation->text(), QStringLiteral("Steel: Is selected as inflation index."));
    // The buttons of the group are addressed by the development's enumerator as their id, so the
    // values of the enumeration and the ids must stay in step.
    form->DevelopmentButtons->button(idIndex)->click();
    EXPECT_TRUE(form->gbIndexSpecification->isVisibleTo(form));
    EXPECT_FALSE(form->laInFlationInformation->isVisibleTo(form));
    Pick(form->cboIndexSpecification, QStringLiteral("Steel"));
    // Button 1 stands for the monthly adjustment, as the stored frequency below shows.
    form->rgrAdjustmentFrequency->button(1)->click();
    Leave();
    EXPECT_EQ(p.IndexDevelopment(), idIndex);
    EXPECT_EQ(p.IndexID(), IndexId);
    EXPECT_EQ(p.IndexUpdateFrequency(), iufMonthly);
}

// With "," as the decimal mark a typed formula is stored with a TAB in its place and
// shown with "," again; the typed text is kept beside it.
TEST_F(EcoForms, ACommaFormulaIsStoredWithATab)
{
    // The format settings apply beyond this test, so the former ones are kept and put back at its
    // end.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    // The thousand separator changes along with the decimal mark, as the two must not be the same
    // character.
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    TEconomyData& p = NewPayment(1, QStringLiteral("Comma"));
    p.SetPaymentConcernType(pctUserDefined);
    TEconomy* form = Open(p);
    ASSERT_NE(form, nullptr);
    form->teFormular->setText(QStringLiteral("Demand(Town)*1,5"));
    EXPECT_TRUE(form->CheckDataBeforeClose());
    Leave();
    // The TAB makes the stored formula independent of the decimal mark in use: "1,5" becomes "1",
    // TAB, "5" and is shown with whichever mark applies. The grid tests show the other side, where
    // a stored "2", TAB, "5" reads "2.5".
    EXPECT_EQ(p.PaymentSelectFormular(), QStringLiteral("Demand(Town)*1\t5"));
    EXPECT_EQ(p.PaymentSelectFormularError(), QStringLiteral("Demand(Town)*1,5"));
    form = Open(p);
    EXPECT_EQ(form->teFormular->text(), QStringLiteral("Demand(Town)*1,5"));
    // A formula the calculation cannot read keeps the window from being left.
    form->teFormular->setText(QStringLiteral("Demand(Town"));
    EXPECT_FALSE(form->CheckDataBeforeClose());
    SetFormatSettings(saved);
}

// A price typed as the user types it that is no number is refused with a message naming
// the field, whether the entry is finished with Return or the payment is left while it is
// still typed; the payment keeps its price. A number is taken.
TEST_F(EcoForms, APriceThatIsNoNumberIsRefusedAndThePriceKept)
{
    TEconomyData& p = NewPayment(1, QStringLiteral("Priced"));
    p.SetPaymentType(ptPayment);
    p.SetPricePerUnitFlag(true);
    // The values 2.5 and 3.25 are exact in binary, so storing them as float loses nothing.
    p.SetAmount(2.5f);
    // The refusal can come at two moments: on Return, or only when Leave takes the focus and the
    // page away. The result must be the same.
    for (const bool pressReturn : {true, false}) {
        SCOPED_TRACE(pressReturn);
        TEconomy* form = Open(p);
        ASSERT_NE(form, nullptr);
        QLineEdit* price = form->edPricePerUnit;
        // Real visibility is needed here and not just isVisibleTo, since the mouse and key events
        // go to a field on the screen.
        ASSERT_TRUE(price->isVisible());
        QString said;
        // The handler stands ready before the typing begins, because the message may come with
        // Return or not until Leave.
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, QStringLiteral("OK"));
        });
        QTest::mouseClick(price, Qt::LeftButton);
        // Ctrl+A selects the old price, so the typed text replaces it and the message quotes
        // exactly "abc".
        QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(price, QStringLiteral("abc"));
        if (pressReturn) QTest::keyClick(price, Qt::Key_Return);
        Leave();
        EXPECT_EQ(said, QStringLiteral("Price per Unit: Invalid value: abc , only numbers allowed"));
        EXPECT_FLOAT_EQ(p.Amount(), 2.5f);
    }
    TEconomy* form = Open(p);
    ASSERT_NE(form, nullptr);
    // For a valid number no message may appear, neither on Return nor on leaving.
    test::TNoModalGuard quiet;
    QTest::mouseClick(form->edPricePerUnit, Qt::LeftButton);
    QTest::keyClick(form->edPricePerUnit, Qt::Key_A, Qt::ControlModifier);
    // FloatToStr writes the number with the decimal mark in use, so the typed text is valid under
    // any format settings.
    QTest::keyClicks(form->edPricePerUnit, FloatToStr(3.25));
    QTest::keyClick(form->edPricePerUnit, Qt::Key_Return);
    Leave();
    EXPECT_FLOAT_EQ(p.Amount(), 3.25f);
}

// --- the economy node's window ------------------------------------------------------------

// Currency, inflation index and discount rate in the reference; one key-figure line
// for a base without key figures; "," formulas stored with a TAB, "Header" texts as
// typed; all kept through save and reopen.
TEST_F(EcoForms, TheEconomyBaseStoresItsValuesAndKeyFigures)
{
    const TFormatSettings saved = FormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    SelectModule(2);
    TEconomyBase* form = OpenBase(Alt());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->lEnabled);
    EXPECT_TRUE(form->cbInflation->isVisibleTo(form));
    EXPECT_TRUE(form->edCurrency->isEnabled());
    EXPECT_EQ(form->cbInflation->itemText(0), QStringLiteral("(Select index)"));
    // The line is a blank to fill in, shown as "Number" with the formula "0", so a first key
    // figure can be entered without "Add".
    ASSERT_EQ(form->KeyFiguresGrid->rowCount(), 1) << "a base without key figures shows one line";
    EXPECT_EQ(form->ShownAsText(0), QStringLiteral("Number"));
    EXPECT_EQ(form->KeyFiguresGrid->item(0, TEconomyBase::colFormulaKeyFigures)->text(), QStringLiteral("0"));
    form->edCurrency->setText(QStringLiteral("DKK"));
    Pick(form->cbInflation, QStringLiteral("Steel"));
    form->opfNomCalcRate->setValue(4.5);
    form->chkboRatio->setChecked(true);
    form->KeyFiguresGrid->item(0, TEconomyBase::colNameKeyFigure)->setText(QStringLiteral("Margin"));
    form->KeyFiguresGrid->item(0, TEconomyBase::colFormulaKeyFigures)->setText(QStringLiteral("Revenues(0)*0,5"));
    form->bbuAdd->click();
    ASSERT_EQ(form->KeyFiguresGrid->rowCount(), 2);
    // The line becomes a header before its text is entered. Its commas are then punctuation, so
    // "Costs, 2,5" is stored as it is, while "0,5" in the first line's formula is stored with a
    // TAB.
    form->SetShownAs(1, QStringLiteral("Header"));
    form->KeyFiguresGrid->item(1, TEconomyBase::colFormulaKeyFigures)->setText(QStringLiteral("Costs, 2,5"));
    EXPECT_FALSE(form->KeyFiguresGrid->item(1, TEconomyBase::colShowOnProdGraphics)->flags() & Qt::ItemIsUserCheckable)
        << "a header row shows no check box";
    EXPECT_TRUE(form->KeyFiguresGrid->item(0, TEconomyBase::colShowOnProdGraphics)->flags() & Qt::ItemIsUserCheckable);
    Leave();
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Currency(), QStringLiteral("DKK"));
    EXPECT_EQ(base->IndexID(), IndexId);
    EXPECT_DOUBLE_EQ(base->CalcRate(), 4.5);
    EXPECT_TRUE(base->Ratiochecked());
    ASSERT_EQ(base->Ratios().Count(), 2);
    EXPECT_EQ(base->Ratios().Items(0).Name(), QStringLiteral("Margin"));
    EXPECT_EQ(base->Ratios().Items(0).Formula(), QStringLiteral("Revenues(0)*0\t5"));
    EXPECT_EQ(base->Ratios().Items(1).ShownAs(), TShowtype::Header);
    EXPECT_EQ(base->Ratios().Items(1).Formula(), QStringLiteral("Costs, 2,5")) << "a header as typed";

    SaveCloseReopen();
    // base is fetched again, since the object from before belongs to the closed project; form is
    // renewed below for the same reason.
    base = dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Currency(), QStringLiteral("DKK"));
    EXPECT_EQ(base->IndexID(), IndexId);
    EXPECT_DOUBLE_EQ(base->CalcRate(), 4.5);
    ASSERT_EQ(base->Ratios().Count(), 2);
    EXPECT_EQ(base->Ratios().Items(0).Formula(), QStringLiteral("Revenues(0)*0\t5"));
    form = OpenBase(Alt());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cbInflation->currentText(), QStringLiteral("Steel"));
    // The comma settings are still in force, so the stored TAB is shown as "," again.
    EXPECT_EQ(form->KeyFiguresGrid->item(0, TEconomyBase::colFormulaKeyFigures)->text(), QStringLiteral("Revenues(0)*0,5"));
    EXPECT_EQ(form->KeyFiguresGrid->item(1, TEconomyBase::colFormulaKeyFigures)->text(), QStringLiteral("Costs, 2,5"));

    // "Remove line" without a line says so; a removed line with the key figures
    // switched off clears them all.
    form->KeyFiguresGrid->setCurrentCell(-1, -1);
    EXPECT_EQ(Answered(QStringLiteral("OK"), [&] { form->bbuRemove->click(); }), QStringLiteral("No line selected"));
    EXPECT_EQ(form->KeyFiguresGrid->rowCount(), 2);
    form->KeyFiguresGrid->setCurrentCell(1, 0);
    form->bbuRemove->click();
    form->chkboRatio->setChecked(false);
    Leave();
    // Only the header line was removed, so "Margin" was still in the table; the count is 0 because
    // the key figures were switched off.
    EXPECT_EQ(base->Ratios().Count(), 0);
    EXPECT_FALSE(base->Ratiochecked());
    SetFormatSettings(saved);
}

// Another alternative shows the base data but cannot change currency, inflation or rate;
// the design module hides inflation and rate.
TEST_F(EcoForms, OnlyTheReferenceChangesTheEconomyBase)
{
    // The selected module belongs to each alternative, so it is set for the reference and again
    // for the new one; otherwise hidden fields could be mistaken for locked ones.
    SelectModule(2);
    TKVMain& second = *FForm->CreateAlternative(false, 0);
    SelectModule(2, &second);
    SetCurrentKVMain(&second);
    TEconomyBase* form = OpenBase(second);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->lEnabled);
    EXPECT_FALSE(form->edCurrency->isEnabled());
    EXPECT_FALSE(form->cbInflation->isEnabled());
    EXPECT_FALSE(form->opfNomCalcRate->isEnabled());
    EXPECT_TRUE(form->KeyFiguresGrid->isEnabled()) << "key figures are every alternative's own";
    // Back to the reference, where the fields may be changed, so that hiding by the design module
    // is seen apart from locking.
    SetCurrentKVMain(&Alt());
    SelectModule(1);
    form = OpenBase(Alt());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->lEnabled);
    EXPECT_FALSE(form->cbInflation->isVisibleTo(form));
    EXPECT_FALSE(form->opfNomCalcRate->isVisibleTo(form));
}

// --- the economy grid ----------------------------------------------------------------------

class EcoGrid : public EcoForms {
protected:
    // Adds a set of payments that each bring one special case into a grid column. The base SetUp
    // must run first, as it builds the plant and the markets that the formulas name. The
    // investment module is chosen because the grid leaves development, period and delay empty in
    // others, such as the operation module.
    void SetUp() override
    {
        EcoForms::SetUp();
        SelectModule(2);
        dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800))->SetCurrency(QStringLiteral("EUR"));
        // Returns the payment itself, so that each line can add the one property its case is
        // about. Except for the user-defined ones, a formula must fit its concern and details,
        // otherwise the grid would list the payment under "User defined".
        auto pay = [](const char* Name, TPaymentConcernType C, const char* Formula) -> TEconomyData& {
            TEconomyData& p = NewPayment(1, QLatin1String(Name));
            p.SetPaymentConcernType(C);
            p.SetPaymentSelectFormular(QLatin1String(Formula));
            return p;
        };
        pay("Starts", pctConversionUnit, "TurnOffs(CHP)").SetConversionDetailType(cdtTurnOffs);
        pay("Boiler fuel", pctConversionUnit, "Input(Boiler;Gas)").SetConversionDetailType(cdtInput);
        pay("CO2 import", pctImport, "Import(Spot market)*CO2FactorImport(Spot market)").SetAmountTypeDetails(atdCo2);
        TEconomyData& series = pay("Series price", pctExport, "Export(Spot market)");
        series.SetPriceAsTS(true);
        series.SetPriceAsTSString(dh::Spot + QStringLiteral("(_)"));
        pay("Late", pctFixed, "1/12/(TimestepsInMonth)").SetPaymentDelayed(999);
        // The delay list has no entry for 4 months, so this cell stays empty, while 999 in the
        // line above reads "Not paid".
        pay("Odd", pctFixed, "1/12/(TimestepsInMonth)").SetPaymentDelayed(4);
        // The stored formula carries a TAB as its decimal mark, and the unit of its own makes the
        // price unit "EUR/house". "Plain own" below has no unit, which leaves "EUR" alone.
        pay("Own unit", pctUserDefined, "2\t5*Demand(Town)").SetUserdefinedUnit(QStringLiteral("house"));
        pay("Plain own", pctUserDefined, "1");
        NewPayment(0, QStringLiteral("Group A"), 1);
        // Clears the marks that building the payments left, so that the grid starts from an
        // unchanged project.
        Alt().ResetDataChanged();
    }
};

TEST_F(EcoGrid, ItShowsWhatEachPaymentConcernsAndListsOnlyTheTwoCategories)
{
    TKXDataOverviewEconomyForm* g = OpenGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Grid()->isColumnHidden(g->colColor));
    EXPECT_FALSE(Editable(g, QStringLiteral("Late"), g->colShowAsChart)) << "no chart check boxes";
    EXPECT_EQ(g->ShowLineChartsButton(), nullptr) << "no \"Graphs\" group";
    // Only "Revenues" and "Operation expenditures" with their subtrees.
    EXPECT_NE(Row(g, QStringLiteral("Revenues")), nullptr);
    EXPECT_NE(Row(g, QStringLiteral("Operation expenditures")), nullptr);
    EXPECT_EQ(Row(g, QStringLiteral("Investments")), nullptr);
    EXPECT_EQ(Row(g, QStringLiteral("Financing")), nullptr);
    EXPECT_EQ(Text(g, "Starts", g->colPaymentConcerns), "Energy conversion unit");
    EXPECT_EQ(Text(g, "Starts", g->colType), "Turn offs");
    EXPECT_EQ(Text(g, "Starts", g->colProductionDetails), "CHP");
    EXPECT_EQ(Text(g, "Boiler fuel", g->colFuel), "Gas");
    EXPECT_EQ(Text(g, "CO2 import", g->colQuantifiedBy), "CO2 emission");
    EXPECT_EQ(Text(g, "CO2 import", g->colProductionDetails), "Spot market");
    EXPECT_EQ(Text(g, "Series price", g->colPrice), dh::Spot + "(_)");
    EXPECT_EQ(Text(g, "Series price", g->colFixedOrVariable), "Variable");
    // The price cell offers the market's series in its list, besides taking a plain number as for
    // "Late".
    EXPECT_TRUE(Editor(g, QStringLiteral("Series price"), g->colPrice)->Items.contains(dh::Spot + "(_)"));
    EXPECT_EQ(Text(g, "Late", g->colPrice), "1.00");
    EXPECT_EQ(Text(g, "Late", g->colFixedOrVariable), "Fixed");
    EXPECT_EQ(Text(g, "Late", g->colDelayed), "Not paid");
    EXPECT_EQ(Text(g, "Odd", g->colDelayed), "");
    EXPECT_EQ(Text(g, "Own unit", g->colPerUnit), "EUR/house");
    EXPECT_EQ(Text(g, "Plain own", g->colPerUnit), "EUR");
    EXPECT_EQ(Text(g, "Own unit", g->colFormula), "2.5*Demand(Town)");
    // The formula cell edits only for user-defined payments; a group shows its name alone.
    EXPECT_TRUE(Editable(g, QStringLiteral("Own unit"), g->colFormula));
    EXPECT_FALSE(Editable(g, QStringLiteral("Starts"), g->colFormula));
    EXPECT_FALSE(Editable(g, QStringLiteral("Starts"), g->colPaymentConcerns));
    EXPECT_EQ(Text(g, "Group A", g->colPaymentConcerns), "");
    EXPECT_FALSE(Editable(g, QStringLiteral("Group A"), g->colIncludedInStrategy));
    // The ribbon tab's own buttons.
    QStringList captions;
    for (QToolButton* b : g->OwnRibbonButtons()) captions << b->text();
    // The comparison fixes the captions and also their order on the ribbon.
    EXPECT_EQ(captions, (QStringList{"Revenues Payment", "Revenues Payment group", "Operation expenditures Payment",
                                     "Operation expenditures Payment group", "Revenues Payment/PaymentGroup",
                                     "Operation expenditures Payment/PaymentGroup"}));
}

TEST_F(EcoGrid, OutsideTheInvestmentModulesDevelopmentPeriodAndDelayStayEmpty)
{
    SelectModule(3);
    TKXDataOverviewEconomyForm* g = OpenGrid();
    ASSERT_NE(g, nullptr);
    // The stored delay is still 999 from SetUp; the operation module only keeps the cell empty and
    // locked.
    EXPECT_EQ(Text(g, "Late", g->colDelayed), "");
    EXPECT_FALSE(Editable(g, QStringLiteral("Late"), g->colDelayed));
    EXPECT_FALSE(Editable(g, QStringLiteral("Late"), g->colPeriodFrom));
}

// Edited cells wait framed until Apply; the selection cells rebuild the formula as the
// payment editor builds it; a type not in its list is refused; the price unit of a
// user-defined payment keeps the unit alone; all kept through save and reopen.
TEST_F(EcoGrid, ApplyWritesTheCellsAndTheSelectionRebuildsTheFormula)
{
    TKXDataOverviewEconomyForm* g = OpenGrid();
    ASSERT_NE(g, nullptr);
    // The model accepts any text for the moment, even one outside the list. The check comes with
    // ApplyChanges, which names the refused value in its message.
    Edit(g, "Starts", g->colType, QStringLiteral("Sideways"));
    EXPECT_TRUE(g->ChangedCells().HasItem(Row(g, QStringLiteral("Starts"))->AbsoluteIndex, g->colType));
    const QString said = Answered(QStringLiteral("OK"), [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains(QStringLiteral("Sideways"))) << said.toStdString();
    // A refused Apply leaves the payment as it was, and the edit stays marked for correction.
    EXPECT_EQ(PaymentNamed(QStringLiteral("Starts"))->ConversionDetailType(), cdtTurnOffs);
    EXPECT_GT(g->ChangedCells().Count(), 0) << "the edits wait for a correction";

    // Writing the same cell again replaces the refused value, so the next Apply can go through.
    Edit(g, "Starts", g->colType, QStringLiteral("Hours of operation"));
    // Only the unit changes; the resource is kept, so "Input(Boiler;Gas)" becomes
    // "Input(CHP;Gas)".
    Edit(g, "Boiler fuel", g->colProductionDetails, dh::Chp);
    // "Amount" in place of "CO2 emission" takes the factor out of the formula: "Import(Spot
    // market)*CO2FactorImport(Spot market)" becomes "Import(Spot market)".
    Edit(g, "CO2 import", g->colQuantifiedBy, QStringLiteral("Amount"));
    // The cell shows currency and unit together, but the currency belongs to the economy base, so
    // only "flat" is stored with the payment.
    Edit(g, "Own unit", g->colPerUnit, QStringLiteral("EUR/flat"));
    Edit(g, "Late", g->colPrice, 2.5);
    Edit(g, "Late", g->colDelayed, QStringLiteral("3 months"));
    Edit(g, "Late", g->colIncludedInStrategy, true);
    g->ApplyChanges();
    // No waiting cells means that all were written; the list of cell errors is printed to show
    // which one was refused otherwise.
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    TEconomyData* starts = PaymentNamed(QStringLiteral("Starts"));
    EXPECT_EQ(starts->ConversionDetailType(), cdtHoursOfProduction);
    EXPECT_EQ(starts->PaymentSelectFormular(), QStringLiteral("HoursOfOperation(CHP)"));
    TEconomyData* fuel = PaymentNamed(QStringLiteral("Boiler fuel"));
    EXPECT_EQ(fuel->PaymentSelectFormular(), QStringLiteral("Input(CHP;Gas)"));
    TEconomyData* co2 = PaymentNamed(QStringLiteral("CO2 import"));
    EXPECT_EQ(co2->AmountTypeDetails(), atdAmount);
    EXPECT_EQ(co2->PaymentSelectFormular(), QStringLiteral("Import(Spot market)"));
    EXPECT_EQ(PaymentNamed(QStringLiteral("Own unit"))->UserdefinedUnit(), QStringLiteral("flat"));
    TEconomyData* late = PaymentNamed(QStringLiteral("Late"));
    EXPECT_FLOAT_EQ(late->Amount(), 2.5);
    EXPECT_EQ(late->PaymentDelayed(), 3);
    EXPECT_TRUE(late->IncludeInOperStrategy());
    EXPECT_EQ(Text(g, "Own unit", g->colPerUnit), "EUR/flat");

    // The payment editor builds the same formula from the same choices.
    for (TEconomyData* p : {starts, fuel, co2}) {
        const QString stored = p->PaymentSelectFormular();
        TEconomy* form = Open(*p);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->teFormular->text(), stored) << p->GetDataName().toStdString();
        Leave();
        EXPECT_EQ(p->PaymentSelectFormular(), stored);
    }

    SaveCloseReopen();
    // The texts are read from a new grid on the loaded project, so they prove what the file holds
    // and not what the old grid remembered.
    g = OpenGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Text(g, "Starts", g->colType), "Hours of operation");
    EXPECT_EQ(Text(g, "Boiler fuel", g->colProductionDetails), "CHP");
    EXPECT_EQ(Text(g, "CO2 import", g->colQuantifiedBy), "Amount");
    EXPECT_EQ(Text(g, "Own unit", g->colPerUnit), "EUR/flat");
    EXPECT_EQ(Text(g, "Late", g->colPrice), "2.50");
    EXPECT_EQ(Text(g, "Late", g->colDelayed), "3 months");
}

// A payment whose kept formula prices something else than its stored concern (an import
// that names a unit's input, as the two-site example's) reads in the grid as in its
// window: under "User defined", with what it prices; its formula cell edits, and only a
// changed formula makes it the user's.
TEST_F(EcoGrid, AFormulaThatPricesAnotherConcernReadsAsInItsWindow)
{
    TEconomyData& bought = NewPayment(1, QStringLiteral("Unit power"));
    // The concern says import, the formula prices the boiler's gas. No selector of an import can
    // produce this formula, which is the case under test.
    bought.SetPaymentConcernType(pctImport);
    bought.SetPaymentSelectFormular(QStringLiteral("Input(Boiler;Gas)"));
    TKXDataOverviewEconomyForm* g = OpenGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Text(g, "Unit power", g->colPaymentConcerns), "User defined");
    EXPECT_EQ(Text(g, "Unit power", g->colPricedQuantity), "Input of specified resource (Boiler; Gas)");
    EXPECT_EQ(Text(g, "Unit power", g->colQuantifiedBy), "") << "the import's selection does not describe it";
    EXPECT_TRUE(Editable(g, QStringLiteral("Unit power"), g->colFormula));
    EXPECT_FALSE(Editable(g, QStringLiteral("Unit power"), g->colProductionDetails));
    EXPECT_EQ(Text(g, "CO2 import", g->colPaymentConcerns), "Import");
    EXPECT_TRUE(Text(g, "CO2 import", g->colPricedQuantity).startsWith("Imported resource")) << "a formula its concern describes";
    EXPECT_FALSE(Editable(g, QStringLiteral("CO2 import"), g->colFormula));
    // Kept as a string, since the editor opened next must use the same words after "Prices: ".
    const QString gridWords = Text(g, "Unit power", g->colPricedQuantity);

    TEconomy* form = Open(bought);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->cboPaymentConcernVer2->currentText(), QStringLiteral("User defined"));
    EXPECT_EQ(form->lblPricedQuantity->text(), QStringLiteral("Prices: ") + gridWords);
    Leave();
    EXPECT_EQ(bought.PaymentConcernType(), pctImport) << "looking stores nothing";

    // Opening the editor left the grid's page, so the grid is opened and fetched again.
    g = OpenGrid();
    ASSERT_NE(g, nullptr);
    // First a cell that has nothing to do with the formula: applying it must not turn the shown
    // "User defined" into the stored concern.
    Edit(g, "Unit power", g->colPrice, 3.0);
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(bought.PaymentConcernType(), pctImport) << "a changed price leaves the concern";
    // Now the formula itself changes, which makes the payment truly user defined, in the stored
    // concern as well as in the display.
    Edit(g, "Unit power", g->colFormula, QStringLiteral("2*Input(Boiler;Gas)"));
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(bought.PaymentConcernType(), pctUserDefined);
    EXPECT_EQ(bought.PaymentSelectFormular(), QStringLiteral("2*Input(Boiler;Gas)"));
    EXPECT_EQ(Text(g, "Unit power", g->colPaymentConcerns), "User defined");
}

// A group offers no payment cell; an invalid formula is refused.
TEST_F(EcoGrid, GroupsOfferNoPaymentCellsAndBadFormulasAreRefused)
{
    TKXDataOverviewEconomyForm* g = OpenGrid();
    ASSERT_NE(g, nullptr);
    Edit(g, "Own unit", g->colFormula, QStringLiteral("Demand(Town"));
    const QString said = Answered(QStringLiteral("OK"), [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains(QStringLiteral("Invalid formula entered in 'Formula' column."))) << said.toStdString();
    // The payment still holds its old formula with the TAB, so nothing of the refused text reached
    // it.
    EXPECT_EQ(PaymentNamed(QStringLiteral("Own unit"))->PaymentSelectFormular(), QStringLiteral("2\t5*Demand(Town)"));
    // Reverting asks first; "Yes" drops the waiting edit, which the refused Apply had left in the
    // grid.
    Answered(QStringLiteral("Yes"), [&] { g->RevertChanges(); });
    EXPECT_EQ(g->ChangedCells().Count(), 0);
    // A group offers none of the payment cells.
    for (int c : {g->colType, g->colProductionDetails, g->colQuantifiedBy, g->colFuel, g->colFormula, g->colPrice,
                  g->colPerUnit, g->colIncludedInStrategy, g->colDevelopment, g->colDelayed})
        EXPECT_FALSE(Editable(g, QStringLiteral("Group A"), c)) << c;
}

// The index list's change hook reaches the economy node's inflation list (and the
// ribbon's, which the start-up filled before).
TEST_F(EcoForms, ANewIndexReachesTheInflationList)
{
    SelectModule(2);
    TEconomyBase* form = OpenBase(Alt());
    ASSERT_NE(form, nullptr);
    // Chosen before the new index exists, to see that filling the list again keeps the selection.
    Pick(form->cbInflation, QStringLiteral("Steel"));
    auto* ext = dynamic_cast<TExtCond*>(Node(Alt(), ridExtCondCalc).BaseData());
    auto& wages = NewItem<TIndexData>(Alt(), ExtCondGroup(Alt(), "TExtCondSubDataIndexes"), 20, "TIndexData",
                                      QStringLiteral("Wages"));
    wages.SetSymbol(QStringLiteral("WAGES"));
    wages.Indexvalues().Clear();
    wages.Indexvalues().InsertTimeValue(ext->StoredCalcStart(), 3);
    // Brings the new index into the internal data before the list is filled from it.
    Alt().RootDataRegister().UpdateInternalData(0, 0);
    // The hook may be unset, and calling an empty function object would throw, so it is checked
    // before the call.
    ASSERT_TRUE(bool(NeighbourServices().UpdateInflationIndexItems));
    NeighbourServices().UpdateInflationIndexItems();
    // The window stays open all the while, so its list must be refilled in place, with the
    // "(Select index)" entry still first.
    EXPECT_EQ(Entries(form->cbInflation),
              (QStringList{QStringLiteral("(Select index)"), QStringLiteral("Steel"), QStringLiteral("Wages")}));
    EXPECT_EQ(form->cbInflation->currentText(), QStringLiteral("Steel")) << "the chosen index stays";
}

// The grid's ribbon buttons add a payment (opened in the edit dialog) and a group below
// "Operation expenditures".
TEST_F(EcoGrid, ItsRibbonAddsPaymentsAndGroupsBelowTheCategory)
{
    TKXDataOverviewEconomyForm* g = OpenGrid();
    ASSERT_NE(g, nullptr);
    // Finds a button by its caption and gives nullptr if there is none, which is why both buttons
    // are asserted before they are clicked.
    auto button = [&](const char* Caption) -> QToolButton* {
        for (QToolButton* b : g->OwnRibbonButtons())
            if (b->text() == QLatin1String(Caption)) return b;
        return nullptr;
    };
    ASSERT_NE(button("Operation expenditures Payment"), nullptr);
    ASSERT_NE(button("Operation expenditures Payment group"), nullptr);
    // The category already holds payments from the example and from SetUp. New items are appended,
    // so the payment is found at position before and the group at before + 1.
    const int32_t before = Category(1).SubData().Count();
    bool sawEditor = false;
    // Set up for the first button only: adding a payment opens the edit dialog, and OK closes it
    // so that click() can return.
    test::DriveModal([&](QWidget* Dialog) {
        sawEditor = Dialog->findChild<TEconomy*>() != nullptr;
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    button("Operation expenditures Payment")->click();
    EXPECT_TRUE(sawEditor);
    button("Operation expenditures Payment group")->click();
    ASSERT_EQ(Category(1).SubData().Count(), before + 2);
    auto* payment = dynamic_cast<TEconomyData*>(Category(1).SubData().Items(before).BaseData());
    auto* group = dynamic_cast<TEconomyData*>(Category(1).SubData().Items(before + 1).BaseData());
    ASSERT_TRUE(payment && group);
    EXPECT_EQ(payment->PaymentType(), ptPayment);
    EXPECT_EQ(group->PaymentType(), ptPaymentGroup);
    // The new node must name the payment editor as its form, so that a click on it in the data
    // tree opens the right page.
    EXPECT_EQ(Alt().GetSubData(payment)->FormClassName, QStringLiteral("TEconomy"));
}

}  // namespace
}  // namespace kx
