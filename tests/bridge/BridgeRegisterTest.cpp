// The bridge's start-up unit fills the economy's environment-method hook only when
// nobody filled it before, and takes back only its own.
#include "bridge/BridgeRegister.h"
#include "economy/EconomyServices.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

TEST(BridgeRegister, FillsTheEnvironmentHookOnlyWhenEmpty)
{
    EconomyServices().CalculateEnvirMethods = nullptr;
    RegisterBridgeUnits();
    EXPECT_TRUE(EconomyServices().CalculateEnvirMethods);
    FinalizeBridgeUnits();
    EXPECT_FALSE(EconomyServices().CalculateEnvirMethods);

    const auto earlier = [](TEconomyDataCalc&) {};
    EconomyServices().CalculateEnvirMethods = earlier;
    RegisterBridgeUnits();
    FinalizeBridgeUnits();
    EXPECT_NE(EconomyServices().CalculateEnvirMethods.target<decltype(earlier)>(), nullptr);
    EconomyServices().CalculateEnvirMethods = nullptr;
}

}  // namespace
}  // namespace kx::test
