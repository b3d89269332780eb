/*
 * Compares the conversions of two code pages, byte to character and back, with reference tables
 * taken from an included data file. One parameter record per code page carries its tables and an
 * expected sample, and the test bodies run once for each record. Single-character calls and
 * whole-text calls are held against the same record.
 */
#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace kx {
namespace {

#include "tests/data/CodePageReference.inc"

struct CodePageRef {
    TCodePage codePage;
    const char16_t* decode;
    const std::pair<char16_t, uint8_t>* encode;
    size_t encodeCount;
    const char* sample;
};

class CodePagesTest : public ::testing::TestWithParam<CodePageRef> {};

TEST_P(CodePagesTest, EveryByteDecodesLikePython)
{
    const CodePageRef& r = GetParam();
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
        EXPECT_EQ(CodePageByteToChar(r.codePage, static_cast<uint8_t>(b)).unicode(), r.decode[b]) << b;
    }
    EXPECT_EQ(CodePageToString(r.codePage, all), QString::fromUtf16(r.decode, 256));
}

TEST_P(CodePagesTest, EveryBmpCharacterEncodesLikePython)
{
    const CodePageRef& r = GetParam();
    // -1 stands for "no byte", so a character absent from the encode list is expected to fail.
    std::vector<int> expected(0x10000, -1);
    for (size_t i = 0; i < r.encodeCount; ++i)
        expected[r.encode[i].first] = r.encode[i].second;
    for (int c = 0; c < 0x10000; ++c) {
        // Surrogates are halves of a pair, not characters.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // A sentinel: a refused character must leave the output byte at 0x5A.
        uint8_t b = 0x5A;
        const bool ok = CodePageCharToByte(r.codePage, QChar(char16_t(c)), b);
        ASSERT_EQ(ok, expected[c] >= 0) << std::hex << c;
        ASSERT_EQ(b, ok ? expected[c] : 0x5A) << std::hex << c;
    }
}

TEST_P(CodePagesTest, TextWithMissingCharactersGetsReplacements)
{
    const CodePageRef& r = GetParam();
    const QString text = QString::fromUtf16(kSampleText);
    EXPECT_EQ(StringToCodePage(r.codePage, text), QByteArray(r.sample));
    // The literal is split because the hex escape would otherwise take in the "b" as another
    // digit.
    EXPECT_EQ(StringToCodePage(r.codePage, QStringLiteral("a\xD800" "b"), '_'), QByteArray("a_b"));
    EXPECT_EQ(StringToCodePage(r.codePage, QString()), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    All, CodePagesTest,
    ::testing::Values(CodePageRef{TCodePage::cp1252, kCp1252Decode, kCp1252Encode, std::size(kCp1252Encode), kCp1252Sample},
                      CodePageRef{TCodePage::cp437, kCp437Decode, kCp437Encode, std::size(kCp437Encode), kCp437Sample}),
    [](const auto& info) { return info.param.codePage == TCodePage::cp437 ? "cp437" : "cp1252"; });

}  // namespace
}  // namespace kx
