// Number formatting and parsing with the original run-time library's rules
// (SysUtils: FloatToStr, FormatFloat, Format, StrToFloat, StrToInt, ...).
// Every function takes the conventions to use; without them the process-wide
// FormatSettings() apply. Nothing here depends on the C locale.
#pragma once

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <initializer_list>
#include <span>

namespace kx {

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The decimal digits of a double, rounded half away from zero on its 18-digit
// decimal form (as the original's 80-bit conversion does).
struct TFloatRec {
    int Exponent = 0;       // value = 0.Digits x 10^Exponent
    bool Negative = false;  // never set for a result that rounds to zero
    bool IsNan = false;
    bool IsInf = false;
    int Count = 0;          // number of digits (trailing zeros removed); 0 for zero
    char Digits[20] = {};   // ASCII digits
};

// Precision: significant digits (1..18); Decimals: digits after the decimal
// point at most (9999 for "no limit").
void FloatToDecimal(TFloatRec& rec, double value, int precision, int decimals) noexcept;

// General form with 15 significant digits: "0.1", "1E15", "1E-5", "NAN", "INF".
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs = FormatSettings());
// Picture formats: up to three sections "positive;negative;zero" of "0", "#",
// ".", ",", "E+", "E-", "e+", "e-" and literals ('..', "..", other characters).
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs = FormatSettings());

// One argument of Format. Holds a copy of the value; strings are implicitly
// shared, so passing them costs no copy of the text.
class TVarRec {
public:
    enum Kind : uint8_t { vtInteger, vtInt64, vtUInt64, vtExtended, vtString, vtChar, vtBoolean, vtPointer };

    TVarRec(int v) noexcept : FKind(vtInteger) { FInt = v; }
    TVarRec(unsigned v) noexcept : FKind(vtInt64) { FInt = int64_t(v); }
    TVarRec(long v) noexcept : FKind(vtInt64) { FInt = int64_t(v); }
    TVarRec(long long v) noexcept : FKind(vtInt64) { FInt = int64_t(v); }
    TVarRec(unsigned long v) noexcept : FKind(vtUInt64) { FInt = int64_t(v); }
    TVarRec(unsigned long long v) noexcept : FKind(vtUInt64) { FInt = int64_t(v); }
    TVarRec(double v) noexcept : FKind(vtExtended) { FFloat = v; }
    TVarRec(float v) noexcept : FKind(vtExtended) { FFloat = v; }
    TVarRec(bool v) noexcept : FKind(vtBoolean) { FInt = v ? 1 : 0; }
    TVarRec(QChar v) noexcept : FKind(vtChar) { FInt = v.unicode(); }
    TVarRec(char v) noexcept : FKind(vtChar) { FInt = uint8_t(v); }
    TVarRec(const QString& v) : FKind(vtString), FString(v) {}
    TVarRec(QString&& v) noexcept : FKind(vtString), FString(std::move(v)) {}
    TVarRec(const char* v) : FKind(vtString), FString(QString::fromUtf8(v)) {}
    TVarRec(const void* v) noexcept : FKind(vtPointer) { FInt = int64_t(reinterpret_cast<uintptr_t>(v)); }

    Kind VType() const noexcept { return FKind; }
    int64_t AsInt64() const noexcept { return FInt; }
    double AsFloat() const noexcept { return FFloat; }
    const QString& AsString() const noexcept { return FString; }

private:
    Kind FKind;
    union {
        int64_t FInt;
        double FFloat;
    };
    QString FString;
};

// Format("%d items, %.2f kWh", {n, e}); specifiers
// "%" [index ":"] ["-"] [width] ["." precision] type, with "*" taking width or
// precision from the arguments and types d u x e f g n m s p ("%%" is "%").
// A bad specifier or an argument of the wrong kind raises EConvertError
// "Format '<format>' invalid or incompatible with argument".
QString Format(const QString& format, std::span<const TVarRec> args, const TFormatSettings& fs = FormatSettings());
inline QString Format(const QString& format, std::initializer_list<TVarRec> args,
                      const TFormatSettings& fs = FormatSettings())
{
    return Format(format, std::span<const TVarRec>(args.begin(), args.size()), fs);
}

// Text to number: blanks (spaces) before and after, an optional sign, digits
// with the settings' decimal separator, an optional exponent; "INF", "-INF"
// and "NAN" in any case. No thousands separators. Beyond the double range the
// result is an infinity (or 0 below it). StrToFloat raises EConvertError
// "'<text>' is not a valid floating point value".
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs = FormatSettings()) noexcept;
double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings());
double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& fs = FormatSettings()) noexcept;

// Text to integer: leading spaces, an optional sign, decimal digits or a hex
// number after "$", "0x" or "x" (hex gives the bit pattern: "$FFFFFFFF" is -1);
// nothing may follow. StrToInt raises EConvertError
// "'<text>' is not a valid integer value".
bool TryStrToInt(const QString& text, int32_t& value) noexcept;
int32_t StrToInt(const QString& text);
int32_t StrToIntDef(const QString& text, int32_t defaultValue) noexcept;
bool TryStrToInt64(const QString& text, int64_t& value) noexcept;
int64_t StrToInt64(const QString& text);
int64_t StrToInt64Def(const QString& text, int64_t defaultValue) noexcept;

QString IntToStr(int32_t value);
QString IntToStr(int64_t value);
inline QString IntToStr(uint32_t value) { return IntToStr(int64_t(value)); }
QString UIntToStr(uint64_t value);
// Upper-case hex with at least Digits digits; negative values as their
// two's-complement bit pattern (8 digits for 32 bits, 16 for 64 bits).
QString IntToHex(int32_t value, int digits);
QString IntToHex(int64_t value, int digits);

}  // namespace kx
