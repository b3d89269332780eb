// How a carrier measures its quantities: the registered units it relies on, the
// computed unit reads of built-in and user units, the scale factors of other items'
// unit texts, and the validation of the unit settings.
#include "tests/sites/SitesFixture.h"

namespace kx::test {
namespace {

class FuelUnits : public SitesProject {};

TEST_F(FuelUnits, RegisteredEnergyAndPowerFactors)
{
    struct TFactorRow {
        const char* Unit;
        double Factor;
    };
    // The factors to the family's base unit (MWh, MW) exactly as the fuel relies on them.
    const TFactorRow energy[] = {{"kWh", 0.001},
                                 {"MWh", 1},
                                 {"MMBtu", 0.2930710386613453},
                                 {"MBtu", 0.0002930710386613453},
                                 {"Btu", 2.930710386613453e-7},
                                 {"TJ", 277.77777777777777},
                                 {"GJ", 0.2777777777777778},
                                 {"MJ", 0.0002777777777777778},
                                 {"GCal", 1.1630003081950817},
                                 {"Ton-Hour", 0.003516},
                                 {"lb", 2.843e-4}};
    const TFactorRow power[] = {{"kW", 0.001},
                                {"MW", 1},
                                {"MMBtu/h", 0.2930710386613453},
                                {"MBtu/h", 0.0002930710386613453},
                                {"MJ/s", 1},
                                {"kJ/s", 0.001},
                                {"Ton", 0.003516},
                                {"lb/h", 2.843e-4}};
    for (const TFactorRow& r : energy) EXPECT_EQ(Convert(1, KXConvType(r.Unit), KXConvType("MWh")), r.Factor) << r.Unit;
    for (const TFactorRow& r : power) EXPECT_EQ(Convert(1, KXConvType(r.Unit), KXConvType("MW")), r.Factor) << r.Unit;
    // One MMBtu is 1/3.412142 MWh, to the last bit.
    EXPECT_EQ(Convert(1, KXConvType("MMBtu"), KXConvType("MWh")), 1 / 3.412142);

    const std::pair<const char*, const char*> powerOf[] = {
        {"kWh", "kW"},  {"MWh", "MW"},  {"Btu", "MBtu/h"}, {"MBtu", "MBtu/h"}, {"MMBtu", "MMBtu/h"}, {"MJ", "MJ/s"},
        {"GJ", "MJ/s"}, {"TJ", "MJ/s"}, {"GCal", "kJ/s"},  {"lb", "lb/h"},     {"Ton-Hour", "Ton"},  {"t", ""}};
    for (const auto& [e, p] : powerOf) EXPECT_EQ(PowerUnitOfEnergyUnit(e), p) << e;
}

TEST_F(FuelUnits, ScaleFactorsOfUserFurtherAndRegisteredUnits)
{
    TSitesAlt a = AddAlternative();
    TFuels& wood = AddFuel(a, "Wood chips");
    wood.SetUseUserUnit(true);
    wood.SetUnitName("t");
    wood.SetHeatValueChecked(true);
    wood.SetThermalValue(3.5f);
    wood.SeteuHeatUnitStr("MWh");
    wood.SeteuReportUnitStr("MWh");
    auto more = std::make_unique<TFuelUnitCollection>();
    TFuelUnitItem& kg = more->Add();
    kg.NameStr = "kg";
    kg.Value = 1000;
    wood.SetMoreUnits(std::move(more));

    EXPECT_DOUBLE_EQ(wood.GetEnergyUnitScaleFactor("t"), 3.5);
    EXPECT_DOUBLE_EQ(wood.GetEnergyUnitScaleFactor("kg"), 0.0035);
    EXPECT_DOUBLE_EQ(wood.GetPowerUnitScaleFactor("t/h"), 3.5);
    EXPECT_DOUBLE_EQ(wood.GetPowerUnitScaleFactor("kg/h"), 0.0035);
    EXPECT_DOUBLE_EQ(wood.GetEnergyUnitScaleFactor("kWh"), 0.001);  // registered units convert to the report unit
    EXPECT_EQ(wood.PowerUnitStr(), "t/h");
    EXPECT_EQ(wood.ThermalValueprUnitStr(), "MWh/t");

    TFuels& gas = AddFuel(a, "Gas");
    EXPECT_EQ(gas.GetUnitName(), "MWh");
    EXPECT_DOUBLE_EQ(gas.GetEnergyUnitScaleFactor("kWh"), 0.001);
    EXPECT_DOUBLE_EQ(gas.GetPowerUnitScaleFactor("kW"), 0.001);
    EXPECT_DOUBLE_EQ(gas.GetEnergyUnitScaleFactor("GJ"), 0.2777777777777778);
    EXPECT_DOUBLE_EQ(gas.getFacPowerToEnergy(), 1);
    gas.SeteuFuelEnergyStr("kWh");
    EXPECT_EQ(gas.puFuelEnergyStr(), "kW");
    EXPECT_DOUBLE_EQ(gas.getFacPowerToEnergy(), 1);
    EXPECT_DOUBLE_EQ(gas.GetEnergyUnitScaleFactor("MWh"), 1000);

    // An unknown text fails in the conversion, which says so and counts 0.
    EXPECT_EQ(gas.GetEnergyUnitScaleFactor("barrels"), 0);
    ASSERT_EQ(DialogMessages().size(), 1);
    EXPECT_TRUE(DialogMessages()[0].startsWith("Conversion error:"));
}

// The factor from a power to an energy per step is kept by the thread for its unit
// texts: it follows every change of the fuel's units (also between two fuels asked in
// turn), and a failed conversion is reported at every ask, not kept.
TEST_F(FuelUnits, PowerToEnergyFactorFollowsTheUnitTexts)
{
    TSitesAlt a = AddAlternative();
    TFuels& wood = AddFuel(a, "Wood chips");
    TFuels& gas = AddFuel(a, "Gas");
    wood.SetUseUserUnit(true);
    wood.SetUnitName("t");
    wood.SetHeatValueChecked(true);
    wood.SetThermalValue(3.5f);
    wood.SeteuHeatUnitStr("MWh");
    const struct {
        const char* Report;
        double Factor;  // MW over one hour in the report unit
    } rows[] = {{"kWh", 1000}, {"MWh", 1}, {"GJ", 3.6}, {"kWh", 1000}};
    for (const auto& r : rows) {
        wood.SeteuReportUnitStr(r.Report);
        EXPECT_DOUBLE_EQ(wood.getFacPowerToEnergy(), r.Factor) << r.Report;
        EXPECT_DOUBLE_EQ(gas.getFacPowerToEnergy(), 1) << r.Report;
    }
    EXPECT_TRUE(DialogMessages().empty());

    gas.SeteuFuelEnergyStr("barrels");
    EXPECT_EQ(gas.getFacPowerToEnergy(), 0);
    const size_t once = DialogMessages().size();
    EXPECT_GT(once, 0u);
    EXPECT_EQ(gas.getFacPowerToEnergy(), 0);
    EXPECT_EQ(DialogMessages().size(), 2 * once);
    gas.SeteuFuelEnergyStr("MWh");
    EXPECT_DOUBLE_EQ(gas.getFacPowerToEnergy(), 1);
}

// A further unit whose size is still 0 gives no infinite factor to the items that use
// it, and the carrier's validation names it.
TEST_F(FuelUnits, FurtherUnitWithoutValue)
{
    TSitesAlt a = AddAlternative();
    TFuels& wood = AddFuel(a, "Wood chips");
    wood.SetUseUserUnit(true);
    wood.SetUnitName("t");
    wood.SetHeatValueChecked(true);
    wood.SetThermalValue(3.5f);
    wood.SeteuHeatUnitStr("MWh");
    auto more = std::make_unique<TFuelUnitCollection>();
    more->Add().NameStr = "bag";
    wood.SetMoreUnits(std::move(more));
    EXPECT_EQ(wood.GetEnergyUnitScaleFactor("bag"), 0);
    EXPECT_EQ(wood.GetPowerUnitScaleFactor("bag/h"), 0);
    EXPECT_EQ(wood.GetStatus(), stError);
    EXPECT_EQ(wood.ErrorList().last(), "Wood chips: The value of the unit must exceed 0 \"bag\"");
    wood.MoreUnits().GetItems(0).Value = 50;
    EXPECT_DOUBLE_EQ(wood.GetEnergyUnitScaleFactor("bag"), 0.07);
    EXPECT_EQ(wood.GetStatus(), stOk);
}

TEST_F(FuelUnits, BuiltInAndUserUnitReads)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = AddFuel(a, "Oil");
    f.SetThermalValue(9.5f);
    f.SetUnitName("barrel");
    // A built-in unit: no thermal value in force, whatever is stored.
    EXPECT_FALSE(f.GetHeatValueChecked());
    EXPECT_EQ(f.GetThermalValue(), 1.0f);
    EXPECT_EQ(f.GetUnitName(), "MWh");
    EXPECT_EQ(f.GeteuReportUnitStr(), "MWh");
    EXPECT_EQ(f.GetDefaultPowerUnit(), "MW");
    TFuels back;
    ReadStreamedInto(StreamedBytes(f), back);
    EXPECT_EQ(back.StoredThermalValue(), 1.0f);  // the computed reads are what is written
    EXPECT_EQ(back.GetUserUnitString(), "MWh");

    // A user unit without thermal value is counted in the settings' fuel unit.
    Settings()->euFuelStr = "kWh";
    f.SetUseUserUnit(true);
    f.SetHeatValueChecked(false);
    f.SeteuFuelEnergyStr("GJ");
    EXPECT_EQ(f.GeteuFuelEnergyStr(), "kWh");
    EXPECT_EQ(f.GetUnitName(), "barrel");
    EXPECT_EQ(f.UIReportEUStr(), "barrel");
    EXPECT_EQ(f.GetGraphUnitStr(), "barrel");
    EXPECT_EQ(f.GraphPUStr(), "barrel/h");
    f.SetHeatValueChecked(true);
    EXPECT_EQ(f.GeteuFuelEnergyStr(), "GJ");
    EXPECT_EQ(f.GetThermalValue(), 9.5f);

    QStringList units;
    QList<int32_t> kinds;
    f.SeteuHeatUnitStr("MWh");
    auto more = std::make_unique<TFuelUnitCollection>();
    more->Add().NameStr = "liter";
    f.SetMoreUnits(std::move(more));
    EXPECT_TRUE(f.GetUnitStrings(units, kinds));
    EXPECT_EQ(units, (QStringList{"barrel", "MWh", "liter"}));
    EXPECT_EQ(kinds, (QList<int32_t>{fukUserUnit, fukHeatUnit, fukFurtherUnit}));
}

TEST_F(FuelUnits, ThermalValueStaysSinglePrecision)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = AddFuel(a, "Straw");
    f.SetUseUserUnit(true);
    f.SetUnitName("bale");
    f.SetHeatValueChecked(true);
    f.SeteuHeatUnitStr("MWh");
    f.SetThermalValue(0.1f);
    EXPECT_EQ(f.ThermalValueInSettingUnit(), double(0.1f));
    TFuels back;
    ReadStreamedInto(StreamedBytes(f), back);
    EXPECT_EQ(back.StoredThermalValue(), 0.1f);
}

TEST_F(FuelUnits, ValidationOfUnitSettingsAndFormula)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = AddFuel(a, "Pellets");
    EXPECT_EQ(f.GetStatus(), stOk);

    f.SetUseUserUnit(true);
    EXPECT_EQ(f.GetStatus(), stError);
    EXPECT_EQ(f.ErrorList().last(), "Pellets: Error, The name of the fuel unit is not filled in");

    f.SetUnitName("t");
    f.SetHeatValueChecked(true);
    f.SetThermalValue(0);
    EXPECT_EQ(f.GetStatus(), stError);
    EXPECT_EQ(f.ErrorList().last(), "Pellets: Heat value must exceed 0");

    f.SetThermalValue(4.8f);
    f.SetAdvanced(true);
    f.SetFuelInputType(fitTimesSeriesFunc);
    f.SetFuncFormular("2*(3");
    EXPECT_EQ(f.GetStatus(), stError);
    EXPECT_EQ(f.ErrorList().last(), "Pellets: Error in fuel as time series function");
    f.SetFuncFormular("2*3");
    EXPECT_EQ(f.GetStatus(), stOk);

    // A built-in unit with an empty text is an error without a message.
    TFuels& g = AddFuel(a, "Empty");
    g.SeteuFuelEnergyStr("");
    const qsizetype lines = g.ErrorList().size();
    EXPECT_EQ(g.GetStatus(), stError);
    EXPECT_EQ(g.ErrorList().size(), lines);
}

}  // namespace
}  // namespace kx::test
