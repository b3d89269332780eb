#include <gtest/gtest.h>

#include "document/KVSubData.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/units/EnergyPlantFixture.h"
#include "units/StStorageFuelResultData.h"
#include "units/UnitsServices.h"

namespace kx::test {

namespace {

TKVSubData& AddNeighbourRoot(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

template <class T>
T& AddNeighbourItem(TKVSubData& Parent, const char* DataClass)
{
    auto& node = static_cast<TKVSubData&>(Parent.SubData().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    return *static_cast<T*>(node.BaseData());
}

}  // namespace

// The unit item reaches the markets, the strategy and the demands of its alternative
// through the start-up's wiring, not through empty hooks that answer "none".
TEST_F(UnitProject, UnitHooksAnswerFromTheMarketsStrategyAndDemands)
{
    TUnitsServices& us = UnitsServices();
    ASSERT_TRUE(us.WholesaleMarketCount && us.StrategyUserDefined && us.DemandCount && us.PriorityGroupCount);

    auto& strategy = *static_cast<TStrategyData*>(AddNeighbourRoot(*Main, "TStrategyData", ridStrategyDataCalc).BaseData());
    TKVSubData& markets = AddNeighbourRoot(*Main, "TKVBaseData", ridPriorityPeriodsCalc);
    auto& regulating = AddNeighbourItem<TPriorityPeriods>(markets, "TPriorityPeriods");
    regulating.SetMainMarketType(mmtRegPowerUp);
    auto& wholesale = AddNeighbourItem<TPriorityPeriods>(markets, "TPriorityPeriods");
    wholesale.SetMainMarketType(mmtWholesale);
    wholesale.SetFuelId(kElectricityFuelID);
    TKVSubData& demands = AddNeighbourRoot(*Main, "TKVBaseData", ridDemandCalc);
    auto& demand = AddNeighbourItem<TDemandData>(demands, "TDemandData");
    demand.Initialize(0);
    demand.SetSymbol(QStringLiteral("HD1"));
    Refresh();

    EXPECT_EQ(us.WholesaleMarketCount(), 1);
    EXPECT_EQ(us.FirstWholesaleMarketID(), wholesale.UniqueID());
    EXPECT_EQ(us.WholesaleMarket(wholesale.UniqueID()), &wholesale);
    // A regulating market is no wholesale market, and an unknown id has one group.
    EXPECT_EQ(us.WholesaleMarket(regulating.UniqueID()), nullptr);
    EXPECT_FALSE(us.WholesaleMarketKnown(regulating.UniqueID()));
    EXPECT_EQ(us.PriorityGroupCount(123456789u), 1);
    EXPECT_GE(us.PriorityGroupCount(wholesale.UniqueID()), 1);

    EXPECT_FALSE(us.StrategyUserDefined());
    strategy.SetStrategyMode(smUserDefined);
    EXPECT_TRUE(us.StrategyUserDefined());

    ASSERT_EQ(us.DemandCount(), 1);
    EXPECT_EQ(us.DemandSymbol(0), QStringLiteral("HD1"));
    EXPECT_EQ(us.DemandItem(0), &demand);
}

// A new unit and a new store take the first wholesale market of electricity as their
// electricity market, not the market of a gas listed before it (a new resource's own
// market comes before a day-ahead market added later).
TEST_F(UnitProject, ANewUnitsElectricityMarketIsAMarketOfElectricity)
{
    TKVSubData& markets = AddNeighbourRoot(*Main, "TKVBaseData", ridPriorityPeriodsCalc);
    auto& gas = AddNeighbourItem<TPriorityPeriods>(markets, "TPriorityPeriods");
    gas.SetFuelId(GasId);
    gas.SetMainMarketType(mmtWholesale);
    gas.SetMarketType(mtFuelMarket);
    Refresh();
    // A gas market alone is no unit's electricity market.
    EXPECT_EQ(UnitsServices().FirstWholesaleMarketID(), 0u);
    EXPECT_EQ(StorageFirstWholesaleMarketID(), 0u);

    auto& power = AddNeighbourItem<TPriorityPeriods>(markets, "TPriorityPeriods");
    power.SetFuelId(kElectricityFuelID);
    power.SetMainMarketType(mmtWholesale);
    power.SetMarketType(mtSpotMarketAuto);
    Refresh();
    EXPECT_EQ(UnitsServices().FirstWholesaleMarketID(), power.UniqueID());
    EXPECT_EQ(AddUnit(QStringLiteral("HeatPump")).ElectricityMarketID(), power.UniqueID());
    EXPECT_EQ(StorageFirstWholesaleMarketID(), power.UniqueID());
}

}  // namespace kx::test
