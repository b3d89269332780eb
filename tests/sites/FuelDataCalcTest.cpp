// The fuels object of an alternative: its list and lookups with their failure values,
// the deliveries and results it reads through, the fuel names as formula constants,
// the meta information, the document's fuel hooks and the carrier-bound base item.
#include "document/ProjectMetaInformation.h"
#include "formula/KXArtExpression.h"
#include "sites/EnergyTypeUnitData.h"
#include "tests/sites/SitesFixture.h"

namespace kx::test {

// A carrier-bound item as markets and transmissions are.
class TCarrierBoundItem : public TEnergyTypeUnitData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TCarrierBoundItem, TEnergyTypeUnitData)

namespace {

class FuelsObject : public SitesProject {};

// The lookups are tried first without fuels and then with two. Failure has no common form:
// depending on the method it is null, 0, -1, an empty text, a placeholder text or an exception, so
// a caller must know which one it gets.
TEST_F(FuelsObject, EmptyListAndFailureValues)
{
    TSitesAlt a = AddAlternative();
    a.Refresh();
    TFuelDataCalc& c = a.Calc();
    EXPECT_EQ(GetFuelDataCalc(), &c);
    EXPECT_EQ(c.FuelCount(), 0);
    EXPECT_TRUE(c.GetFullPeriodCalculated());
    // Index -1 asks for the sum over the fuels. With none in the list the sum is 0, even before
    // any result arrays were set up.
    EXPECT_EQ(c.GetMFuelDelivery(0, -1), 0);
    // An unknown id gives the text "0" as its name, whereas an index outside the list gives an
    // empty one further down.
    EXPECT_EQ(c.UidToDataName(7), "0");
    EXPECT_EQ(c.DataNameToIndex("Gas"), -1);

    TFuels& gas = AddFuel(a, "Natural gas");
    TFuels& oil = AddFuel(a, "Oil");
    a.Refresh();
    EXPECT_EQ(c.FuelCount(), 2);
    EXPECT_EQ(c.GetData(2), nullptr);
    EXPECT_EQ(c.GetData(-1), nullptr);
    EXPECT_EQ(c.FuelUID(-1), 0u);
    EXPECT_EQ(c.NdxToUid(1), oil.UniqueID());
    EXPECT_EQ(c.UIDToNdx(oil.UniqueID()), 1);
    // Id 1 plays the unknown fuel here and in the checks below, which holds only while neither
    // fuel has been given that id.
    EXPECT_EQ(c.UIDToNdx(1), -1);
    EXPECT_EQ(c.GetDataUID(0), nullptr);
    EXPECT_EQ(c.IndexToDataName(5), "");
    EXPECT_EQ(c.FuelUnit(5), "");
    EXPECT_EQ(c.ThermalValueUnit(1), "----");
    EXPECT_EQ(c.ThermalValueUnit(gas.UniqueID()), "MWh");
    EXPECT_EQ(c.ConvTypeFromUID(1), CIllegalConvType);
    EXPECT_EQ(c.ConvTypeFromUID(gas.UniqueID()), KXConvType("MWh"));
    // These two throw instead of returning a failure value, so the id or index has to be known as
    // valid before the call. Index 2 is just past the last of the two fuels.
    EXPECT_THROW(c.ThermalValueByID(1), EListError);
    EXPECT_THROW(c.FuelName(2), EListError);
    EXPECT_EQ(c.ThermalValueByNdx(0), 1.0f);
    EXPECT_FALSE(c.HasActiveFuelBus(gas.UniqueID(), 0));
    EXPECT_FALSE(c.FuelProducedByEnergyUnit(gas.UniqueID()));
    // Before a hook is installed the answer is false, as checked above. Now the hook decides, and
    // it receives the id that was asked for.
    SitesServices().FuelProducedByEnergyUnit = [&](uint32_t Id) { return Id == gas.UniqueID(); };
    EXPECT_TRUE(c.FuelProducedByEnergyUnit(gas.UniqueID()));
}

TEST_F(FuelsObject, NamesMatchTrimmedWithoutRegardToCase)
{
    TSitesAlt a = AddAlternative();
    TFuels& gas = AddFuel(a, "Natural gas");
    AddFuel(a, "NATURAL GAS");
    TFuels& oil = AddFuel(a, "Oil");
    oil.SetRestrictedTransmission(true);
    a.Refresh();
    TFuelDataCalc& c = a.Calc();
    EXPECT_EQ(c.DataNameToUid("  NATURAL GAS  "), gas.UniqueID());  // the first in tree order
    // Only the ends are trimmed: the doubled space inside the name still counts, so nothing
    // matches and the id is 0.
    EXPECT_EQ(c.DataNameToUid("NATURAL  GAS"), 0u);
    EXPECT_EQ(c.DataNameToData("\toil"), &oil);
    EXPECT_EQ(c.DataNameToIndex("oil"), 2);

    TObjectStringList all, restricted;
    c.FuelNames(all);
    c.FuelWithTransRestrictionNames(restricted);
    EXPECT_EQ(all.Strings, (QStringList{"Natural gas", "NATURAL GAS", "Oil"}));
    // Each name carries its fuel's id at the same position in Objects, so two fuels with equal
    // names can still be told apart.
    EXPECT_EQ(all.Objects[2], oil.UniqueID());
    EXPECT_EQ(restricted.Strings, QStringList{"Oil"});

    // What the document asks through its hooks.
    TNeighbourServices& ns = NeighbourServices();
    EXPECT_EQ(ns.FuelNames(), all.Strings);
    EXPECT_EQ(ns.FuelNamesMarketLegal(), all.Strings);
    EXPECT_EQ(ns.DataNameToUid("oil "), oil.UniqueID());
    EXPECT_TRUE(ns.FuelKnown(oil.UniqueID()));
    EXPECT_FALSE(ns.FuelKnown(1));
    uint32_t id = 5;
    // A fuel is not an item bound to a carrier, so the hook reports false. The bound item below
    // gets true and its id overwrites the 5.
    EXPECT_FALSE(ns.FuelIdOf(&oil, id));
    TCarrierBoundItem bound;
    ns.SetFuelId(&bound, oil.UniqueID());
    EXPECT_TRUE(ns.FuelIdOf(&bound, id));
    EXPECT_EQ(id, oil.UniqueID());
}

TEST_F(FuelsObject, DeliveriesAndChangeTimes)
{
    TSitesAlt a = AddAlternative();
    TFuels& free = AddFuel(a, "Grid gas");
    TFuels& limited = AddFuel(a, "Biogas");
    TTimeValue s;
    s.InsertTimeValue(EncodeDate(2024, 1, 1), 2);
    s.InsertTimeValue(EncodeDate(2024, 6, 1), 4);
    free.Set_Deliveries(s);
    free.SetFuelInputType(fitTimeSeries);
    limited.Set_Deliveries(s);
    limited.SetFuelInputType(fitTimeSeries);
    // Both fuels have the same series and input type. This flag alone makes the deliveries of the
    // second one a limit, so the differences below come from it.
    limited.SetAdvanced(true);
    a.Main->RootDataRegister().UpdateInternalData(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    TFuelDataCalc& c = a.Calc();
    EXPECT_EQ(c.FuelCountRestricted(), 1);
    EXPECT_EQ(c.DeliveryMW(0, EncodeDate(2024, 7, 1)), kUnlimitedDelivery);
    EXPECT_EQ(c.DeliveryMW(1, EncodeDate(2024, 7, 1)), 4);
    // Outside the list the power is 0, not unlimited.
    EXPECT_EQ(c.DeliveryMW(2, EncodeDate(2024, 7, 1)), 0);
    // The step of 1 June applies: 4 MW over 24 hours are 96 MWh.
    EXPECT_DOUBLE_EQ(c.FuelDeliveryMWh(1, EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 2)), 96);
    // A fuel without a limit reports 0 energy although its power reads as unlimited, so 0 here
    // does not mean that nothing can be delivered.
    EXPECT_EQ(c.FuelDeliveryMWh(0, EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 2)), 0);
    EXPECT_EQ(c.FuelDeliveryMWh(9, EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 2)), 0);

    // Both prepared series' points, sorted with what the list held, the common time twice.
    TTimeValue p1, p2;
    p1.InsertTimeValue(EncodeDate(2024, 1, 1), 2);
    p1.InsertTimeValue(EncodeDate(2024, 6, 1), 4);
    p2.InsertTimeValue(EncodeDate(2024, 6, 1), 1);
    p2.InsertTimeValue(EncodeDate(2024, 12, 1), 0);
    free.SetCalcDeliveries(p1);
    limited.SetCalcDeliveries(p2);
    TDateTimeAr ct{EncodeDate(2030, 1, 1)};
    // The window takes in its start but not the point on its end: 1 January is in the result, 1
    // December of the second series is not. The date of 2030 was in the array before and is kept,
    // though it lies outside the window.
    c.ChangeTimes(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 1), ct);
    EXPECT_EQ(ct, (TDateTimeAr{EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 1), EncodeDate(2024, 6, 1),
                               EncodeDate(2030, 1, 1)}));
}

TEST_F(FuelsObject, RefreshAsksOnlyTheFuelsChangedSinceTheLastOne)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = AddFuel(a, "Biogas");
    f.SetAdvanced(true);
    f.SetFuelInputType(fitMonthly);
    f.SetMonthlyFuelAmount(1, 744);
    a.Main->RootDataRegister().UpdateInternalData(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    TFuelDataCalc& c = a.Calc();
    EXPECT_GT(c.LastModified, 0);
    EXPECT_GT(f.CalcDeliveries().Count(), 0);
    EXPECT_DOUBLE_EQ(f.ThermalValueInSettingUnitCalculated, 1);

    // Not changed since the last refresh: a refresh without window leaves it alone.
    f.ThermalValueInSettingUnitCalculated = -1;
    // Setting the time by hand on either side of the fuel's own change time keeps the test
    // independent of the clock. The -1 is a marker: it survives if the fuel was passed over and
    // turns into 1 if it was asked.
    c.LastModified = f.ModifiedTime() + 1;
    a.Refresh();
    EXPECT_EQ(f.ThermalValueInSettingUnitCalculated, -1);
    c.LastModified = f.ModifiedTime() - 1;
    a.Refresh();
    EXPECT_EQ(f.ThermalValueInSettingUnitCalculated, 1);
    // Every window with a start asks every fuel.
    f.ThermalValueInSettingUnitCalculated = -1;
    // The last refresh again lies after the change, so only the window's start can be the reason
    // for the new value.
    c.LastModified = f.ModifiedTime() + 1;
    a.Main->RootDataRegister().UpdateInternalData(EncodeDate(2024, 6, 1), EncodeDate(2025, 1, 1));
    EXPECT_EQ(f.ThermalValueInSettingUnitCalculated, 1);
}

TEST_F(FuelsObject, MonthlyAndAnnualResults)
{
    // A start on 15 March: calculation year 1 begins with month index 12.
    TSitesAlt a = AddAlternative(EncodeDate(2024, 3, 15), EncodeDate(2026, 3, 15));
    AddFuel(a, "Gas");
    TFuels& wood = AddFuel(a, "Wood");
    a.Refresh();
    TFuelDataCalc& c = a.Calc();
    c.InitializeResultArrays(24);
    // With this set, all 24 months are read as stored; without it, later months are answered from
    // the first twelve, as shown below.
    c.SetFullPeriodCalculated(true);
    for (int32_t m = 0; m < 24; ++m) {
        // The first fuel's amount equals its month index and the second's is constant, so each sum
        // below shows which months and fuels went into it.
        c.SetMFuelConsumption(m, 0, m);
        c.SetMFuelConsumption(m, 1, 100);
        c.SetMFuelConsumptionPeak(m, 1, -5 - m);
        c.SetMFuelProductionPeak(m, 1, m == 14 ? 42 : 1);
    }
    c.SetMFuelDelivery(3, 5, 1);  // outside the list: nothing
    EXPECT_EQ(c.GetMFuelConsumption(13, 0), 13);
    EXPECT_EQ(c.GetMFuelConsumption(13, -1), 113);
    // Only -1 means the sum; other negative indices count as outside the list. For peaks even -1
    // gives 0, as peaks are not added up.
    EXPECT_EQ(c.GetMFuelConsumption(13, -2), 0);
    EXPECT_EQ(c.GetMFuelConsumptionPeak(13, -1), 0);
    EXPECT_DOUBLE_EQ(c.GetAFuelConsumption(1, 0), 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23);
    // Year 0 covers months 0 to 11: 0 + 1 + ... + 11 = 66 for the first fuel and 12 x 100 = 1200
    // for the second.
    EXPECT_DOUBLE_EQ(c.GetAFuelConsumption(0, -1), 66 + 1200);
    EXPECT_EQ(c.GetAFuelConsumptionPeak(0, 1), 0);  // every monthly peak is negative
    // The 42 was stored for month 14, which lies in year 1 (months 12 to 23), so year 0 sees only
    // the ones.
    EXPECT_EQ(c.GetAFuelProductionPeak(1, 1), 42);
    EXPECT_EQ(c.GetAFuelProductionPeak(0, 1), 1);

    // Twelve months that stand for every year while not every fuel covers the period.
    wood.SetFullPeriodCalculated(false);
    EXPECT_FALSE(c.GetFullPeriodCalculated());
    // Month 13 is answered by month 13 - 12 = 1, whose stored amount is 1. This applies to the
    // first fuel too, although only the second one lacks the full period.
    EXPECT_EQ(c.GetMFuelConsumption(13, 0), 1);

    // The amounts in the fuel's own unit: a thermal value of 2 halves them.
    wood.SetUseUserUnit(true);
    wood.SetUnitName("t");
    wood.SetHeatValueChecked(true);
    wood.SeteuHeatUnitStr("MWh");
    wood.SeteuReportUnitStr("MWh");
    wood.SetThermalValue(2);
    // The converted thermal value is a prepared one, so the update has to run after the unit
    // settings change and before the amounts are read.
    a.Main->RootDataRegister().UpdateInternalData(EncodeDate(2024, 3, 15), EncodeDate(2026, 3, 15));
    EXPECT_EQ(c.GetMFuelConsumptionFuelUnit(2, 1), 50);
    // Amounts in the fuel's own unit have no sum over the fuels: -1 gives 0 here, unlike the
    // amounts above.
    EXPECT_EQ(c.GetMFuelConsumptionFuelUnit(2, -1), 0);
    EXPECT_DOUBLE_EQ(c.GetAFuelConsumptionFuelUnit(0, 1), 600);
    // A thermal value whose unit cannot be converted counts 0 (the conversion says so):
    // the amounts in the fuel's unit are 0, not infinite.
    wood.SeteuHeatUnitStr("barrels");
    a.Main->RootDataRegister().UpdateInternalData(EncodeDate(2024, 3, 15), EncodeDate(2026, 3, 15));
    EXPECT_EQ(c.ThermalValueByNdx(1), 0.0f);
    EXPECT_EQ(c.GetMFuelConsumptionFuelUnit(2, 1), 0);
    EXPECT_EQ(c.FuelDeliveryOrgUnit(1, EncodeDate(2024, 4, 1), EncodeDate(2024, 4, 2)), 0);
    EXPECT_EQ(wood.FuelDeliveryOrgUnit(EncodeDate(2024, 4, 1), EncodeDate(2024, 4, 2)), 0);
    EXPECT_FALSE(DialogMessages().isEmpty());
    wood.SeteuHeatUnitStr("MWh");

    // The yearly series belong to the fuel.
    auto series = std::make_unique<TTimeValue>();
    series->InsertTimeValue(EncodeDate(2024, 3, 15), 7);
    // The raw pointer must be taken before the move empties the unique_ptr. Comparing it
    // afterwards shows that the very same object was taken over, not a copy.
    TTimeValue* raw = series.get();
    c.SetAFuelProductionTimeSeries(1, 1, std::move(series));
    EXPECT_EQ(c.GetAFuelProductionTimeSeries(1, 1), raw);
    // A series that was never set reads as null, so callers have to check before using it.
    EXPECT_EQ(c.GetAFuelConsumptionTimeSeries(0, 1), nullptr);
}

TEST_F(FuelsObject, NamesBecomeFormulaConstantsAndRefusedNamesAreRecorded)
{
    TSitesAlt a = AddAlternative();
    TFuels& gas = AddFuel(a, " Gas ");
    TFuels& own = AddFuel(a, "Oil");
    TFuels& clash = AddFuel(a, "gas");
    a.Refresh();
    TKXArtExpression e;
    // The exception has to be set before the names are entered as constants in the next call.
    e.SetExceptID(own.UniqueID());
    a.Calc().SetUpFunctionsToEconomy(e);
    // The constant's name is the fuel name trimmed and in capitals, " Gas " becoming GAS, and its
    // value is the fuel's id.
    EXPECT_EQ(e.ComputeStrN("GAS"), double(gas.UniqueID()));
    EXPECT_THROW(e.ComputeStrN("OIL"), Exception);  // the item's own name is left out
    // The second name of one constant is refused; the fuel reports it.
    EXPECT_TRUE(gas.NameOrSymbolError.isEmpty());
    // "gas" leads to the same constant GAS as the first fuel, which keeps it. The error goes to
    // the later fuel in the list.
    ASSERT_FALSE(clash.NameOrSymbolError.isEmpty());
    EXPECT_TRUE(clash.NameOrSymbolError.contains("GAS")) << clash.NameOrSymbolError.toStdString();
    EXPECT_EQ(clash.GetStatus(), stError);
    EXPECT_EQ(clash.ErrorList().last(), "gas: " + clash.NameOrSymbolError);
}

TEST_F(FuelsObject, MetaInformationOfEveryAlternative)
{
    TSitesAlt ref = AddAlternative();
    AddFuel(ref, "Gas");
    AddFuel(ref, "Oil");
    ref.Refresh();
    TSitesAlt alt = AddAlternative();
    AddFuel(alt, "Oil").SetOptiUsed(true);
    AddFuel(alt, "Hydrogen");
    alt.Refresh();
    // Each object lists its own alternative's fuels, whichever alternative is current.
    ASSERT_EQ(CurrentKVMain(), alt.Main);
    ref.Refresh();
    EXPECT_EQ(ref.Calc().FuelCount(), 2);
    EXPECT_EQ(ref.Calc().IndexToDataName(0), "Gas");
    SetCurrentKVMain(ref.Main);
    ref.Calc().FillMetaInformation();
    // The names are gathered from both alternatives, yet the one that was current before the call
    // must be current again after it.
    EXPECT_EQ(CurrentKVMain(), ref.Main);
    const TProjMetaInformationData& meta = ref.Pid->ProjMetaInfo().Data;
    // Oil occurs in both alternatives but is listed once, and new names follow in the order they
    // are met. The optimization flag is set although only a fuel of the second alternative uses
    // it.
    EXPECT_EQ(meta.EnergyTypes, (QStringList{"Gas", "Oil", "Hydrogen"}));
    EXPECT_TRUE(meta.OptimizeModule);
}

TEST_F(FuelsObject, CarrierBoundItemReachesItsCarrier)
{
    TSitesAlt a = AddAlternative();
    TFuels& gas = AddFuel(a, "Gas");
    gas.SetColor(0x00336699);
    a.Refresh();
    TCarrierBoundItem item;
    EXPECT_EQ(item.GetEnergyTypeName(), "");
    EXPECT_TRUE(item.GetInputFuels().empty());
    EXPECT_EQ(item.GetEnergyUnitScaleFactor("kWh"), 1);

    item.SetCalcChanged(false);
    // Setting 0 on an item without a carrier changes nothing, so the flag stays cleared. The
    // unknown id after it does count as a change, even though no fuel answers to it.
    item.SetFuelId(0);
    EXPECT_FALSE(item.GetCalcChanged());
    item.SetFuelId(424242);
    EXPECT_TRUE(item.GetCalcChanged());
    // An unbound item has an empty carrier name, while an id without a fuel gives "0", the same
    // text the fuels object returns for unknown ids.
    EXPECT_EQ(item.GetEnergyTypeName(), "0");
    EXPECT_TRUE(item.GetOutputFuels().empty());
    EXPECT_EQ(item.GetEnergyUnitScaleFactor("kWh"), 1);

    item.SetFuelId(gas.UniqueID());
    EXPECT_EQ(item.Color(), gas.Color());
    EXPECT_EQ(item.GetEnergyTypeName(), "Gas");
    // The carrier is measured in MWh, and 1 kWh is 0.001 MWh. Without a carrier the factor was 1.
    EXPECT_DOUBLE_EQ(item.GetEnergyUnitScaleFactor("kWh"), 0.001);
    EXPECT_DOUBLE_EQ(item.GetPowerUnitScaleFactor("kW"), 0.001);
    const auto in = item.GetInputFuels();
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].FuelID, gas.UniqueID());
    EXPECT_EQ(in[0].FuelName, "Gas");
    EXPECT_EQ(in[0].Color, gas.Color());

    TCarrierBoundItem copy;
    copy.Assign(item);
    EXPECT_EQ(copy.FuelId(), gas.UniqueID());
    const QByteArray bytes = StreamedBytes(item);
    // The item is streamed with its carrier's id and without the name.
    EXPECT_TRUE(bytes.contains("FuelId"));
    EXPECT_FALSE(bytes.contains("FuelDataName"));
}

}  // namespace
}  // namespace kx::test
