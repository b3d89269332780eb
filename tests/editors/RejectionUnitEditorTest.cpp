// The rejection-unit editor and the energy-conversion-units node in the started program:
// the consumption as a percentage and as a power, a vanished carrier, the captions that
// follow the carrier, and ".eun" files (a unit comes back equal, a demand file is refused
// and leaves the tree as it was).
#include "editors/ui/EUBase.h"
#include "editors/ui/EUBlowOff.h"
#include "editors/ui/FuelBase.h"
#include "foundation/axsDialogs.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "sites/EnergyCarrierIds.h"
#include "tests/editors/ElectricUnitEditorsFixture.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

namespace kx {
namespace {

// Runs the editor tests without a user: message boxes and file choosers are replaced by lambdas
// that record the text or hand back a prepared name. A test sets FChoose before it saves or loads
// and reads FShown afterwards to see what would have been shown.
class RejectionUnitEditor : public test::ElectricUnitEditors {
protected:
    void SetUp() override
    {
        ElectricUnitEditors::SetUp();
        FSavedDlg = OnShowMsgDlgForm;
        OnShowMsgDlgForm = [this](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
            FShown << Msg;
            return mrOk;
        };
        // One lambda serves both opening and saving, so a file just saved can be loaded again
        // without changing FChoose. An empty FChoose acts like a cancelled dialog.
        auto choose = [this](const QString&, const QString&, const QString&, QString& File) {
            File = FChoose;
            return !FChoose.isEmpty();
        };
        BaseFormHooks().OpenFileName = choose;
        BaseFormHooks().SaveFileName = choose;
    }
    void TearDown() override
    {
        // The lambdas capture this fixture, so they must be gone before it is destroyed. The file
        // choosers are emptied, while the message handler goes back to the one saved in SetUp.
        BaseFormHooks().OpenFileName = {};
        BaseFormHooks().SaveFileName = {};
        OnShowMsgDlgForm = FSavedDlg;
        ElectricUnitEditors::TearDown();
    }
    // Adds the unit below node 600 and names the editor class on its tree node, which the tests
    // then expect Open to produce.
    TEnergyPlant& AddRejection(const QString& Name)
    {
        TKVSubData& units = *Alt().SubDataById(600);
        auto& u = examples::NewItem<TEnergyPlant>(Alt(), units, 20, "TEnergyPlant", Name);
        Alt().GetSubData(&u)->FormClassName = QStringLiteral("TEUBlowOff");
        return u;
    }
    // Selects the parent node of the units and returns its form, or null with a failed
    // expectation, so callers still assert before using it.
    TEnergyUnitBase* UnitsNode()
    {
        Click(Alt().SubDataById(600));
        auto* c = dynamic_cast<TEnergyUnitBase*>(DataTreeMenuForm());
        EXPECT_NE(c, nullptr);
        return c;
    }
    decltype(OnShowMsgDlgForm) FSavedDlg;
    QStringList FShown;
};

TEST_F(RejectionUnitEditor, ConsumptionIsStoredAsPercentageOrAsPower)
{
    TEnergyPlant& u = AddRejection("Cooler");
    ASSERT_EQ(u.EnergyPlantType(), eptRejection);
    auto* f = Open<TEUBlowOff>(&u);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FEnergyTypeDM->SelectedFuelId(), kHeatFuelID);
    // The expected captions are built from the carrier name on display, so the test does not
    // depend on its wording.
    const QString heat = f->cboEnergyTypes->currentText();
    EXPECT_EQ(f->laCapacity->text(), heat + " rejection capacity");
    EXPECT_EQ(f->rbElecPct->text(), "In percentage of " + heat + " rejection");

    f->vBlowOffCap->setValue(12.5);
    // Index 1 means a fixed power with a unit to choose, index 0 a percentage.
    f->SetElecConsumptionIndex(1);
    EXPECT_TRUE(f->cboElecConsumption->isVisibleTo(f));
    EXPECT_FALSE(f->laPct->isVisibleTo(f));
    ASSERT_GE(f->cboElecConsumption->findText("kW"), 0);
    f->cboElecConsumption->setCurrentText("kW");
    // The same spin box serves both modes: 40 must land in ElecConsumption here and leave the
    // percentage at 0, while the 3 entered later must do the reverse.
    f->vOwnElecDemand->setValue(40);
    f->cboElectricityType->setCurrentIndex(f->cboElectricityType->findText(f->FElectricityTypeDM->EnergyTypes().at(3).Name));
    Store(f);
    const TRejectionData& r = u.RejectionData();
    EXPECT_FLOAT_EQ(r.BlowOffCapacity(), 12.5f);
    EXPECT_EQ(r.ElecStateType(), estFixed);
    EXPECT_EQ(r.ElecConsPowerUnitStr(), "kW");
    EXPECT_DOUBLE_EQ(r.ElecConsumption(), 40);
    EXPECT_DOUBLE_EQ(r.ElecConsumptionPct(), 0);
    EXPECT_EQ(r.ElecInputID(), f->FElectricityTypeDM->EnergyTypes().at(3).Id);
    EXPECT_EQ(f->ElecConsumptionIndex(), 1);
    EXPECT_EQ(f->vOwnElecDemand->value(), 40);

    // Back to a percentage: the power unit and the fixed value are reset whatever was shown.
    f->SetElecConsumptionIndex(0);
    f->vOwnElecDemand->setValue(3);
    Store(f);
    EXPECT_EQ(r.ElecStateType(), estPct);
    EXPECT_EQ(r.ElecConsPowerUnitStr(), "MW");
    EXPECT_DOUBLE_EQ(r.ElecConsumption(), 0);
    EXPECT_DOUBLE_EQ(r.ElecConsumptionPct(), 3);
    EXPECT_TRUE(u.GetCalcChanged());
}

TEST_F(RejectionUnitEditor, AVanishedCarrierFallsBackToTheFirstAndCaptionsFollowTheChoice)
{
    TEnergyPlant& u = AddRejection("Cooler");
    // The unknown id is set before the editor opens, so the fallback is tested while the unit is
    // being loaded.
    u.RejectionData().SetFuelID(987654);
    auto* f = Open<TEUBlowOff>(&u);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cboEnergyTypes->currentIndex(), 0);
    // Storing shows that the fallback reaches the unit's data and is not just what the combo box
    // displays.
    Store(f);
    EXPECT_EQ(u.RejectionData().FuelID(), f->FEnergyTypeDM->EnergyTypes().at(0).Id);
    f->cboEnergyTypes->setCurrentIndex(2);
    // The change handler is called directly after the index is set, and the caption is checked
    // against the newly chosen carrier.
    f->FEnergyTypeDM->repEnergyTypePropertiesChange(f->cboEnergyTypes);
    const QString name = f->FEnergyTypeDM->EnergyTypes().at(2).Name;
    EXPECT_EQ(f->laCapacity->text(), name + " rejection capacity");
}

TEST_F(RejectionUnitEditor, UnitFilesRoundTripAndADemandFileIsRefused)
{
    TEnergyPlant& u = AddRejection("Cooler");
    auto* f = Open<TEUBlowOff>(&u);
    ASSERT_NE(f, nullptr);
    f->vBlowOffCap->setValue(7.25);
    f->vOwnElecDemand->setValue(2);
    Store(f);
    const QString eun = FDir + "/cooler.eun";
    FChoose = eun;
    f->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(eun));

    TKVSubData& units = *Alt().SubDataById(600);
    // Taken before loading because the count is also the index of the next item: with three units
    // at 0 to 2, the loaded one is expected at 3.
    const int32_t before = units.SubData().Count();
    TEnergyUnitBase* node = UnitsNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->FileExt, "eun");
    node->LoadItemClick();
    EXPECT_TRUE(FShown.isEmpty()) << FShown.join('\n').toStdString();
    ASSERT_EQ(units.SubData().Count(), before + 1);
    auto* copy = dynamic_cast<TEnergyPlant*>(units.SubData().Items(before).BaseData());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->EnergyPlantType(), eptRejection);
    EXPECT_FLOAT_EQ(copy->RejectionData().BlowOffCapacity(), 7.25f);
    EXPECT_DOUBLE_EQ(copy->RejectionData().ElecConsumptionPct(), 2);
    // The copy joins the plant its original is still in, so it needs an id of its own.
    EXPECT_NE(copy->UniqueID(), u.UniqueID());

    // A demand saved to a file of its own is no unit.
    TKVSubData* demands = Alt().SubDataById(500);
    ASSERT_NE(demands, nullptr);
    ASSERT_GT(demands->SubData().Count(), 0);
    Click(&demands->SubData().Items(0));
    auto* demandForm = dynamic_cast<TKVBaseForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(demandForm, nullptr);
    // The demand gets the units' extension on purpose, so the refusal has to come from the content
    // and not from the file name.
    const QString ede = FDir + "/demand.eun";
    FChoose = ede;
    demandForm->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(ede));
    const int32_t nowUnits = units.SubData().Count();
    const int32_t nowDemands = demands->SubData().Count();
    // The node's form is fetched again, since clicking the demand has moved the selection away
    // from the units.
    node = UnitsNode();
    ASSERT_NE(node, nullptr);
    // Cleared so that the comparison below sees just the messages of this load and would fail on a
    // second one.
    FShown.clear();
    node->LoadItemClick();
    EXPECT_EQ(FShown, QStringList{QLatin1String(LoadedDataMismatchText)});
    // Both places are counted, as a refused demand must turn up neither among the units nor among
    // the demands.
    EXPECT_EQ(units.SubData().Count(), nowUnits);
    EXPECT_EQ(demands->SubData().Count(), nowDemands);
}

}  // namespace
}  // namespace kx
