// Demands, supplies, dumps and storages of a balance.
#include "engine/EngStorage.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Checks the limits, costs, contents and losses of single demands, supplies, dumps and storages,
// each built alone without a node. The last constructor argument is the number of steps, and the
// steps run from 0 up to and including it. Backups keep the values that rollbacks restore and that
// a storage's limited highest content is worked out from.
TEST(EngDemand, SettingAValueMakesItLimited)
{
    TeEngDemand d(0, QStringLiteral("Heat"), false, true, 0.0, 4);
    EXPECT_TRUE(d.InfiniteInAllPeriods());
    EXPECT_EQ(d.GetDE(2), EngInfinite);
    d.SetDE(2, EngInfinite);
    EXPECT_FALSE(d.InfiniteInAllPeriods());
}

TEST(EngSupply, StaticAndPerStepCosts)
{
    TeEngSupply s(0, QStringLiteral("Gas"), true, false, 3.0, 8);
    s.SetStaticCost(12);
    for (int32_t k = 0; k <= 8; ++k) EXPECT_EQ(s.GetCost(k), 12);
    s.SetCost(5, 3);
    EXPECT_EQ(s.GetCost(5), 3);
    // The first per-step cost ends the static one: the 12 is not carried over to the other steps,
    // which now read 0.
    EXPECT_EQ(s.GetCost(4), 0);
    EXPECT_EQ(s.PeakCost(), EngInfinite);
    EXPECT_TRUE(test::Raises<ERangeError>([&] { s.SetCost(9, 1); }));
    s.SetSU(1, 2.0);
    EXPECT_FALSE(s.InfiniteInAllPeriods());
}

TEST(EngDump, StaticCostAndUndo)
{
    TeEngDump d(0, QStringLiteral("Heat"), true, false, 10.0, 4);
    d.SetStaticCost(2.5);
    EXPECT_EQ(d.GetCost(3), 2.5);
    d.SetDUap(2, 1.0);
    d.BackupDUAps();
    d.SetDUap(2, 4.0);
    EXPECT_EQ(d.GetPrevDUap(2), 1.0);
    EXPECT_EQ(d.GetOrigDUap(2), 1.0);
    d.RollbackDUAps();
    EXPECT_EQ(d.GetDUap(2), 1.0);
}

TEST(EngStorage, LossesGrowFromEmptyToFull)
{
    TeEngStorage st(0, QStringLiteral("Heat"), true, false, 100.0, 6);
    EXPECT_FALSE(st.LossDefined());
    // A positive empty-storage loss alone defines no losses.
    st.SetLoss(1.0, 0.0);
    EXPECT_FALSE(st.LossDefined());
    EXPECT_EQ(st.GetLossAt(3, 50), 0.0);
    st.SetLoss(1.0, 3.0);
    EXPECT_TRUE(st.LossDefined());
    EXPECT_DOUBLE_EQ(st.GetLossAt(3, 50), 1.0 + 0.02 * 50);
    // A negative content counts as empty.
    EXPECT_DOUBLE_EQ(st.GetLossAt(3, -10), 1.0);
    // Highest content 0: ratio 0, the loss is the empty-storage loss.
    st.SetSTmax(2, 0.0);
    st.SetLossFullStorage(2, 3.0);
    EXPECT_EQ(st.GetRatio(2), 0.0);
    EXPECT_DOUBLE_EQ(st.GetLossAt(2, 80), 1.0);
}

TEST(EngStorage, RatioOfTheStepAtWhichLossesBecomeDefined)
{
    TeEngStorage st(0, QStringLiteral("Heat"), true, false, 100.0, 6);
    st.SetLossFullStorage(3, 2.0);
    EXPECT_TRUE(st.LossDefined());
    // The call that first defines losses leaves the ratio at 0. The next loss setter works it out,
    // here as 0.01.
    EXPECT_EQ(st.GetRatio(3), 0.0);
    st.SetLossEmptyStorage(3, 1.0);
    EXPECT_DOUBLE_EQ(st.GetRatio(3), (2.0 - 1.0) / 100.0);
}

TEST(EngStorage, LimitedHighestContentFollowsThePlanAtTheLastBackup)
{
    TeEngStorage st(0, QStringLiteral("Heat"), true, false, 100.0, 10);
    st.SetSTu(6, 20);
    st.SetSTu(7, 25);  // the plan charges 5 in step 7
    st.BackupSTus();
    st.SetLimitStMax(true);
    EXPECT_EQ(st.GetSTmax(7), 25.0);
    st.SetSTmax(7, 22.0);
    EXPECT_EQ(st.GetSTmax(7), 22.0);
    st.SetSTmax(7, 100.0);
    st.SetSTu(6, 30);
    // Step 6 now holds 30 and the backed-up plan rose by 25 - 20 = 5, which gives 35 although step
    // 7 itself still holds 25.
    EXPECT_EQ(st.GetSTmax(7), 35.0);  // content now + rise of the plan
    st.RollbackSTus();
    // A plan that discharged in step 7 gives no rise.
    st.SetSTu(7, 15);
    st.BackupSTus();
    // The fall from 20 to 15 counts as a rise of 0, so the limit is the 20 held in step 6. Step 0
    // has no step before it and keeps its own 100.
    EXPECT_EQ(st.GetSTmax(7), 20.0);
    EXPECT_EQ(st.GetSTmax(0), 100.0);
    st.SetLimitStMax(false);
    EXPECT_EQ(st.GetSTmax(7), 100.0);
}

}  // namespace
}  // namespace kx
