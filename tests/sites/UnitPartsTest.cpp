// The small shared pieces of the units: the kinds of units and rejection units with
// their names, groups and forms, the charging options of electric-car storages, and
// the rejection part with its change flag and stored form.
#include "sites/ECUsDatatypes.h"
#include "sites/RejectionData.h"
#include "sites/StStorageInletOutletInterface.h"
#include "tests/sites/SitesFixture.h"

namespace kx::test {
namespace {

// One table feeds three lookups that take a kind's number, so a new kind needs its name, group and
// form agreed in one row. The last two rows are numbers with no kind, one past the known kinds and
// one below zero; both must come back with a text instead of failing.
TEST(UnitTypeNames, TableOfKindsGroupsAndForms)
{
    struct TKindRow {
        int32_t Type;
        const char* Name;
        int32_t Group;
        int32_t Form;
    };
    const TKindRow rows[] = {
        {puCHP, "CHP", 0, 0},
        {puBoiler, "Boiler", 0, 0},
        {puElecboiler, "Electric Boiler", 0, 0},
        {puAbsorpCool, "Absorption Chiller", 1, 0},
        {puElectricalCool, "Electrical Chiller", 1, 0},
        {puUserDefined, "User Defined", 0, 0},
        {puHeatExchanger, "Heat Exchanger", 0, 0},
        {puWindfarm, "Wind Farm", 2, 0},
        {puSolarCollector, "Flat Plate Solar Collector", 2, 100},
        {puSolarPV, "Photovoltaic", 2, 101},
        {puTubeSolarCollector, "Evacuated Tube Solar Collector", 2, 102},
        {puElHeatPump, "Electric Heat Pump", 2, 0},
        {puElectrolyzer, "Electrolyzer", 2, 0},
        {puFuelConsumer, "Fuel Consumer", 0, 0},
        {14, "<Not defined>", 3, 0},
        {-1, "<Not defined>", 3, 0},
    };
    for (const TKindRow& r : rows) {
        // The streamed number names the failing row, since the loop reports the same source line
        // for each of them.
        EXPECT_EQ(ProductionUnitTypeName(r.Type), r.Name) << r.Type;
        EXPECT_EQ(ProductionUnitTypeGroup(r.Type), r.Group) << r.Type;
        EXPECT_EQ(ProductionUnitTypeFormID(r.Type), r.Form) << r.Type;
    }
    // EnumInfo yields the identifier itself, unlike the display name "Fuel Consumer" in the table.
    EXPECT_EQ(EnumInfo<TProductionUnitType>().Name(puFuelConsumer), "puFuelConsumer");
    // The fifth entry lets the loop run one step past the four real groups, so index 4 covers the
    // upper end and the check on -1 the lower one.
    const QStringList groups{"General", "Chillers", "Electric Units", "Rejection Units", "<Undefined>"};
    for (int32_t g = 0; g < groups.size(); ++g) EXPECT_EQ(ProductionUnitGroupName(g), groups[g]);
    EXPECT_EQ(ProductionUnitGroupName(-1), "<Undefined>");
    EXPECT_EQ(RejectionTypeName(0), "Heat rejection");
    EXPECT_EQ(RejectionTypeName(1), "Cooling rejection");
    EXPECT_EQ(RejectionTypeName(2), "Process heat rejection");
    EXPECT_EQ(RejectionTypeName(3), "<Undefined>");
    EXPECT_EQ(RejectionTypeFormID(0), 20);
    EXPECT_EQ(RejectionTypeFormID(1), 21);
    EXPECT_EQ(RejectionTypeFormID(2), 23);
    // Form 0 is also what known kinds such as puCHP return above, so a 0 alone does not tell an
    // unknown number from a kind without a form of its own.
    EXPECT_EQ(RejectionTypeFormID(3), 0);
}

TEST(ChargingRestrictionTexts, NamesAndReadingBackFromText)
{
    EXPECT_EQ(ChargingRestrictionNames(),
              (QStringList{"None", "On/Off", "Depending on driving demand", "Depending on time series"}));
    EXPECT_EQ(ChargingRestrictionFromText("on/off"), crOutflowOnOff);
    // Case, the closing colon and the blank are all disregarded, so a label's text can be read
    // back as it stands.
    EXPECT_EQ(ChargingRestrictionFromText("DEPENDING ON TIME SERIES: "), crTimeSeries);
    EXPECT_EQ(ChargingRestrictionFromText(ChargingRestrictionDescription(crOutflowLinear)), crOutflowLinear);
    EXPECT_EQ(ChargingRestrictionFromText("none"), crNone);
    // A text that matches nothing gives kNoChargingRestriction, while "none" is a real match and
    // gives crNone.
    EXPECT_EQ(ChargingRestrictionFromText("sometimes"), kNoChargingRestriction);
}

TEST(RejectionPart, DefaultsConsumptionInForceAndChangeFlag)
{
    TRejectionData r;
    EXPECT_EQ(r.FuelID(), 100u);
    EXPECT_EQ(r.ElecInputID(), 103u);
    EXPECT_EQ(r.ElecStateType(), estPct);
    EXPECT_FALSE(r.HasElConsumption());
    EXPECT_FALSE(r.Lchanged());

    // Storing an amount raises the flag even while estPct leaves that amount out of force.
    r.SetElecConsumption(5);
    EXPECT_TRUE(r.Lchanged());
    EXPECT_FALSE(r.HasElConsumption());  // the percentage is in force
    // The 5 stored earlier comes into force through the type alone; it is not set again.
    r.SetElecStateType(estFixed);
    EXPECT_TRUE(r.HasElConsumption());

    r.SetBlowOffCapacity(2.5f);
    // Clearing the flag first makes the next check depend on the repeated 2.5 alone.
    r.SetLchanged(false);
    r.SetBlowOffCapacity(2.5f);
    EXPECT_FALSE(r.Lchanged());
    // NaN differs from 2.5, but a test of the form "difference above a tolerance" is false for NaN
    // and would miss this change.
    r.SetBlowOffCapacity(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(r.Lchanged());
}

TEST(RejectionPart, CopyAndStoredForm)
{
    TKVBaseData owner;
    TRejectionData r(&owner);
    r.SetElecStateType(estFixed);
    r.SetElecConsumption(12.5);
    r.SetElecConsumptionPct(3);
    r.SetBlowOffCapacity(0.1f);
    r.SetRejectionPowerUnitStr("kW");
    r.SetElecConsPowerUnitStr("MW");
    r.SetDemandType(dtCooling);
    r.SetFuelID(102);
    r.SetElecInputID(555);

    THeatBlowOffData copy;
    // The target is a THeatBlowOffData and the source a TRejectionData, so Assign has to work
    // across the two classes.
    copy.Assign(r);
    EXPECT_EQ(copy.DataOwner(), nullptr);  // the owner is not copied, nor the flag
    EXPECT_FALSE(copy.Lchanged());
    EXPECT_EQ(copy.ElecConsumption(), 12.5);
    EXPECT_EQ(copy.FuelID(), 102u);
    EXPECT_EQ(copy.RejectionPowerUnit(), KXConvType("kW"));
    // Assigning to a class that cannot take the part's values must throw, not pass silently.
    EXPECT_THROW(owner.Assign(r), Exception);

    const QByteArray bytes = StreamedBytes(r);
    EXPECT_FALSE(bytes.contains("BlowOffPowerUnit"));
    // The byte after the name is part of the search, so a longer property name that merely begins
    // with ElecPowerUnit does not match.
    EXPECT_FALSE(bytes.contains("ElecPowerUnit\x07"));
    // A fresh object starts with estPct and input 103, so the values checked below can come from
    // the stream alone.
    TRejectionData back;
    ReadStreamedInto(bytes, back);
    EXPECT_EQ(back.ElecStateType(), estFixed);
    // The percentage is kept in the stream although estFixed is the type in force.
    EXPECT_EQ(back.ElecConsumptionPct(), 3);
    EXPECT_EQ(back.BlowOffCapacity(), 0.1f);  // single precision kept through the stream
    EXPECT_EQ(back.ElecConsPowerUnitStr(), "MW");
    EXPECT_EQ(back.DemandType(), dtCooling);
    EXPECT_EQ(back.ElecInputID(), 555u);
}

}  // namespace
}  // namespace kx::test
