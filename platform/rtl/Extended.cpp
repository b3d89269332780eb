#include "platform/rtl/Extended.h"

#include <bit>

namespace kx {

namespace {

constexpr uint64_t DoubleFracMask = (uint64_t{1} << 52) - 1;
constexpr uint64_t DoubleQuietBit = uint64_t{1} << 51;
constexpr uint64_t DoubleInfBits = uint64_t{0x7FF} << 52;
constexpr uint64_t DoubleIndefiniteBits = 0xFFF8000000000000ull;
constexpr uint64_t ExtIntegerBit = uint64_t{1} << 63;
constexpr uint64_t ExtQuietBit = uint64_t{1} << 62;
constexpr int ExtBias = 16383;
constexpr int DoubleBias = 1023;

void Store(uint8_t* out, uint64_t mantissa, uint16_t signExp)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    out[8] = static_cast<uint8_t>(signExp);
    out[9] = static_cast<uint8_t>(signExp >> 8);
}

// mantissa >> shift, rounded to nearest with ties to even; shift >= 1.
uint64_t ShiftRoundEven(uint64_t mantissa, int shift)
{
    if (shift > 64)
        return 0;  // below half of the last place
    if (shift == 64)
        return mantissa > ExtIntegerBit ? 1 : 0;  // exactly half rounds to even 0
    const uint64_t q = mantissa >> shift;
    const uint64_t rem = mantissa & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    return (rem > half || (rem == half && (q & 1))) ? q + 1 : q;
}

}  // namespace

void DoubleToExtended(double value, uint8_t* bytes10)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & DoubleFracMask;

    if (exp == 0x7FF) {
        const uint64_t m = frac == 0 ? ExtIntegerBit : (ExtIntegerBit | ExtQuietBit | (frac << 11));
        Store(bytes10, m, sign | 0x7FFF);
    } else if (exp == 0) {
        if (frac == 0) {
            Store(bytes10, 0, sign);
        } else {
            // Subnormal: frac * 2^-1074, normalised so the integer bit is set.
            const int lz = std::countl_zero(frac);
            Store(bytes10, frac << lz, static_cast<uint16_t>(sign | (ExtBias + 63 - 1074 - lz)));
        }
    } else {
        Store(bytes10, ExtIntegerBit | (frac << 11),
              static_cast<uint16_t>(sign | (exp - DoubleBias + ExtBias)));
    }
}

double ExtendedToDouble(const uint8_t* bytes10)
{
    uint64_t m = 0;
    for (int i = 7; i >= 0; --i)
        m = (m << 8) | bytes10[i];
    const uint16_t signExp = static_cast<uint16_t>(bytes10[8] | (bytes10[9] << 8));
    const uint64_t sign = static_cast<uint64_t>(signExp >> 15) << 63;
    const int exp = signExp & 0x7FFF;

    if (exp == 0x7FFF) {
        if (!(m & ExtIntegerBit))
            return std::bit_cast<double>(DoubleIndefiniteBits);  // pseudo-infinity / pseudo-NaN
        if ((m & ~ExtIntegerBit) == 0)
            return std::bit_cast<double>(sign | DoubleInfBits);
        return std::bit_cast<double>(sign | DoubleInfBits | DoubleQuietBit | ((m >> 11) & DoubleFracMask));
    }
    if (exp != 0 && !(m & ExtIntegerBit))
        return std::bit_cast<double>(DoubleIndefiniteBits);  // unnormal
    if (m == 0)
        return std::bit_cast<double>(sign);

    // value = m * 2^(e - 16383 - 63), with denormals read at exponent 1.
    const int e = exp == 0 ? 1 : exp;
    const int lz = std::countl_zero(m);
    m <<= lz;
    const int biased = e - ExtBias - lz + DoubleBias;  // double exponent field of the leading bit
    if (biased >= 0x7FF)
        return std::bit_cast<double>(sign | DoubleInfBits);
    uint64_t out;
    if (biased >= 1) {
        // 53 significant bits; a carry out of the significand lifts the exponent.
        out = (uint64_t(biased - 1) << 52) + ShiftRoundEven(m, 11);
    } else {
        // Subnormal: fewer bits fit; rounding up to 2^52 gives the smallest normal.
        out = ShiftRoundEven(m, 12 - biased);
    }
    if (out >= DoubleInfBits)
        out = DoubleInfBits;
    return std::bit_cast<double>(sign | out);
}

}  // namespace kx
