// Rounding, comparison and checked double-to-integer conversions with the
// original run-time library's rules (System and Math units).
#pragma once

#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kx {

// Tolerances of SameValue/IsZero when no epsilon is given (FuzzFactor 1000).
inline constexpr double DoubleResolution = 1e-15 * 1000;

[[noreturn]] void RaiseRangeError(double value);

namespace detail {
template <class I>
constexpr bool fitsAfterRounding(double r) noexcept
{
    // Both bounds are exact doubles (0 or -2^(n-1), and 2^n or 2^(n-1));
    // the upper one is exclusive. NaN fails both comparisons.
    constexpr double lo = double(std::numeric_limits<I>::min());
    constexpr double hi = std::is_signed_v<I> ? -lo : 2.0 * (double(std::numeric_limits<I>::max() / 2) + 1.0);
    return r >= lo && r < hi;
}
}  // namespace detail

// Integer conversions that raise ERangeError for NaN, infinities and values
// outside the target type; the names say how the fraction is dropped.
template <class I>
I RoundChecked(double x)
{
    const double r = std::nearbyint(x);  // ties to even in the default rounding mode
    if (!detail::fitsAfterRounding<I>(r))
        RaiseRangeError(x);
    return static_cast<I>(r);
}

template <class I>
I TruncChecked(double x)
{
    const double r = std::trunc(x);
    if (!detail::fitsAfterRounding<I>(r))
        RaiseRangeError(x);
    return static_cast<I>(r);
}

// Saturating conversions for places where a bound is the right answer:
// NaN gives 0, values beyond the type give its minimum or maximum.
template <class I>
I RoundSaturating(double x) noexcept
{
    if (std::isnan(x))
        return 0;
    const double r = std::nearbyint(x);
    if (detail::fitsAfterRounding<I>(r))
        return static_cast<I>(r);
    return r < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

template <class I>
I TruncSaturating(double x) noexcept
{
    if (std::isnan(x))
        return 0;
    const double r = std::trunc(x);
    if (detail::fitsAfterRounding<I>(r))
        return static_cast<I>(r);
    return r < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

// Banker's rounding (halves to the even neighbour) and truncation to Int64;
// NaN or a value outside Int64 raises ERangeError.
inline int64_t Round(double x) { return RoundChecked<int64_t>(x); }
inline int64_t Trunc(double x) { return TruncChecked<int64_t>(x); }

// The integer and fractional parts, as doubles (NaN and infinities flow:
// Frac of an infinity is NaN).
inline double Int(double x) noexcept { return std::trunc(x); }
inline double Frac(double x) noexcept { return x - std::trunc(x); }

// 10^exponent the way the Math unit's IntPower builds it: repeated
// multiplication, and the reciprocal for negative exponents.
double IntPower(double base, int exponent) noexcept;

// Rounds to a multiple of 10^Digit with banker's rounding:
// RoundTo(1234567, 3) = 1235000, RoundTo(1.234, -2) = 1.23. Digit -37..37.
double RoundTo(double value, int digit);
// Rounds halves away from zero: SimpleRoundTo(1.245) = 1.25. Digit -37..37.
double SimpleRoundTo(double value, int digit = -2);

// Equal within Epsilon; with Epsilon 0 the tolerance scales with the smaller
// magnitude (but is at least DoubleResolution). NaN and infinities are never
// "the same" (the difference is NaN), as in the original.
bool SameValue(double a, double b, double epsilon = 0) noexcept;
bool IsZero(double a, double epsilon = 0) noexcept;

// -1, 0 or 1; NaN gives 0.
inline int Sign(double x) noexcept { return x < 0 ? -1 : (x > 0 ? 1 : 0); }
inline int Sign(int64_t x) noexcept { return x < 0 ? -1 : (x > 0 ? 1 : 0); }
inline int Sign(int32_t x) noexcept { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

// Whether no value is NaN or infinite: four sums of x - x (0 for a finite x, NaN for NaN
// and the infinities), a third of the instructions of testing each value.
bool AllFinite(const double* Values, size_t Count) noexcept;

}  // namespace kx
