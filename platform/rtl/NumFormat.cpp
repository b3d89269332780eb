/*
 * Turns numbers into text and text into numbers under the conventions of a TFormatSettings. On the
 * way out, FloatToDecimal reduces a double to sign, decimal exponent and at most 18 digits, and
 * FloatToStrF or the picture renderer behind FormatFloat lays those digits out; Format parses "%"
 * specifiers and hands its floating-point arguments to FloatToStrF. On the way in, TryStrToFloat
 * and parseInteger do the work, and the throwing and defaulting functions wrap them. No state is
 * kept between calls.
 */
#include "platform/rtl/NumFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kx {

namespace {

// FloatToDecimal sizes its digit buffer by this and asks to_chars for one digit fewer after the
// point; the two must change together.
constexpr int kMaxDigits = 18;  // decimal digits of the 80-bit form

// ---------------------------------------------------------------------------
// Text building helpers

void appendAscii(QString& out, const char* s, int n)
{
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(s[i]);
}

// A negative count adds nothing, which appendExponent relies on when the exponent is already
// longer than the minimum.
void appendZeros(QString& out, int n)
{
    for (int i = 0; i < n; ++i)
        out += QLatin1Char('0');
}

// Only meaningful once IsNan or IsInf is known to be set, since everything that is not a NaN is
// reported as an infinity.
QString specialText(const TFloatRec& rec)
{
    if (rec.IsNan)
        return QStringLiteral("NAN");
    return rec.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The integer digits of rec (count = Exponent), grouped when a separator is given.
void appendIntegerPart(QString& out, const TFloatRec& rec, QChar thousands)
{
    // Zero and values below 1 have no integer digits, but one "0" is still shown before the
    // separator.
    if (rec.Exponent <= 0) {
        out += QLatin1Char('0');
        return;
    }
    for (int i = 0; i < rec.Exponent; ++i) {
        // Trailing zeros are not stored: 1500 is Digits "15" with Exponent 4, so positions past
        // Count are filled with "0".
        out += QLatin1Char(i < rec.Count ? rec.Digits[i] : '0');
        // Digits still to come. For 1234567 it is 6 after the first digit and 3 after the fourth,
        // giving 1,234,567, and the test for more than 0 keeps a separator off the end.
        const int left = rec.Exponent - 1 - i;
        if (!thousands.isNull() && left > 0 && left % 3 == 0)
            out += thousands;
    }
}

void appendFraction(QString& out, const TFloatRec& rec, int digits, QChar decimal)
{
    // Without decimals the separator is left out as well.
    if (digits <= 0)
        return;
    out += decimal;
    for (int j = 0; j < digits; ++j) {
        // Negative for the zeros between the point and the first stored digit. 0.05 is Digits "5"
        // with Exponent -1, so j = 0 gives k = -1 and a "0", and j = 1 gives the "5".
        const int k = rec.Exponent + j;  // index into Digits
        out += QLatin1Char(k >= 0 && k < rec.Count ? rec.Digits[k] : '0');
    }
}

void appendExponent(QString& out, int exponent, bool forceSign, int minDigits)
{
    // With forceSign and minDigits 3 the exponent 5 becomes "+005"; with neither it is just "5".
    if (exponent < 0)
        out += QLatin1Char('-');
    else if (forceSign)
        out += QLatin1Char('+');
    char buf[12];
    const auto res = std::to_chars(buf, buf + sizeof buf, exponent < 0 ? -exponent : exponent);
    const int n = int(res.ptr - buf);
    appendZeros(out, minDigits - n);
    appendAscii(out, buf, n);
}

// Shortest form of digits that are already rounded: positional while the exponent is moderate,
// otherwise with "E". The caller must have dealt with NaN and infinity first.
QString generalText(const TFloatRec& rec, int precision, const TFormatSettings& fs)
{
    QString out;
    if (rec.Negative)
        out += QLatin1Char('-');
    if (rec.Count == 0) {
        out += QLatin1Char('0');
        return out;
    }
    // 0.0001 has Exponent -3 and stays positional, while 0.00001 has -4 and becomes "1E-5". At the
    // upper end, 123456 rounded to precision 3 becomes "1.23E5", because its Exponent 6 exceeds 3.
    if (rec.Exponent > precision || rec.Exponent < -3) {
        out += QLatin1Char(rec.Digits[0]);
        if (rec.Count > 1) {
            out += fs.DecimalSeparator;
            appendAscii(out, rec.Digits + 1, rec.Count - 1);
        }
        out += QLatin1Char('E');
        // Exponent counts from a point before the first digit, but here one digit stands in front
        // of the point, hence one less.
        appendExponent(out, rec.Exponent - 1, false, 0);
        return out;
    }
    appendIntegerPart(out, rec, QChar());
    // Stored digits to the right of the point: 12.5 is "125" with Exponent 2, so 1. For 1500 the
    // difference is negative and no fraction is written.
    const int fraction = std::max(rec.Count - rec.Exponent, 0);
    appendFraction(out, rec, fraction, fs.DecimalSeparator);
    return out;
}

void appendCurrency(QString& out, const QString& number, bool negative, const TFormatSettings& fs)
{
    // The number arrives without a sign, and the layout chosen here places the minus or the
    // parentheses. Codes not listed in either switch fall to the default, which is also the layout
    // for 0: "$1.50" and "($1.50)".
    const QString& c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1: out += number + c; break;
        case 2: out += c + QLatin1Char(' ') + number; break;
        case 3: out += number + QLatin1Char(' ') + c; break;
        default: out += c + number; break;
        }
        return;
    }
    const QString m = QStringLiteral("-");
    switch (fs.NegCurrFormat) {
    case 1: out += m + c + number; break;
    case 2: out += c + m + number; break;
    case 3: out += c + number + m; break;
    case 4: out += QLatin1Char('(') + number + c + QLatin1Char(')'); break;
    case 5: out += m + number + c; break;
    case 6: out += number + m + c; break;
    case 7: out += number + c + m; break;
    case 8: out += m + number + QLatin1Char(' ') + c; break;
    case 9: out += m + c + QLatin1Char(' ') + number; break;
    case 10: out += number + QLatin1Char(' ') + c + m; break;
    case 11: out += c + QLatin1Char(' ') + number + m; break;
    case 12: out += c + QLatin1Char(' ') + m + number; break;
    case 13: out += number + m + QLatin1Char(' ') + c; break;
    case 14: out += QStringLiteral("(") + c + QLatin1Char(' ') + number + QLatin1Char(')'); break;
    case 15: out += QLatin1Char('(') + number + QLatin1Char(' ') + c + QLatin1Char(')'); break;
    default: out += QLatin1Char('(') + c + number + QLatin1Char(')'); break;
    }
}

// ---------------------------------------------------------------------------
// FormatFloat

struct Section {
    // A half-open range of indexes into the whole picture string. Quotes inside it are kept, so
    // every later pass has to track them again.
    qsizetype begin = 0;
    qsizetype end = 0;
    // In "0.00;;-" the middle section is empty, which tells FormatFloat to use the first section
    // for negative values.
    bool empty() const { return end <= begin; }
};

// Splits the picture into at most three sections at ";" outside quotes.
int splitSections(const QString& f, Section (&sections)[3])
{
    // "0;-0;z" gives the ranges 0-1, 2-4 and 5-6 and returns 3. A picture without ";" gives one
    // section covering all of it.
    int n = 0;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (!quote.isNull()) {
            // Only the character that opened the literal closes it, so an apostrophe between
            // double quotes is plain text.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections[n++] = {start, i};
            start = i + 1;
            if (n == 2)
                break;
        }
    }
    // The loop stores at most two sections, so the last one is added here. It may be empty, as
    // after the ";" of "0;".
    if (n < 3) {
        qsizetype stop = f.size();
        if (n == 2) {  // the zero section ends at a further ";" if any
            quote = QChar();
            for (qsizetype i = start; i < f.size(); ++i) {
                const QChar c = f.at(i);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char(';')) {
                    stop = i;
                    break;
                }
            }
        }
        sections[n++] = {start, stop};
    }
    return n;
}

bool isExponentAt(const QString& f, qsizetype i, qsizetype end)
{
    // An "E" counts as an exponent only with a sign directly after it inside the same section;
    // otherwise it is literal text.
    const QChar c = f.at(i);
    return (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < end
           && (f.at(i + 1) == QLatin1Char('+') || f.at(i + 1) == QLatin1Char('-'));
}

// What one section asks for, collected before anything is written because the digits must be
// rounded and aligned to the placeholders first. "#,##0.00#" gives intCount 4, intMin 1, fracCount
// 3, fracMin 2 and thousands set.
struct Picture {
    int intCount = 0;      // placeholders before the decimal point
    int intMin = 0;        // integer digits always shown (from the first "0")
    int fracCount = 0;     // placeholders after the decimal point
    int fracMin = 0;       // fraction digits always shown (up to the last "0")
    bool hasPoint = false;
    bool thousands = false;
    bool scientific = false;
};

Picture scanPicture(const QString& f, const Section& s)
{
    // Must treat quotes and exponents exactly as renderSection does, since that function matches
    // its own running placeholder index against these counts.
    Picture p;
    int firstIntZero = -1;
    QChar quote;
    for (qsizetype i = s.begin; i < s.end; ++i) {
        const QChar c = f.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (p.hasPoint) {
                ++p.fracCount;
                // Moves on with each further "0", so a "#" standing before a later "0" is a
                // required digit as well.
                if (c == QLatin1Char('0'))
                    p.fracMin = p.fracCount;
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = p.intCount;
                ++p.intCount;
            }
        } else if (c == QLatin1Char('.')) {
            p.hasPoint = true;
        } else if (c == QLatin1Char(',')) {
            // The comma's place does not matter; anywhere in the section before an exponent it
            // turns on grouping by threes.
            p.thousands = true;
        } else if (isExponentAt(f, i, s.end)) {
            p.scientific = true;
            break;  // the exponent's zeros are no mantissa placeholders
        }
    }
    // Counts from the first "0" to the point: in "#0#" that zero has index 1 of 3, so two digits
    // are always shown.
    p.intMin = firstIntZero < 0 ? 0 : p.intCount - firstIntZero;
    return p;
}

// Renders one section with the digits already chosen.
void renderSection(QString& out, const QString& f, const Section& s, const Picture& p, const QString& intDigits,
                   const QString& fracDigits, int exponent, const TFormatSettings& fs)
{
    // May be 0, for a value below 1 under "#.##", and may also exceed the number of placeholders;
    // both are handled below.
    const int len = int(intDigits.size());
    int placeholder = 0;  // index among integer placeholders
    bool pointDone = false;
    bool digitsStarted = false;
    // Writes the integer digit with index k from the left, followed by a separator when a multiple
    // of three digits remains.
    auto emitInt = [&](int k) {
        out += intDigits.at(k);
        const int left = len - 1 - k;
        // A null separator (a batch report's "none") groups nothing.
        if (p.thousands && left > 0 && left % 3 == 0 && !fs.ThousandSeparator.isNull())
            out += fs.ThousandSeparator;
    };
    auto emitPoint = [&]() {
        if (pointDone)
            return;
        pointDone = true;
        // For 12.5 under ".00" the "12" has had no placeholder to appear at, so it is written
        // here, giving "12.50".
        if (p.intCount == 0)  // no integer placeholders: the digits go before the point
            for (int k = 0; k < len; ++k)
                emitInt(k);
        // The separator depends on the digits that are left, so 3 under "0.##" is shown as "3" and
        // not "3.".
        if (!fracDigits.isEmpty())
            out += fs.DecimalSeparator;
    };
    int fracIndex = 0;
    QChar quote;
    for (qsizetype i = s.begin; i < s.end; ++i) {
        const QChar c = f.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!pointDone && p.hasPoint && placeholder >= p.intCount)
                emitPoint();
            if (!pointDone) {
                // Digits align to the right: under "###" the number 12 has nothing for the first
                // placeholder (position 2), and its "1" goes to position 1.
                const int pos = p.intCount - 1 - placeholder;  // position from the right
                // The first placeholder with a digit also takes the surplus ones to its left, so
                // 1234 under "0" is written in full. Later placeholders take one digit each, which
                // leaves literals in their place: 1234 under "00-00" gives "12-34".
                if (!digitsStarted && pos < len) {
                    for (int k = 0; k <= len - 1 - pos; ++k)
                        emitInt(k);
                    digitsStarted = true;
                } else if (digitsStarted) {
                    emitInt(len - 1 - pos);
                }
                ++placeholder;
            } else {
                // Trailing zeros that only "#" asked for were cut from fracDigits, so the last
                // placeholders may find no digit and write nothing.
                if (fracIndex < fracDigits.size())
                    out += fracDigits.at(fracIndex);
                ++fracIndex;
            }
        } else if (c == QLatin1Char('.')) {
            if (!pointDone)
                emitPoint();
        } else if (c == QLatin1Char(',')) {
            // only switches grouping on
        } else if (p.scientific && isExponentAt(f, i, s.end)) {
            if (!pointDone && p.hasPoint)
                emitPoint();
            out += c;
            const bool forceSign = f.at(i + 1) == QLatin1Char('+');
            // Steps over the "E" and its sign. The zeros that follow set the minimum exponent
            // width, and the step back after the loop offsets the for loop's own increment.
            i += 2;
            int zeros = 0;
            while (i < s.end && f.at(i) == QLatin1Char('0')) {
                ++zeros;
                ++i;
            }
            --i;
            appendExponent(out, exponent, forceSign, std::min(zeros, 4));
        } else {
            out += c;
        }
    }
    // A section of nothing but literals still shows the integer digits, after its text: 5 under a
    // quoted "Total " gives "Total 5".
    if (!pointDone && p.intCount == 0 && !p.hasPoint)
        for (int k = 0; k < len; ++k)
            emitInt(k);
}

// Tells FormatFloat whether the text can be kept. After Zero it renders again as a true zero, and
// after TooLarge it falls back to the general format.
enum class SectionResult { Digits, Zero, TooLarge };

// Formats |value| with one section; tells whether it rounded to zero or has
// too many integer digits for a picture (then nothing is written).
SectionResult formatSection(QString& out, const QString& f, const Section& s, double value, const TFormatSettings& fs)
{
    // The picture comes first because its placeholder counts decide where the value is rounded.
    const Picture p = scanPicture(f, s);
    TFloatRec rec;
    int exponent = 0;
    QString intDigits;
    QString fracDigits;
    if (p.scientific) {
        // In scientific form every placeholder is a significant digit: "0.00E+00" rounds 12345 to
        // "123" and shows "1.23E+04".
        const int precision = std::clamp(p.intCount + p.fracCount, 1, kMaxDigits);
        FloatToDecimal(rec, std::abs(value), precision, 9999);
        // The mantissa shows intCount digits before the point, so the exponent shrinks by that
        // many: under "00.0E+0" 12345 has Exponent 5, the exponent becomes 3 and the text
        // "12.3E+3".
        exponent = rec.Count == 0 ? 0 : rec.Exponent - p.intCount;
        for (int k = 0; k < p.intCount; ++k)
            intDigits += QLatin1Char(k < rec.Count ? rec.Digits[k] : '0');
        if (rec.Count == 0)
            intDigits.clear();  // zero: only the "0" placeholders show
        for (int k = p.intCount; k < rec.Count; ++k)
            fracDigits += QLatin1Char(rec.Digits[k]);
    } else {
        FloatToDecimal(rec, std::abs(value), kMaxDigits, p.fracCount);
        // 1E18 has 19 integer digits, one more than are kept. This is tested before anything is
        // written, so out is still unchanged.
        if (rec.Exponent > kMaxDigits)
            return SectionResult::TooLarge;
        // Runs zero times for values below 1; whether a leading "0" appears is left to intMin.
        for (int k = 0; k < rec.Exponent; ++k)
            intDigits += QLatin1Char(k < rec.Count ? rec.Digits[k] : '0');
        for (int j = 0; j < p.fracCount; ++j) {
            const int k = rec.Exponent + j;
            fracDigits += QLatin1Char(k >= 0 && k < rec.Count ? rec.Digits[k] : '0');
        }
    }
    // Under "000" the number 7 becomes "007".
    if (intDigits.size() < p.intMin)
        intDigits = QString(p.intMin - intDigits.size(), QLatin1Char('0')) + intDigits;
    while (fracDigits.size() < p.fracMin)
        fracDigits += QLatin1Char('0');
    // Drops trailing zeros down to the required ones: 1.5 under "0.00##" starts as "5000" and is
    // cut to "50".
    qsizetype keep = fracDigits.size();
    while (keep > p.fracMin && fracDigits.at(keep - 1) == QLatin1Char('0'))
        --keep;
    fracDigits.truncate(keep);
    renderSection(out, f, s, p, intDigits, fracDigits, exponent, fs);
    // Digits are judged after rounding, so 0.004 under "0.00" reports Zero although the value is
    // not 0.
    return rec.Count != 0 ? SectionResult::Digits : SectionResult::Zero;
}

// ---------------------------------------------------------------------------
// Parsing

bool isBlank(QChar c) { return c == QLatin1Char(' '); }

// Only the text is converted to upper case, so word has to be given in capitals.
bool equalsAsciiNoCase(const QChar* s, qsizetype n, const char* word)
{
    const qsizetype wn = qsizetype(std::strlen(word));
    if (n != wn)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        const char16_t u = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        if (u != char16_t(word[i]))
            return false;
    }
    return true;
}

// Parses an integer of at most 64 bits; hex gives the bit pattern of `bits` bits.
bool parseInteger(const QString& text, int bits, int64_t& out) noexcept
{
    // Blanks are skipped in front only; one after the digits makes the text invalid. out is
    // written only on success.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    // Hexadecimal is marked by "$", "x" or "0x", after an optional sign: "$FF", "xFF" and "-0xFF"
    // are all accepted.
    if (i < n && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i < n && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Refuses an empty text and a sign or prefix with no digits after it.
    if (i >= n)
        return false;
    uint64_t acc = 0;
    const uint64_t hexLimit = bits == 64 ? std::numeric_limits<uint64_t>::max() : 0xFFFFFFFFull;
    // The negative range reaches one further, so "-2147483648" fits 32 bits and "2147483648" does
    // not.
    const uint64_t decLimit = (bits == 64 ? uint64_t(std::numeric_limits<int64_t>::max()) : 0x7FFFFFFFull)
                              + (negative ? 1 : 0);
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        if (hex) {
            // Tested before the shift, so no bits are lost: at 32 bits a ninth significant digit
            // is refused, while leading zeros cost nothing.
            if (acc > (hexLimit >> 4))
                return false;
            acc = (acc << 4) | d;
        } else {
            // Equivalent to acc * 10 + d <= decLimit, but cannot overflow. With acc at 214748364,
            // a final 7 passes for a positive 32-bit number and an 8 is refused.
            if (acc > (decLimit - d) / 10)
                return false;
            acc = acc * 10 + d;
        }
    }
    if (hex) {
        // the digits are a bit pattern of the target width
        int64_t v = bits == 64 ? int64_t(acc) : int64_t(int32_t(uint32_t(acc)));
        // Negated as unsigned, because the lowest 64-bit value has no positive counterpart and
        // negating it as signed would overflow.
        out = negative ? int64_t(0 - uint64_t(v)) : v;
        // Brings the result back into 32 bits: "-$80000000" negates to 2147483648, which wraps to
        // -2147483648 again.
        if (bits == 32)
            out = int64_t(int32_t(uint32_t(uint64_t(out))));
        return true;
    }
    // Unsigned again, so that a magnitude of 2^63 becomes the lowest int64_t.
    out = negative ? int64_t(0 - acc) : int64_t(acc);
    return true;
}

// Declared noreturn so that Format can call it in the middle of a branch without a return or a
// break after it.
[[noreturn]] void invalidFormat(const QString& format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

[[noreturn]] void argumentMissing(const QString& format)
{
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format));
}

QString floatText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);

void appendPadded(QString& out, const QString& text, int width, bool left)
{
    // Width is a minimum. Longer text is written whole, and the -1 that stands for no width gives
    // a negative pad and adds nothing.
    const qsizetype pad = width - text.size();
    if (pad > 0 && !left)
        out += QString(pad, QLatin1Char(' '));
    out += text;
    if (pad > 0 && left)
        out += QString(pad, QLatin1Char(' '));
}

QString unsignedText(uint64_t v, int base)
{
    // Room for the 20 decimal digits of the largest 64-bit value; a base below 10 could need more.
    // to_chars writes lower-case hexadecimal digits, so they are raised below.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, base);
    QString s;
    for (char* p = buf; p < res.ptr; ++p)
        s += QLatin1Char(*p >= 'a' && *p <= 'z' ? char(*p - 32) : *p);
    return s;
}

QString floatText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs)
{
    return FloatToStrF(value, format, precision, digits, fs);
}

}  // namespace

// ---------------------------------------------------------------------------

void FloatToDecimal(TFloatRec& rec, double value, int precision, int decimals) noexcept
{
    // The result reads as 0.d1d2d3... times ten to the power Exponent: 123.45 is Digits "12345"
    // with Exponent 3. Count 0 stands for zero, including a value that rounds to it, and Negative
    // is then false.
    rec = TFloatRec();
    if (std::isnan(value)) {
        rec.IsNan = true;
        return;
    }
    rec.Negative = std::signbit(value);
    if (std::isinf(value)) {
        rec.IsInf = true;
        return;
    }
    if (value == 0) {
        rec.Negative = false;
        return;
    }
    precision = std::clamp(precision, 1, kMaxDigits);
    // 18 significant digits, correctly rounded from the exact binary value.
    char buf[40];
    // One digit before the point and 17 after it make 18. Starting from the exact binary value
    // matters: 1.005 is stored slightly lower, comes out as 1.00499999999999989 and so rounds to
    // 1.00 at two decimals.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::scientific, 17);
    char digits[kMaxDigits + 1];
    digits[0] = buf[0];
    // Skips buf[1], the point, so that the digits lie next to each other.
    std::memcpy(digits + 1, buf + 2, kMaxDigits - 1);
    // "d.ddddddddddddddddde+XX": the exponent after "e" and its sign
    const char* ep = buf + kMaxDigits + 2;
    // from_chars does not accept a leading "+", so the sign is read separately and the number
    // starts after it.
    const bool expNegative = *ep == '-';
    int exp10 = 0;
    std::from_chars(ep + 1, res.ptr, exp10);
    if (expNegative)
        exp10 = -exp10;
    int exponent = exp10 + 1;
    // The tighter of the two limits. 123.456 with 2 decimals has exponent 3, so 5 digits are kept
    // and the next one, a 6, rounds them to "12346".
    const long wanted = std::min<long>(precision, long(exponent) + long(decimals));
    // A negative count means that the value lies below a tenth of the last decimal place, too
    // small to round up. Exactly 0 goes on, since the first digit can still do so.
    if (wanted < 0) {
        rec.Negative = false;
        return;
    }
    int n = int(std::min<long>(wanted, kMaxDigits));
    // With all 18 digits kept there is no further digit to look at; to_chars has already rounded
    // the last one.
    if (n < kMaxDigits && digits[n] >= '5') {  // half away from zero
        int k = n - 1;
        while (k >= 0 && digits[k] == '9') {
            digits[k] = '0';
            --k;
        }
        if (k >= 0) {
            ++digits[k];
        } else {
            // The carry ran past the first digit. 9.99 with 1 decimal becomes "1" with exponent 2,
            // which is 10. This also serves n = 0: 0.006 with 2 decimals goes from exponent -2 to
            // "1" with -1, which is 0.01.
            digits[0] = '1';
            n = 1;
            ++exponent;
        }
    }
    // Stored digits never end in "0"; the functions that lay them out add the zeros their format
    // needs.
    while (n > 0 && digits[n - 1] == '0')
        --n;
    if (n == 0) {
        rec.Negative = false;
        return;
    }
    rec.Exponent = exponent;
    rec.Count = n;
    std::memcpy(rec.Digits, digits, size_t(n));
}

// Fifteen significant digits hide the binary noise of a double: the sum of 0.1 and 0.2 is shown as
// 0.3.
QString FloatToStr(double value, const TFormatSettings& fs)
{
    return FloatToStrF(value, ffGeneral, 15, 0, fs);
}

// What digits means depends on the format: the minimum exponent width for ffExponent, the number
// of decimals for ffFixed, ffNumber and ffCurrency, and nothing for ffGeneral.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs)
{
    precision = std::clamp(precision, 1, kMaxDigits);
    TFloatRec rec;
    switch (format) {
    case ffGeneral:
        // 9999 decimals is more than any double can use up, so precision alone limits the digits.
        FloatToDecimal(rec, value, precision, 9999);
        if (rec.IsNan || rec.IsInf)
            return specialText(rec);
        return generalText(rec, precision, fs);
    case ffExponent: {
        FloatToDecimal(rec, value, precision, 9999);
        if (rec.IsNan || rec.IsInf)
            return specialText(rec);
        QString out;
        if (rec.Negative)
            out += QLatin1Char('-');
        // 1234.5 with precision 3 and digits 2 gives "1.23E+03". Digits are padded up to the
        // precision, unlike in the general format.
        out += QLatin1Char(rec.Count ? rec.Digits[0] : '0');
        if (precision > 1) {
            out += fs.DecimalSeparator;
            for (int k = 1; k < precision; ++k)
                out += QLatin1Char(k < rec.Count ? rec.Digits[k] : '0');
        }
        out += QLatin1Char('E');
        appendExponent(out, rec.Count ? rec.Exponent - 1 : 0, true, std::clamp(digits, 0, 4));
        return out;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        digits = std::clamp(digits, 0, kMaxDigits);
        FloatToDecimal(rec, value, precision, digits);
        if (rec.IsNan || rec.IsInf)
            return specialText(rec);
        // Precision has cut into the integer digits, and a positional text would show made-up
        // zeros. 1234567 as ffFixed with precision 4 becomes "1.235E6" instead.
        if (rec.Exponent > precision) {  // more integer digits than the precision
            FloatToDecimal(rec, value, precision, 9999);
            return generalText(rec, precision, fs);
        }
        QString number;
        appendIntegerPart(number, rec, format == ffFixed ? QChar() : fs.ThousandSeparator);
        appendFraction(number, rec, digits, fs.DecimalSeparator);
        if (format == ffCurrency) {
            QString out;
            appendCurrency(out, number, rec.Negative, fs);
            return out;
        }
        // The sign comes from the rounded record, so -0.001 with two decimals is "0.00" without a
        // minus.
        return rec.Negative ? QLatin1Char('-') + number : number;
    }
    }
    // Reached only with a format value outside the cases above.
    return QString();
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (format.isEmpty())
        return FloatToStrF(value, ffGeneral, 15, 0, fs);
    Section sections[3];
    const int count = splitSections(format, sections);
    // A section left empty counts as absent, and the first section serves in its place.
    const bool hasNegative = count >= 2 && !sections[1].empty();
    const bool hasZero = count >= 3 && !sections[2].empty();
    QString out;
    if (value == 0) {
        formatSection(out, format, hasZero ? sections[2] : sections[0], 0.0, fs);
        return out;
    }
    const bool negativeSection = value < 0 && hasNegative;
    // formatSection works on the absolute value, so a negative section draws its own sign: -2
    // under "0.00;(0.00)" gives "(2.00)".
    const SectionResult r = formatSection(out, format, sections[negativeSection ? 1 : 0], value, fs);
    if (r == SectionResult::TooLarge)  // more integer digits than a picture holds
        return FloatToStrF(value, ffGeneral, 15, 0, fs);
    if (r == SectionResult::Digits) {
        // The first section knows nothing of signs, so the minus goes in front of the whole text,
        // literals included.
        if (value < 0 && !negativeSection)
            out.prepend(QLatin1Char('-'));
        return out;
    }
    // Rounded to zero: shown as zero, without a sign.
    out.clear();
    // The discarded text may have come from the negative section: -0.004 under "0.00;(0.00)" would
    // read "(0.00)" and is shown as "0.00".
    formatSection(out, format, hasZero ? sections[2] : sections[0], 0.0, fs);
    return out;
}

QString Format(const QString& format, std::span<const TVarRec> args, const TFormatSettings& fs)
{
    QString out;
    out.reserve(format.size() + 16);
    const qsizetype n = format.size();
    size_t argIndex = 0;
    qsizetype i = 0;
    // Each call moves on by one, and an explicit index only resets the position, so in "%1:s %s"
    // the second specifier takes argument 2. Arguments left over are ignored.
    auto nextArg = [&]() -> const TVarRec& {
        if (argIndex >= args.size())
            argumentMissing(format);
        return args[argIndex++];
    };
    // A number or "*" (taken from the arguments); -1 when none is there.
    auto readNumber = [&]() -> int {
        // The star takes its number from the list before the value itself is fetched, so "%*d"
        // uses two arguments, the width first.
        if (i < n && format.at(i) == QLatin1Char('*')) {
            ++i;
            const TVarRec& a = nextArg();
            if (a.VType() != TVarRec::vtInteger && a.VType() != TVarRec::vtInt64)
                invalidFormat(format);
            // -1 keeps its meaning of "not given", and the upper bound keeps a width or precision
            // from asking for an enormous string.
            return int(std::clamp<int64_t>(a.AsInt64(), -1, 1 << 20));
        }
        if (i >= n || !format.at(i).isDigit() || format.at(i).unicode() > 127)
            return -1;
        int64_t v = 0;
        while (i < n && format.at(i).unicode() >= '0' && format.at(i).unicode() <= '9') {
            // Capped at every digit, so a long run of digits cannot overflow.
            v = std::min<int64_t>(v * 10 + (format.at(i).unicode() - '0'), 1 << 20);
            ++i;
        }
        return int(v);
    };
    while (i < n) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            const qsizetype next = format.indexOf(QLatin1Char('%'), i);
            const qsizetype stop = next < 0 ? n : next;
            out += QStringView(format).mid(i, stop - i);
            i = stop;
            continue;
        }
        ++i;
        // A single "%" at the very end is an error; a literal one has to be doubled.
        if (i >= n)
            invalidFormat(format);
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type
        bool left = false;
        int width = -1;
        bool haveWidth = false;
        // A leading number is ambiguous until the next character is seen: in "%2:d" it is an
        // argument index, in "%8d" a width.
        if (format.at(i) == QLatin1Char('*') || (format.at(i).unicode() >= '0' && format.at(i).unicode() <= '9')) {
            const int number = readNumber();
            if (i < n && format.at(i) == QLatin1Char(':')) {
                argIndex = size_t(std::max(number, 0));
                ++i;
            } else {
                width = number;
                haveWidth = true;
            }
        }
        // Reached after an index or when no number came first, so "%-8s" and "%0:-8s" both get
        // their minus sign and width here.
        if (!haveWidth) {
            if (i < n && format.at(i) == QLatin1Char('-')) {
                left = true;
                ++i;
            }
            width = readNumber();
        }
        int prec = -1;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            prec = readNumber();
            // A point without a number means precision 0, unlike no point at all, which leaves -1
            // and selects the default of the type.
            if (prec < 0)
                prec = 0;
        }
        if (i >= n)
            invalidFormat(format);
        const char16_t type = format.at(i).toUpper().unicode();
        ++i;
        const TVarRec& a = nextArg();
        // The types are strict: D, U and X take only these integer arguments, and the
        // floating-point letters do not accept an integer.
        const bool isInt = a.VType() == TVarRec::vtInteger || a.VType() == TVarRec::vtInt64
                           || a.VType() == TVarRec::vtUInt64;
        QString text;
        switch (type) {
        case u'D':
        case u'U':
        case u'X': {
            if (!isInt)
                invalidFormat(format);
            const int64_t v = a.AsInt64();
            bool negative = false;
            uint64_t mag;
            if (type == u'D' && a.VType() != TVarRec::vtUInt64 && v < 0) {
                negative = true;
                // Subtracting as unsigned also gives the right magnitude for the lowest 64-bit
                // value.
                mag = 0 - uint64_t(v);
            } else if (a.VType() == TVarRec::vtInteger) {
                // A 32-bit argument keeps its own width, so -1 under "%x" is FFFFFFFF and not
                // sixteen Fs.
                mag = uint32_t(int32_t(v));
            } else {
                mag = uint64_t(v);
            }
            QString digits = unsignedText(mag, type == u'X' ? 16 : 10);
            // For integers precision is the minimum number of digits, and the sign is added
            // outside it: -42 under "%.4d" gives "-0042".
            if (prec > digits.size())
                digits = QString(prec - digits.size(), QLatin1Char('0')) + digits;
            text = negative ? QLatin1Char('-') + digits : digits;
            break;
        }
        case u'E':
        case u'F':
        case u'G':
        case u'N':
        case u'M': {
            if (a.VType() != TVarRec::vtExtended)
                invalidFormat(format);
            const double v = a.AsFloat();
            switch (type) {
            // For E and G precision counts significant digits, 15 by default. For F, N and M it
            // counts decimals, and the significant digits stay at 15.
            case u'E': text = floatText(v, ffExponent, prec < 0 ? 15 : prec, 3, fs); break;
            case u'G': text = floatText(v, ffGeneral, prec < 0 ? 15 : prec, 3, fs); break;
            case u'F': text = floatText(v, ffFixed, 15, prec < 0 ? 2 : prec, fs); break;
            case u'N': text = floatText(v, ffNumber, 15, prec < 0 ? 2 : prec, fs); break;
            default: text = floatText(v, ffCurrency, 15, prec < 0 ? fs.CurrencyDecimals : prec, fs); break;
            }
            break;
        }
        case u'S':
            if (a.VType() == TVarRec::vtString)
                text = a.AsString();
            else if (a.VType() == TVarRec::vtChar)
                text = QChar(char16_t(a.AsInt64()));
            else
                invalidFormat(format);
            // For strings precision is a maximum length.
            if (prec >= 0 && prec < text.size())
                text.truncate(prec);
            break;
        case u'P':
            if (a.VType() != TVarRec::vtPointer)
                invalidFormat(format);
            text = unsignedText(uint64_t(a.AsInt64()), 16);
            // Filled with zeros to the full pointer width, 16 digits where a pointer has 8 bytes.
            text = QString(std::max<qsizetype>(0, qsizetype(2 * sizeof(void*)) - text.size()), QLatin1Char('0')) + text;
            break;
        default: invalidFormat(format);
        }
        appendPadded(out, text, width, left);
    }
    return out;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs) noexcept
{
    // Only blanks around the number are dropped. Thousands separators are not accepted, and value
    // is left alone when the result is false.
    const qsizetype n = text.size();
    qsizetype b = 0;
    qsizetype e = n;
    while (b < e && isBlank(text.at(b)))
        ++b;
    while (e > b && isBlank(text.at(e - 1)))
        --e;
    if (b >= e)
        return false;
    // "INF", "+INF", "-INF", "NAN" (any case)
    {
        qsizetype s = b;
        bool negative = false;
        if (text.at(s) == QLatin1Char('-') || text.at(s) == QLatin1Char('+'))
            negative = text.at(s++) == QLatin1Char('-');
        if (equalsAsciiNoCase(text.constData() + s, e - s, "INF")) {
            value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return true;
        }
        // The s == b test allows "NAN" only without a sign, while "INF" may have one.
        if (s == b && equalsAsciiNoCase(text.constData() + s, e - s, "NAN")) {
            value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
    }
    // Normalise to ASCII for from_chars: [-]digits[.digits][e[-]digits]
    char small[64];
    std::string large;
    char* buf = small;
    // Each input character yields at most one output character, so the trimmed length is enough;
    // long texts move from the stack buffer to the string.
    if (e - b + 2 > qsizetype(sizeof small)) {
        large.resize(size_t(e - b + 2));
        buf = large.data();
    }
    int len = 0;
    qsizetype i = b;
    bool negative = false;
    if (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // A "+" is dropped because from_chars does not accept one in front of the number.
    if (negative)
        buf[len++] = '-';
    int mantissaDigits = 0;
    long leadingPosition = 0;  // decimal position of the first non-zero digit
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; i < e; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            ++mantissaDigits;
            if (c.unicode() != '0' && !seenNonZero)
                seenNonZero = true;
            // Follows the same convention as the Exponent of a TFloatRec: "123.4" gives 3 and
            // "0.001" gives -2. It is needed only when the result is out of range.
            if (seenNonZero && !afterPoint)
                ++leadingPosition;
            else if (!seenNonZero && afterPoint)
                --leadingPosition;
            buf[len++] = char(c.unicode());
        } else if (c == fs.DecimalSeparator && !afterPoint) {
            afterPoint = true;
            buf[len++] = '.';
        } else {
            break;
        }
    }
    // A sign or separator alone is no number, but "5." and ".5" are.
    if (mantissaDigits == 0)
        return false;
    long exponentValue = 0;
    if (i < e && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        buf[len++] = 'e';
        ++i;
        bool expNegative = false;
        if (i < e && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
            expNegative = text.at(i) == QLatin1Char('-');
            if (expNegative)
                buf[len++] = '-';
            ++i;
        }
        int expDigits = 0;
        for (; i < e && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i) {
            buf[len++] = char(text.at(i).unicode());
            // Capped against overflow, at a value still far beyond the limit tested below.
            exponentValue = std::min<long>(exponentValue * 10 + (text.at(i).unicode() - '0'), 1000000);
            ++expDigits;
        }
        // from_chars would stop before a bare "e" and accept the digits in front of it; here "1E"
        // is refused as a whole.
        if (expDigits == 0)
            return false;
        if (expNegative)
            exponentValue = -exponentValue;
    }
    // Anything left over, such as a unit or a blank between digits, makes the whole text invalid.
    if (i != e)
        return false;
    double v = 0;
    const auto res = std::from_chars(buf, buf + len, v);
    if (res.ptr != buf + len)
        return false;
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the double range: an infinity while the 80-bit range still
        // holds the number, 0 below it; outside that range it is no number.
        const long magnitude = leadingPosition + exponentValue;
        // "1E400" has magnitude 401 and gives an infinity, "1E5000" has 5001 and fails, and
        // "1E-400" has -399 and gives a zero with the sign of the text.
        if (magnitude > 4932)
            return false;
        if (magnitude > 0)
            v = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        else
            v = negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// Never throws for bad text, but a caller cannot tell a default from a number that happens to
// equal it.
double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& fs) noexcept
{
    double v = 0;
    return TryStrToFloat(text, v, fs) ? v : defaultValue;
}

bool TryStrToInt(const QString& text, int32_t& value) noexcept
{
    int64_t v = 0;
    if (!parseInteger(text, 32, v))
        return false;
    // Loses nothing, since parseInteger has already confined the result to 32 bits. "$FFFFFFFF"
    // arrives here as -1.
    value = int32_t(v);
    return true;
}

int32_t StrToInt(const QString& text)
{
    int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int32_t StrToIntDef(const QString& text, int32_t defaultValue) noexcept
{
    int32_t v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

bool TryStrToInt64(const QString& text, int64_t& value) noexcept
{
    // The same text can differ from the 32-bit result: "$FFFFFFFF" is 4294967295 here.
    return parseInteger(text, 64, value);
}

int64_t StrToInt64(const QString& text)
{
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int64_t StrToInt64Def(const QString& text, int64_t defaultValue) noexcept
{
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : defaultValue;
}

QString IntToStr(int32_t value)
{
    return IntToStr(int64_t(value));
}

QString IntToStr(int64_t value)
{
    // Enough for the lowest value, which takes 20 characters with its sign.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString UIntToStr(uint64_t value)
{
    return unsignedText(value, 10);
}

QString IntToHex(int32_t value, int digits)
{
    // The cast to uint32_t comes first so that a negative number shows its 32-bit pattern: -1 is
    // "FFFFFFFF". digits is only a minimum, so 10 with 4 digits gives "000A" and longer numbers
    // are not cut.
    QString s = unsignedText(uint32_t(value), 16);
    if (digits > s.size())
        s = QString(digits - s.size(), QLatin1Char('0')) + s;
    return s;
}

QString IntToHex(int64_t value, int digits)
{
    // Here a negative number has the full 64-bit pattern, so -1 gives sixteen Fs; which overload
    // is called decides the length.
    QString s = unsignedText(uint64_t(value), 16);
    if (digits > s.size())
        s = QString(digits - s.size(), QLatin1Char('0')) + s;
    return s;
}

}  // namespace kx
