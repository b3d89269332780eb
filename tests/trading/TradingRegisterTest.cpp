#include "trading/TradingRegister.h"

#include "bridge/TradeState.h"
#include "document/KVMain.h"
#include "document/RootDataRegister.h"
#include "platform/stream/Persistent.h"
#include "timeseries/ExtCondServices.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/kMarktCalc.h"
#include "trading/providers/DataProviderCalc.h"

#include <gtest/gtest.h>

#include <utility>

namespace kx {

TEST(TradingRegister, RegistersAndFinalisesTwice)
{
    // The start-up of a test program and of the real program may both run it: each
    // registration wraps the run's preparation once, and the end gives back what was there.
    int earlier = 0;
    auto saved = std::exchange(KVMainHooks().PrepareCalculation, [&earlier] { ++earlier; });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RegisterTradingUnits();
        RegisterTradingUnits();  // again without an end between
        EXPECT_NE(GetClass(QStringLiteral("TDataProviderBaseData")), nullptr);
        EXPECT_NE(GetClass(QStringLiteral("TKaloriMarktData")), nullptr);
        EXPECT_TRUE(ExtCondServices().ProviderDelivery);
        EXPECT_TRUE(ExtCondServices().TradedUnits);
        EXPECT_TRUE(KaloriMarktSetupServices().EnableAutoCalcTimer);
        EXPECT_TRUE(KaloriMarktSetupServices().FollowShownSetup);
        EXPECT_EQ(BridgeTradeState(), &GetKMarktCalc());
        const int32_t kinds = GetDataProviderRegList().Count();
        EXPECT_GT(kinds, 0);
        RegisterTradingUnits();
        EXPECT_EQ(GetDataProviderRegList().Count(), kinds) << "a provider kind entered twice";
        earlier = 0;
        ASSERT_TRUE(KVMainHooks().PrepareCalculation);
        KVMainHooks().PrepareCalculation();
        EXPECT_EQ(earlier, 1) << "the earlier preparation must run once, not once per registration";

        FinalizeTradingUnits();
        EXPECT_FALSE(ExtCondServices().ProviderDelivery);
        EXPECT_FALSE(ExtCondServices().SetLastProviderUpdate);
        EXPECT_FALSE(ExtCondServices().TradedUnits);
        EXPECT_FALSE(KaloriMarktSetupServices().EnableAutoCalcTimer);
        EXPECT_EQ(BridgeTradeState(), nullptr);
        EXPECT_EQ(GetDataProviderRegList().Count(), 0);
        earlier = 0;
        ASSERT_TRUE(KVMainHooks().PrepareCalculation);
        KVMainHooks().PrepareCalculation();
        EXPECT_EQ(earlier, 1);
    }
    KVMainHooks().PrepareCalculation = std::move(saved);
    // The factories of the calculation objects stay until the document unit's end empties
    // the list, as here: a later start in this process must not meet them twice.
    ClearRootDataCBs();
}

}  // namespace kx
