#include "platform/rtl/Extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace kx {
namespace {

struct EncodeRef {
    uint64_t doubleBits;
    TExtendedBytes bytes;
};
struct DecodeRef {
    TExtendedBytes bytes;
    uint64_t doubleBits;
};
#include "tests/data/ExtendedReference.inc"

std::string Hex(const TExtendedBytes& b)
{
    std::string s;
    char buf[4];
    for (uint8_t v : b) {
        std::snprintf(buf, sizeof buf, "%02X ", v);
        s += buf;
    }
    return s;
}

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

// A NaN comes back quiet; every other double comes back bit for bit.
uint64_t ExpectedRoundTrip(uint64_t bits)
{
    const bool nan = ((bits >> 52) & 0x7FF) == 0x7FF && (bits & ((uint64_t{1} << 52) - 1)) != 0;
    return nan ? bits | (uint64_t{1} << 51) : bits;
}

TEST(ExtendedTest, EncodesLikeTheX87)
{
    for (const EncodeRef& r : kEncodeRef) {
        const TExtendedBytes got = DoubleToExtended(std::bit_cast<double>(r.doubleBits));
        EXPECT_EQ(got, r.bytes) << std::hex << r.doubleBits << " gives " << Hex(got) << " not " << Hex(r.bytes);
    }
}

TEST(ExtendedTest, DecodesLikeTheX87)
{
    for (const DecodeRef& r : kDecodeRef) {
        const uint64_t got = Bits(ExtendedToDouble(r.bytes));
        EXPECT_EQ(got, r.doubleBits) << Hex(r.bytes) << std::hex << " gives " << got << " not " << r.doubleBits;
    }
}

TEST(ExtendedTest, KnownBytes)
{
    EXPECT_EQ(DoubleToExtended(1.0), (TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    EXPECT_EQ(DoubleToExtended(-2.0), (TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
    EXPECT_EQ(DoubleToExtended(std::numeric_limits<double>::quiet_NaN()),
              (TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}));
    EXPECT_EQ(ExtendedToDouble(TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40}), 5.0);
}

TEST(ExtendedTest, RoundTripsEveryExponentAndRandomDoubles)
{
    auto check = [](uint64_t bits) {
        const uint64_t back = Bits(ExtendedToDouble(DoubleToExtended(std::bit_cast<double>(bits))));
        if (back != ExpectedRoundTrip(bits)) {
            ADD_FAILURE() << std::hex << bits << " came back as " << back;
            return false;
        }
        return true;
    };
    // Each exponent (subnormals, normals, infinities, NaNs) with edge and random fractions.
    std::mt19937_64 rng(20240531);
    for (uint64_t sign = 0; sign < 2; ++sign)
        for (uint64_t e = 0; e < 2048; ++e)
            for (uint64_t f : {uint64_t{0}, uint64_t{1}, uint64_t{1} << 51, (uint64_t{1} << 52) - 1, rng() >> 12})
                if (!check((sign << 63) | (e << 52) | f))
                    return;
    for (int i = 0; i < 1000000; ++i)
        if (!check(rng()))
            return;
}

TEST(ExtendedTest, DecodesEveryEncodedValueBackToTheSameBytes)
{
    // Extended values that a double holds exactly re-encode to their own bytes,
    // including the quiet NaNs the encoder produces.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        const double d = std::bit_cast<double>(rng());
        const TExtendedBytes b = DoubleToExtended(d);
        EXPECT_EQ(DoubleToExtended(ExtendedToDouble(b)), b);
    }
}

TEST(ExtendedTest, RoundsOutOfRangeValues)
{
    // 2^-1075 exactly is half the smallest subnormal: ties to even give +0;
    // a little more gives the smallest subnormal; 2^1024 overflows.
    EXPECT_EQ(Bits(ExtendedToDouble(TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xCC, 0x3B})), 0u);
    EXPECT_EQ(Bits(ExtendedToDouble(TExtendedBytes{1, 0, 0, 0, 0, 0, 0, 0x80, 0xCC, 0x3B})), 1u);
    EXPECT_EQ(ExtendedToDouble(TExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x43}),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(ExtendedToDouble(TExtendedBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF}),
              -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::signbit(ExtendedToDouble(TExtendedBytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})));
}

// A stored value is refused only for bytes no double is written as: every double's bytes
// mean a number or an infinity or NaN; the encodings the 387 rejects and finite numbers
// beyond the double's range are told apart from them.
TEST(ExtendedTest, TellsDamagedBytesFromWhatADoubleIsWrittenAs)
{
    std::mt19937_64 rng(212);
    for (int i = 0; i < 200000; ++i) {
        const double d = std::bit_cast<double>(rng());
        const TExtendedBytes b = DoubleToExtended(d);
        ASSERT_EQ(ExtendedMeaning(b.data()),
                  std::isfinite(d) ? TExtendedMeaning::emNumber : TExtendedMeaning::emInfinityOrNaN)
            << Hex(b);
    }
    for (const double d : {0.0, -0.0, 5e-324, std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(ExtendedMeaning(DoubleToExtended(d).data()),
                  std::isfinite(d) ? TExtendedMeaning::emNumber : TExtendedMeaning::emInfinityOrNaN)
            << d;
    const struct {
        const char* What;
        TExtendedBytes Bytes;
        TExtendedMeaning Meaning;
    } cases[] = {
        {"35 with its integer bit cleared (an unnormal)", {0, 0, 0, 0, 0, 0, 0, 0x0C, 0x04, 0x40}, TExtendedMeaning::emRejected},
        {"a pseudo-infinity", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F}, TExtendedMeaning::emRejected},
        {"a pseudo-NaN", {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0xFF}, TExtendedMeaning::emRejected},
        {"35 with the exponent 0x7004", {0, 0, 0, 0, 0, 0, 0, 0x8C, 0x04, 0x70}, TExtendedMeaning::emBeyondDouble},
        {"2^1024", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x43}, TExtendedMeaning::emBeyondDouble},
        {"the largest extended below 2^1024, which rounds up", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43},
         TExtendedMeaning::emBeyondDouble},
        {"below the smallest subnormal: zero", {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}, TExtendedMeaning::emNumber},
        {"a denormal", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TExtendedMeaning::emNumber},
        {"a pseudo-denormal (read as the hardware does)", {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}, TExtendedMeaning::emNumber},
        {"a NaN with a payload", {0, 0, 0, 0, 0, 0, 0x12, 0xC0, 0xFF, 0x7F}, TExtendedMeaning::emInfinityOrNaN},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtendedMeaning(c.Bytes.data()), c.Meaning) << c.What;
}

#if defined(__x86_64__) || defined(__i386__)
// The encoder's inline path for normal numbers and its path for the rest against the
// processor's own conversion (long double is the x87 format here): every exponent and
// sign with edge and random fractions, then random doubles. NaNs are left to the
// reference table (the hardware's quieting is what the table records).
TEST(ExtendedTest, EncodesEveryClassAsTheProcessorsLongDouble)
{
    static_assert(sizeof(long double) >= ExtendedSize);
    auto check = [](uint64_t bits) {
        const double d = std::bit_cast<double>(bits);
        if (std::isnan(d)) return true;
        const long double x = d;
        TExtendedBytes want;
        std::memcpy(want.data(), &x, ExtendedSize);
        const TExtendedBytes got = DoubleToExtended(d);
        if (got != want) {
            ADD_FAILURE() << std::hex << bits << " gives " << Hex(got) << " not " << Hex(want);
            return false;
        }
        return true;
    };
    std::mt19937_64 rng(65);
    for (uint64_t sign = 0; sign < 2; ++sign)
        for (uint64_t e = 0; e < 2048; ++e)
            for (uint64_t f : {uint64_t{0}, uint64_t{1}, uint64_t{1} << 51, (uint64_t{1} << 52) - 1, rng() >> 12})
                if (!check((sign << 63) | (e << 52) | f)) return;
    for (int i = 0; i < 1000000; ++i)
        if (!check(rng())) return;
}
#endif

}  // namespace
}  // namespace kx
