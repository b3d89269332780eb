// The storages of older project files: the thermal stores with top and bottom
// temperatures, hydro, battery and electric-car storages; their capacities, texts and
// checks, and their conversion into general storages after loading.
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "tests/units/StoragesFixture.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"
#include "units/StorageLegacyConversion.h"

namespace kx::test {
namespace {

using StorageLegacy = StoragesProject;

TEST_F(StorageLegacy, ThermalStoreDefaultsAndTemperatureTwins)
{
    TStorageAlt a = AddAlternative();
    // The object is created from the class name in the string, and the static_cast checks nothing,
    // so the two types must agree in each such line.
    auto& heat = static_cast<TStStorageHeatData&>(AddStorageNode(a, "TStStorageHeatData", QStringLiteral("H")));
    // Fills in the defaults compared below.
    heat.Initialize(0);
    EXPECT_EQ(heat.TempTop(), 90);
    EXPECT_EQ(heat.TempBottom(), 50);
    EXPECT_EQ(heat.IsolationThichness(), 300);
    // Compared with a float literal, since the double 0.037 is not the same number.
    EXPECT_EQ(heat.ThermalConductivity(), 0.037f);
    EXPECT_EQ(heat.AmbientTemperature(), 20);
    EXPECT_EQ(heat.GetFormularFullStorage(), QStringLiteral("(Lambda*1000/s)*2*pi*(h*Radius+Radius^2)*(Tt(_)-Ta(_))/10^6"));
    // A temperature is held either as a formula or as a number, and setting one clears the other:
    // the formula brings the number to 0, and the number 95 afterwards empties the formula.
    heat.SetTempTopEx(QStringLiteral("RAMP(_)*30"));
    EXPECT_EQ(heat.TempTop(), 0);
    EXPECT_TRUE(heat.UseTempTopEx());
    heat.SetTempTop(95);
    EXPECT_TRUE(heat.GetTempTopEx().isEmpty());
    EXPECT_FALSE(heat.UseTempTopEx());
    EXPECT_EQ(heat.GetStorageRadius(), 0);  // no losses

    // Changed before the cold store is created, because its stored formula is taken from the
    // default with the unit valid at that moment; the heat store above still got 10^6.
    Setting().puHeatStr = QStringLiteral("kW");
    auto& cold = static_cast<TStStorageCoolData&>(AddStorageNode(a, "TStStorageCoolData", QStringLiteral("C")));
    // The differences are turned round against the heat store, as a cold store gains heat from its
    // surroundings. Full means cold down to Tb, empty means warmed up to Tt.
    EXPECT_EQ(cold.GetDefaultFormularForLossAtFull(),
              QStringLiteral("(Lambda*1000/s)*2*pi*(h*Radius+Radius^2)*(Ta(_)-Tb(_))/10^3"));
    EXPECT_EQ(cold.GetFormularFullStorage(), cold.GetDefaultFormularForLossAtFull());
    cold.SetVolumeUnitStr(QStringLiteral("CubicFeet"));
    // With cubic feet the thickness counts in inches, so the factor is 12 inches to the foot in
    // place of 1000 millimetres to the metre.
    EXPECT_TRUE(cold.GetDefaultFormularForLossAtEmpty().startsWith(QStringLiteral("(Lambda*12/s)")));
    EXPECT_TRUE(cold.GetDefaultFormularForLossAtEmpty().contains(QStringLiteral("Ta(_)-Tt(_)")));
}

TEST_F(StorageLegacy, StartContentWithCommaOrPointIsANumber)
{
    TStorageAlt a = AddAlternative();
    auto& heat = static_cast<TStStorageHeatData&>(AddStorageNode(a, "TStStorageHeatData", QStringLiteral("H")));
    // Comma and point must both work as the decimal sign, whichever of them the system uses; taken
    // as a formula, "5,5" would not be one number.
    EXPECT_EQ(heat.ValidateStorageContentFormula(QStringLiteral("5,5"), 0), 5.5);
    EXPECT_EQ(heat.ValidateStorageContentFormula(QStringLiteral("5.5"), 0), 5.5);
    // Anything that is not a number is evaluated as a formula for the given date, and the test
    // series RAMP stands at 5 in June.
    EXPECT_EQ(heat.ValidateStorageContentFormula(QStringLiteral("RAMP(_)"), EncodeDate(2024, 6, 1)), 5);
}

// An older class, by the name used to create it, and the capacity it must have both before and
// after the conversion.
struct TLegacyCase {
    const char* Class;
    double Expected;  // MWh
};

// Sets up an older item of each class with 1000 m3 between 90 and 50 degC, a
// reservoir of 1e6 m3 at 100 m, or a capacity formula of 10 MWh, at 80 % utilisation.
void StorageSetUpLegacy(TStStorageBaseData& Item)
{
    Item.SetStorageUtilization(80);
    // The thermal classes share this base, so one branch serves all three; the other classes are
    // told apart one by one.
    if (auto* t = dynamic_cast<TStStorageTempTopBottomData*>(&Item)) {
        // Gives each thermal class its own temperatures, from which the spreads in the expected
        // values follow: 40 K for heat, 20 K for TStStorageProcHeatData and 5 K for cooling.
        t->Initialize(0);
        t->SetStorageVolume(1000);
    } else if (auto* h = dynamic_cast<TStStorageHydroData*>(&Item)) {
        h->SetWaterReservoirMax(1000000);
        h->SetHeightDiff(100);
        h->SetInflowUnit(shiuM3H);
    } else if (auto* b = dynamic_cast<TStStorageBatteryData*>(&Item)) {
        b->SetMaxBatteryCapacityEx(QStringLiteral("10"));
    } else if (auto* c = dynamic_cast<TStStorageECarsData*>(&Item)) {
        c->SetECarsCapacityEX(QStringLiteral("10"));
    }
}

TEST_F(StorageLegacy, CapacitiesBeforeAndAfterConversion)
{
    // About 46.35 MWh for the full tank, times 0.8 for the utilisation, so about 37.08 MWh.
    const double tank = 1000 * kWaterHeatCapacityKJm3K * 40 / 1000 / 3600 * 0.8;
    const TLegacyCase cases[] = {
        {"TStStorageHeatData", tank},
        {"TStStorageProcHeatData", 1000 * kWaterHeatCapacityKJm3K * 20 / 1000 / 3600 * 0.8},
        {"TStStorageCoolData", 1000 * kWaterHeatCapacityKJm3K * 5 / 1000 / 3600 * 0.8},
        {"TStStorageHydroData", 1e6 * 100 * kWaterSpecificWeightNm3 / 3.6e9 * 0.8},
        {"TStStorageBatteryData", 8},
        {"TStStorageECarsData", 10},  // not reduced by the utilisation
    };
    TStorageAlt a = AddAlternative();
    for (const TLegacyCase& c : cases) {
        SCOPED_TRACE(c.Class);
        auto& legacy = static_cast<TStStorageBaseData&>(AddStorageNode(a, c.Class, QString::fromLatin1(c.Class)));
        StorageSetUpLegacy(legacy);
        legacy.SetPrimoStorageEx(QStringLiteral("1.25"));
        EXPECT_NEAR(legacy.StorageCapacity(0, true), c.Expected, 1e-9 * c.Expected);
        // Written to a stream and read back as an older file is.
        const QByteArray bytes = StorageStreamBytes(legacy);
        // The id is kept in a variable because the node's data object is replaced below. After
        // that the data are reached through the node, and the reference legacy must not be used
        // any more.
        const uint32_t id = legacy.UniqueID();
        TKVSubData& node = *a.Storages->GetItemByBaseData(&legacy);
        // Resetting the class name and setting it again gives the node a fresh object of the older
        // class, so everything checked later has come through the stream.
        node.SetDataClassName(QString());
        node.SetDataClassName(QString::fromLatin1(c.Class));
        StorageReadBytes(bytes, *node.BaseData());
        EXPECT_EQ(node.BaseData()->UniqueID(), id);
        // The return value is the number of storages converted, here this one node.
        EXPECT_EQ(ConvertLegacyStorageNode(node), 1);
        auto* g = dynamic_cast<TStStorageFuelData*>(node.BaseData());
        ASSERT_NE(g, nullptr);
        // The id has to survive, since other parts refer to a storage by it; the name and the
        // start content are carried over as well.
        EXPECT_EQ(g->UniqueID(), id);
        EXPECT_EQ(g->GetDataName(), QString::fromLatin1(c.Class));
        EXPECT_EQ(g->PrimoStorageEx(), QStringLiteral("1.25"));
        EXPECT_NEAR(g->StorageCapacity(0, true), c.Expected, 1e-9 * c.Expected);
    }
    // The nodes were exchanged directly, so the calculation object is refreshed before counting.
    // Of the six, the hydro, battery and electric-car storages are the three with inlet and
    // outlet.
    a.Refresh();
    EXPECT_EQ(a.Calc().GetNumberOfStores(-1), 6);
    EXPECT_EQ(a.Calc().GetNumberOfInletOutletStores(-1), 3);
}

TEST_F(StorageLegacy, TheAlternativesStoragesAreConvertedTogether)
{
    TStorageAlt a = AddAlternative();
    auto& b = static_cast<TStStorageBatteryData&>(AddStorageNode(a, "TStStorageBatteryData", QStringLiteral("B")));
    b.InitializeResultArray(12);
    // A result from an earlier calculation, which the conversion has to carry over along with the
    // input.
    b.GetMInput().SetItem(4, 3.5);
    b.SetInletCapacityEx(QStringLiteral("2"));
    EXPECT_EQ(ConvertLegacyStorages(*a.Main), 1);
    // The storage is fetched anew from the list, because b refers to the object from before the
    // conversion.
    auto* g = dynamic_cast<TStStorageFuelData*>(a.Storages->SubData().Items(0).BaseData());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CapacityType(), ctBattery);
    EXPECT_TRUE(g->UseCharging());
    EXPECT_EQ(g->GetMInput().GetItem(4), 3.5);
    EXPECT_EQ(g->GetInletCapacityEx(), QStringLiteral("2"));
    // The older class has no carrier set here; the converted storage has 103, the same as the
    // preset for a battery.
    EXPECT_EQ(g->FuelId(), 103u);
}

TEST_F(StorageLegacy, InletOutletTextsNamesAndFlows)
{
    TStorageAlt a = AddAlternative();
    auto& b = static_cast<TStStorageBatteryData&>(AddStorageNode(a, "TStStorageBatteryData", QStringLiteral("B")));
    // Names are compared literally, with their blanks and underscores, so a change in how they are
    // put together shows up here.
    EXPECT_EQ(b.GetInletName(), QStringLiteral("B B _BatteryFluid_Inlet"));
    EXPECT_EQ(b.GetStorageGraphTitle(), QStringLiteral("Battery storage [MWh]"));
    auto& h = static_cast<TStStorageHydroData&>(AddStorageNode(a, "TStStorageHydroData", QStringLiteral("Lake")));
    EXPECT_EQ(h.GetEnergyTypeStr(), QStringLiteral("Lake _Water"));
    EXPECT_EQ(h.GetOutletName(), QStringLiteral("Lake _Water_Turbine"));
    auto& e = static_cast<TStStorageECarsData&>(AddStorageNode(a, "TStStorageECarsData", QStringLiteral("E")));
    // The electric cars have this restriction from the start, without any setter; the general
    // storage of kind 6 is preset alike.
    EXPECT_EQ(e.GetChargingRestrictions(), crOutflowOnOff);
    EXPECT_EQ(e.GetOutflowStr(), QStringLiteral("Driving demand"));
    EXPECT_EQ(e.GetStoreFuelID(), 103u);
    EXPECT_TRUE(e.UsesInletOutlet());
    // Results of the inlet/outlet storages: a loss is never recorded.
    b.InitializeResultArray(12);
    // The call is accepted without an error but stores nothing, so no loss series exists
    // afterwards.
    b.SetAStorageLoss(0, EncodeDate(2024, 1, 1), 5);
    EXPECT_EQ(b.GetAStorageLossTimeSeries(0), nullptr);
    EXPECT_EQ(b.GetAInput(1), 0);
}

TEST_F(StorageLegacy, BatteryChecksItsCapacityFormulaOnlyOnAValidBase)
{
    TStorageAlt a = AddAlternative();
    auto& b = static_cast<TStStorageBatteryData&>(AddStorageNode(a, "TStStorageBatteryData", QStringLiteral("B")));
    b.SetMaxBatteryCapacityEx(QStringLiteral("NOSUCH(_)"));
    EXPECT_EQ(b.GetStatus(), stError);
    EXPECT_TRUE(b.ErrorList().join('\n').contains(QStringLiteral("Error in function maximal battery capacity")));
    // The first message is removed, otherwise it would still be found by the search after the
    // second call.
    b.ErrorList().clear();
    // The capacity formula is still broken, but an error of the base ends the check before it is
    // tried. The text set here avoids the word searched for, so a match could come from the
    // formula check alone.
    b.NameOrSymbolError = QStringLiteral("B: name refused");
    EXPECT_EQ(b.GetStatus(), stError);
    EXPECT_FALSE(b.ErrorList().join('\n').contains(QStringLiteral("battery")));
    // Operational period (investment module): out of operation means 0, also when the
    // caller ignores non-availability.
    b.SetMaxBatteryCapacityEx(QStringLiteral("10"));
    // Without this module the operational period set below would be ignored.
    a.Pid->SetInvestModuleSelected(true);
    b.SetRestrictionEnabled(true);
    b.SetOperationalFrom(EncodeDate(2024, 7, 1));
    EXPECT_EQ(b.StorageCapacity(EncodeDate(2024, 3, 1), false), 0);
}

TEST_F(StorageLegacy, RenamedSeriesReachesTheOlderFormulas)
{
    TStorageAlt a = AddAlternative();
    auto& b = static_cast<TStStorageBatteryData&>(AddStorageNode(a, "TStStorageBatteryData", QStringLiteral("B")));
    auto& t = static_cast<TStStorageHeatData&>(AddStorageNode(a, "TStStorageHeatData", QStringLiteral("T")));
    b.SetMaxBatteryCapacityEx(QStringLiteral("OUT(_)"));
    b.SetInletCapacityEx(QStringLiteral("OUT(_)"));
    // References by id are kept apart from the formulas, so one is set here to see that the rename
    // changes 7 to 8 too.
    b.SetInflowTimeSeries(7);
    t.SetTempTopEx(QStringLiteral("OUT(_)"));
    t.SetCapacityEx(QStringLiteral("OUT(_)"));
    // One call on the alternative must reach both storages, although they are of different older
    // classes and hold different formulas.
    a.Main->WeatherSymbolUpdateAnyWhere(7, 8, QStringLiteral("OUT"), QStringLiteral("AMB"));
    EXPECT_EQ(b.MaxBatteryCapacityEx(), QStringLiteral("AMB(_)"));
    EXPECT_EQ(b.GetInletCapacityEx(), QStringLiteral("AMB(_)"));
    EXPECT_EQ(b.GetInflowTimeSeries(), 8u);
    EXPECT_EQ(t.GetTempTopEx(), QStringLiteral("AMB(_)"));
    EXPECT_EQ(t.CapacityEx(), QStringLiteral("AMB(_)"));
}

}  // namespace
}  // namespace kx::test
