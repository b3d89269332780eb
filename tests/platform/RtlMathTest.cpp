/*
 * Compares rounding, truncation, tolerant comparison and sign functions with fixed expected
 * values. For a value the target type cannot hold, Round and the Checked forms throw ERangeError,
 * while the Saturating forms return the nearest limit, and 0 for NaN.
 */
#include "platform/rtl/RtlMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace kx {
namespace {

constexpr double kRtlNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kRtlInf = std::numeric_limits<double>::infinity();

TEST(RtlMath, RoundHalvesToEvenAndChecksRange)
{
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The last value is the double
    // just below 1.5, no tie, and goes down to 1.
    const std::pair<double, int64_t> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.4999999999999998, 1}};
    for (const auto& [x, r] : cases)
        EXPECT_EQ(Round(x), r) << x;
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_THROW(Round(kRtlNan), ERangeError);
    EXPECT_THROW(Round(9.3e18), ERangeError);
    // This is -2^63, which a double holds exactly and which is still in range.
    EXPECT_EQ(Round(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(RoundChecked<int32_t>(2147483647.5), ERangeError);  // rounds to 2^31
    // The tie goes to the even 2147483646 and so stays in range, unlike the one above.
    EXPECT_EQ(RoundChecked<int32_t>(2147483646.5), 2147483646);
    EXPECT_THROW(TruncChecked<uint32_t>(-1.0), ERangeError);
    EXPECT_EQ(RoundSaturating<int32_t>(kRtlNan), 0);
    EXPECT_EQ(RoundSaturating<int32_t>(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(TruncSaturating<int64_t>(-kRtlInf), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Int(-2.5), -2.0);
    EXPECT_DOUBLE_EQ(Frac(-2.25), -0.25);
    EXPECT_TRUE(std::isnan(Frac(kRtlInf)));
}

TEST(RtlMath, RoundToAndSimpleRoundToAsFreePascal)
{
    // values from Free Pascal's Math unit (RoundTo/SimpleRoundTo with doubles;
    // the double 1.245 lies above the tie)
    EXPECT_EQ(RoundTo(1234567, 3), 1235000);
    // The second argument is a power of ten: -2 rounds to hundredths, 3 to thousands.
    EXPECT_EQ(RoundTo(1.235, -2), 1.24);
    EXPECT_EQ(RoundTo(1.245, -2), 1.25);
    // 0.125 is exact in binary, so this is a true tie and goes to the even digit.
    EXPECT_EQ(RoundTo(0.125, -2), 0.12);
    EXPECT_EQ(RoundTo(2.5, 0), 2);
    EXPECT_EQ(SimpleRoundTo(1.235, -2), 1.24);
    EXPECT_EQ(SimpleRoundTo(-1.235, -2), -1.24);
    EXPECT_EQ(SimpleRoundTo(1.245), 1.25);
    // SimpleRoundTo takes a tie away from zero, where RoundTo gives 2.
    EXPECT_EQ(SimpleRoundTo(2.5, 0), 3);
    EXPECT_THROW(RoundTo(1, 38), ERangeError);
    EXPECT_TRUE(std::isnan(RoundTo(kRtlNan, -2)));
}

TEST(RtlMath, SameValueUsesTheOriginalsTolerance)
{
    // the original's default tolerance is 1E-12 (Free Pascal uses 1E-15)
    EXPECT_TRUE(SameValue(1.0, 1.0 + 1e-13));
    EXPECT_FALSE(SameValue(1.0, 1.0 + 1e-11));
    // The default tolerance grows with the values: at 1e10 it is about 1e-2, so a difference of
    // 1e-3 passes and 1 does not.
    EXPECT_TRUE(SameValue(1e10, 1e10 + 1e-3));
    EXPECT_FALSE(SameValue(1e10, 1e10 + 1));
    EXPECT_TRUE(SameValue(1.0, 1.1, 0.2));
    EXPECT_FALSE(SameValue(kRtlNan, kRtlNan));
    // Unlike with ==, two equal infinities do not count as the same.
    EXPECT_FALSE(SameValue(kRtlInf, kRtlInf));
    EXPECT_TRUE(IsZero(1e-13));
    EXPECT_FALSE(IsZero(1e-11));
    EXPECT_EQ(Sign(-0.1), -1);
    EXPECT_EQ(Sign(kRtlNan), 0);
    EXPECT_EQ(Sign(int64_t(5)), 1);
}

}  // namespace
}  // namespace kx
