/*
 * Exercises the lookup of command line switches and parameters, and the text comparison that
 * ignores ASCII case. SetCommandLine replaces state shared by the whole process, which the lookups
 * then read, so a test sets its arguments first and puts back a bare program name at the end.
 */
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

struct SwitchCase {
    QStringList args;
    bool found;
    QString value;
};

class FindCmdLineSwitchTest : public ::testing::TestWithParam<SwitchCase> {
protected:
    // Runs after a failed check too, so no case leaves its arguments to the next test.
    void TearDown() override { SetCommandLine(QStringList{QStringLiteral("prog")}); }
};

TEST_P(FindCmdLineSwitchTest, FindsValue)
{
    const SwitchCase& c = GetParam();
    SetCommandLine(QStringList{QStringLiteral("prog")} + c.args);
    QString value = QStringLiteral("untouched");
    EXPECT_EQ(FindCmdLineSwitch(QStringLiteral("BaseRegKey"), value), c.found);
    if (c.found) {
        EXPECT_EQ(value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindCmdLineSwitchTest,
    ::testing::Values(
        SwitchCase{{"-BaseRegKey", "\\Software\\Test"}, true, "\\Software\\Test"},
        SwitchCase{{"/baseregkey", "\\Software\\Test"}, true, "\\Software\\Test"},
        SwitchCase{{"/BaseRegKey:\\Software\\Test"}, true, "\\Software\\Test"},
        SwitchCase{{"-BaseRegKey\\Software\\Test"}, true, "\\Software\\Test"},
        // the next argument is another switch, so the switch has no value
        SwitchCase{{"-BaseRegKey", "-kmarkt"}, true, ""},
        SwitchCase{{"-BaseRegKey"}, true, ""},
        SwitchCase{{"BaseRegKey", "x"}, false, ""},
        SwitchCase{{"/tmp/project.kxpx"}, false, ""}));

TEST(CommandLine, ParamStrAndCount)
{
    SetCommandLine(QStringList{"prog", "a", "b"});
    EXPECT_EQ(ParamCount(), 2);
    // Index 0 is the program, which ParamCount leaves out; an index past the end gives an empty
    // string.
    EXPECT_EQ(ParamStr(0), "prog");
    EXPECT_EQ(ParamStr(2), "b");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_TRUE(FindCmdLineSwitch("A") == false);  // "a" is an argument, not a switch
    SetCommandLine(QStringList{"prog", "-OldUI"});
    EXPECT_TRUE(FindCmdLineSwitch("oldui"));
    // With false as second argument the case counts, and "oldui" no longer finds "OldUI".
    EXPECT_FALSE(FindCmdLineSwitch("oldui", false));
    SetCommandLine(QStringList{"prog"});
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(SameText, IgnoresTheCaseOfAsciiLettersOnly)
{
    EXPECT_TRUE(SameText("Heat Pump 1", "HEAT pump 1"));
    EXPECT_FALSE(SameText("Heat", "Heat "));
    EXPECT_FALSE(SameText(QString::fromUtf8("Kølvand"), QString::fromUtf8("KØLVAND")));  // not ASCII
    EXPECT_TRUE(SameText(QString::fromUtf8("KØLVAND"), QString::fromUtf8("kØlvand")));
    // The two differ by 0x20, just as "A" and "a" do, so folding that bit blindly would make them
    // equal.
    EXPECT_FALSE(SameText("[", "{"));  // 0x5B and 0x7B are no letters
}

}  // namespace
}  // namespace kx
