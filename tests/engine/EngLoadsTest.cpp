// Load lines: interpolation, the inverse, the cache and providers, prices, start-up
// and shut-down ramps.
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace kx {
namespace {

struct TUnitFixture {
    explicit TUnitFixture(int32_t n = 10, double periodLength = 1.0)
        : trs(false), node(0, QStringLiteral("Site"), &trs, n, 0, periodLength),
          heat(0, QStringLiteral("Heat")), gas(1, QStringLiteral("Gas"))
    {
        unit = node.AddEnergyConversionUnit(0, QStringLiteral("Boiler"));
    }
    TeEngTransmissionList trs;
    TeEngNode node;
    TeEngEnergyType heat;
    TeEngEnergyType gas;
    TeEngEnergyConversionUnit* unit;
};

TEST(EngLoads, OnePointLineHasTwoZeroPoints)
{
    TUnitFixture f;
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 1, {});
    EXPECT_EQ(out->NumberOfLoads(), 2);
    const auto row = out->GetValue(3);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], 0.0);
    EXPECT_EQ(row[1], 0.0);
}

TEST(EngLoads, LoadAndOperatingPointTable)
{
    TUnitFixture f;
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 3, {10, 6, 2});
    const std::array<std::pair<double, double>, 7> loads{
        {{1, 10}, {0.75, 8}, {0.5, 6}, {0.25, 4}, {0, 2}, {-0.5, 0}, {1.3, 10}}};
    for (const auto& [delta, load] : loads) EXPECT_DOUBLE_EQ(out->GetLoad(4, delta), load) << delta;
    const std::array<std::pair<double, double>, 5> deltas{{{8, 0.75}, {10, 1}, {12, 1}, {2, 0}, {1, -1}}};
    for (const auto& [load, delta] : deltas) EXPECT_DOUBLE_EQ(out->GetDelta(4, load), delta) << load;
    EXPECT_TRUE(test::Raises<ERangeError>([&] { out->GetLoad(11, 1.0); }));
    EXPECT_EQ(test::MessageOf([&] { out->SetValue(-1, std::vector<double>{1, 2}); }), QStringLiteral("Ndx: -1 below 0"));
}

TEST(EngLoads, CacheAndProviders)
{
    TUnitFixture f;
    int calls = 0;
    double answer = 10.0;
    TEngExternalLoadProviders providers{
        [&](int32_t, TeEngEnergyConversionUnit*, TeEngEnergyType*, int32_t, bool) {
            ++calls;
            return answer;
        },
        IEngExternalLoadProvider()};
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {0, 2}, providers);
    EXPECT_EQ(out->GetLoad(3, 1.0), 10.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out->GetLoad(3, 1.0), 10.0);  // from the cache
    EXPECT_EQ(calls, 1);
    out->SetRecalcLoadProviders(true);
    EXPECT_EQ(out->GetLoad(3, 1.0), 10.0);
    EXPECT_EQ(calls, 2);
    out->SetRecalcLoadProviders(false);
    // A computed load of 0 is asked again.
    answer = 0.0;
    EXPECT_EQ(out->GetLoad(4, 1.0), 0.0);
    EXPECT_EQ(out->GetLoad(4, 1.0), 0.0);
    EXPECT_EQ(calls, 4);
    // The slot without a provider keeps its stored value.
    EXPECT_EQ(out->GetLoad(5, 0.0), 2.0);
    out->ClearDeltaCache(3);
    answer = 7.0;
    EXPECT_EQ(out->GetLoad(3, 1.0), 7.0);
}

TEST(EngLoads, ProviderLengthMustMatch)
{
    TUnitFixture f;
    TEngExternalLoadProviders providers(3);
    EXPECT_EQ(test::MessageOf([&] { f.unit->AddOutput(&f.heat, 2, {}, providers); }),
              QStringLiteral("Length of Load Providers not equal NumberOfLoads [3;2]"));
    EXPECT_EQ(f.unit->EnergyTypes().GetItemByEnergyTypeNoAdd(&f.heat)->Output(), nullptr);
}

TEST(EngLoads, ProviderReadingItsOwnLineDoesNotRecurse)
{
    TUnitFixture f;
    TeEngOutput* out = nullptr;
    int depth = 0;
    int maxDepth = 0;
    auto reader = [&](int32_t i, TeEngEnergyConversionUnit*, TeEngEnergyType*, int32_t Ndx, bool) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        const double stored = out->GetValue(Ndx)[size_t(i)];
        --depth;
        return stored + 1.0;
    };
    TEngExternalLoadProviders providers{reader, reader};
    out = f.unit->AddOutput(&f.heat, 2, {5, 1}, providers);
    const auto row = out->GetValue(2);
    EXPECT_EQ(row[0], 6.0);
    EXPECT_EQ(row[1], 2.0);
    EXPECT_EQ(maxDepth, 1);
}

TEST(EngLoads, PricesAndLimits)
{
    TUnitFixture f;
    TeEngInput* in = f.unit->AddInput(&f.gas, 2, {10, 4});
    in->SetStaticCost(30);
    EXPECT_EQ(in->GetCost(2), 30);
    in->SetCost(2, 25);
    EXPECT_EQ(in->GetCost(2), 25);
    EXPECT_EQ(in->GetCost(3), 0);
    EXPECT_EQ(in->GetMarketCost(2), EngInfinite);
    in->SetMarketCost(2, 0.0);
    EXPECT_TRUE(in->GetMarketCosts().empty());
    EXPECT_FALSE(f.gas.IsSelfUseType());
    in->SetMarketCost(2, 40.0);
    EXPECT_TRUE(f.gas.IsSelfUseType());
    EXPECT_EQ(in->GetMarketCost(2), 40.0);
    EXPECT_EQ(in->GetMarketCost(3), 0.0);
    EXPECT_EQ(in->GetSelfUseCost(1), EngInfinite);
    EXPECT_EQ(in->GetMaxLoadChangeUp(1), 0.0);
    in->SetRampTimeMinutesUp(4, 1, 15.0);
    EXPECT_EQ(in->GetRampTimeMinutesUp(4, 1), 15.0);
    EXPECT_EQ(in->GetRampTimeMinutesUp(4, 0), 0.0);
    EXPECT_TRUE(test::Raises<ERangeError>([&] { (void)in->GetRampTimeMinutesUp(4, 2); }));
}

TEST(EngLoads, StartupOfTwoAndAHalfSteps)
{
    TUnitFixture f(10, 0.25);
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {10, 0});
    // 37.5 minutes at 15-minute steps: 2.5 steps.
    out->AddStartup(37.5 / 60.0);
    EXPECT_DOUBLE_EQ(f.unit->StartupPeriod(), 2.5);
    EXPECT_EQ(f.unit->StartupPeriodInIntervals(), 3);
    TeEngStartupShutdownLoads* up = out->StartupLoads();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Name(), QStringLiteral("HeatStartup"));
    // Fractions at the code points: 0, 0.2, 0.6 and 1.
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.0, 10001), 2.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.0, 10002), 6.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.0, 10003), 10.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.7, 10000), 0.0);
    // Average loads: the first step weighted by a half.
    EXPECT_DOUBLE_EQ(out->GetLoad(4, 10000), 0.5);
    EXPECT_DOUBLE_EQ(out->GetLoad(5, 10001), 4.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(6, 10002), 8.0);
    // A running step reads the normal line.
    EXPECT_DOUBLE_EQ(out->GetLoad(7, 1.0), 10.0);
    // The ramp follows rows written after it was added.
    out->SetValue(5, std::vector<double>{20, 0});
    EXPECT_DOUBLE_EQ(out->GetLoad(5, 10001), 8.0);

    out->AddShutdown(37.5 / 60.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(8, 20000), 8.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(9, 20001), 4.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(10, 20002), 0.5);
}

TEST(EngLoads, RampFractionsOfARow)
{
    TUnitFixture f(10, 1.0);
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {10, 0});
    out->AddStartup(5.0);
    TeEngStartupShutdownLoads* up = out->StartupLoads();
    // Fraction 0.2 (code 10001 of five steps) gives 2, fraction 0 gives 0, 1 gives 10.
    EXPECT_DOUBLE_EQ(up->GetExactLoad(3.0, 10001), 2.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(3.0, 10000), 0.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(3.0, 10005), 10.0);
    EXPECT_DOUBLE_EQ(up->GetSinglePeriodLength(), 2.5);
}

TEST(EngLoads, EveryLineOfAUnitHasTheSameStartupLength)
{
    TUnitFixture f(10, 1.0);
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {10, 0});
    TeEngInput* in = f.unit->AddInput(&f.gas, 2, {12, 0});
    out->AddStartup(2.0);
    EXPECT_EQ(test::MessageOf([&] { in->AddStartup(3.0); }),
              QStringLiteral("Startup period has to be the same for all resources"));
    EXPECT_EQ(in->StartupLoads(), nullptr);
    EXPECT_DOUBLE_EQ(f.unit->StartupPeriod(), 2.0);
    EXPECT_EQ(test::MessageOf([&] {
                  out->AddShutdown(1.0);
                  in->AddShutdown(2.0);
              }),
              QStringLiteral("Shutdown period has to be the same for all resources"));
    // Through the unit: every output and input gets the ramp.
    f.unit->AddStartup(2.0);
    EXPECT_NE(in->StartupLoads(), nullptr);
}

TEST(EngLoads, InputRampAsksTheProvidersAsInput)
{
    TUnitFixture f(6, 1.0);
    std::vector<bool> asked;
    auto provider = [&](int32_t i, TeEngEnergyConversionUnit*, TeEngEnergyType*, int32_t, bool isInput) {
        asked.push_back(isInput);
        return i == 0 ? 12.0 : 1.0;
    };
    TeEngInput* in = f.unit->AddInput(&f.gas, 2, {}, {provider, provider});
    in->AddStartup(2.0);
    EXPECT_DOUBLE_EQ(in->GetLoad(2, 10001), (6.0 + 12.0) / 2.0);
    ASSERT_FALSE(asked.empty());
    for (bool b : asked) EXPECT_TRUE(b);
}

}  // namespace
}  // namespace kx
