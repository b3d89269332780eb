#include "platform/rtl/Extended.h"

#include <bit>
#include <cmath>
#include <cstring>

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

static_assert(std::endian::native == std::endian::little, "the 10-byte layout is little-endian");

void Store(uint8_t* out, uint64_t mantissa, uint16_t signExp)
{
    std::memcpy(out, &mantissa, 8);
    std::memcpy(out + 8, &signExp, 2);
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

void DoubleToExtendedSpecial(double value, uint8_t* bytes10)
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
    uint16_t signExp = 0;
    std::memcpy(&m, bytes10, 8);
    std::memcpy(&signExp, bytes10 + 8, 2);
    const uint64_t sign = static_cast<uint64_t>(signExp >> 15) << 63;
    const int exp = signExp & 0x7FFF;

    // What a double gives back: a normal number whose low 11 bits are zero
    // converts without rounding.
    const int normal = exp - ExtBias + DoubleBias;
    if (normal >= 1 && normal <= 0x7FE && (m & ExtIntegerBit) && (m & 0x7FF) == 0)
        return std::bit_cast<double>(sign | (uint64_t(normal) << 52) | ((m >> 11) & DoubleFracMask));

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

TExtendedMeaning ExtendedMeaning(const uint8_t* bytes10)
{
    uint64_t m = 0;
    uint16_t signExp = 0;
    std::memcpy(&m, bytes10, 8);
    std::memcpy(&signExp, bytes10 + 8, 2);
    const int exp = signExp & 0x7FFF;
    if (exp != 0 && !(m & ExtIntegerBit)) return TExtendedMeaning::emRejected;
    if (exp == 0x7FFF) return TExtendedMeaning::emInfinityOrNaN;
    const double v = ExtendedToDouble(bytes10);
    return std::isfinite(v) ? TExtendedMeaning::emNumber : TExtendedMeaning::emBeyondDouble;
}

}  // namespace kx
