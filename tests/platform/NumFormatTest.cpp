// The original platform's formatting rules where Free Pascal differs or the
// reference table does not reach: special values, Format's specifiers and
// errors, integer parsing, and the 18-digit rounding of the digits.
#include "platform/rtl/NumFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace kx {
namespace {

// Tables of values and expected texts are run through the formatting and parsing functions under
// two shared settings, one with a decimal point and one with a decimal comma. The settings are
// const and a test that needs another separator changes its own copy, so the tests do not depend
// on each other's order. Formatting is compared as exact text; parsing is checked both for
// acceptance and for the value, and failures for the exception type and, in places, its message.
const TFormatSettings us = TFormatSettings::EnUS();
const TFormatSettings dk = TFormatSettings::DaDK();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FloatCase {
    double value;
    const char* usText;
};

TEST(NumFormatDelphi, FloatToStrGeneralForm)
{
    // The general form shows up to 15 significant digits. 123456789012345 has exactly 15 integer
    // digits and is written out, while 1e15 has 16 and turns to the exponent form. At the small
    // end 0.0001 is still written out.
    const FloatCase cases[] = {
        {0.0, "0"},          {-0.0, "0"},       {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},         {0.0001, "0.0001"},
        {0.00001, "1E-5"},   // Free Pascal: "0.00001"
        {-0.000012345, "-1.2345E-5"},
        {1e15, "1E15"},      {123456789012345.0, "123456789012345"},
        {-1.5e300, "-1.5E300"}, {kNan, "NAN"}, {kInf, "INF"}, {-kInf, "-INF"},  // Free Pascal: "Nan", "+Inf"
        // 18 digits 0.355947968882665500 round half up, although the double is
        // below the tie (correct rounding would end in ...665)
        {0.3559479688826655, "0.355947968882666"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FloatToStr(c.value, us), QString::fromLatin1(c.usText)) << c.value;
    // The general form takes the decimal comma from the settings but adds no thousand separator.
    EXPECT_EQ(FloatToStr(-1234.5, dk), QStringLiteral("-1234,5"));
}

TEST(NumFormatDelphi, FixedFormsRoundOnceAndFallBackToGeneral)
{
    // one rounding of the 18 digits 1.00499999999999989 (Free Pascal: "1.01")
    EXPECT_EQ(FloatToStrF(1.005, ffFixed, 15, 2, us), QStringLiteral("1.00"));
    // 0.125 is exact in binary, so this is a true tie, unlike 1.005 above.
    EXPECT_EQ(FloatToStrF(0.125, ffFixed, 15, 2, us), QStringLiteral("0.13"));  // half away from zero
    EXPECT_EQ(FloatToStrF(-0.125, ffFixed, 15, 2, us), QStringLiteral("-0.13"));
    // Precision 3 cannot hold the four integer digits of 1234, so the asked two decimals are
    // dropped and three significant digits remain: 1.23E3.
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 3, 2, us), QStringLiteral("1.23E3"));
    EXPECT_EQ(FloatToStrF(1e15, ffNumber, 15, 2, us), QStringLiteral("1E15"));
    EXPECT_EQ(Format("%.2f", {1e15}, us), QStringLiteral("1E15"));
    // Fifteen integer digits still fit the precision, so grouping applies; one more, as in 1e15
    // above, loses the fixed form.
    EXPECT_EQ(Format("%.0n", {999999999999999.0}, us), QStringLiteral("999,999,999,999,999"));
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, dk), QStringLiteral("kr. -1.234,50"));
    EXPECT_EQ(FloatToStrF(kNan, ffFixed, 15, 2, us), QStringLiteral("NAN"));
    // a result that rounds to zero carries no sign
    EXPECT_EQ(Format("%.1f", {-0.01}, us), QStringLiteral("0.0"));
    // The sign is decided after rounding: -0.25 becomes 0 and gets neither a minus nor the
    // parentheses that negative amounts have under these settings.
    EXPECT_EQ(Format("%.0m", {-0.25}, us), QStringLiteral("$0"));
}

TEST(NumFormatDelphi, FormatFloatPictures)
{
    // The members us and dk are the expected texts; in the loop below the bare names us and dk
    // still mean the settings.
    struct Case {
        const char* picture;
        double value;
        const char* us;
        const char* dk;
    } cases[] = {
        {"0.######", 0.1234567, "0.123457", "0,123457"},
        {"0.######", 2, "2", "2"},
        {"#,##0.00", -1234567.891, "-1,234,567.89", "-1.234.567,89"},
        {"0.00", 1.005, "1.00", "1,00"},
        {"0.0;-0.0;\"zero\"", 0.01, "zero", "zero"},  // rounded to zero uses the zero section
        {"0.00", -0.001, "0.00", "0,00"},             // ... and has no sign (Free Pascal: "-0.00")
        {"#.##", 0.0001, "", ""},
        {"0.######", 1e-7, "0", "0"},
        {"0.00", 1e17, "100000000000000000.00", "100000000000000000,00"},
        {"0.00", 1e18, "1E18", "1E18"},               // more than 18 integer digits: general form
        {"0.00", kNan, "NAN", "NAN"},
        {"0.00", -kInf, "-INF", "-INF"},
        {"", 2.5, "2.5", "2,5"},
        {"00.0E+000", 12345.678, "12.3E+003", "12,3E+003"},
        {"0.0;(0.0)", -1.25, "(1.3)", "(1,3)"},
    };
    // Each picture is written with a point and commas whatever the settings, which only change the
    // output. "00.0E+000" asks for two integer digits, so 12345.678 becomes 12.3E+003. For -1.25
    // the second section supplies the parentheses in place of a minus, and the exact tie gives
    // 1.3.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.picture), c.value, us), QString::fromLatin1(c.us)) << c.picture;
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.picture), c.value, dk), QString::fromLatin1(c.dk)) << c.picture;
    }
}

TEST(NumFormatDelphi, ANullThousandSeparatorGroupsNothing)
{
    // A batch report's numbers: no separator at all, in pictures and in "%n" alike.
    TFormatSettings none = us;
    // A default QChar is the null character, which must not find its way into the text as a
    // separator.
    none.ThousandSeparator = QChar();
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), -1234567.891, none), QStringLiteral("-1234567.89"));
    EXPECT_EQ(Format("%.1n", {1234567.25}, none), QStringLiteral("1234567.3"));
}

// 5018.25 is exact in binary and goes up to 5,018.3, but 5018.2499999996944 must give 5,018.2, so
// no tolerance may be added around the half. -0.5 rounds to -1 and therefore keeps its sign.
TEST(NumFormatDelphi, ExactHalvesRoundAwayFromZeroAsFreePascal)
{
    // Texts as Free Pascal's Format gives them for the same doubles. A month sum just
    // below a half (an integral's rounding error) stays below it.
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%.1n", 5018.25, "5,018.3"}, {"%.1n", -5018.25, "-5,018.3"}, {"%.1f", 5018.25, "5018.3"},
        {"%.0n", 2.5, "3"},           {"%.0n", -0.5, "-1"},           {"%.2n", 0.125, "0.13"},
        {"%.0n", 3345.5, "3,346"},    {"%.1n", 5018.2499999996944, "5,018.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.format, {c.value}, us), QString::fromLatin1(c.text)) << c.value;
}

TEST(NumFormatDelphi, FormatSpecifiers)
{
    // The star takes an argument of its own: 4 is the width and 7 the number. A precision pads
    // with zeros after the sign, so -7 gives -007, and negative 32-bit values show as unsigned in
    // %u and %x.
    EXPECT_EQ(Format("[%5d|%-5d|%*d|%.3d|%x|%.4x|%u|%x]", {42, 42, 4, 7, -7, 255, 10, -1, -7}, us),
              QStringLiteral("[   42|42   |   7|-007|FF|000A|4294967295|FFFFFFF9]"));
    // An explicit index also moves the place from which unindexed specifiers go on: after %0:s the
    // plain %s takes argument 1, "b".
    EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}, us), QStringLiteral("b a b"));
    // Precision cuts a string, width pads it on the left, and a minus pads it on the right.
    EXPECT_EQ(Format("%s|%.2s|%5s|%-5s|%s", {QStringLiteral("abc"), "abc", "ab", "ab", QChar(u'x')}, us),
              QStringLiteral("abc|ab|   ab|ab   |x"));
    EXPECT_EQ(Format("%d %x", {int64_t(-5), int64_t(-1)}, us), QStringLiteral("-5 FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(Format("%e", {1.5}, us), QStringLiteral("1.50000000000000E+000"));  // Free Pascal: 17 digits
    // For %e the precision counts all significant digits, not decimals: .3 gives 1.23.
    EXPECT_EQ(Format("%g|%.3e", {1.0 / 3, -12345.678}, us), QStringLiteral("0.333333333333333|-1.23E+004"));
    EXPECT_EQ(Format("%0.1n", {5.1}, us), QStringLiteral("5.1"));
    EXPECT_EQ(Format("%n|%m", {1234567.891, -1234.5}, us), QStringLiteral("1,234,567.89|($1,234.50)"));
    EXPECT_EQ(Format("%n|%m", {1234567.891, 1234.5}, dk), QStringLiteral("1.234.567,89|kr. 1.234,50"));
    EXPECT_EQ(Format("100%% %.6f", {0.5}, us), QStringLiteral("100% 0.500000"));
}

TEST(NumFormatDelphi, FormatErrors)
{
    const char* bad[] = {"%d", "%f", "%s", "%q", "%"};
    const TVarRec args[] = {1.5, 1, 2};
    for (const char* f : bad) {
        // The integer goes to %f and %s, which do not convert it; the double goes to %d, which
        // refuses it, and to the two malformed formats.
        const TVarRec& a = (QByteArray(f) == "%f" || QByteArray(f) == "%s") ? args[1] : args[0];
        try {
            Format(QString::fromLatin1(f), {a}, us);
            // Reached only when nothing was thrown; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << f;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(f));
        }
    }
    EXPECT_THROW(Format("%d %d", {1}, us), EConvertError);  // "No argument for format '%d %d'"
}

TEST(NumFormatDelphi, StrToFloatRules)
{
    double v = 0;
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {" 1.5 ", true, 1.5}, {"+4.5", true, 4.5},  {"1.", true, 1}, {".5", true, 0.5},
        {"1E+05", true, 1e5}, {"-INF", true, -kInf}, {"inf", true, kInf}, {"1e-400", true, 0},
        {"1e400", true, kInf},  // an 80-bit number: infinity as a double
        {".", false, 0},        // Free Pascal: 0
        {"1,000.5", false, 0}, {"1e", false, 0}, {"", false, 0}, {"1 5", false, 0},
        {"\t1.5", false, 0},    // only spaces are blanks (Free Pascal also skips tabs)
        {"1e5000", false, 0},   {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v, us), c.ok) << c.text;
        // The value of a refused text is not compared; the zeros in those rows are fillers.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // NaN is unequal even to itself, so an equality check could not work here.
    EXPECT_TRUE(std::isnan(StrToFloat("NaN", us)));
    EXPECT_EQ(StrToFloat("1,25", dk), 1.25);
    // With the comma as decimal separator the point is refused, not skipped as grouping, just as
    // "1,000.5" is refused above.
    EXPECT_FALSE(TryStrToFloat("1.25", v, dk));
    EXPECT_EQ(StrToFloatDef("x", 7, us), 7);
    try {
        StrToFloat("abc", us);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
}

TEST(NumFormatDelphi, StrToIntRules)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"$10", true, 16},     {"0x10", true, 16},   {"x10", true, 16},         {"0X1f", true, 31},
        {"-$10", true, -16},   {"  12", true, 12},   {"$FFFFFFFF", true, -1},   {"+5", true, 5},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"2147483648", false, 0},  // Free Pascal wraps round
        {"$100000000", false, 0},  {"12  ", false, 0}, {"1e3", false, 0}, {"", false, 0}, {"$", false, 0},
    };
    // Hexadecimal text may fill all 32 bits, so $FFFFFFFF is read as -1, while $100000000 needs a
    // 33rd bit and fails. Decimal text must lie within the signed range.
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int64_t w = 0;
    EXPECT_TRUE(TryStrToInt64("9223372036854775807", w));
    // One above the largest signed 64-bit value.
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", w));
    EXPECT_TRUE(TryStrToInt64("$FFFFFFFFFFFFFFFF", w));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(StrToIntDef("zz", 3), 3);
    EXPECT_THROW(StrToInt("abc"), EConvertError);
    EXPECT_EQ(IntToStr(-5), QStringLiteral("-5"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    // The digit count is a minimum, so 2 does not shorten the result; the argument's type decides
    // between 8 and 16 digits for -1.
    EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(IntToHex(int64_t(-1), 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

}  // namespace
}  // namespace kx
