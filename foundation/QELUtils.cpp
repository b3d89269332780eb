/*
 * Collects independent helpers for strings, number parsing, colours, times and facts about the
 * user, machine and session, plus a stopwatch. Number parsing rests on fixed US settings instead
 * of the system locale. Times are day counts as in TDateTime, and UTCToLocalTime depends on the
 * sign convention of GetTimeZoneBiasMinutes.
 */
#include "foundation/QELUtils.h"

#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>
#include <QtCore/QUuid>

#include <chrono>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kx {

namespace {

// Maps each unit by itself, so the length stays the same; QString::toUpper would turn "ß" into
// "SS".
QString upperUnits(const QString& s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = s.at(i).toUpper();
    return out;
}

constexpr double kUtilsUnixEpochDays = 25569.0;  // 1970-01-01 as TDateTime

}  // namespace

QString IfEmptyStr(const QString& S, const QString& Default)
{
    return S.isEmpty() ? Default : S;
}

QString IfThenStr(bool Condition, const QString& TrueText, const QString& FalseText)
{
    return Condition ? TrueText : FalseText;
}

QString ReplaceSubString(const QString& S, const QString& Old, const QString& New, bool CaseSensitive)
{
    // Without CaseSensitive the result is built from the upper-cased text: replacing "world" by
    // "there" in "Hello World" gives "HELLO there".
    const QString text = CaseSensitive ? S : upperUnits(S);
    const QString pattern = CaseSensitive ? Old : upperUnits(Old);
    if (pattern.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(pattern, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += New;
        // Goes on behind the match and never scans New, so replacing "a" by "aa" ends.
        from = at + pattern.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString ExcludeTrailingBackslash(const QString& S)
{
    if (S.isEmpty())
        throw ERangeError();
    return S.endsWith(QLatin1Char('\\')) ? S.left(S.size() - 1) : S;
}

double StrToFloatAnySeparator(const QString& S)
{
    if (S.isEmpty())
        throw EAbort();
    QString text = S;
    // Every comma becomes a decimal point, so "1,5" gives 1.5 and "1,234" gives 1.234, not a
    // thousand.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const TFormatSettings us = TFormatSettings::EnUS();
    return StrToFloat(text, us);
}

int32_t StrToIntRounded(const QString& S)
{
    return RoundChecked<int32_t>(StrToFloatAnySeparator(S));
}

TFormatSettings GetEnUSFormatSettings()
{
    static const TFormatSettings fs = [] {
        TFormatSettings s = TFormatSettings::EnUS();
        s.DecimalSeparator = QLatin1Char('.');
        s.ThousandSeparator = QLatin1Char(',');
        return s;
    }();
    return fs;
}

QString NewGUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

uint32_t BlendColors(uint32_t First, uint32_t Second, int W)
{
    if (W < 0 || W > 255)
        throw ERangeError();
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = (First >> shift) & 0xFF;
        const uint32_t b = (Second >> shift) & 0xFF;
        // W is the weight of Second: 0 gives First, 255 gives Second. With a = 100, b = 200 and W
        // = 51 the channel is (10200 + 20400) / 255 = 120. The top byte of the result stays 0.
        result |= ((b * uint32_t(W) + a * uint32_t(255 - W)) / 255) << shift;
    }
    return result;
}

void RGB2HLS(double R, double G, double B, double& H, double& L, double& S)
{
    const double mx = std::max({R, G, B});
    const double mn = std::min({R, G, B});
    L = (mx + mn) / 2;
    // Grey has no hue, and returning here avoids dividing by d = 0 below.
    if (mx == mn) {
        S = 0;
        H = UndefinedHue;
        return;
    }
    const double d = mx - mn;
    S = L <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (R == mx)
        H = (G - B) / d;
    else if (G == mx)
        H = 2 + (B - R) / d;
    else
        H = 4 + (R - G) / d;
    H *= 60;
    // When red is largest and blue exceeds green the hue comes out negative: (1, 0, 0.5) gives
    // -30, which becomes 330.
    while (H < 0)
        H += 360;
}

double NowUTC()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + kUtilsUnixEpochDays;
}

int32_t GetTimeZoneBiasMinutes()
{
    // Positive means behind UTC: a zone two hours ahead gives -120, and subtracting that in
    // UTCToLocalTime adds two hours. The offset is that of the moment of the call.
    return -QDateTime::currentDateTime().offsetFromUtc() / 60;
}

double UTCToLocalTime(double T)
{
    return T - GetTimeZoneBiasMinutes() / 1440.0;
}

QString GetComputerNameStr()
{
    QString name = QSysInfo::machineHostName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(15).toUpper();
}

QString GetUserNameStr()
{
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    // A missing entry also returns 0 but leaves found null. The name points into buf, so it is
    // converted before the function returns.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString GetCurrentUserSidString()
{
    return QStringLiteral("S-1-22-1-%1").arg(qulonglong(geteuid()));
}

bool IsRemoteSession()
{
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY", "XRDP_SESSION"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    // An X display with a host part ("host:0", "localhost:10.0") is forwarded
    // or remote; ":0" and "unix:0" are local.
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    // Greater than 0 skips both ":0" and a DISPLAY without a colon. A host part starting with "/"
    // is taken as a local socket path.
    if (colon > 0) {
        const QString host = display.left(colon);
        if (host != QLatin1String("unix") && !host.startsWith(QLatin1Char('/')))
            return true;
    }
    return false;
}

bool IsMainThread()
{
    if (const QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    // Without an application object: on Linux the main thread's id is the process id.
    return long(syscall(SYS_gettid)) == long(getpid());
}

namespace {
// A steady clock, so setting the system time does not disturb a running measurement.
int64_t counterNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The frequency must match the nanoseconds of counterNow: 2,500,000 ticks give 2.5 ms.
TStopWatch::TStopWatch() : FFrequency(1000000000), FStartTickCount(0)
{
    Restart();
}

double TStopWatch::ElapsedMilliseconds() const
{
    return double(counterNow() - FStartTickCount) / double(FFrequency) * 1000.0;
}

void TStopWatch::Restart()
{
    FStartTickCount = counterNow();
}

}  // namespace kx
