// The 10-byte x87 extended float of binary object streams, converted to and
// from double bit by bit (never through long double, so the result is the same
// on every processor).
//
// Layout, little-endian: bytes 0..7 the 64-bit significand with an explicit
// integer bit (bit 63), bytes 8..9 the 15-bit exponent (bias 16383) with the
// sign in the top bit.
//
// Encoding a double is exact for every value, subnormals, signed zeros and
// infinities included. A NaN is encoded as the x87 load instruction does it:
// sign kept, exponent 0x7FFF, integer and quiet bits set and the double's
// remaining 51 payload bits below them. The default quiet NaN 0x7FF8000000000000
// thus becomes 00 00 00 00 00 00 00 C0 FF 7F; a signalling NaN comes out quiet.
//
// Decoding rounds to the nearest double, ties to even, with overflow to an
// infinity and gradual underflow to subnormals or zero, as a 53-bit store of the
// x87 does. Denormals and pseudo-denormals (exponent 0) are read with the
// exponent 1 like the hardware. Encodings the 387 and later reject
// (unnormals, pseudo-infinities, pseudo-NaNs: integer bit clear with a non-zero
// exponent) decode as the x87's "indefinite" NaN, 0xFFF8000000000000, which is
// what a store of such an operand gives with exceptions masked. A NaN keeps its
// sign and upper payload bits and is made quiet.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kx {

inline constexpr int ExtendedSize = 10;
using TExtendedBytes = std::array<uint8_t, ExtendedSize>;

// Zeros, subnormals, infinities and NaNs; DoubleToExtended does normal numbers itself.
void DoubleToExtendedSpecial(double value, uint8_t* bytes10);

// Inline for the normal numbers, a series' millions of points in a tree's stream.
inline void DoubleToExtended(double value, uint8_t* bytes10)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint32_t exp = uint32_t(bits >> 52) & 0x7FF;
    if (exp - 1 >= 0x7FE) {
        DoubleToExtendedSpecial(value, bytes10);
        return;
    }
    // The integer bit made explicit, the exponent rebiased from 1023 to 16383.
    const uint64_t mantissa = (uint64_t{1} << 63) | ((bits & ((uint64_t{1} << 52) - 1)) << 11);
    const uint16_t signExp = uint16_t(((bits >> 48) & 0x8000) | (exp + (16383 - 1023)));
    std::memcpy(bytes10, &mantissa, 8);
    std::memcpy(bytes10 + 8, &signExp, 2);
}
double ExtendedToDouble(const uint8_t* bytes10);

// What 10 stored bytes can mean to a program whose numbers are doubles: a finite
// number, an infinity or a NaN as a double is written, or neither: an encoding the
// 387 and later reject (unnormal, pseudo-infinity, pseudo-NaN), which no double is
// written as and which only damage gives, or a finite number beyond the double's range,
// which decodes to an infinity.
enum class TExtendedMeaning { emNumber, emInfinityOrNaN, emRejected, emBeyondDouble };
TExtendedMeaning ExtendedMeaning(const uint8_t* bytes10);

inline TExtendedBytes DoubleToExtended(double value)
{
    TExtendedBytes b;
    DoubleToExtended(value, b.data());
    return b;
}
inline double ExtendedToDouble(const TExtendedBytes& bytes) { return ExtendedToDouble(bytes.data()); }

}  // namespace kx
