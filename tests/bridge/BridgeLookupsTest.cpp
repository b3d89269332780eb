/*
 * Checks how the bridge translates between times, steps, carriers and units, and the array
 * arithmetic used beside it. The fixture tests set up the fake sources, call Build, which passes
 * them to a bridge through the context, and then query the bridge or the engine model. Calc()
 * dereferences the model that BuildModel leaves in the context, so it can be used only after
 * Build.
 */
#include "BridgeFixture.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {

namespace {

using test::TFixtureSources;

// A built model of one day at 15-minute steps, starting at midnight.
struct LookupsFixture : ::testing::Test {
    TFixtureSources Src;
    TeEngDataCalcContext Ctx;
    // Declared after Src and Ctx so that it is destroyed before the context it points to.
    std::unique_ptr<TeEngDataCalc> Bridge;
    TDateTime Start = EncodeDate(2024, 1, 1);

    void Build()
    {
        Ctx.FSources = &Src;
        Bridge = std::make_unique<TeEngDataCalc>(&Ctx);
        Bridge->BuildModel(Start, Start + 1, true, true, 0);
    }
    TeEngCalculation& Calc() { return *Ctx.FCalc; }
};

}  // namespace

TEST_F(LookupsFixture, StepTimesRoundTripWholeMinutes)
{
    Src.F.CalcPeriodLengthMinutes = 15;
    Build();
    constexpr double Ms = 1.0 / 86400000;
    // Step 1 begins at the model's start, so 01:00 is 60 / 15 + 1 = 5, and step 0 lies one step
    // before midnight.
    EXPECT_EQ(Bridge->StepIndexOfTime(Start + 1.0 / 24), 5);
    EXPECT_NEAR(Bridge->TimeOfStep(5), Start + 1.0 / 24, Ms);
    EXPECT_NEAR(Bridge->TimeOfStep(1), Start, Ms);
    EXPECT_NEAR(Bridge->TimeOfStep(0), EncodeDateTime(2023, 12, 31, 23, 45, 0, 0), Ms);
    EXPECT_EQ(Calc().NumberOfPeriods(), 97);
}

TEST(BridgeSteps, NumberOfStepsAndStartOffset)
{
    // January has 31 * 24 = 744 hours, and the count is one more than the whole steps; quarter
    // hours give 2976 + 1.
    EXPECT_EQ(NumberOfSteps(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 1), 1.0), 745);
    EXPECT_EQ(NumberOfSteps(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 1), 0.25), 2977);
    EXPECT_THROW(NumberOfSteps(0, 1, 0), ERangeError);

    TFixtureSources Src;
    Src.F.CalcPeriodLengthMinutes = 15;
    // Month index 12 moves the year index to 1 but is itself kept as 12. The offset of 26 is 6.5
    // hours at four steps an hour.
    for (const auto& [Month, Year] : std::vector<std::pair<int, int>>{{0, 0}, {11, 0}, {12, 1}}) {
        TeEngDataCalcContext Ctx;
        Ctx.FSources = &Src;
        TeEngDataCalc B(&Ctx);
        B.BuildModel(EncodeDateTime(2024, 1, 1, 6, 30, 0, 0), EncodeDate(2024, 1, 2), true, true, Month);
        EXPECT_EQ(Ctx.FCalc->CalcStartTimestepOffset(), 26);
        EXPECT_EQ(Ctx.fYearNdx, Year) << Month;
        EXPECT_EQ(Ctx.fMonthNdx, Month);
    }
}

TEST_F(LookupsFixture, EnergyTypeByNameExactThenPrefixThenElectricity)
{
    Build();
    Calc().AddEnergyType("Gas_Low");
    Calc().AddEnergyType("Gas");
    Calc().AddEnergyType("Gas_High");
    Calc().AddEnergyType("Grid_Elec");
    const int32_t First = 4;  // after the four built-in carriers
    EXPECT_EQ(Bridge->GetETypeNdx("Gas"), First + 1);
    EXPECT_EQ(Bridge->GetETypeNdx("Heat"), 0);
    // With the exact name gone, "Gas" falls back to the first carrier that starts with it, Gas_Low
    // at index 4.
    Calc().EnergyTypes().Items(First + 1)->SetName("Oil");
    EXPECT_EQ(Bridge->GetETypeNdx("Gas"), First);
    EXPECT_EQ(Bridge->GetETypeNdx("Electricity demand"), First + 3);
    try {
        Bridge->GetETypeNdx("Coal");
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Cannot find resource: \"Coal\""));
    }
}

TEST_F(LookupsFixture, CarrierPositionsInAUnitAndTheUnitOfAProductionUnit)
{
    test::TFixtureUnit& U = Src.AddUnit(7, "CHP", 1);
    Build();
    TeEngEnergyConversionUnit* E = Calc().AddEnergyConversionUnit(0, "Other", 0);
    E->AddOutput(Calc().EnergyTypes().Items(1), 2, {1, 0});  // electricity
    E->AddOutput(Calc().EnergyTypes().Items(0), 2, {1, 0});  // heat
    int32_t El, Heat, Proc, Cool, FIn, FOut;
    // The results are positions among the unit's own carriers, in the order added, with -1 for a
    // carrier it lacks.
    Bridge->GetEnergyTypeIndexesFromEUnit(E, El, Heat, Proc, Cool, FIn, FOut);
    EXPECT_EQ(std::vector<int32_t>({El, Heat, Proc, Cool, FIn, FOut}), std::vector<int32_t>({0, 1, -1, -1, -1, -1}));

    EXPECT_EQ(Bridge->GetEunitFromCalcbyKaloID(7), U.Engine);
    EXPECT_NE(U.Engine, nullptr);
    EXPECT_EQ(Bridge->GetEunitFromCalcbyKaloID(8), nullptr);
}

TEST(BridgeArrays, SumOfProductsAndQuotientOrNaN)
{
    EXPECT_EQ(SumOfProducts({}, {}, 3), std::vector<double>(3, 0.0));
    // Products are summed per position: 1*10 + 3*1 = 13 and 2*10 + 4*2 = 28.
    EXPECT_EQ(SumOfProducts({{1, 2}, {3, 4}}, {{10, 10}, {1, 2}}, 2), std::vector<double>({13, 28}));
    EXPECT_THROW(SumOfProducts({{1, 2}}, {}, 2), ERangeError);
    EXPECT_THROW(SumOfProducts({{1}}, {{1}}, 2), ERangeError);

    const std::vector<double> Q = QuotientOrNaN({10, 5, 3}, {2, 0, -1});
    // Only a positive divisor gives a quotient; zero and negative ones give NaN.
    EXPECT_EQ(Q[0], 5);
    EXPECT_TRUE(std::isnan(Q[1]));
    EXPECT_TRUE(std::isnan(Q[2]));
    EXPECT_THROW(QuotientOrNaN({1, 2}, {1}), ERangeError);
}

}  // namespace kx
