// The unit update service: a carrier's new user unit name, and its switch between a
// user unit and a built-in unit, reach the marked unit texts of the items bound to it
// and the power units of the power-curve cells that use it.
#include "sites/KXPropertyAttributes.h"
#include "sites/UnitUpdateService.h"
#include "tests/sites/SitesFixture.h"

namespace kx::test {

// Items with marked unit texts as demands, transmissions and markets have them.
class TUnitTestDemand : public TPeriodRestrictedEUnitData {
    KX_STREAMED_CLASS(TUnitTestDemand)
public:
    QString DemandEUStr, PowerUnitAsStr, Comment;
    // Counts calls of the setter; the tests assign DemandEUStr directly, so their own preparations
    // are not counted.
    int32_t Writes = 0;
    void SetDemandEUStr(const QString& V)
    {
        DemandEUStr = V;
        ++Writes;
    }
};
KX_DEFINE_PERSISTENT_CLASS(TUnitTestDemand, TPeriodRestrictedEUnitData)
void TUnitTestDemand::DeclareProperties(TPropertyDecl<TUnitTestDemand>& p)
{
    using T = TUnitTestDemand;
    // With a setter declared, a write through the property goes through SetDemandEUStr and is
    // counted; PowerUnitAsStr names just its field.
    p.Prop("DemandEUStr", &T::DemandEUStr, &T::SetDemandEUStr).Marker(EnergyUnitAttr);
    p.Prop("PowerUnitAsStr", &T::PowerUnitAsStr).Marker(PowerUnitAttr);
    // No marker here: this text may hold the same letters as a unit and must still be left alone.
    p.Prop("Comment", &T::Comment);
}

class TUnitTestTransmission : public TEnergyTypeUnitData {
    KX_STREAMED_CLASS(TUnitTestTransmission)
public:
    QString CapPowerUnitStr, LossPowerUnitStr;
};
KX_DEFINE_PERSISTENT_CLASS(TUnitTestTransmission, TEnergyTypeUnitData)
void TUnitTestTransmission::DeclareProperties(TPropertyDecl<TUnitTestTransmission>& p)
{
    p.Prop("CapPowerUnitStr", &TUnitTestTransmission::CapPowerUnitStr).Marker(PowerUnitAttr);
    p.Prop("LossPowerUnitStr", &TUnitTestTransmission::LossPowerUnitStr).Marker(PowerUnitAttr);
}

class TUnitTestMarket : public TEnergyTypeUnitData {
    KX_STREAMED_CLASS(TUnitTestMarket)
public:
    QString euCO2perEnergyStr, puMaxExportCapacityAsStr;
    // Not declared as a property; the IsWholesaleMarket hook set in the fixture reads it.
    bool Wholesale = true;
};
KX_DEFINE_PERSISTENT_CLASS(TUnitTestMarket, TEnergyTypeUnitData)
void TUnitTestMarket::DeclareProperties(TPropertyDecl<TUnitTestMarket>& p)
{
    p.Prop("euCO2perEnergyStr", &TUnitTestMarket::euCO2perEnergyStr).Marker(EnergyUnitAttr);
    p.Prop("puMaxExportCapacityAsStr", &TUnitTestMarket::puMaxExportCapacityAsStr).Marker(PowerUnitAttr);
}

namespace {

// Stands in for a cell of a power curve. It records what the service writes, so a test can check
// the text and the use flag separately.
struct TTestCurveCell : IPowerCurveUnitElement {
    TTestCurveCell(const QString& U, bool Use) : Unit(U), UseUnit(Use) {}
    QString Unit;
    bool UseUnit = false;
    QString puAsString() const override { return Unit; }
    void SetpuAsString(const QString& Value) override { Unit = Value; }
    void SetUsepuAsString(bool Value) override { UseUnit = Value; }
};

// Each test gets an alternative with two fuels: Wood with the user unit "t", and Other without a
// user unit. The hooks in SitesServices lead the service to this fixture's two cells and to the
// Wholesale field of the test markets.
class UnitUpdate : public SitesProject {
protected:
    void SetUp() override
    {
        SitesProject::SetUp();
        // Item names its class by text, so the classes have to be registered before the first item
        // is created.
        for (const TClassInfo* c : {&TUnitTestDemand::StaticClassInfo(), &TUnitTestTransmission::StaticClassInfo(),
                                    &TUnitTestMarket::StaticClassInfo()})
            RegisterClass(*c);
        A = AddAlternative();
        Wood = &AddFuel(A, "Wood chips");
        Wood->SetUseUserUnit(true);
        Wood->SetUnitName("t");
        Other = &AddFuel(A, "Gas");
        // A fuel enters the fuels object's list at a refresh; without this call Wood and Other
        // would be as unknown to it as the late fuel in the last test.
        A.Refresh();
        // The lambda captures the fixture and hands out its cells for Wood's id alone, so a change
        // to another fuel cannot reach them.
        SitesServices().ForEachPowerCurveElementOfFuel = [this](uint32_t FuelId, const auto& Visit) {
            if (FuelId != Wood->UniqueID()) return;
            for (TTestCurveCell* c : {&CellUpper, &CellLower}) Visit(*c);
        };
        // The cast is unchecked: an item passed to this hook has to be a TUnitTestMarket, which is
        // why the tests put that class under ridPriorityPeriodsCalc.
        SitesServices().IsWholesaleMarket = [](const TKVBaseData* M) {
            return static_cast<const TUnitTestMarket*>(M)->Wholesale;
        };
    }
    // Creates an item under the given folder and binds it to a fuel by id. T and Class must name
    // the same class, because the cast from the base data is not checked.
    template <class T>
    T& Item(int32_t BaseId, const char* Class, const QString& Name, uint32_t FuelId)
    {
        auto& item = *static_cast<T*>(AddItemNode(A, BaseId, Class, Name).BaseData());
        item.SetFuelId(FuelId);
        return item;
    }

    TSitesAlt A;
    TFuels* Wood = nullptr;
    TFuels* Other = nullptr;
    // The two cells differ just in the case of the letter, which shows whether a comparison is
    // exact or ignores case.
    TTestCurveCell CellUpper{"T/h", true};
    TTestCurveCell CellLower{"t/h", true};
};

TEST_F(UnitUpdate, RenamedUserUnitReachesMatchingTexts)
{
    auto& d = Item<TUnitTestDemand>(ridDemandCalc, "TUnitTestDemand", "Heat", Wood->UniqueID());
    // The capital T still matches the unit "t": property texts are compared without regard to
    // case, unlike the cells.
    d.DemandEUStr = "T";
    // A power unit is the unit name followed by "/h", so the rename has to turn "t/h" into
    // "ton/h".
    d.PowerUnitAsStr = "t/h";
    d.Comment = "t";
    auto& g = Item<TUnitTestDemand>(ridDemandCalc, "TUnitTestDemand", "Gas demand", Other->UniqueID());
    g.DemandEUStr = "t";
    auto& m = Item<TUnitTestMarket>(ridPriorityPeriodsCalc, "TUnitTestMarket", "Chips market", Wood->UniqueID());
    m.euCO2perEnergyStr = "kWh";

    // The rename takes effect inside the setter, with no store and update pair around it as a
    // change of the unit kind needs.
    Wood->SetUnitName("ton");
    EXPECT_EQ(d.DemandEUStr, "ton");
    EXPECT_EQ(d.PowerUnitAsStr, "ton/h");
    EXPECT_EQ(d.Comment, "t");              // not a unit text
    EXPECT_EQ(g.DemandEUStr, "t");          // another carrier
    EXPECT_EQ(m.euCO2perEnergyStr, "kWh");  // names another unit
    EXPECT_EQ(CellUpper.Unit, "T/h");       // cells compare exactly
    EXPECT_EQ(CellLower.Unit, "ton/h");
    EXPECT_EQ(d.Writes, 1);  // through the setter, only where it changes

    // A carrier without user unit keeps its users' texts.
    Other->SetUnitName("m3");
    EXPECT_EQ(g.DemandEUStr, "t");
}

TEST_F(UnitUpdate, SwitchToBuiltInUnitRenamesOnlyTheOldUserUnit)
{
    auto& tr = Item<TUnitTestTransmission>(ridTransmissionCalc, "TUnitTestTransmission", "Line", Wood->UniqueID());
    // Already a built-in unit and not the old "t/h", so the switch must leave it as it is.
    tr.CapPowerUnitStr = "kW";
    tr.LossPowerUnitStr = "t/h";
    auto& st = Item<TUnitTestDemand>(ridStorageDataCalc, "TUnitTestDemand", "Silo", Wood->UniqueID());
    st.DemandEUStr = "T";
    // The stored settings are what UpdateIfChangedUnitSettings compares with, so they must be
    // taken before the first change. The unit kind and the new energy unit are both set before the
    // update, which then sees the final state.
    Wood->StoreUnitSettings();
    Wood->SetUseUserUnit(false);
    Wood->SeteuFuelEnergyStr("MWh");
    Wood->UpdateIfChangedUnitSettings();
    EXPECT_EQ(tr.CapPowerUnitStr, "kW");
    // The energy unit MWh gives the power unit MW, not "MWh/h": built-in units have their own
    // power names, where user units get "/h" added.
    EXPECT_EQ(tr.LossPowerUnitStr, "MW");
    EXPECT_EQ(st.DemandEUStr, "MWh");
    EXPECT_EQ(CellLower.Unit, "MW");
    EXPECT_TRUE(CellLower.UseUnit);
    EXPECT_EQ(CellUpper.Unit, "T/h");
    const QStringList msgs = DialogMessages();
    // ASSERT ends the test here if the count is wrong, so the index 0 used below exists.
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(
        msgs[0].startsWith("Wood chips has been changed unit definition type between \"other\" and \"in-built\""))
        << msgs[0].toStdString();
    EXPECT_EQ(THeadlessDialogs::Requests()[0].AType, mtInformation);

    // Without a change of the unit kind the editor's check does nothing.
    THeadlessDialogs::Clear();
    Wood->StoreUnitSettings();
    Wood->UpdateIfChangedUnitSettings();
    EXPECT_TRUE(DialogMessages().isEmpty());
}

TEST_F(UnitUpdate, SwitchToUserUnitOverwritesEveryMarkedText)
{
    Wood->SetUseUserUnit(false);
    // The name is set while the user unit is off, so this rename touches no texts; it just
    // prepares the name for the switch.
    Wood->SetUnitName("bale");
    auto& d = Item<TUnitTestDemand>(ridDemandCalc, "TUnitTestDemand", "Heat", Wood->UniqueID());
    // GJ and kW match neither the old nor the new unit. In this direction the old text is not
    // compared, since a built-in unit no longer fits a carrier measured in bales.
    d.DemandEUStr = "GJ";
    d.PowerUnitAsStr = "kW";
    auto& wholesale = Item<TUnitTestMarket>(ridPriorityPeriodsCalc, "TUnitTestMarket", "Spot", Wood->UniqueID());
    wholesale.euCO2perEnergyStr = "MWh";
    auto& regulating = Item<TUnitTestMarket>(ridPriorityPeriodsCalc, "TUnitTestMarket", "Reserve", Wood->UniqueID());
    regulating.Wholesale = false;
    regulating.euCO2perEnergyStr = "MWh";

    Wood->StoreUnitSettings();
    Wood->SetUseUserUnit(true);
    Wood->UpdateIfChangedUnitSettings();
    EXPECT_EQ(d.DemandEUStr, "bale");
    EXPECT_EQ(d.PowerUnitAsStr, "bale/h");
    EXPECT_EQ(wholesale.euCO2perEnergyStr, "bale");
    // This text was empty before the switch; empty marked texts are filled as well.
    EXPECT_EQ(wholesale.puMaxExportCapacityAsStr, "bale/h");
    EXPECT_EQ(regulating.euCO2perEnergyStr, "MWh");  // only wholesale markets are visited
    EXPECT_EQ(CellUpper.Unit, "bale/h");
    // The switch to a user unit clears the flag, while the switch to a built-in unit leaves it
    // true.
    EXPECT_FALSE(CellUpper.UseUnit);
}

TEST_F(UnitUpdate, NothingHappensForACarrierTheFuelsObjectDoesNotKnow)
{
    TFuels& late = AddFuel(A, "Late");  // not in the list until the next refresh
    late.SetUseUserUnit(true);
    late.SetUnitName("t");
    // The item is bound to the right id and its text matches the old unit, so the missing entry in
    // the fuels object's list is the one thing that stops the rename.
    auto& d = Item<TUnitTestDemand>(ridDemandCalc, "TUnitTestDemand", "Heat", late.UniqueID());
    d.DemandEUStr = "t";
    late.SetUnitName("kg");
    EXPECT_EQ(d.DemandEUStr, "t");
    // Two of the three declared properties carry a unit marker; this shows that the class is able
    // to take part and that the unchanged text is not due to missing markers.
    EXPECT_EQ(MarkedUnitStringProperties(TUnitTestDemand::StaticClassInfo()).size(), 2u);
}

}  // namespace
}  // namespace kx::test
