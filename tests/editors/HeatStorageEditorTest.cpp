// The heat-store unit editor in the started program: entries are stored and reopened
// equal through the data window (a temperature with the local decimal comma is a number, anything else a formula
// with a tab for the decimal mark); the previews work on a copy, so looking at the unit
// or leaving a field changes nothing until the store; the proposed height and the two
// geometry corrections.
#include "editors/ui/EUHeatStorage.h"
#include "foundation/axsDialogs.h"
#include "tests/editors/ElectricUnitEditorsFixture.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>

namespace kx {
namespace {

// Extends the editor fixture with a recorder for the program's messages and a helper that adds a
// heat store. Tests compare FShown with the messages they expect, so an unexpected message fails
// them as well.
class HeatStorageEditor : public test::ElectricUnitEditors {
protected:
    void SetUp() override
    {
        ElectricUnitEditors::SetUp();
        // The hook is global and the new handler holds a pointer to this fixture, so the former
        // one is kept and put back in TearDown before the fixture goes away.
        FSavedDlg = OnShowMsgDlgForm;
        OnShowMsgDlgForm = [this](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
            FShown << Msg;
            // The handler answers OK at once, so no dialog waits for a user.
            return mrOk;
        };
    }
    void TearDown() override
    {
        OnShowMsgDlgForm = FSavedDlg;
        ElectricUnitEditors::TearDown();
    }
    // Adds a heat store of volume 1000 and utilization 90 to the units of the project. The tests
    // rely on these two numbers as the values from before an edit.
    TEnergyPlant& AddStore(const QString& Name)
    {
        TKVSubData& units = *Alt().SubDataById(600);
        auto& u = examples::NewItem<TEnergyPlant>(Alt(), units, 1, "TEnergyPlant", Name);
        EXPECT_EQ(u.EnergyPlantType(), eptHeatStorage);
        // The form class name on the tree node decides which editor the data window opens for the
        // unit.
        Alt().GetSubData(&u)->FormClassName = QStringLiteral("TEUHeatStorage");
        u.SetStorageVolume(1000);
        u.SetStorageUtilization(90);
        return u;
    }
    decltype(OnShowMsgDlgForm) FSavedDlg;
    QStringList FShown;
};

TEST_F(HeatStorageEditor, EntriesAreStoredAndReopenedEqualUnderADecimalComma)
{
    SetFormatSettings(TFormatSettings::DaDK());
    TEnergyPlant& u = AddStore("Store");
    auto* f = Open<TEUHeatStorage>(&u);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->vVolume->value(), 1000);
    EXPECT_EQ(f->tempTopTextEdit->text(), "90,00");
    // isVisibleTo asks whether the group would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_FALSE(f->lossGroupBox->isVisibleTo(f));
    f->vVolume->setValue(1500);
    f->vStorageUtilization->setValue(80);
    f->tempTopTextEdit->setText("92,5");
    f->tempBottomTextEdit->setText("Tout*0,5+40");
    f->includeLossCheckBox->setChecked(true);
    // setChecked raises no click, so the handler that reacts to the user's click is called
    // directly.
    f->includeLossCheckBoxClick();
    f->isoThickMaskEdit->setValue(250);
    f->heatConMaskEdit->setValue(0.04);
    f->ambConstCurrencyEdit->setValue(12.5);
    f->userDefinedLossheckBox->setChecked(true);
    f->formulaFullStorageTextEdit->setText("V*0,001");
    Store(f);
    const THeatStorageData& h = u.HeatStorageData();
    EXPECT_FLOAT_EQ(u.GetStorageVolume(), 1500);
    EXPECT_FLOAT_EQ(u.GetStorageUtilization(), 80);
    EXPECT_FALSE(h.UseTempTopEx());
    // "92,5" reads as a number under the decimal comma and ends up in the numeric field with the
    // formula flag off. The bottom entry contains a name and an operator, so it is kept as text.
    EXPECT_FLOAT_EQ(h.GetTempTop(), 92.5f);
    EXPECT_TRUE(h.UseTempBottomEx());
    EXPECT_EQ(h.GetTempBottomEx(), "Tout*0\t5+40");
    EXPECT_TRUE(h.IncludeLoss());
    EXPECT_FLOAT_EQ(h.IsolationThichness(), 250);
    EXPECT_FLOAT_EQ(h.ThermalConductivity(), 0.04f);
    EXPECT_FLOAT_EQ(h.AmbientTemperature(), 12.5f);
    EXPECT_FALSE(h.UseAmbientTemperatureWeather());
    EXPECT_TRUE(h.UserDefinedLossFormulars());
    EXPECT_EQ(h.FormularFullStorage(), "V*0\t001");
    EXPECT_TRUE(u.GetCalcChanged());

    // The data window keeps one editor: another unit in between refills every field.
    TEnergyPlant& other = AddStore("Other");
    // Opening the second store goes through the same form object, which is why the old pointer f
    // can be read next. It must show the bottom temperature of the new store, 50, and not the
    // formula of the first.
    ASSERT_NE(Open<TEUHeatStorage>(&other), nullptr);
    EXPECT_EQ(f->tempBottomTextEdit->text(), "50,00");
    Leave();
    auto* g = Open<TEUHeatStorage>(&u);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vVolume->value(), 1500);
    // A number comes back in the display format with two decimals, "92,5" as "92,50"; a formula
    // comes back as it was typed, its tab turned into the comma again.
    EXPECT_EQ(g->tempTopTextEdit->text(), "92,50");
    EXPECT_EQ(g->tempBottomTextEdit->text(), "Tout*0,5+40");
    EXPECT_TRUE(g->lossGroupBox->isVisibleTo(g));
    EXPECT_EQ(g->isoThickMaskEdit->value(), 250);
    EXPECT_EQ(g->formulaFullStorageTextEdit->text(), "V*0,001");
    EXPECT_TRUE(g->formulaFullStorageTextEdit->isEnabled());
}

TEST_F(HeatStorageEditor, LookingAndLeavingAFieldChangeNothingUntilTheStore)
{
    TEnergyPlant& u = AddStore("Store");
    // Adding the store and setting its values may have marked it as changed. With both flags
    // cleared, a flag found set later can come only from the editor.
    u.SetCalcChanged(false);
    u.SetChanged(false);
    auto* f = Open<TEUHeatStorage>(&u);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(u.GetCalcChanged()) << "loading stores nothing";
    f->vVolume->setValue(2000);
    f->tempTopTextEdit->setText("x+1");
    // Leaving the volume field and checking the formula are the two steps that could leak an entry
    // into the unit. The assertions look at the unit first, then at the working copy, which must
    // have taken both entries.
    f->vVolumeExit();
    f->checkTempTopButtonClick();
    EXPECT_EQ(FShown, QStringList{"Formula ok !"});
    EXPECT_FLOAT_EQ(u.GetStorageVolume(), 1000);
    EXPECT_FALSE(u.HeatStorageData().UseTempTopEx());
    EXPECT_FALSE(u.GetCalcChanged());
    ASSERT_NE(f->WorkingCopy(), nullptr);
    EXPECT_EQ(f->WorkingCopy()->UniqueID(), 1u);
    EXPECT_FLOAT_EQ(f->WorkingCopy()->GetStorageVolume(), 2000);
    EXPECT_EQ(f->WorkingCopy()->HeatStorageData().GetTempTopEx(), "x+1");
    // The shown capacity belongs to the copy with volume 2000, not to the unit that still has
    // 1000.
    EXPECT_DOUBLE_EQ(f->vUsableCap->value(),
                     f->WorkingCopy()->HeatStorageData().StorageCapacity(0, false));
}

TEST_F(HeatStorageEditor, HeightIsProposedAndGeometryIsCorrected)
{
    TEnergyPlant& u = AddStore("Store");
    auto* f = Open<TEUHeatStorage>(&u);
    ASSERT_NE(f, nullptr);
    f->includeLossCheckBox->setChecked(true);
    f->includeLossCheckBoxClick();
    // The height was not entered; switching the losses on proposes it for the store of volume
    // 1000.
    EXPECT_DOUBLE_EQ(f->heightMaskEdit->value(), 14.2);
    EXPECT_TRUE(f->lossGroupBox->isVisibleTo(f));

    // Entered is typed into the height field, Kept is what must stand there after the handler has
    // run, and Message tells whether the user is told. An entry of 0.3 becomes 1 with a message,
    // while 6.5 stays without one.
    struct Case { double Entered; double Kept; bool Message; };
    for (const Case& c : {Case{0.3, 1, true}, Case{-2, -2, false}, Case{-5, 1, true}, Case{6.5, 6.5, false}}) {
        // The list is emptied for each entry, or a message of the former one would count for the
        // next.
        FShown.clear();
        f->heightMaskEdit->setValue(c.Entered);
        f->heightMaskEditPropertiesChange();
        EXPECT_DOUBLE_EQ(f->heightMaskEdit->value(), c.Kept) << c.Entered;
        EXPECT_EQ(FShown, c.Message ? QStringList{"Storage Height has to be greater than 0"} : QStringList{}) << c.Entered;
    }
    FShown.clear();
    f->isoThickMaskEdit->setValue(0.4);
    f->isoThickMaskEditPropertiesEditValueChanged();
    EXPECT_DOUBLE_EQ(f->isoThickMaskEdit->value(), 100);
    EXPECT_EQ(FShown, QStringList{"Storage Insulation Thickness has to be greater than 0"});

    // A height once given is not proposed again.
    Store(f);
    // After the store, 7 stands for a height the user gave. Running the losses handler again must
    // leave it alone; a new proposal would overwrite it.
    f->heightMaskEdit->setValue(7);
    f->includeLossCheckBoxClick();
    EXPECT_DOUBLE_EQ(f->heightMaskEdit->value(), 7);
}

}  // namespace
}  // namespace kx
