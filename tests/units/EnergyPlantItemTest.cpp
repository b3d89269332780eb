// The unit item itself: defaults, the kinds made by Initialize, the change flags, the
// copy with its exclusions, the site fall-back, the trading plan and the simple
// queries of kinds, colours and markets.
#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondServices.h"
#include "units/UnitsServices.h"

namespace kx::test {
namespace {

using EnergyPlantItem = UnitProject;

// The two market hooks are set before the unit is created, and the new unit then reports 4711, the
// id that the second hook returns, as its electricity market. The rest of the test follows the
// change flags through three stages: no operation state yet, a freshly initialised state, and a
// state that was itself changed.
TEST_F(EnergyPlantItem, NewUnitDefaultsAndChangeFlagsBeforeAndAfterInitialize)
{
    UnitsServices().WholesaleMarketCount = [] { return 2; };
    UnitsServices().FirstWholesaleMarketID = [] { return 4711u; };
    TEnergyPlant u;
    EXPECT_EQ(u.EnergyPlantType(), eptProdUnit);
    EXPECT_EQ(u.AutoPrioType(), aptCalc);
    EXPECT_EQ(u.PowerUnit(), pukW);
    EXPECT_EQ(u.OperState().Count(), 0);
    EXPECT_EQ(u.GetStorageUtilization(), 100);
    EXPECT_EQ(u.ElectricityMarketID(), 4711u);
    EXPECT_TRUE(u.TradeMaxEffectCalc());
    EXPECT_TRUE(u.TradeDayAheadParticipate());
    EXPECT_FALSE(u.MustRunUnit());
    EXPECT_EQ(u.MHeatProduction().Count(), 1);
    EXPECT_EQ(u.MElecProduction().Rows(), 1u);
    EXPECT_EQ(u.MElecProduction().Cols(), 1u);
    EXPECT_EQ(u.HeatBlowOffStrategy(), bosNone);
    // Without its operation state a production unit counts as changed.
    EXPECT_TRUE(u.GetCalcChanged());
    // Clearing the flag has no visible effect here: as long as the unit has no operation state,
    // GetChanged still answers true. The same kind of call succeeds further down, once Initialize
    // has added the state.
    u.SetChanged(false);
    EXPECT_TRUE(u.GetChanged());
    // Initialize brings the first operation state with one power curve point, and one connected
    // market. State0() is dereferenced from here on, so the count is asserted before the other
    // checks.
    u.Initialize(0);
    ASSERT_EQ(u.OperState().Count(), 1);
    EXPECT_EQ(u.State0()->PowerCurve().Count(), 1);
    EXPECT_EQ(u.ConnectedMarkets().Count(), 1);
    EXPECT_EQ(u.State0()->ControlFlags(), kCtrlPartialLoad);
    EXPECT_EQ(u.State0()->PriorityFunc(), "0");
    EXPECT_TRUE(u.State0()->PrioritizeEmptyStorage());
    EXPECT_EQ(u.HeatPump().TemperatureUnitStr(), "Celsius");
    EXPECT_EQ(u.SolarUnit().TotalAreaUnitStr(), "m2");
    u.SetCalcChanged(false);
    u.SetChanged(false);
    EXPECT_FALSE(u.GetCalcChanged());
    EXPECT_FALSE(u.GetChanged());
    u.State0()->SetEnableFormulars(true);  // the state's flag counts for both
    EXPECT_TRUE(u.GetCalcChanged());
    EXPECT_TRUE(u.GetChanged());
    // The call on the unit reaches down into the state as well and clears its own flag. Otherwise
    // the state would go on reporting the unit as changed.
    u.SetCalcChanged(false);
    EXPECT_FALSE(u.State0()->GetOperChanged());
}

TEST_F(EnergyPlantItem, InitializeMakesTheKindsWithTheirParts)
{
    // One row gives the number handed to Initialize and what must come of it. Type and Output have
    // a meaning only where States is 1; in the other rows they are filler and are not compared.
    // SubType is the answer expected from a unit that only had its kind set.
    struct TKindCase {
        int32_t DType;
        TEnergyPlantType Kind;
        int32_t States;
        TProductionUnitType Type;
        uint32_t Output;
        uint32_t Rejected;
        int32_t SubType;
    };
    const TKindCase cases[] = {
        {0, eptProdUnit, 1, puCHP, 0, 100, 0},
        {100, eptProdUnit, 1, puSolarCollector, 100, 100, 0},
        {101, eptProdUnit, 1, puSolarPV, 103, 100, 0},
        {102, eptProdUnit, 1, puTubeSolarCollector, 100, 100, 0},
        {1, eptHeatStorage, 0, puCHP, 0, 100, 1},
        {3, eptStorage, 0, puCHP, 0, 100, 3},
        {20, eptRejection, 0, puCHP, 0, 100, 2},
        {21, eptRejection, 0, puCHP, 0, 102, 2},
        {22, eptRejection, 0, puCHP, 0, 103, 2},
        {23, eptRejection, 0, puCHP, 0, 101, 2},
        {55, eptProdUnit, 1, puCHP, 0, 100, 0},
    };
    for (const TKindCase& c : cases) {
        TEnergyPlant& u = AddUnit("U", c.DType);
        EXPECT_EQ(u.EnergyPlantType(), c.Kind) << c.DType;
        // An assertion rather than an expectation, because the block below dereferences State0()
        // for the kinds that have a state.
        ASSERT_EQ(u.OperState().Count(), c.States) << c.DType;
        if (c.States) {
            EXPECT_EQ(u.PUType(), c.Type) << c.DType;
            EXPECT_EQ(u.State0()->FuelOutputIDs()[0], c.Output) << c.DType;
        }
        EXPECT_EQ(u.RejectionData().FuelID(), c.Rejected) << c.DType;
        EXPECT_EQ(u.GetSubDataType(), c.DType) << c.DType;  // the base keeps the type it was made with
    }
    // Without a stored sub-data type the kind answers.
    for (TEnergyPlantType k : {eptProdUnit, eptHeatStorage, eptStorage, eptRejection}) {
        TEnergyPlant fresh;
        // Only the kind is set and Initialize is not called, so the sub-data type must be derived
        // from the kind. That loses detail: a unit made with 22 answers 22 above, while a fresh
        // rejection unit answers 2, whichever of the four rows from 20 to 23 is looked at.
        fresh.SetEnergyPlantType(k);
        for (const TKindCase& c : cases) {
            if (c.Kind == k && c.DType < 55) {
                EXPECT_EQ(fresh.GetSubDataType(), c.SubType) << k;
            }
        }
    }
    TEnergyPlant& rej = AddUnit("Rejection", 20);
    EXPECT_TRUE(rej.ContainsFuelInput(100));
    EXPECT_FALSE(rej.ContainsFuelInput(101));
    EXPECT_EQ(rej.RejectionData().RejectionPowerUnitStr(), "MW");
    TEnergyPlant blowOff;
    blowOff.SetEnergyPlantType(eptHeatBlowOff);
    EXPECT_EQ(blowOff.GetSubDataType(), -1);
    EXPECT_EQ(blowOff.EnergyPlantTypeName(), "Heat rejection");
}

TEST_F(EnergyPlantItem, CopyTakesTheListedValuesDeeplyAndLeavesTheExclusions)
{
    // The source gets values in plain fields, in its state, in result arrays and in owned parts,
    // so that the copy can be checked at each of these levels. Some of the values are set only to
    // show that Assign passes them by.
    TEnergyPlant& a = AddUnit("A");
    a.SetStorageType(stHydro);
    a.SetLoadChangeFrequency(9);
    a.SetStartUpPeriod(45);
    a.SetTempDiff(25);
    a.SetStorageVolume(300);
    a.State0()->SetProductionUnitType(puBoiler);
    a.State0()->PrioritiesNew().SetItem(0, 5);  // not copied by the state
    AddEntry(a.State0()->PowerCurve().Items(0), "Gas", 3, 0);
    a.MHeatProduction().SetItem(3, 7);
    a.MStorageInput().SetItem(1, 4);  // not among the copied results
    a.TSHistMapList() << "Heat=3";
    a.ClearTradeAr(3, EncodeDate(2024, 1, 1), 1, true);
    a.WindFarm().SetHubHeight(80);
    a.HeatStorageData().SetIncludeLoss(true);
    a.ConnectedMarkets().GetItems(0).SetMarketID(5);

    TEnergyPlant b;
    // The target gets a value of its own first. Reading 2 afterwards, and not 9 from the source,
    // shows that Assign leaves the field alone instead of resetting it.
    b.SetLoadChangeFrequency(2);
    // The target was never initialised, so the operation state, power curve and connected market
    // read below exist in it only because Assign created them.
    b.Assign(a);
    EXPECT_EQ(b.LoadChangeFrequency(), 2);
    EXPECT_EQ(b.StartUpPeriod(), 45);
    EXPECT_EQ(b.GetTempDiff(), 25);
    EXPECT_EQ(b.GetStorageVolume(), 300);
    EXPECT_EQ(b.PUType(), puBoiler);
    EXPECT_EQ(b.State0()->PrioritiesNew()[0], 0);
    EXPECT_EQ(b.MHeatProduction()[3], 7);
    EXPECT_EQ(b.MStorageInput()[1], 0);
    EXPECT_EQ(b.TSHistMapList(), a.TSHistMapList());
    EXPECT_EQ(b.TradeAr(), a.TradeAr());
    EXPECT_EQ(b.WindFarm().HubHeight(), 80);
    EXPECT_TRUE(b.HeatStorageData().IncludeLoss());
    // The copied part must refer back to the unit that now holds it. If the owner were copied
    // along with the values, the part in the target would still point at the source.
    EXPECT_EQ(b.HeatStorageData().DataOwner(), &b);
    EXPECT_EQ(b.ConnectedMarkets().GetItems(0).MarketID(), 5);
    // The id is among the copied values, so after Assign two units answer to the same id.
    EXPECT_EQ(b.UniqueID(), a.UniqueID());
    // No member is shared.
    b.State0()->PowerCurve().Items(0).energyTypes().Items(0).Input().SetValue(9);
    EXPECT_EQ(a.State0()->PowerCurve().Items(0).energyTypes().Items(0).Input().Value(), 3);
    b.WindFarm().SetHubHeight(90);
    EXPECT_EQ(a.WindFarm().HubHeight(), 80);

    TNonOperTimes other;
    EXPECT_THROW(other.Assign(a), Exception);
}

TEST_F(EnergyPlantItem, SiteIdMarksOnlyAChangeOfASiteAndFallsBackToTheFirstSite)
{
    TEnergyPlant& u = AddUnit("U");
    // The starting point is fixed as "no site" and the flag is cleared after it. Of the two
    // changes that follow, 0 to 12 leaves the flag down and 12 to 13 raises it.
    u.SetSiteID(0);
    u.SetCalcChanged(false);
    u.SetSiteID(12);
    EXPECT_FALSE(u.GetCalcChanged());  // from no site
    u.SetSiteID(13);
    EXPECT_TRUE(u.GetCalcChanged());
    // No sites in the project: the stored id.
    EXPECT_EQ(u.GetSiteID(), 13u);
}

TEST_F(EnergyPlantItem, TradingPlanIsResetStepByStep)
{
    TEnergyPlant u;
    const TDateTime t = EncodeDate(2024, 3, 1);
    // The arguments are the number of records, the start, the records per hour and a flag that
    // picks the starting values. With 4 per hour the records lie 15 minutes apart, so record 3
    // stands at t plus 45/1440 of a day.
    u.ClearTradeAr(4, t, 4, false);
    ASSERT_EQ(u.TradeAr().size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        const TTradeRecord& r = u.TradeAr()[size_t(i)];
        EXPECT_NEAR(r.TradeDateTime, t + i * 15.0 / 1440.0, 1e-9) << i;
        EXPECT_EQ(r.OperationState, -2);
        EXPECT_EQ(r.PlannedElecProd, -2);
        EXPECT_EQ(r.SpotWon, swNotWon);
        EXPECT_EQ(r.SpotBidPrice, 2147483647.0);
        EXPECT_EQ(r.RegPowerBidPrice, -2147483647.0);
    }
    u.TradeAr()[1].TRPriority = 7;
    u.TradeAr()[1].LimitElecProd = 3;
    // With one record per hour, record 1 moves from 15 minutes to a full hour after t. The flag is
    // now true, so state and planned production start at 0 and -1 instead of -2 and -2, while the
    // priority and the limit set by hand survive the reset.
    u.ClearTradeAr(2, t, 1, true);
    EXPECT_EQ(u.TradeAr()[1].TRPriority, 7);  // kept
    EXPECT_EQ(u.TradeAr()[1].LimitElecProd, 3);
    EXPECT_EQ(u.TradeAr()[1].OperationState, 0);
    EXPECT_EQ(u.TradeAr()[1].PlannedElecProd, -1);
    EXPECT_NEAR(u.TradeAr()[1].TradeDateTime, t + 1.0 / 24.0, 1e-9);
}

TEST_F(EnergyPlantItem, NewColourMarketIdsAndConnectedMarkets)
{
    // The palette holds two colours only. Each new unit takes the first one that no unit before it
    // uses, so the third unit finds none free.
    ExtCondServices().DiagramPalette = [] { return std::vector<int32_t>{0x0000FF, 0x00FF00}; };
    TEnergyPlant& a = AddUnit("A");
    EXPECT_EQ(a.Color(), 0x0000FF);
    TEnergyPlant& b = AddUnit("B");
    EXPECT_EQ(b.Color(), 0x00FF00);
    TEnergyPlant& c = AddUnit("C");
    EXPECT_EQ(c.Color(), 0x0000FF);  // every colour in use: the first

    // The id is stored at once, but GetElecMarketID answers 0 until the count hook reports a
    // wholesale market. The stored 44 then appears without being set again.
    c.SetElectricityMarketID(44);
    EXPECT_EQ(c.GetElecMarketID(), 0u);  // no wholesale market
    UnitsServices().WholesaleMarketCount = [] { return 1; };
    EXPECT_EQ(c.GetElecMarketID(), 44u);

    c.ConnectedMarkets().GetItems(0).SetMarketType(mmtRegPowerUp);
    EXPECT_EQ(c.ConnectedMarketByMainMarket(mmtRegPowerUp), nullptr);  // id 0
    c.ConnectedMarkets().GetItems(0).SetMarketID(3);
    TConnectedMarket& w = c.ConnectedMarkets().Add();
    w.SetMarketID(4);
    // The list now holds three entries: type mmtRegPowerUp with id 3, the entry with id 4, and a
    // second mmtRegPowerUp without an id. The look-up returns the first; the deletion removes both
    // of that type, which leaves the entry with id 4.
    c.ConnectedMarkets().Add().SetMarketType(mmtRegPowerUp);
    EXPECT_EQ(c.ConnectedMarketByMainMarket(mmtRegPowerUp)->MarketID(), 3);
    c.ConnectedMarketByMainMarketDelete(mmtRegPowerUp);
    ASSERT_EQ(c.ConnectedMarkets().Count(), 1);
    EXPECT_EQ(c.ConnectedMarkets().GetItems(0).MarketID(), 4);
}

}  // namespace
}  // namespace kx::test
