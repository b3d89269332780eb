// The data-entry frames in the started program: the energy-type selection on a small
// host form over the project's carriers, and the restricted-period frame that every
// data-entry window of a period-restricted item gets from the form register, edited,
// written with OK (saved and reopened), dropped with Cancel.
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/kALODataModule.h"
#include "document/ui/KVMainDataForms.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/RestrictedPeriodControlsFrame.h"
#include "platform/rtl/DateUtils.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

class StartedFrames : public MainWindowFiles {
protected:
    TKVMain& Alt() { return *KVMainList().Items(0); }
    template <class T>
    T& NewItem(int32_t BaseId, const char* DataClass, const QString& Name, const QString& FormClass = QString())
    {
        TKVBaseData* item = Alt().NewData(Alt().SubDataById(BaseId), 0, true, Name, Name, QString::fromLatin1(DataClass),
                                          FormClass, nullptr, nullptr, true, true, false, false, 0, QString(), QString());
        auto* typed = dynamic_cast<T*>(item);
        EXPECT_NE(typed, nullptr) << DataClass;
        Alt().SetName(Alt().GetSubData(item), Name, false, false, true);
        return *typed;
    }
    TFuels& NewFuel(const QString& Name) { return NewItem<TFuels>(400, "TFuels", Name); }
    void Refresh() { Alt().RootDataRegister().UpdateInternalData(0, 0); }
    static QStringList Texts(const QComboBox* Combo)
    {
        QStringList t;
        for (int i = 0; i < Combo->count(); ++i) t << Combo->itemText(i);
        return t;
    }
    static QStringList Standard(const char* List)
    {
        QStringList t;
        for (const TUnitListItem& i : kAloDM().UnitItem(QLatin1String(List))->Items) t << i.Text;
        return t;
    }
};

// The host form of the energy-type selection: a carrier combo, two power combos and an
// energy combo.
struct TCarrierHost {
    QWidget Form;
    QComboBox* Carrier = new QComboBox(&Form);
    QComboBox* Power1 = new QComboBox(&Form);
    QComboBox* Power2 = new QComboBox(&Form);
    QComboBox* Energy = new QComboBox(&Form);
    TEnergyTypeSelectionModule* Module = new TEnergyTypeSelectionModule(&Form);
    std::vector<uint32_t> Raised;
    TCarrierHost()
    {
        Module->RegisterEnergyTypeCombo(Carrier);
        Module->LinkPowerCombo({Power1, Power2});
        Module->LinkEnergyCombo(Energy);
        Module->OnEnergyTypeChanged = [this](uint32_t Id) { Raised.push_back(Id); };
    }
    // The user picks entry Index of the carrier combo.
    void Pick(int Index)
    {
        Carrier->setCurrentIndex(Index);
        emit Carrier->activated(Index);
    }
};

TEST_F(StartedFrames, CarrierChoiceRefillsTheUnitCombos)
{
    TFuels& gas = NewFuel(QStringLiteral("Gas"));
    TFuels& wood = NewFuel(QStringLiteral("Wood chips"));
    wood.SetUseUserUnit(true);
    wood.SetUnitName(QStringLiteral("t"));
    wood.SetHeatValueChecked(false);
    TFuels& pellets = NewFuel(QStringLiteral("Pellets"));
    pellets.SetUseUserUnit(true);
    pellets.SetUnitName(QStringLiteral("kg"));
    pellets.MoreUnits().Add().NameStr = QStringLiteral("bag");
    pellets.SetHeatValueChecked(true);
    Refresh();
    const QStringList power = Standard("cboPowerRep"), energy = Standard("cboEnergyRep");
    ASSERT_GE(power.size(), 2);

    TCarrierHost host;
    EXPECT_TRUE(host.Carrier->findText(QStringLiteral("Pellets")) >= 0) << "every carrier is offered";
    EXPECT_EQ(Texts(host.Power1), power) << "standard units before a carrier is chosen";

    // A carrier without a user unit: the standard units, enabled, the earlier unit kept.
    host.Power1->setCurrentIndex(1);
    host.Module->SelectEnergyType(gas.UniqueID());
    EXPECT_EQ(host.Carrier->currentText(), QStringLiteral("Gas"));
    EXPECT_EQ(Texts(host.Power1), power);
    EXPECT_TRUE(host.Power1->isEnabled());
    EXPECT_EQ(host.Power1->currentText(), power[1]);
    EXPECT_EQ(Texts(host.Energy), energy);

    // A user unit alone: one entry, the combos disabled and showing it.
    host.Module->SelectEnergyType(wood.UniqueID());
    EXPECT_EQ(Texts(host.Power1), QStringList{"t/h"});
    EXPECT_EQ(Texts(host.Power2), QStringList{"t/h"});
    EXPECT_FALSE(host.Power1->isEnabled());
    EXPECT_EQ(host.Power2->currentText(), QStringLiteral("t/h"));
    EXPECT_EQ(Texts(host.Energy), QStringList{"t"});

    // A user unit, a further unit and a checked heat value: those first, then the standard units.
    host.Module->SelectEnergyType(pellets.UniqueID());
    EXPECT_EQ(Texts(host.Energy), QStringList({"kg", "bag"}) + energy);
    EXPECT_EQ(Texts(host.Power1), QStringList({"kg/h", "bag/h"}) + power);
    EXPECT_EQ(host.Power1->currentText(), QStringLiteral("kg/h")) << "a unit not in the list falls back to the first";
    EXPECT_EQ(host.Power1->itemData(0).toInt(), int(uekUserUnit));
    EXPECT_EQ(host.Power1->itemData(1).toInt(), int(uekFurtherUnit));
    EXPECT_EQ(host.Power1->itemData(2).toInt(), int(uekStandard));
    EXPECT_TRUE(host.Raised.empty()) << "a selection by the form raises no event";

    // The resolve operations.
    EXPECT_EQ(host.Module->ResolvePowerUnitStr(pellets.UniqueID(), power[0].toLower()), power[0].toLower());
    EXPECT_EQ(host.Module->ResolvePowerUnitStr(wood.UniqueID(), power[0]), QStringLiteral("t/h"));
    EXPECT_EQ(host.Module->ResolveEnergyUnitStr(987654321, QStringLiteral("xyz")), QStringLiteral("xyz"));

    // The user's choice raises the event with the carrier.
    host.Pick(host.Carrier->findText(QStringLiteral("Wood chips")));
    EXPECT_EQ(host.Raised, std::vector<uint32_t>{wood.UniqueID()});
    EXPECT_EQ(Texts(host.Power1), QStringList{"t/h"});

    // An unknown id: without a carrier combo nothing changes but the id kept; with one,
    // the combo falls back to its first entry.
    TEnergyTypeSelectionModule bare(nullptr);
    auto* unitOnly = new QComboBox(&host.Form);
    bare.LinkPowerCombo(unitOnly);
    bare.SelectEnergyType(wood.UniqueID());
    bare.SelectEnergyType(987654321);
    EXPECT_EQ(Texts(unitOnly), QStringList{"t/h"});
    EXPECT_EQ(bare.OwnFuelID(), 987654321u);
    host.Module->SelectEnergyType(987654321);
    EXPECT_EQ(host.Carrier->currentIndex(), 0);
    EXPECT_EQ(host.Module->SelectedFuelId(), uint32_t(host.Carrier->itemData(0).value<uint32_t>()));

    // Restricted carriers: none gives an empty combo, one gives that one.
    TFuelDataCalc& fuels = *GetFuelDataCalc();
    for (int32_t i = 0; i < fuels.FuelCount(); ++i) fuels.GetData(i)->SetRestrictedTransmission(false);
    Refresh();
    host.Module->AllowOnlyRestricted();
    EXPECT_EQ(host.Carrier->count(), 0);
    gas.SetRestrictedTransmission(true);
    Refresh();
    host.Module->RefreshFuels();
    EXPECT_EQ(Texts(host.Carrier), QStringList{"Gas"});
    host.Module->AllowAll();
    EXPECT_GE(host.Carrier->count(), 3);

    // The new-data callback: 0 leaves the carrier.
    TDemandData& demand = NewItem<TDemandData>(500, "TDemandData", QStringLiteral("Town"));
    const uint32_t before = demand.FuelId();
    TEnergyTypeSelectionModule::SetNewDataFuelId(&demand, 0);
    EXPECT_EQ(demand.FuelId(), before);
    TEnergyTypeSelectionModule::SetNewDataFuelId(&demand, int(pellets.UniqueID()));
    EXPECT_EQ(demand.FuelId(), pellets.UniqueID());
}

// The restricted-period frame on the base data-entry window of a unit, which has no
// code of its own for it.
class StartedRestrictedPeriod : public StartedFrames {
protected:
    void SetUp() override
    {
        StartedFrames::SetUp();
        FStart = GetExtCondCalc()->CalcStartTime();
        FEnd = GetExtCondCalc()->CalcEndTime();
        ASSERT_LT(FStart, FEnd);
    }
    TEnergyPlant& NewUnit() { return NewItem<TEnergyPlant>(600, "TEnergyPlant", QStringLiteral("Boiler"), QStringLiteral("TEnergyUnitBase")); }
    static TRestrictedPeriodControlsFrame* FrameOf(QWidget* Form) { return Form->findChild<TRestrictedPeriodControlsFrame*>(); }
    TDateTime FStart = 0, FEnd = 0;
};

TEST_F(StartedRestrictedPeriod, EveryFormOfARestrictedItemGetsTheFrame)
{
    ASSERT_EQ(FormDataRegister().InterfacedUIs().size(), 1u) << "filled at start-up";
    EXPECT_EQ(FormDataRegister().InterfacedUIs()[0].InterfaceName, QStringLiteral("IOperationRestrictionData"));
    TEnergyPlant& unit = NewUnit();
    TKVBaseForm form;
    EXPECT_EQ(FrameOf(&form), nullptr) << "no item yet";
    form.FKVSubData = Alt().GetSubData(&unit);
    form.GetData();
    TRestrictedPeriodControlsFrame* frame = FrameOf(&form);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), form.GetOperationRestrictionControlParent());
    EXPECT_FALSE(frame->panBody->isVisibleTo(frame)) << "the restriction is off";
    form.GetData();
    EXPECT_EQ(form.findChildren<TRestrictedPeriodControlsFrame*>().size(), 1) << "one frame for the next showing";
    // An item without an operation restriction gets none.
    TKVBaseForm fuelForm;
    fuelForm.FKVSubData = Alt().GetSubData(&NewFuel(QStringLiteral("Oil")));
    fuelForm.GetData();
    EXPECT_EQ(FrameOf(&fuelForm), nullptr);
    // A host that is no restricted-period host is refused with the message.
    QWidget plain;
    try {
        TRestrictedPeriodControlsFrame refused(&plain);
        ADD_FAILURE() << "made on a host without the interface";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unsupported interface \"IPeriodRestrictedUI\" in UI \"QWidget\""));
    }
    EXPECT_EQ(plain.findChild<TRestrictedPeriodControlsFrame*>(), nullptr);
}

TEST_F(StartedRestrictedPeriod, DatesFollowTheFramesRules)
{
    TEnergyPlant& unit = NewUnit();
    TKVBaseForm form;
    form.FKVSubData = Alt().GetSubData(&unit);
    form.GetData();
    TRestrictedPeriodControlsFrame& f = *FrameOf(&form);
    // Switched on for an item without dates: the whole planning period.
    f.chbEnabled->click();
    EXPECT_TRUE(f.panBody->isVisibleTo(&f));
    EXPECT_EQ(f.FromDate(), FStart);
    EXPECT_EQ(f.ToDate(), FEnd);
    EXPECT_EQ(DateTimeToQDate(FStart), f.deFrom->date());
    // A From after To is pulled back to To; a To before From pushed to From.
    const TDateTime mid = FStart + 100, late = FEnd - 30;
    f.deTo->setDate(DateTimeToQDate(late));
    EXPECT_EQ(f.ToDate(), late);
    f.deFrom->setDate(DateTimeToQDate(late + 10));
    EXPECT_EQ(f.FromDate(), late);
    f.deFrom->setDate(DateTimeToQDate(mid));
    EXPECT_EQ(f.FromDate(), mid);
    f.deTo->setDate(DateTimeToQDate(mid - 5));
    EXPECT_EQ(f.ToDate(), mid);
    // Dates outside the planning period are taken as entered.
    f.deTo->setDate(DateTimeToQDate(FEnd + 400));
    EXPECT_EQ(f.ToDate(), FEnd + 400);
    f.deFrom->setDate(DateTimeToQDate(FStart - 400));
    EXPECT_EQ(f.FromDate(), FStart - 400);
    // Switched off and on again with differing dates: From back to the start, To kept.
    f.chbEnabled->click();
    EXPECT_FALSE(f.panBody->isVisibleTo(&f));
    f.chbEnabled->click();
    EXPECT_EQ(f.FromDate(), FStart);
    EXPECT_EQ(f.ToDate(), FEnd + 400);
    // "Use start of planning period": the editor disabled on the start; cleared, enabled on the same date.
    f.deFrom->setDate(DateTimeToQDate(mid));
    f.chbFrom->click();
    EXPECT_FALSE(f.deFrom->isEnabled());
    EXPECT_EQ(f.deFrom->date(), DateTimeToQDate(FStart));
    f.chbFrom->click();
    EXPECT_TRUE(f.deFrom->isEnabled());
    EXPECT_EQ(f.deFrom->date(), DateTimeToQDate(FStart));
    EXPECT_FALSE(unit.GetRestrictionEnabled()) << "nothing reaches the item before the form writes";
}

TEST_F(StartedRestrictedPeriod, OkStoresThePeriodCancelLeavesTheItem)
{
    TEnergyPlant& unit = NewUnit();
    const uint32_t id = unit.UniqueID();
    TKVSubData* node = Alt().GetSubData(&unit);
    // The unit's editor is not built yet: its category's class stands for it with the
    // base window, as the data dialog makes it.
    RegisterDataFormClass(QStringLiteral("TEnergyUnitBase"), [] { return new TKVBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TKVBaseForm"), [] { return new TKVBaseForm(); });
    const TDateTime from = FStart + 31, to = FStart + 59;
    auto edit = [&](const QString& Button) {
        test::DriveModal([&](QWidget* Dialog) {
            TRestrictedPeriodControlsFrame* f = FrameOf(Dialog);
            ASSERT_NE(f, nullptr) << "the dialog's form has the frame";
            f->chbEnabled->click();
            f->deTo->setDate(DateTimeToQDate(to));
            f->deFrom->setDate(DateTimeToQDate(from));
            f->chbTo->click();
            test::ClickButton(Dialog, Button);
        });
        QString name;
        return KVMainHooks().RunDataDialog(node, name);
    };
    unit.SetCalcChanged(false);
    EXPECT_FALSE(edit(QStringLiteral("Cancel")));
    EXPECT_FALSE(unit.GetRestrictionEnabled());
    EXPECT_EQ(unit.RestrictionRecord().ToDate(), 0);
    EXPECT_FALSE(unit.GetCalcChanged()) << "Cancel leaves the item as it was";
    EXPECT_TRUE(edit(QStringLiteral("OK")));
    EXPECT_TRUE(unit.GetRestrictionEnabled());
    EXPECT_EQ(unit.GetOperationalFrom(), from);
    EXPECT_TRUE(unit.GetOperationalToPlanPeriod());
    EXPECT_EQ(unit.GetOperationalTo(), FEnd) << "the end follows the planning period";
    EXPECT_TRUE(unit.GetCalcChanged());

    // Saved, closed and opened again.
    FChoose = FDir + "/restricted.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    TEnergyPlant* stored = nullptr;
    TKVSubData* units = Alt().SubDataById(600);
    for (int32_t i = 0; units && i < units->SubData().Count(); ++i)
        if (auto* u = dynamic_cast<TEnergyPlant*>(units->SubData().Items(i).BaseData()); u && u->UniqueID() == id) stored = u;
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->GetRestrictionEnabled());
    EXPECT_EQ(stored->RestrictionRecord().FromDate(), from);
    EXPECT_TRUE(stored->GetOperationalToPlanPeriod());
    EXPECT_FALSE(stored->GetOperationalFromPlanPeriod());
    // Its form shows what was stored.
    TKVBaseForm form;
    form.FKVSubData = Alt().GetSubData(stored);
    form.GetData();
    TRestrictedPeriodControlsFrame* f = FrameOf(&form);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->chbEnabled->isChecked());
    EXPECT_TRUE(f->chbTo->isChecked());
    EXPECT_FALSE(f->deTo->isEnabled());
    EXPECT_EQ(f->deFrom->date(), DateTimeToQDate(from));
    // Switched off and written: stored as off, the dates cleared in the frame's settings.
    f->chbEnabled->click();
    EXPECT_EQ(f->PeriodSettings().FromDate(), 0);
    form.SetData();
    EXPECT_FALSE(stored->GetRestrictionEnabled());
}

// The page form of the data window: clicking the unit shows it with the frame, clicking
// another node writes the edits, a second unit shows its own period.
TEST_F(StartedRestrictedPeriod, ThePageFormWritesWhenAnotherNodeIsShown)
{
    TEnergyPlant& first = NewUnit();
    TEnergyPlant& second = NewUnit();
    RegisterDataFormClass(QStringLiteral("TEnergyUnitBase"), [] { return new TKVBaseForm(); });
    auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
    ASSERT_NE(dm, nullptr);
    dm->UpdateDataTree();
    auto click = [&](TKVSubData* Node) {
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    };
    click(Alt().GetSubData(&first));
    TKVBaseForm* form = ActiveDataForm(Alt());
    ASSERT_NE(form, nullptr);
    TRestrictedPeriodControlsFrame* f = FrameOf(form);
    ASSERT_NE(f, nullptr);
    f->chbEnabled->click();
    click(Alt().GetSubData(&second));
    EXPECT_TRUE(first.GetRestrictionEnabled()) << "written when the next node is shown";
    EXPECT_EQ(first.GetOperationalTo(), FEnd);
    ASSERT_EQ(FrameOf(form), f) << "the same frame shows the next unit";
    EXPECT_FALSE(f->chbEnabled->isChecked());
    EXPECT_FALSE(second.GetRestrictionEnabled());
}

}  // namespace
}  // namespace kx
