// Small text, number, colour, time and machine-identity helpers that callers
// all over the program rely on for their exact rules.
#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>

#include <cstdint>

namespace kx {

// Text and numbers
QString IfEmptyStr(const QString& S, const QString& Default);
QString IfThenStr(bool Condition, const QString& TrueText, const QString& FalseText);
// Replaces every Old in S by New, left to right, never rescanning inserted
// text. Without CaseSensitive, S and Old are upper-cased first (one UTF-16
// unit at a time), so the result is upper case apart from the New texts.
QString ReplaceSubString(const QString& S, const QString& Old, const QString& New, bool CaseSensitive);
// S without one trailing "\"; an empty S raises ERangeError.
QString ExcludeTrailingBackslash(const QString& S);
// "," and "." both as decimal separator, no thousands separators. An empty S
// raises EAbort (the silent abort), a text that is no number EConvertError.
double StrToFloatAnySeparator(const QString& S);
// StrToFloatAnySeparator rounded half to even; ERangeError outside 32 bits.
int32_t StrToIntRounded(const QString& S);
// A copy of the en-US number conventions ("." decimal, "," thousands).
TFormatSettings GetEnUSFormatSettings();
// A new GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
QString NewGUIDString();

// Colours: red in bits 0-7, green in 8-15, blue in 16-23.
// Each channel (Second * W + First * (255 - W)) div 255; W outside 0..255
// raises ERangeError.
uint32_t BlendColors(uint32_t First, uint32_t Second, int W);
// Hue in degrees (UndefinedHue when grey), lightness and saturation in 0..1.
inline constexpr double UndefinedHue = 9.999999933815813e36;  // 1.0E37 as a 48-bit real
void RGB2HLS(double R, double G, double B, double& H, double& L, double& S);

// Time (TDateTime: days since 1899-12-30) and machine identity
double NowUTC();
// UTC = local time + bias, in minutes, daylight saving included.
int32_t GetTimeZoneBiasMinutes();
double UTCToLocalTime(double T);
// The host name's first label in upper case, at most 15 characters (the
// length of the original's NetBIOS names).
QString GetComputerNameStr();
// The login name of the effective user; empty when the system has none.
QString GetUserNameStr();
// The effective user in security-identifier form "S-1-22-1-<uid>" (the
// form Samba gives Unix users).
QString GetCurrentUserSidString();
// True in an SSH session, with a forwarded or remote X display, or in an
// xrdp session.
bool IsRemoteSession();
bool IsMainThread();

// A high-resolution stopwatch.
class IStopWatchInterface {
public:
    virtual ~IStopWatchInterface() = default;
    virtual double ElapsedMilliseconds() const = 0;
    virtual double ElapsedSeconds() const = 0;
    virtual double ElapsedMinutes() const = 0;
    virtual void Restart() = 0;
};

// Safe on any thread for one user at a time.
class TStopWatch : public IStopWatchInterface {
public:
    TStopWatch();
    double ElapsedMilliseconds() const override;
    double ElapsedSeconds() const override { return ElapsedMilliseconds() / 1000.0; }
    double ElapsedMinutes() const override { return ElapsedMilliseconds() / 60000.0; }
    void Restart() override;

private:
    int64_t FFrequency;       // counter ticks per second
    int64_t FStartTickCount;  // counter at the last start
};

}  // namespace kx
