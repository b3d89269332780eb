// The storage editor in the started program: each kind added on the "Storages" node with
// its presets and opened; each capacity type entered, stored, saved with the project and
// reopened equal, with the capacities the item computes (water tank, hydro reservoir);
// the default loss formulas, the height proposal and the radius; the contents under a
// decimal comma and without the operation module; charging and its restrictions; a
// carrier change told to the units once; ".sto" files; and a heat store entered here
// that calculates with its capacity and losses.
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "document/ui/kALODataModule.h"
#include "editors/ui/FuelBase.h"
#include "editors/ui/StStorageBaseForm.h"
#include "editors/ui/StStorageFuelCapacityForm.h"
#include "editors/ui/StStorageFuelForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "document/ConversionUnits.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

// The figures worked out by hand: 998 kg/m3 water at 4.18 kJ/(kg K), 9.8 m/s2.
constexpr double TankMWh = 100 * 998 * 4.18 * (90 - 50) / 1000 / 3600;     // 4.63516 MWh
// Potential energy m g h: 1e6 m3 x 998 kg/m3 x 9.8 m/s2 x 100 m = 9.7804e11 J, and 3.6e9 J make
// one MWh.
constexpr double HydroMWh = 100 * 1e6 * 998 * 9.8 / (1e9 * 3.6);           // 271.678 MWh

// Runs the editor as a user would: a storage is opened by a click on its tree node, edited through
// its widgets and stored by a click on another item, after which the tests read the item itself.
// What a test puts into FChoose answers the file dialogs.
class StorageEditor : public MainWindowFiles {
protected:
    // The base set-up runs first, because the lines after it need the project list to hold its
    // first alternative.
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        TKVMain& alt = *KVMainList().Items(0);
        examples::TDistrictHeatingOptions o;
        // PlantStore() looks this store up by its name, and the carrier and calculation tests work
        // on it.
        o.WithStore = true;
        examples::BuildDistrictHeatingPlant(alt, o);
        SetCurrentKVMain(&alt);
        // Captures the fixture and not the text, so the path is read when a dialog would open and
        // a test can set FChoose just before the click. An empty FChoose gives false, like a
        // cancelled dialog.
        auto choose = [this](const QString&, const QString&, const QString&, QString& File) {
            File = FChoose;
            return !FChoose.isEmpty();
        };
        BaseFormHooks().OpenFileName = choose;
        BaseFormHooks().SaveFileName = choose;
        // Kept because one test switches to the Danish format, and the format settings are global
        // to the program.
        FSavedFormat = FormatSettings();
    }
    // Both file hooks hold a pointer to this fixture, so they are emptied before it goes away.
    void TearDown() override
    {
        // Done here and not only in the test that changes the format, since a failed ASSERT leaves
        // that test early with the decimal comma still in force.
        SetFormatSettings(FSavedFormat);
        BaseFormHooks().OpenFileName = {};
        BaseFormHooks().SaveFileName = {};
        MainWindowFiles::TearDown();
    }
    // Looked up at each call: SaveCloseReopen() replaces the project, so a reference kept across
    // it would point to the closed one.
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TKVSubData& Storages() { return *Alt().SubDataById(650); }
    TProjectID& Pid() { return *GetProjectIDCalc()->GetData(); }
    // Brings the tree up to date before handing out the view. A null result is reported with
    // EXPECT, which lets the function still return a value, so callers check for null themselves.
    TKXDataMainForm* View()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    // Returns nothing because gtest's ASSERT macros need a void function. A failed one ends
    // Click() only and the calling test goes on, which is why Open() and Category() check the form
    // they get.
    void Click(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        TKXDataMainForm* dm = View();
        ASSERT_NE(dm, nullptr);
        // The model must know the node before IndexOf can find it; a storage added a moment ago is
        // the usual case.
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        // TreeView1Click() is given no node, so the current index has to be set before it.
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    // Gives the storage's editor after a click on its node, or null with a failure recorded when
    // another kind of form is active.
    TStStorageFuelForm* Open(TKVBaseData* Item)
    {
        Click(Alt().GetSubData(Item));
        auto* form = dynamic_cast<TStStorageFuelForm*>(ActiveDataForm(Alt()));
        EXPECT_NE(form, nullptr);
        if (form) {
            // The cast alone would also accept an editor still showing the storage opened before.
            EXPECT_EQ(form->Data(), Item);
        }
        return form;
    }
    // Another item's window: the editor stores and lets go of the storage.
    void Leave()
    {
        TKVSubData* fuels = Alt().SubDataById(400);
        // Leaving needs another item to go to, so the project must hold at least one resource.
        ASSERT_TRUE(fuels && fuels->SubData().Count() > 0);
        Click(&fuels->SubData().Items(0));
    }
    // The form behind the "Storages" node itself, which carries the add and load entries; null
    // with a failure recorded if another form is shown.
    TStStorageBaseForm* Category()
    {
        Click(&Storages());
        auto* c = dynamic_cast<TStStorageBaseForm*>(DataTreeMenuForm());
        EXPECT_NE(c, nullptr);
        return c;
    }
    // Adds through the node's form by kind, without its menu action; the first test covers the
    // actions. The result may be null, and callers assert on it.
    TStStorageFuelData* Add(TStorageKind Kind)
    {
        TStStorageBaseForm* c = Category();
        if (!c) return nullptr;
        test::TNoModalGuard noWindow;
        auto* s = dynamic_cast<TStStorageFuelData*>(c->AddStorage(Kind));
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Walks the whole subtree without stopping, so of two storages with one name the later in
    // pre-order is given. A later item of that name that is no general storage would turn the
    // result back to null.
    TStStorageFuelData* ByName(const QString& Name)
    {
        TStStorageFuelData* found = nullptr;
        ForEachNodePreOrder(Storages(), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TStStorageFuelData*>(N.BaseData());
        });
        return found;
    }
    TStStorageFuelData* PlantStore() { return ByName(QStringLiteral("Store")); }
    // Item pointers taken before this call belong to the closed project; tests keep the names and
    // find the items again with ByName().
    void SaveCloseReopen()
    {
        // One path serves both as the answer of the save dialog and as the file loaded again
        // below.
        FChoose = FDir + "/storages.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        SetCurrentKVMain(&Alt());
    }
    // What the user types and leaves.
    static void Type(QLineEdit* E, const QString& Text)
    {
        // setText() alone does not emit editingFinished; Qt sends that on Return or when the focus
        // leaves. Handlers that wait for the end of an entry therefore need the signal emitted
        // here. Tests that call setText() directly rely on the text change or on the store at
        // leaving.
        E->setText(Text);
        emit E->editingFinished();
    }
    static void Pick(QComboBox* C, const QString& Text)
    {
        // findText() gives -1 for a text the list does not hold, and setCurrentIndex(-1) would
        // silently clear the choice.
        const int at = C->findText(Text);
        ASSERT_GE(at, 0) << Text.toStdString();
        C->setCurrentIndex(at);
    }
    TFormatSettings FSavedFormat;
};

// Checks the node's menu with and without the process module, then triggers each add entry and
// compares the new item's carrier and capacity type with the table.
TEST_F(StorageEditor, TheStoragesNodeAddsEachKindWithItsPresetsAndOpensIt)
{
    TStStorageBaseForm* c = Category();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->EditBtn->text(), QStringLiteral("Add new storage"));
    Pid().SetProcessModuleSelected(false);
    // The menu is set up again after each module change, so that the visibility checked belongs to
    // the current selection.
    c->SetUpMenuLocal();
    EXPECT_FALSE(c->Addprocessheatstore1->isVisible());
    EXPECT_TRUE(c->AddThermalStorage1->isVisible());
    EXPECT_TRUE(c->MenuItem(QStringLiteral("LoadItem"))->isVisible());
    EXPECT_FALSE(c->MenuItem(QStringLiteral("DeleteItem"))->isVisible());
    // Stays selected for the rest of the test, as the table below also triggers the process heat
    // entry.
    Pid().SetProcessModuleSelected(true);
    c->SetUpMenuLocal();
    EXPECT_TRUE(c->Addprocessheatstore1->isVisible());

    // Entries are pointers to members, so each round applies them to the form Category() has just
    // given and not to one fetched before the loop.
    const struct {
        QAction* TStStorageBaseForm::*Entry;
        const char* Name;
        uint32_t Carrier;
        TCapacityType Type;
    } kinds[] = {
        {&TStStorageBaseForm::AddThermalStorage1, "Thermal store", 100, ctVolume},
        {&TStStorageBaseForm::Addprocessheatstore1, "Process heat store", 101, ctVolume},
        {&TStStorageBaseForm::Addhydropowerstation1, "Hydro pumping station", 103, ctHydro},
        {&TStStorageBaseForm::Addbattery1, "Battery", 103, ctBattery},
        {&TStStorageBaseForm::AddEcars1, "EVs", 103, ctDemand},
        {&TStStorageBaseForm::AddColdStorage1, "Cold store", 102, ctVolume},
    };
    for (const auto& k : kinds) {
        // The round before left the new storage's editor open, so the node's own form has to be
        // fetched again.
        c = Category();
        ASSERT_NE(c, nullptr);
        // Serves as the count before and as the index of the new node: with three storages present
        // the new one is Items(3), which holds because additions go to the end.
        const int32_t before = Storages().SubData().Count();
        {
            test::TNoModalGuard noWindow;
            (c->*k.Entry)->trigger();
        }
        ASSERT_EQ(Storages().SubData().Count(), before + 1) << k.Name;
        TKVSubData& node = Storages().SubData().Items(before);
        EXPECT_EQ(node.FormClassName, QStringLiteral("TStStorageFuelForm"));
        auto* s = dynamic_cast<TStStorageFuelData*>(node.BaseData());
        ASSERT_NE(s, nullptr) << k.Name;
        // Only the end of the name is compared, so text in front of the kind's name is accepted.
        EXPECT_TRUE(s->GetDataName().endsWith(QLatin1String(k.Name))) << s->GetDataName().toStdString();
        EXPECT_EQ(s->FuelId(), k.Carrier) << k.Name;
        EXPECT_EQ(s->CapacityType(), k.Type) << k.Name;
        // The new storage is open in its editor, whose menu has no add entries.
        auto* f = dynamic_cast<TStStorageFuelForm*>(ActiveDataForm(Alt()));
        ASSERT_NE(f, nullptr) << k.Name;
        EXPECT_EQ(f->Data(), s);
        EXPECT_EQ(f->SelectedCapacityType(), k.Type);
        // The editor's menu is the reverse of the node's: loading belongs to the node, deleting to
        // a single storage, and the add entries are hidden.
        f->SetUpMenuLocal();
        EXPECT_FALSE(f->AddThermalStorage1->isVisible());
        EXPECT_FALSE(f->Addprocessheatstore1->isVisible());
        EXPECT_FALSE(f->MenuItem(QStringLiteral("LoadItem"))->isVisible());
        EXPECT_TRUE(f->MenuItem(QStringLiteral("DeleteItem"))->isVisible());
    }
}

// Three stages: enter each type and compare the editor's figure with the item's, save and reopen
// the project, then open every storage again and check that merely looking at it changes nothing.
TEST_F(StorageEditor, EachCapacityTypeIsStoredSavedAndReopenedEqualWithTheItemsFigures)
{
    // Enter fills the page of the type. Capacity is the expected result and also scales the
    // tolerance, so it must not be zero.
    struct TCase {
        TStorageKind Kind;
        TCapacityType Type;
        std::function<void(TStStorageFuelCapacityForm&)> Enter;
        double Capacity;  // MWh
    };
    // The order matters, since names[] follows it and the checks below take index 2 as the tank, 3
    // as the demand type and 4 as the hydro reservoir.
    const std::vector<TCase> cases = {
        {skStorage, ctSimple,
         [](TStStorageFuelCapacityForm& F) {
             // 120 MWh at 80 % utilisation leave the 96 MWh expected.
             Type(F.teSimStorageMaxCapacityEx, QStringLiteral("120"));
             Type(F.edSimStorageUtilization, QStringLiteral("80"));
         },
         96},
        {skBattery, ctBattery, [](TStStorageFuelCapacityForm& F) { Type(F.teSimStorageMaxCapacityEx, QStringLiteral("2*3")); },
         6},
        {skThermal, ctVolume,
         [](TStStorageFuelCapacityForm& F) {
             // 100 m3 x 998 x 4.18 x 40 K = 16,686,560 kJ; divided by 1000 and 3600 this is
             // 4.63516 MWh. The 10 % minimum does not lower the capacity; it is checked on its own
             // after reopening.
             Type(F.edVolVolume, QStringLiteral("100"));
             Type(F.edVolTempTop, QStringLiteral("90"));
             Type(F.edVolTempBottom, QStringLiteral("50"));
             Type(F.edVolUtilization, QStringLiteral("100"));
             Type(F.edVolMinStoragePct, QStringLiteral("10"));
         },
         TankMWh},
        {skECars, ctDemand, [](TStStorageFuelCapacityForm& F) { Type(F.edDDmCapacity, QStringLiteral("5")); }, 5},
        {skHydro, ctHydro,
         [](TStStorageFuelCapacityForm& F) {
             // 100 m of height and 1e6 m3 are the figures of HydroMWh. The inflow unit at index 1
             // is read back below as siuM3H.
             Type(F.edHyHeightDiff, QStringLiteral("100"));
             Type(F.edHyWaterMax, QStringLiteral("1000000"));
             Type(F.edHyUtilization, QStringLiteral("100"));
             F.cbHyInletUnit->setCurrentIndex(1);
         },
         HydroMWh},
    };
    // Names outlive the save and reopen, item pointers do not.
    std::vector<QString> names;
    for (const TCase& k : cases) {
        TStStorageFuelData* s = Add(k.Kind);
        ASSERT_NE(s, nullptr);
        names.push_back(s->GetDataName());
        TStStorageFuelForm* f = Open(s);
        ASSERT_NE(f, nullptr);
        // The type comes first because it decides which page, and so which unit combo, counts for
        // the entries that follow.
        f->SelectCapacityType(k.Type);
        TStStorageFuelCapacityForm& cap = *f->CapacityControls();
        // Volume, demand and hydro have a unit combo each, while the simple and the battery type
        // share one. MWh is chosen before the entries so that the computed figure compares
        // directly with the expected one.
        Pick(cap.findChild<QComboBox*>(k.Type == ctVolume   ? "cbVolCapacityUnit"
                                       : k.Type == ctDemand ? "cbDDmCapacityUnit"
                                       : k.Type == ctHydro  ? "cbHyCapacityUnit"
                                                            : "cbSimCapacityUnit"),
             QStringLiteral("MWh"));
        k.Enter(cap);
        EXPECT_NEAR(cap.CalculatedCapacity(), k.Capacity, 1e-9 * k.Capacity) << int(k.Type);
        // A click toggles, and some types arrive with charging already ticked; an unconditional
        // click would switch it off for them.
        if (!f->chbCharging->isChecked()) f->chbCharging->click();
        Type(f->teChargeCapacityEx, QStringLiteral("2"));
        Type(f->teDischargeCapacityEx, QStringLiteral("3"));
        Type(f->edChargeEfficiency, QStringLiteral("90"));
        Type(f->edDischargeEfficiency, QStringLiteral("120"));  // the bound
        // The item takes over the entries when the editor is left, so the checks on s have to come
        // after this.
        Leave();
        EXPECT_EQ(s->CapacityType(), k.Type);
        EXPECT_EQ(s->CapacityUnitStr(), QStringLiteral("MWh"));
        EXPECT_TRUE(s->UseCharging());
        EXPECT_EQ(s->GetInletCapacityEx(), QStringLiteral("2"));
        EXPECT_EQ(s->GetOutletCapacityEx(), QStringLiteral("3"));
        EXPECT_DOUBLE_EQ(s->GetInletEfficiency(), 90);
        // 120 was typed; an efficiency is held to at most 100.
        EXPECT_DOUBLE_EQ(s->GetOutletEfficiency(), 100);
        // The calculation's figure is the editor's.
        EXPECT_NEAR(s->StorageCapacityInStoreUnit(0, false), k.Capacity, 1e-9 * k.Capacity) << int(k.Type);
    }
    TStStorageFuelData* tank = ByName(names[2]);
    EXPECT_EQ(tank->TempTopEx(), QStringLiteral("90"));
    EXPECT_DOUBLE_EQ(tank->MinStorageCapPct(), 10);
    // No utilisation was entered for the demand type, which stores full use.
    EXPECT_EQ(ByName(names[3])->StorageUtilization(), 100.0f);
    EXPECT_EQ(ByName(names[4])->InflowUnit(), siuM3H);

    // From here on the figures come from the project file, and the pointers obtained above are no
    // longer used.
    SaveCloseReopen();
    for (size_t i = 0; i < cases.size(); ++i) {
        TStStorageFuelData* s = ByName(names[i]);
        ASSERT_NE(s, nullptr) << names[i].toStdString();
        EXPECT_EQ(s->CapacityType(), cases[i].Type);
        TStStorageFuelForm* f = Open(s);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->SelectedCapacityType(), cases[i].Type);
        // The capacity is computed again from the reloaded fields, so a field lost in the file
        // would show here.
        EXPECT_NEAR(f->CapacityControls()->CalculatedCapacity(), cases[i].Capacity, 1e-9 * cases[i].Capacity);
        EXPECT_EQ(f->teDischargeCapacityEx->text(), QStringLiteral("3"));
        EXPECT_EQ(f->laEU_1->text(), QStringLiteral("MWh"));
        EXPECT_EQ(f->laMW1->text(), QStringLiteral("MW"));
        // Cleared once the editor is open, so that only the store done by Leave() could set it
        // again.
        s->SetCalcChanged(false);
        Leave();
        EXPECT_FALSE(s->GetCalcChanged()) << "an unchanged storage is not marked changed: " << names[i].toStdString();
    }
    TStStorageFuelForm* f = Open(ByName(names[0]));
    EXPECT_EQ(f->CapacityControls()->teSimStorageMaxCapacityEx->text(), QStringLiteral("120"));
    // The utilisation is a number shown with one decimal, so "80" comes back as "80.0"; the
    // capacity beside it is an expression and keeps the text typed, as "2*3" shows below.
    EXPECT_EQ(f->CapacityControls()->edSimStorageUtilization->text(), QStringLiteral("80.0"));
    f = Open(ByName(names[1]));
    EXPECT_EQ(f->CapacityControls()->teSimStorageMaxCapacityEx->text(), QStringLiteral("2*3"));
    f = Open(ByName(names[2]));
    // 10 % of 4.63516 MWh, so 0.463516 MWh must always stay in the tank.
    EXPECT_NEAR(f->CapacityControls()->CalculatedMinimumContent(), TankMWh / 10, 1e-9);
    EXPECT_EQ(f->CapacityControls()->edVolCapacity->text(), QStringLiteral("4.635"));
    EXPECT_TRUE(f->CapacityControls()->laVolCapacity->text().startsWith(QLatin1String("Capacity (")));

    // The frame takes general storages only.
    TStStorageFuelCapacityForm frame;
    // Binding has to throw; if it returns, ADD_FAILURE records it, since a try block that ends
    // normally would otherwise pass unnoticed.
    try {
        frame.BindData(Alt().SubDataById(400)->SubData().Items(0).BaseData());
        ADD_FAILURE() << "a resource was bound";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QLatin1String(IncorrectCapacityDataText));
    }
    // The refused binding must leave the frame without data and not half bound to the resource.
    EXPECT_EQ(frame.Data(), nullptr);
}

// Follows one storage through type changes to see when a loss formula is replaced and when it is
// kept, then checks the geometry that the formulas of a tank use.
TEST_F(StorageEditor, DefaultLossFormulasHeightProposalAndRadius)
{
    TStStorageFuelData* s = Add(skStorage);
    ASSERT_NE(s, nullptr);
    TStStorageFuelForm* f = Open(s);
    ASSERT_NE(f, nullptr);
    const QString fullTank = TStStorageFuelData::GetDefaultFormularForLoss(true, ctVolume);
    const QString emptyTank = TStStorageFuelData::GetDefaultFormularForLoss(false, ctVolume);
    // 2*pi*(h*Radius+Radius^2) is the surface of a closed cylinder, its wall and both ends.
    EXPECT_EQ(fullTank, QStringLiteral("(Lambda*1000/s)*2*pi*(h*Radius+Radius^2)*(Tt(_)-Ta(_))/10^6"));
    f->SelectCapacityType(ctSimple);
    // "0" is what the simple type has as its default, so the editor may treat these formulas as
    // untouched and exchange them when the type changes.
    f->formulaFullStorageTextEdit->setText(QStringLiteral("0"));
    f->formulaEmptyStorageTextEdit->setText(QStringLiteral("0"));
    f->chbStorageLoss->click();
    EXPECT_FALSE(f->paLoss->isHidden());
    EXPECT_TRUE(f->gbLossStd->isHidden());
    // Both formulas still equal the simple type's default, so they change to the tank's; going
    // back to the simple type returns them to "0".
    f->SelectCapacityType(ctVolume);
    EXPECT_FALSE(f->gbLossStd->isHidden());
    EXPECT_EQ(f->formulaFullStorageTextEdit->text(), fullTank);
    EXPECT_EQ(f->formulaEmptyStorageTextEdit->text(), emptyTank);
    f->SelectCapacityType(ctSimple);
    EXPECT_EQ(f->formulaFullStorageTextEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(f->formulaEmptyStorageTextEdit->text(), QStringLiteral("0"));
    // The user's formula survives both ways; an emptied one gets the type's default back.
    Type(f->formulaFullStorageTextEdit, QStringLiteral("0.05"));
    // "0.05" is no type's default and stays, while the untouched formula for the empty store
    // follows the type. Each formula is judged by itself.
    f->SelectCapacityType(ctVolume);
    EXPECT_EQ(f->formulaFullStorageTextEdit->text(), QStringLiteral("0.05"));
    EXPECT_EQ(f->formulaEmptyStorageTextEdit->text(), emptyTank);
    f->SelectCapacityType(ctSimple);
    EXPECT_EQ(f->formulaFullStorageTextEdit->text(), QStringLiteral("0.05"));
    f->SelectCapacityType(ctVolume);
    // The default comes back when the entry is finished, which is why Type() is used and not
    // setText() alone.
    Type(f->formulaFullStorageTextEdit, QString());
    EXPECT_EQ(f->formulaFullStorageTextEdit->text(), fullTank);

    // Height 3 x (27 / 9.42)^(1/3) = 4.26 -> 4.3 for a volume of 27, whatever its unit.
    TStStorageFuelCapacityForm& cap = *f->CapacityControls();
    // The proposal assumes a height of three radii: V = 3 pi r^3 gives r = (V / 9.42)^(1/3), and
    // the height is 3 r.
    Type(cap.edVolVolume, QStringLiteral("27"));
    // The box is on already, so the first click switches it off and the second on again; switching
    // on is what proposes the height for the volume just entered.
    f->chbStorageLoss->click();
    f->chbStorageLoss->click();
    EXPECT_EQ(f->edHeight->text(), QStringLiteral("4.30"));
    Pick(f->cboStorageHeightUnit, GetConvAbbrev(f->cboStorageHeightUnit, QStringLiteral("Meters")));
    // r = sqrt(V / (h pi)) in the height unit.
    EXPECT_EQ(f->edRadius->text(), FormatFloat(QStringLiteral("0.00"), std::sqrt(27 / (4.3 * M_PI))));
    // No height: no radius (not an infinite one).
    f->edHeight->setText(QStringLiteral("0"));
    EXPECT_TRUE(f->edRadius->text().isEmpty());
    // setText() is enough here: the radius follows each change of the height's text. 27 / (3 pi) =
    // 2.865 gives 1.69.
    f->edHeight->setText(QStringLiteral("3"));
    EXPECT_EQ(f->edRadius->text(), FormatFloat(QStringLiteral("0.00"), std::sqrt(27 / (3 * M_PI))));
    Leave();
    EXPECT_TRUE(s->IncludeLoss());
    EXPECT_EQ(s->FormularFullStorage(), fullTank);
    EXPECT_FLOAT_EQ(s->StorageHeight(), 3);
    // The item keeps the exact radius, about 1.6926; the tolerance of 1e-6 would not accept the
    // rounded 1.69 of the display.
    EXPECT_NEAR(s->CalcRadius, std::sqrt(27 / (3 * M_PI)), 1e-6);
    // A stored height prevails when the form opens.
    f = Open(s);
    // The proposal for this volume would be 4.30, so 3.00 shows that the stored height was taken.
    EXPECT_EQ(f->edHeight->text(), QStringLiteral("3.00"));

    // With a kW heat unit the geometry formulas end in /10^3.
    const QString heatUnit = Settings()->puHeatStr;
    // The new storage is added after the unit is changed, so that its default formulas are made
    // for kW. The setting belongs to the whole program and is put back at the end.
    Settings()->puHeatStr = QStringLiteral("kW");
    TStStorageFuelData* t = Add(skStorage);
    f = Open(t);
    // Set to the simple type's default again, so that the change to the tank type replaces them.
    f->formulaFullStorageTextEdit->setText(QStringLiteral("0"));
    f->formulaEmptyStorageTextEdit->setText(QStringLiteral("0"));
    f->chbStorageLoss->click();
    f->SelectCapacityType(ctVolume);
    EXPECT_TRUE(f->formulaFullStorageTextEdit->text().endsWith(QLatin1String("/10^3")));
    EXPECT_TRUE(f->formulaEmptyStorageTextEdit->text().endsWith(QLatin1String("/10^3")));
    Settings()->puHeatStr = heatUnit;
}

// Checks that a stored content does not depend on the decimal sign it was typed with, and which
// content fields the selected modules show.
TEST_F(StorageEditor, ContentsUnderADecimalCommaAndWithoutTheOperationModule)
{
    TStStorageFuelData* s = Add(skThermal);
    ASSERT_NE(s, nullptr);
    // Operation alone is selected, the case in which start and end contents have a field each.
    Pid().SetDesignModuleSelected(false);
    Pid().SetBudgetModuleSelected(false);
    Pid().SetInvestModuleSelected(false);
    Pid().SetOperationModuleSelected(true);
    // Set before the editor opens, so that it shows and reads its texts with a comma throughout.
    SetFormatSettings(TFormatSettings::DaDK());
    TStStorageFuelForm* f = Open(s);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->edUltimoStorage->isHidden());
    EXPECT_FALSE(f->laPrimoContent->isHidden());
    EXPECT_TRUE(f->laPrimoContentNotOperation->isHidden());
    // A "%s" still visible would mean that the label's placeholder was never filled in.
    EXPECT_FALSE(f->laPrimoContent->text().contains(QLatin1String("%s")));
    f->edPrimoStorage->setText(QStringLiteral("12,5"));
    f->edUltimoStorage->setText(QStringLiteral("7,25"));
    Leave();
    // The stored text has a tab in place of the decimal sign, so "12,5" and "12.5" are both kept
    // as "12", tab, "5" and are shown in whatever format is in force.
    EXPECT_EQ(s->PrimoStorageEx(), QStringLiteral("12\t5"));
    EXPECT_EQ(s->UltimoStorageEx(), QStringLiteral("7\t25"));
    f = Open(s);
    EXPECT_EQ(f->edPrimoStorage->text(), QStringLiteral("12,5"));
    Leave();
    // Changed only after the editor was left, so that no text written with a comma is read under
    // the point.
    SetFormatSettings(FSavedFormat);
    f = Open(s);
    EXPECT_EQ(f->edPrimoStorage->text(), QStringLiteral("12.5"));

    // Without the operation module one row stands for both, and the end equals the start.
    Pid().SetOperationModuleSelected(false);
    Pid().SetDesignModuleSelected(true);
    // Opened again because the form chooses its fields by the modules when it opens.
    f = Open(s);
    EXPECT_TRUE(f->edUltimoStorage->isHidden());
    EXPECT_FALSE(f->laPrimoContentNotOperation->isHidden());
    f->edPrimoStorage->setText(QStringLiteral("3.5"));
    Leave();
    EXPECT_EQ(s->PrimoStorageEx(), QStringLiteral("3\t5"));
    // The 7.25 stored earlier as the end content must give way to the start's 3.5, although its
    // field is hidden.
    EXPECT_EQ(s->UltimoStorageEx(), s->PrimoStorageEx());

    // The operation restriction comes with the investment or the budget module only.
    f = Open(s);
    // Only the design module is selected at this point; investment is added below and brings the
    // panel.
    EXPECT_TRUE(f->OperationFromToPanel->isHidden());
    Leave();
    Pid().SetInvestModuleSelected(true);
    f = Open(s);
    EXPECT_FALSE(f->OperationFromToPanel->isHidden());
}

// Three rules in turn: which types leave charging to the user, when a charging restriction is
// stored, and how the ambient temperature changes between a series and a constant.
TEST_F(StorageEditor, ChargingRestrictionsAndTheAmbientTemperature)
{
    TStStorageFuelData* s = Add(skStorage);
    ASSERT_NE(s, nullptr);
    TStStorageFuelForm* f = Open(s);
    ASSERT_NE(f, nullptr);
    // Free tells whether the user may switch charging on or off; for the other types the box is
    // locked and must be ticked.
    const struct {
        TCapacityType Type;
        bool Free;
    } types[] = {{ctSimple, true}, {ctBattery, false}, {ctVolume, true}, {ctDemand, false}, {ctHydro, false}};
    for (const auto& t : types) {
        f->SelectCapacityType(t.Type);
        EXPECT_EQ(f->chbCharging->isEnabled(), t.Free) << int(t.Type);
        if (!t.Free) {
            EXPECT_TRUE(f->chbCharging->isChecked()) << int(t.Type);
        }
        EXPECT_EQ(f->chargeRestrictRadioGroup->isHidden(), t.Type != ctDemand) << int(t.Type);
    }
    f->SelectCapacityType(ctDemand);
    // Only this choice needs a time series; the next click on button 2 locks the series combo
    // again.
    f->chargeRestrictButtons->button(3)->click();
    EXPECT_TRUE(f->cbRestrictTimeSeries->isEnabled());
    f->chargeRestrictButtons->button(2)->click();
    EXPECT_FALSE(f->cbRestrictTimeSeries->isEnabled());
    Leave();
    // Button 2 is the restriction left chosen, and this is the value it is stored as.
    EXPECT_EQ(s->StoredChargingRestrictions(), crOutflowLinear);
    EXPECT_EQ(s->StorageUtilization(), 100.0f);

    // Another type leaves the stored restriction alone.
    f = Open(s);
    EXPECT_TRUE(f->chargeRestrictButtons->button(2)->isChecked());
    f->SelectCapacityType(ctBattery);
    // The group is hidden for a battery, but code can still click its button. The choice must not
    // reach the item, which keeps the restriction stored for the demand type.
    f->chargeRestrictButtons->button(1)->click();
    Leave();
    EXPECT_EQ(s->StoredChargingRestrictions(), crOutflowLinear);

    // "<Constant>" stores no series and shows the constant; a series hides it.
    f = Open(s);
    f->SelectCapacityType(ctVolume);
    // Index 0 is the constant, so the test needs at least one series after it.
    ASSERT_GT(f->cbAmbientTemp->count(), 1);
    EXPECT_EQ(f->cbAmbientTemp->itemText(0), QStringLiteral("<Constant>"));
    f->cbAmbientTemp->setCurrentIndex(1);
    EXPECT_TRUE(f->ceAmbientTempConst->isHidden());
    Leave();
    // A series is held as a flag and an id, and both have to be set.
    EXPECT_TRUE(s->UseAmbientTemperatureWeather());
    EXPECT_NE(s->AmbientTemperatureWeather(), 0u);
    f = Open(s);
    EXPECT_EQ(f->cbAmbientTemp->currentIndex(), 1);
    // Going back to the constant clears the flag, and the field for the value appears again.
    f->cbAmbientTemp->setCurrentIndex(0);
    EXPECT_FALSE(f->ceAmbientTempConst->isHidden());
    f->ceAmbientTempConst->setText(QStringLiteral("8"));
    Leave();
    EXPECT_FALSE(s->UseAmbientTemperatureWeather());
    EXPECT_FLOAT_EQ(s->AmbientTemperature(), 8);
}

// Replaces the units' hooks with ones that note each call and pass it on, so that both the
// messages and their effect on the units can be checked.
TEST_F(StorageEditor, ACarrierChangeTellsTheUnitsOnceOnStoreAndASiteChangeMovesTheSymbol)
{
    TStStorageFuelData* s = PlantStore();
    ASSERT_NE(s, nullptr);
    TNeighbourServices& ns = NeighbourServices();
    // Copies of the hooks in force: the replacements call them, so the units really are told, and
    // the guard below puts them back.
    const auto del = ns.OnAfterStorageDelete;
    const auto add = ns.OnAfterStorageAdd;
    ASSERT_TRUE(del && add) << "the units' hooks are set at start-up";
    // Restores the hooks in its destructor, also when a failed ASSERT leaves the test early. The
    // replacements refer to locals of this test and must not be called after it.
    struct TRestore {
        TNeighbourServices& N;
        std::function<void()> Del;
        std::function<void(uint32_t)> Add;
        ~TRestore()
        {
            N.OnAfterStorageDelete = Del;
            N.OnAfterStorageAdd = Add;
        }
    } restore{ns, del, add};
    QStringList told;
    ns.OnAfterStorageDelete = [&] {
        told << QStringLiteral("delete");
        del();
    };
    ns.OnAfterStorageAdd = [&](uint32_t Fuel) {
        told << QStringLiteral("add %1").arg(Fuel);
        add(Fuel);
    };
    TStStorageFuelForm* f = Open(s);
    ASSERT_NE(f, nullptr);
    // Opening and leaving without a change also stores, but must not tell the units anything.
    Leave();
    EXPECT_TRUE(told.isEmpty()) << told.join(',').toStdString();

    f = Open(s);
    const int at = f->cboEnergyTypes->findText(QStringLiteral("Electricity"), Qt::MatchFixedString);
    ASSERT_GE(at, 0);
    f->cboEnergyTypes->setCurrentIndex(at);
    // The handler is called directly because setting an index in code does not emit the combo's
    // activated signal, which Qt sends for a user's choice.
    f->EnergyTypeDM()->repEnergyTypePropertiesChange(f->cboEnergyTypes);
    Leave();
    // The whole list is compared, so a repeated message or "add" before "delete" fails too; 103 is
    // the new carrier's id.
    EXPECT_EQ(told, QStringList({QStringLiteral("delete"), QStringLiteral("add 103")}));
    EXPECT_EQ(s->FuelId(), 103u);
    const TFuels* electricity = GetFuelDataCalc()->GetDataUID(103);
    ASSERT_NE(electricity, nullptr);
    EXPECT_EQ(s->Color(), electricity->Color()) << "the storage takes its new carrier's colour";
    // The plant's units put heat into the store; none is left for heat.
    auto* units = static_cast<TEnergyPlantCalc*>(Alt().RootDataRegister().GetFromId(ridEnergyPlantCalc));
    // Every production unit is checked: once the only heat store has become an electricity store,
    // none may still be allowed to store heat.
    ASSERT_NE(units, nullptr);
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
        EXPECT_FALSE(units->GetEnergyPlantRes(u, eptProdUnit)->InData()->GetAllowedStorage(100)) << u;
}

// Opens and leaves a storage whose site is unknown to the project; without any entry by the user,
// the storage and its diagram symbol must both end on the first site.
TEST_F(StorageEditor, AStoredSiteChangeTakesTheDiagramSymbolAlong)
{
    TStStorageFuelData* s = Add(skThermal);
    ASSERT_NE(s, nullptr);
    TSitesDataCalc* sites = GetSitesDataCalc();
    ASSERT_TRUE(sites && sites->GetSiteData(0));
    const uint32_t site = sites->GetSiteData(0)->UniqueID();
    s->SetSiteID(987);  // a site the project lost
    // The symbol has a site id of its own, set here to the same lost site as the storage's, so
    // that the store has something to move.
    auto& link = static_cast<TKVGraphComponent&>(s->GetPrimaryGraphComponents().AddItem());
    link.SiteID = 987;
    ASSERT_NE(Open(s), nullptr);
    Leave();
    EXPECT_EQ(s->StoredSiteID(), site);
    EXPECT_EQ(link.SiteID, site);
}

TEST_F(StorageEditor, UnitLabelsFollowTheShownPagesCapacityUnitOnly)
{
    TStStorageFuelData* s = Add(skThermal);
    ASSERT_NE(s, nullptr);
    TStStorageFuelForm* f = Open(s);
    ASSERT_NE(f, nullptr);
    TStStorageFuelCapacityForm& cap = *f->CapacityControls();
    // A thermal store opens on the volume page, so this is the combo the labels follow.
    Pick(cap.cbVolCapacityUnit, QStringLiteral("MWh"));
    EXPECT_EQ(f->laMW1->text(), QStringLiteral("MW"));
    // A hidden page's combo changes nothing.
    Pick(cap.cbSimCapacityUnit, QStringLiteral("kWh"));
    EXPECT_EQ(cap.CapacityUnitStr(), QStringLiteral("MWh"));
    EXPECT_EQ(f->laEU_1->text(), QStringLiteral("MWh"));
    // One choice reaches every label: the energy ones read kWh and the power ones kW.
    Pick(cap.cbVolCapacityUnit, QStringLiteral("kWh"));
    EXPECT_EQ(f->laEU_1->text(), QStringLiteral("kWh"));
    EXPECT_EQ(f->lbStoreLossFullUnit->text(), QStringLiteral("kW"));
    EXPECT_EQ(cap.lbVolCalcCapDate->text(), QStringLiteral("kWh"));
    EXPECT_NEAR(cap.CalculatedCapacity(), 0.0, 1e-12);  // no volume yet
    Type(cap.edVolVolume, QStringLiteral("100"));
    Type(cap.edVolTempTop, QStringLiteral("90"));
    Type(cap.edVolTempBottom, QStringLiteral("50"));
    // The same tank in the smaller unit: 4.63516 MWh are 4635.16 kWh.
    EXPECT_NEAR(cap.CalculatedCapacity(), TankMWh * 1000, 1e-6);

    // A unit without a power unit of its own: its power labels read "<unit>/h".
    QLabel energy, power;
    TPowerUnitLabels labels;
    // The flags pair with the labels in order: false shows the unit itself, true its power unit.
    AddPowerUnitLabels(labels, {&energy, &power}, {false, true});
    SetPowerUnitLabelsUnit(labels, QStringLiteral("Nm3"));
    EXPECT_EQ(energy.text(), QStringLiteral("Nm3"));
    EXPECT_EQ(power.text(), QStringLiteral("Nm3/h"));
}

// Saves a storage to a file, loads it as a second item, then tries the same with the file of a
// resource.
TEST_F(StorageEditor, StoFilesRoundTripAndAFileOfAnotherKindIsRefused)
{
    TStStorageFuelData* s = Add(skThermal);
    ASSERT_NE(s, nullptr);
    TStStorageFuelForm* f = Open(s);
    ASSERT_NE(f, nullptr);
    // The value by which the loaded copy is recognised further down.
    Type(f->CapacityControls()->edVolVolume, QStringLiteral("250"));
    Leave();
    const QString sto = FDir + "/store.sto";
    // Opened again so that the file is written from the stored item and not during its entry.
    f = Open(s);
    FChoose = sto;
    f->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(sto));

    // Loading is an entry of the "Storages" node, so its form has to be active and not the
    // storage's editor.
    TStStorageBaseForm* c = Category();
    ASSERT_NE(c, nullptr);
    const int32_t before = Storages().SubData().Count();
    FChoose = sto;
    {
        test::TNoModalGuard noWindow;
        c->LoadItemClick();
    }
    ASSERT_EQ(Storages().SubData().Count(), before + 1);
    auto* copy = dynamic_cast<TStStorageFuelData*>(Storages().SubData().Items(before).BaseData());
    ASSERT_NE(copy, nullptr);
    // The copy needs an id of its own; two storages with one id could not be told apart by it.
    EXPECT_NE(copy->UniqueID(), s->UniqueID());
    EXPECT_DOUBLE_EQ(copy->StorageVolume(), 250);
    EXPECT_EQ(copy->CapacityType(), ctVolume);
    EXPECT_EQ(copy->FuelId(), s->FuelId());

    // A resource file is no storage: the message, and the tree as it was.
    TKVSubData* fuels = Alt().SubDataById(400);
    Click(&fuels->SubData().Items(0));
    auto* fuelForm = dynamic_cast<TKVBaseForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(fuelForm, nullptr);
    // Given the storages' extension although a resource writes it, so that only the contents can
    // show the difference.
    const QString fut = FDir + "/resource.sto";
    FChoose = fut;
    fuelForm->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(fut));
    c = Category();
    const int32_t now = Storages().SubData().Count();
    const int32_t resources = fuels->SubData().Count();
    FChoose = fut;
    QString said;
    // Set up before the load, because the message it has to answer appears while LoadItemClick()
    // is still running.
    test::DriveModal([&](QWidget* w) {
        said += ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    c->LoadItemClick();
    EXPECT_TRUE(said.contains(QLatin1String(LoadedDataMismatchText))) << said.toStdString();
    EXPECT_EQ(Storages().SubData().Count(), now);
    // Nor may the resource turn up in its own list by way of the storages' menu.
    EXPECT_EQ(fuels->SubData().Count(), resources);
}

// The plant's heat store entered again as a tank of 100 m3 between 90 and 50 degrees with
// constant losses: the calculation holds its content within the tank's capacity, books
// the losses between the empty and the full rate, and closes January's heat balance.
TEST_F(StorageEditor, AHeatStoreEnteredHereCalculatesWithItsCapacityAndLosses)
{
    TStStorageFuelData* s = PlantStore();
    ASSERT_NE(s, nullptr);
    TStStorageFuelForm* f = Open(s);
    ASSERT_NE(f, nullptr);
    f->SelectCapacityType(ctVolume);
    TStStorageFuelCapacityForm& cap = *f->CapacityControls();
    Pick(cap.cbVolCapacityUnit, QStringLiteral("MWh"));
    Type(cap.edVolVolume, QStringLiteral("100"));
    Type(cap.edVolTempTop, QStringLiteral("90"));
    Type(cap.edVolTempBottom, QStringLiteral("50"));
    Type(cap.edVolUtilization, QStringLiteral("100"));
    // No minimum content, so the store may use the whole range from empty to full.
    Type(cap.edVolMinStoragePct, QStringLiteral("0"));
    if (!f->chbStorageLoss->isChecked()) f->chbStorageLoss->click();
    // Two constant rates, in MW, bound the result: whatever the content, an hour loses between
    // 0.01 and 0.02 MWh.
    Type(f->formulaFullStorageTextEdit, QStringLiteral("0.02"));
    Type(f->formulaEmptyStorageTextEdit, QStringLiteral("0.01"));
    // The start content of 2 MWh is used again below, where the store's change over January is
    // worked out.
    f->edPrimoStorage->setText(QStringLiteral("2"));
    f->edUltimoStorage->setText(QStringLiteral("2"));
    Leave();
    ASSERT_EQ(s->CapacityType(), ctVolume);
    const TDateTime jan = EncodeDate(examples::dh::Year, 1, 1), feb = EncodeDate(examples::dh::Year, 2, 1);
    // Checked before the calculation, so that a wrong capacity is not first met as a wrong
    // content.
    EXPECT_NEAR(s->StorageCapacityInStoreUnit(jan + 3, true), TankMWh, 1e-9);

    test::TNoModalGuard noWindow;
    ASSERT_TRUE(Alt().Calculate());
    auto* stores = static_cast<TStorageDataCalc*>(Alt().RootDataRegister().GetFromId(ridStorageDataCalc));
    ASSERT_NE(stores, nullptr);
    TStStorageBaseData* store = stores->GetData(0);
    ASSERT_NE(store, nullptr);
    const TTimeValue* content = store->GetAStorageContentTimeSeries(0);
    ASSERT_NE(content, nullptr);
    ASSERT_GT(content->Count(), 0);
    double most = 0;
    for (int32_t i = 0; i < content->Count(); ++i) most = std::max(most, content->At(i).Value);
    EXPECT_LE(most, TankMWh + 1e-6);
    // A series of zeros would satisfy the upper bound as well, so the store must have held
    // something.
    EXPECT_GT(most, 0.0);
    // January has 31 x 24 = 744 hours, so its loss must lie between 7.44 and 14.88 MWh.
    const double hours = (feb - jan) * 24;
    const double loss = store->GetMStorageLoss().GetItem(0);
    EXPECT_GE(loss, 0.01 * hours - 1e-6);
    EXPECT_LE(loss, 0.02 * hours + 1e-6);

    // January: heat made = demand + loss + the store's change.
    auto* units = static_cast<TEnergyPlantCalc*>(Alt().RootDataRegister().GetFromId(ridEnergyPlantCalc));
    auto* fuels = static_cast<TFuelDataCalc*>(Alt().RootDataRegister().GetFromId(ridFuelDataCalc));
    ASSERT_TRUE(units && fuels);
    // Production is asked for by the carrier's index, not by its id 100, so the id is translated
    // first.
    const int32_t heat = fuels->UIDToNdx(100);
    double made = 0;
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) made += units->GetMFuelProduction2(0, u, heat, fctAll);
    // Sums the first 744 hourly values of the example's demand, which is January; a series with
    // any values must therefore hold at least that many.
    const double demand = examples::DistrictHeatingSeries().Demand.size() > 0 ? [] {
        double d = 0;
        for (int h = 0; h < 31 * 24; ++h) d += examples::DistrictHeatingSeries().Demand[size_t(h)];
        return d;
    }() : 0.0;
    // Content at the end of January less the 2 MWh at its start: an end of 3 gives +1, heat made
    // but not delivered.
    const double change = store->LastContent().GetItem(0) - 2;
    // The tolerance is a thousandth of the demand, as the sums run over hundreds of calculated
    // hours.
    EXPECT_NEAR(made, demand + loss + change, 1e-3 * demand);
}

}  // namespace
}  // namespace kx
