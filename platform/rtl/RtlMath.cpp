/*
 * Rounds doubles to powers of ten, compares them within a tolerance and scans arrays for
 * non-finite values, with no shared state. Both rounding functions check the digit first, return
 * NaN and infinities unchanged, then divide by a power of ten, round and multiply back.
 * RaiseRangeError is where the header's checked conversions end when a value does not fit.
 */
#include "platform/rtl/RtlMath.h"

#include <algorithm>

namespace kx {

void RaiseRangeError(double value)
{
    Q_UNUSED(value);
    throw ERangeError();
}

double IntPower(double base, int exponent) noexcept
{
    // Negated as unsigned, because the lowest int has no positive int counterpart.
    unsigned n = exponent < 0 ? 0u - unsigned(exponent) : unsigned(exponent);
    double result = 1.0;
    double factor = base;
    // The bits of n select the squares: exponent 5 (binary 101) gives base * base^4.
    while (n != 0) {
        if (n & 1u)
            result *= factor;
        factor *= factor;
        n >>= 1;
    }
    return exponent < 0 ? 1.0 / result : result;
}

namespace {
void checkDigit(int digit)
{
    if (digit < -37 || digit > 37)
        throw ERangeError();
}
}  // namespace

double RoundTo(double value, int digit)
{
    checkDigit(digit);
    if (!std::isfinite(value))
        return value;
    const double factor = IntPower(10.0, digit);
    // Rounding the quotient as a float keeps ties-to-even for quotients beyond Int64.
    return std::nearbyint(value / factor) * factor;
}

double SimpleRoundTo(double value, int digit)
{
    checkDigit(digit);
    if (!std::isfinite(value))
        return value;
    const double factor = IntPower(10.0, digit);
    // The half is added away from zero before truncating: with digit 0, -2.5 becomes -3.
    if (value < 0)
        return std::trunc(value / factor - 0.5) * factor;
    return std::trunc(value / factor + 0.5) * factor;
}

bool SameValue(double a, double b, double epsilon) noexcept
{
    // For values near 1e6 the tolerance becomes about 1e-6.
    if (epsilon == 0)
        epsilon = std::max(std::min(std::abs(a), std::abs(b)) * DoubleResolution, DoubleResolution);
    return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

bool IsZero(double a, double epsilon) noexcept
{
    if (epsilon == 0)
        epsilon = DoubleResolution;
    return std::abs(a) <= epsilon;
}

bool AllFinite(const double* Values, size_t Count) noexcept
{
    // NaN sticks in a sum, so the single test at the end suffices.
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    size_t i = 0;
    for (; i + 4 <= Count; i += 4) {
        a0 += Values[i] - Values[i];
        a1 += Values[i + 1] - Values[i + 1];
        a2 += Values[i + 2] - Values[i + 2];
        a3 += Values[i + 3] - Values[i + 3];
    }
    for (; i < Count; ++i) a0 += Values[i] - Values[i];
    return !std::isnan(a0 + a1 + a2 + a3);
}

}  // namespace kx
