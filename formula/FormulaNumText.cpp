/*
 * Converts doubles to formula text and back, with a decimal separator the caller chooses. Writing
 * takes rounded digits and an exponent from the C library and lays them out by hand; reading
 * checks the text by hand and rebuilds it in a plain form for std::from_chars. The two share no
 * state, and the "NAN" and "INF" that writing can produce are refused by reading.
 */
#include "formula/FormulaNumText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace kx::formula_detail {

QString FloatToText(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches negative zero, which compares equal to 0, so "-0" is never written.
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // d.dddddddddddddde[+-]x: 15 significant digits and the decimal exponent.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const char* e = std::strchr(buf, 'e');
    const int exp10 = std::atoi(e + 1);
    // Only digits are kept, so whatever decimal point the C locale put into buf drops out: 1234.5
    // gives "12345" with exp10 3.
    std::string digits;
    bool negative = buf[0] == '-';
    for (const char* p = buf + (negative ? 1 : 0); p < e; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = negative ? "-" : "";
    // A separator outside ASCII is held by a "." until the QString exists.
    const char sep = static_cast<char>(decimalSeparator.unicode() < 128 ? decimalSeparator.unicode() : '.');
    // exp10 is read after rounding, so 999999999999999.9 arrives as 1 with exponent 15 and becomes
    // "1E15".
    if (exp10 >= 15 || exp10 < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exp10);
    } else if (exp10 < 0) {
        out += '0';
        out += sep;
        // 0.00012 has digits "12" and exp10 -4, so three zeros follow the separator.
        out.append(static_cast<size_t>(-exp10 - 1), '0');
        out += digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exp10) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits);
            out += sep;
            out += digits.substr(intDigits);
        }
    }
    QString result = QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    if (sep != decimalSeparator.unicode())
        result.replace(QLatin1Char(sep), decimalSeparator);
    return result;
}

bool TextToFloat(const QString& text, QChar decimalSeparator, double& value)
{
    qsizetype b = 0, n = text.size();
    while (b < n && text[b] == QLatin1Char(' '))
        ++b;
    while (n > b && text[n - 1] == QLatin1Char(' '))
        --n;
    std::string s;
    s.reserve(static_cast<size_t>(n - b));
    qsizetype i = b;
    // Yields 0 past the trimmed end, which ends every scan below without a bounds check.
    auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
    if (at(i) == '+' || at(i) == '-')
        s.push_back(static_cast<char>(text[i++].unicode()));
    int mantDigits = 0, intDigits = 0;
    bool leading = true;
    while (at(i) >= '0' && at(i) <= '9') {
        // Leading zeros do not count ("007" gives 1), because intDigits measures magnitude for the
        // range test below.
        if (at(i) != '0' || !leading) {
            leading = false;
            ++intDigits;
        }
        s.push_back(static_cast<char>(at(i++)));
        ++mantDigits;
    }
    if (i < n && text[i] == decimalSeparator) {
        s.push_back('.');
        ++i;
        while (at(i) >= '0' && at(i) <= '9') {
            s.push_back(static_cast<char>(at(i++)));
            ++mantDigits;
        }
    }
    if (mantDigits == 0)
        return false;
    long long expo = 0;
    if (at(i) == 'e' || at(i) == 'E') {
        s.push_back('e');
        ++i;
        bool neg = false;
        if (at(i) == '+' || at(i) == '-') {
            neg = at(i) == '-';
            s.push_back(static_cast<char>(at(i++)));
        }
        int expDigits = 0;
        while (at(i) >= '0' && at(i) <= '9') {
            // Stops growing at six digits, so a very long exponent cannot overflow expo.
            if (expo < 100000)
                expo = expo * 10 + (at(i) - '0');
            s.push_back(static_cast<char>(at(i++)));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
        if (neg)
            expo = -expo;
    }
    if (i != n)
        return false;
    double v = 0;
    const char* first = s.data();
    if (*first == '+')
        ++first;
    auto res = std::from_chars(first, s.data() + s.size(), v);
    // The same code reports too large and too small: "1E400" gives 400 + 1 and fails, "1E-400"
    // gives -399 and becomes a zero that keeps its sign.
    if (res.ec == std::errc::result_out_of_range) {
        if (expo + intDigits > 0)
            return false;  // overflow
        v = (s[0] == '-') ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace kx::formula_detail
