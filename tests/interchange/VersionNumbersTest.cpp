// Version texts as numbers: the order of versions, and texts that cannot be read.
#include "interchange/VersionConversion.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(VersionNumbers, DigitGroupsInARow)
{
    struct TCase {
        const char* Text;
        double Number;
    };
    const TCase cases[] = {
        {"Kalorimax 5.1.341", 5001341000.0},
        {"4.6.768", 4006768000.0},
        {"5.0.070", 5000070000.0},
        {"5.0.70", 5000070000.0},
        {"Kalorimax 5.1.297-beta 2", 5001297000.0},
        {"5.1.2.7", 5001002007.0},
        {"4.4.1000", 40041000000.0},  // a group of four digits stands as it is
        {" 5.1. 3 ", 5001003000.0},
        // The whole major number: a version 10 comes after every version 5.
        {"Kalorimax 10.2.3", 10002003000.0},
        // No major digit: no number, and no error.
        {"Kalorimax", -1},
        {"Kalorimax X.1.2", -1},
        {"", -1},
    };
    for (const TCase& c : cases) EXPECT_EQ(VersionToNumber(QString::fromUtf8(c.Text)), c.Number) << c.Text;
    EXPECT_LT(VersionToNumber("4.6.768"), VersionToNumber("4.7.20"));
    EXPECT_LT(VersionToNumber("Kalorimax 5.1.341"), VersionToNumber("Kalorimax 10.0.0"));
}

TEST(VersionNumbers, AGroupThatIsNoIntegerRaises)
{
    for (const char* text : {"Kalorimax 5.x.1", "5.1", "5.1.", "5.1.2b", "5.1.-2"})
        EXPECT_THROW(VersionToNumber(QString::fromUtf8(text)), EConvertError) << text;
}

}  // namespace
}  // namespace kx
