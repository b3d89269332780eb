#include "foundation/QELStVInfo.h"
#include "foundation/QELUtils.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <thread>

namespace kx {
namespace {

TEST(QELUtils, StrToIntRoundedAcceptsEitherSeparator)
{
    EXPECT_EQ(StrToIntRounded("2,5"), 2);
    EXPECT_EQ(StrToIntRounded("2.5"), 2);
    EXPECT_EQ(StrToIntRounded("3,5"), 4);
    EXPECT_EQ(StrToIntRounded("-3.5"), -4);
    EXPECT_THROW(StrToIntRounded("1.234,5"), EConvertError);
    EXPECT_THROW(StrToIntRounded(""), EAbort);
    EXPECT_THROW(StrToIntRounded("3e9"), ERangeError);
    EXPECT_EQ(StrToFloatAnySeparator("1,25e2"), 125.0);
}

TEST(QELUtils, TextHelpers)
{
    EXPECT_EQ(ReplaceSubString("aXbx", "x", "-", false), QStringLiteral("A-B-"));
    EXPECT_EQ(ReplaceSubString("aXbx", "x", "-", true), QStringLiteral("aXb-"));
    EXPECT_EQ(ReplaceSubString("aaa", "a", "aa", true), QStringLiteral("aaaaaa"));  // no rescanning
    EXPECT_EQ(ReplaceSubString(QString::fromUtf8("straße"), "x", "y", false), QString::fromUtf8("STRAßE"));
    EXPECT_EQ(ExcludeTrailingBackslash("a\\b\\\\"), QStringLiteral("a\\b\\"));
    EXPECT_EQ(ExcludeTrailingBackslash("ab"), QStringLiteral("ab"));
    EXPECT_THROW(ExcludeTrailingBackslash(""), ERangeError);
    EXPECT_EQ(IfEmptyStr("", "d"), QStringLiteral("d"));
    EXPECT_EQ(IfThenStr(false, "t", "f"), QStringLiteral("f"));
    const QString guid = NewGUIDString();
    EXPECT_EQ(guid.size(), 38);
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_TRUE(guid.startsWith(QLatin1Char('{')) && guid.endsWith(QLatin1Char('}')));
    EXPECT_NE(guid, NewGUIDString());
    EXPECT_EQ(GetEnUSFormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(GetEnUSFormatSettings().ThousandSeparator, QLatin1Char(','));
}

TEST(QELUtils, Colours)
{
    EXPECT_EQ(BlendColors(0x000000, 0xFFFFFF, 128), 0x808080u);
    EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 0), 0x123456u);
    EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 255), 0xABCDEFu);
    EXPECT_THROW(BlendColors(0, 0, 256), ERangeError);
    double h, l, s;
    RGB2HLS(1, 0, 0, h, l, s);
    EXPECT_DOUBLE_EQ(h, 0);
    EXPECT_DOUBLE_EQ(l, 0.5);
    EXPECT_DOUBLE_EQ(s, 1);
    RGB2HLS(0.5, 0.5, 0.5, h, l, s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(h, UndefinedHue);
    RGB2HLS(0, 0, 1, h, l, s);
    EXPECT_DOUBLE_EQ(h, 240);
    RGB2HLS(1, 0, 0.5, h, l, s);  // negative hue wraps
    EXPECT_DOUBLE_EQ(h, 330);
}

TEST(QELUtils, TimeAndIdentity)
{
    const double utc = NowUTC();
    const double expected = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 86400000.0 + 25569.0;
    EXPECT_NEAR(utc, expected, 1.0 / 86400);
    EXPECT_NEAR(UTCToLocalTime(utc) - utc, QDateTime::currentDateTime().offsetFromUtc() / 86400.0, 1e-9);
    EXPECT_EQ(GetCurrentUserSidString(), QStringLiteral("S-1-22-1-%1").arg(geteuid()));
    EXPECT_LE(GetComputerNameStr().size(), 15);
    EXPECT_TRUE(IsMainThread());
    bool other = true;
    std::thread([&] { other = IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(QELUtils, RemoteSessionFromEnvironment)
{
    const QByteArray keep = qgetenv("DISPLAY");
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY", "XRDP_SESSION"})
        qunsetenv(name);
    qputenv("DISPLAY", ":0");
    EXPECT_FALSE(IsRemoteSession());
    qputenv("DISPLAY", "localhost:10.0");
    EXPECT_TRUE(IsRemoteSession());
    qputenv("DISPLAY", ":0");
    qputenv("SSH_CONNECTION", "10.0.0.1 5000 10.0.0.2 22");
    EXPECT_TRUE(IsRemoteSession());
    qunsetenv("SSH_CONNECTION");
    qputenv("DISPLAY", keep);
}

// Each reading lies between readings of the monotonic clock taken around it,
// however long the test was held up in between.
TEST(QELUtils, StopWatch)
{
    QElapsedTimer outer;
    outer.start();
    TStopWatch w;
    QThread::msleep(150);
    const double ms = w.ElapsedMilliseconds();
    EXPECT_GE(ms, 140);
    const double outerMs = double(outer.nsecsElapsed()) / 1e6;  // read after ms
    EXPECT_LE(ms, outerMs + 1e-6);
    // Readings one after another, in other units.
    const double ms1 = w.ElapsedMilliseconds();
    const double seconds = w.ElapsedSeconds();
    const double minutes = w.ElapsedMinutes();
    const double ms2 = w.ElapsedMilliseconds();
    constexpr double rounding = 1e-6;
    EXPECT_LE(ms1, seconds * 1000 + rounding);
    EXPECT_LE(seconds * 1000, minutes * 60000 + rounding);
    EXPECT_LE(minutes * 60000, ms2 + rounding);
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    w.Restart();
    const double afterRestart = w.ElapsedMilliseconds();
    const double sinceRestartMs = double(sinceRestart.nsecsElapsed()) / 1e6;  // read after it
    EXPECT_GE(afterRestart, 0);
    EXPECT_LE(afterRestart, sinceRestartMs + 1e-6);
}

TEST(QELStVInfo, VersionTextToFloat)
{
    const std::pair<const char*, double> cases[] = {
        {"5.1.341", 5.1}, {"10.12.3", 10.12}, {"123.456.7", 123.45}, {"5.1", 5.1}, {"5.1.", 0}, {"INF", 0}, {"x", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TStVersionInfo::VersionTextToFloat(QString::fromLatin1(text)), value) << text;
}

}  // namespace
}  // namespace kx
