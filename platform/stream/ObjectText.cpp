/*
 * Turns a binary object stream into its indented text form by one recursive pass over the bytes,
 * building no object tree. Run checks the signature and hands over to ReadObject, which prints a
 * header, then its keys through Properties, then its children by calling itself. Value prints
 * whatever follows a key and calls itself for list items and Properties for collection items. The
 * stream position and the growing output string are the state these methods share, so each must
 * consume exactly its own bytes. Malformed input ends in EReadError, and the text gathered so far
 * is lost.
 */
#include "platform/stream/ObjectText.h"

#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kx {

namespace {

// Works for one conversion: the output is appended to and never cleared. The stream is held by
// reference, must outlive the writer and must be able to seek, since Back steps backwards.
class TTextWriter {
public:
    explicit TTextWriter(TStream& In) : FIn(In) {}

    // A stream shorter than four bytes fails with the same message as a wrong signature. Reading
    // stops at the root object's last terminator; bytes after it are not looked at.
    QString Run()
    {
        char sig[4];
        if (FIn.Read(sig, 4) != 4 || std::memcmp(sig, "TPF0", 4) != 0)
            throw EReadError(QStringLiteral("Illegal stream image"));
        ReadObject(QString());
        return FOut;
    }

private:
    void Out(const QString& S) { FOut += S; }
    void OutLn(const QString& S) { FOut += S + QLatin1Char('\n'); }

    uint8_t Byte()
    {
        uint8_t b;
        if (FIn.Read(&b, 1) != 1) throw EReadError(QStringLiteral("Stream read error"));
        return b;
    }
    void Bytes(void* To, int64_t Count)
    {
        if (Count > 0 && FIn.Read(To, Count) != Count) throw EReadError(QStringLiteral("Stream read error"));
    }
    // Assembles a little-endian value from its highest byte down, then copies the bits instead of
    // converting the number, so the same code serves signed integers, float and double. T may have
    // at most 8 bytes.
    template <class T>
    T Le()
    {
        uint8_t b[sizeof(T)];
        Bytes(b, sizeof(T));
        uint64_t v = 0;
        for (size_t i = sizeof(T); i-- > 0;) v = (v << 8) | b[i];
        T r;
        std::memcpy(&r, &v, sizeof(T));
        return r;
    }
    // Undoes one Byte call. The loops below read a byte to test for the zero terminator, and a
    // nonzero one already belongs to the next item, which has to read it again.
    void Back() { FIn.Seek(-1, TSeekOrigin::soCurrent); }
    QByteArray ShortStr()
    {
        QByteArray s(Byte(), '\0');
        Bytes(s.data(), s.size());
        return s;
    }
    QByteArray LongStr()
    {
        const uint32_t n = Le<uint32_t>();
        // Checked before the buffer is allocated, so a damaged length cannot ask for gigabytes.
        if (n > uint64_t(FIn.BytesLeft())) throw EReadError(QStringLiteral("Stream read error"));
        QByteArray s(qsizetype(n), '\0');
        Bytes(s.data(), s.size());
        return s;
    }
    std::vector<uint32_t> WideStr()
    {
        const uint32_t n = Le<uint32_t>();
        // The count is in 16-bit units, not bytes. The product is taken in 64 bits because a large
        // count doubled would wrap in 32.
        if (uint64_t(n) * 2 > uint64_t(FIn.BytesLeft())) throw EReadError(QStringLiteral("Stream read error"));
        std::vector<uint32_t> units(n);
        for (uint32_t& u : units) u = Le<uint16_t>();
        return units;
    }
    int64_t Int(uint8_t Type)
    {
        switch (Type) {
        // The cast restores the sign: the byte 255 is -1.
        case vaInt8: return int8_t(Byte());
        case vaInt16: return Le<int16_t>();
        case vaInt32: return Le<int32_t>();
        case vaInt64: return Le<int64_t>();
        default: throw EReadError(QStringLiteral("Invalid property type %1").arg(Type));
        }
    }

    // Printable ASCII between quotes, a quote doubled, every other character as #code.
    static QString Chars(const std::vector<uint32_t>& Codes)
    {
        if (Codes.empty()) return QStringLiteral("''");
        QString res;
        bool inString = false;
        for (uint32_t w : Codes) {
            bool next = inString;
            QString piece;
            if (w == '\'') {
                next = true;
                piece = QStringLiteral("''");
            } else if (w >= 32 && w < 127) {
                next = true;
                piece = QChar(char16_t(w));
            } else {
                next = false;
                piece = QLatin1Char('#') + QString::number(w);
            }
            if (next != inString) {
                piece.prepend(QLatin1Char('\''));
                inString = next;
            }
            res += piece;
        }
        if (inString) res += QLatin1Char('\'');
        return res;
    }
    static std::vector<uint32_t> ByteCodes(const QByteArray& S)
    {
        std::vector<uint32_t> c;
        // Without the cast, a byte above 127 would widen to a huge code where char is signed. No
        // code page is applied: byte 128 is shown as #128.
        for (char ch : S) c.push_back(uint8_t(ch));
        return c;
    }
    // Yields whole code points, while WideStr yields UTF-16 units: U+1F600 becomes #128512 from
    // here but #55357#56832 from a wide string.
    static std::vector<uint32_t> Utf8Codes(const QByteArray& S)
    {
        std::vector<uint32_t> c;
        for (char32_t u : QString::fromUtf8(S).toUcs4()) c.push_back(uint32_t(u));
        return c;
    }

    // The platform's Str of an extended: a sign place, 21 digits, a four-digit exponent.
    static QString ExtendedText(long double V)
    {
        if (std::isnan(V)) return QStringLiteral("Nan");
        if (std::isinf(V)) return V > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.20Le", V);
        QString s = QString::fromLatin1(buf);
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        const int exponent = s.mid(e + 1).toInt();
        QString mantissa = s.left(e);
        // A blank takes the place of the minus sign, so 1 is shown as "
        // 1.00000000000000000000E+0000".
        if (!mantissa.startsWith(QLatin1Char('-'))) mantissa.prepend(QLatin1Char(' '));
        return mantissa + QStringLiteral("E") + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
               QStringLiteral("%1").arg(std::abs(exponent), 4, 10, QLatin1Char('0'));
    }
    long double Extended()
    {
        uint8_t e[10];
        Bytes(e, 10);
        uint64_t mant = 0;
        // The mantissa is 64 bits with its leading 1 stored, hence the extra 63 in the scaling
        // below. For 1.0 it is 2^63 with exponent 16383, giving 2^63 * 2^-63. With the highest
        // exponent, shifting out that leading bit leaves the fraction: nonzero means NaN, zero
        // infinity.
        for (int i = 7; i >= 0; --i) mant = (mant << 8) | e[i];
        const uint16_t se = uint16_t(e[8] | (e[9] << 8));
        const bool negative = se & 0x8000;
        const int exp = se & 0x7FFF;
        long double v;
        if (exp == 0x7FFF)
            v = (mant << 1) != 0 ? NAN : INFINITY;
        else
            v = std::ldexp((long double)mant, exp - 16383 - 63);
        return negative ? -v : v;
    }

    void Binary(const QString& Indent)
    {
        // Kept in 64 bits so that a size of 2^31 or more stays positive. Seventy bytes give lines
        // of 32, 32 and 6 bytes; an overstated size fails at the first chunk that cannot be
        // filled.
        int64_t todo = Le<uint32_t>();
        OutLn(QStringLiteral("{"));
        while (todo > 0) {
            const int64_t now = std::min<int64_t>(todo, 32);
            todo -= now;
            QByteArray chunk(qsizetype(now), '\0');
            Bytes(chunk.data(), now);
            OutLn(Indent + QStringLiteral("  ") + QString::fromLatin1(chunk.toHex().toUpper()));
        }
        OutLn(Indent + QLatin1Char('}'));
    }

    // The caller has already read the tag and written the text in front of the value, so the first
    // line gets no indent here. Indent applies to the lines that follow, and every branch ends its
    // last line.
    void Value(uint8_t Type, const QString& Indent)
    {
        switch (Type) {
        case vaList: {
            Out(QStringLiteral("("));
            bool first = true;
            for (;;) {
                const uint8_t t = Byte();
                if (t == vaNull) break;
                // The line break waits for the first item, so an empty list stays on one line.
                if (first) {
                    OutLn(QString());
                    first = false;
                }
                Out(Indent + QStringLiteral("  "));
                Value(t, Indent + QStringLiteral("  "));
            }
            OutLn(Indent + QLatin1Char(')'));
            break;
        }
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: OutLn(QString::number(Int(Type))); break;
        case vaExtended: OutLn(ExtendedText(Extended())); break;
        // Tags the platform's own reader of this form does not know: shown in the same
        // notation rather than refused, so that a file of ours can always be looked at.
        case vaDouble: OutLn(ExtendedText(Le<double>())); break;
        case vaSingle: OutLn(ExtendedText(Le<float>())); break;
        case vaDate: OutLn(ExtendedText(Le<double>())); break;
        // Currency is an integer scaled by 10000: 12345 is shown as 1.2345. The cast comes before
        // the division, which would otherwise drop the decimals.
        case vaCurrency: OutLn(ExtendedText((long double)Le<int64_t>() / 10000)); break;
        case vaString: OutLn(Chars(ByteCodes(ShortStr()))); break;
        case vaLString: OutLn(Chars(ByteCodes(LongStr()))); break;
        case vaWString: OutLn(Chars(WideStr())); break;
        case vaUTF8String: OutLn(Chars(Utf8Codes(LongStr()))); break;
        case vaIdent: OutLn(QString::fromLatin1(ShortStr())); break;
        case vaFalse: OutLn(QStringLiteral("False")); break;
        case vaTrue: OutLn(QStringLiteral("True")); break;
        case vaBinary: Binary(Indent); break;
        case vaSet: {
            Out(QStringLiteral("["));
            bool first = true;
            for (;;) {
                const QByteArray s = ShortStr();
                // A set has no count; an empty name, a single zero byte, closes it.
                if (s.isEmpty()) break;
                if (!first) Out(QStringLiteral(", "));
                first = false;
                Out(QString::fromLatin1(s));
            }
            OutLn(QStringLiteral("]"));
            break;
        }
        case vaNil: OutLn(QStringLiteral("nil")); break;
        case vaCollection: {
            Out(QStringLiteral("<"));
            while (Byte() != 0) {
                // Ends the line left open by the "<" or by the previous item's "end", so the
                // closing ">" lands directly behind the last "end".
                OutLn(Indent);
                Back();
                Out(Indent + QStringLiteral("  item"));
                const uint8_t t = Byte();
                // An item opens with vaList or with an integer tag, whose value is printed as its
                // index.
                if (t != vaList) Out(QLatin1Char('[') + QString::number(Int(t)) + QLatin1Char(']'));
                OutLn(QString());
                Properties(Indent + QStringLiteral("    "));
                Out(Indent + QStringLiteral("  end"));
            }
            OutLn(QStringLiteral(">"));
            break;
        }
        default: throw EReadError(QStringLiteral("Invalid property type %1").arg(Type));
        }
    }

    // The byte tested is the length of the next key's name, so an empty name ends the list. That
    // zero is consumed here, and the caller continues right behind it.
    void Properties(const QString& Indent)
    {
        while (Byte() != 0) {
            Back();
            Out(Indent + QString::fromLatin1(ShortStr()) + QStringLiteral(" = "));
            Value(Byte(), Indent);
        }
    }

    void ReadObject(const QString& Indent)
    {
        uint8_t flags = Byte();
        int64_t childPos = 0;
        // A first byte with all four high bits set is a flags prefix; any other is the length of
        // the class name and is put back. A class name of 240 characters or more would therefore
        // be taken for a prefix.
        if ((flags & 0xF0) == 0xF0) {
            // The child position is stored only when bit 2 is set, as an integer with its own tag,
            // and must be read before the class name.
            if (flags & 2) childPos = Int(Byte());
        } else {
            flags = 0;
            Back();
        }
        const QString cls = QString::fromLatin1(ShortStr());
        const QString name = QString::fromLatin1(ShortStr());
        Out(Indent);
        Out((flags & 1) ? QStringLiteral("inherited") : (flags & 4) ? QStringLiteral("inline") : QStringLiteral("object"));
        Out(QStringLiteral(" "));
        if (!name.isEmpty()) Out(name + QStringLiteral(": "));
        Out(cls);
        if (flags & 2) Out(QLatin1Char('[') + QString::number(childPos) + QLatin1Char(']'));
        OutLn(QString());
        Properties(Indent + QStringLiteral("  "));
        // Children follow the keys without a count, up to a zero byte. Back returns the byte
        // because it is the child's own flags or name length.
        while (Byte() != 0) {
            Back();
            ReadObject(Indent + QStringLiteral("  "));
        }
        OutLn(Indent + QStringLiteral("end"));
    }

    TStream& FIn;
    QString FOut;
};

}  // namespace

QString ObjectBinaryToText(TStream& Input) { return TTextWriter(Input).Run(); }

QString ObjectResourceToText(TStream& Input)
{
    // Leaves the stream at the signature that Run expects. The returned size is not needed, as the
    // object's own terminators mark its end.
    ReadResHeader(Input);
    return ObjectBinaryToText(Input);
}

}  // namespace kx
