/*
 * Turns a TROBinMessage into one block of bytes and back. The Add methods append typed values to
 * Params, Encode writes a 7-byte header and then a body of length-prefixed names and values in
 * that order, and Decode walks the same layout through a bounds-checked reader. Numbers in the
 * body are little-endian whatever the machine. Encode and Decode share the type numbers and the
 * order of fields, so a change to one must be made in the other as well.
 */
#include "online/client/OnlineMessage.h"

#include <QtCore/QtEndian>

#include "platform/rtl/CodePages.h"

namespace kx {
namespace {

constexpr char kMagic[4] = {'K', 'X', 'R', 'O'};
// Decode accepts exactly this number, so raising it cuts off a peer that still sends the old one.
constexpr uint8_t kVersion = 1;
// A bit of the seventh byte. Decode tests this bit alone and lets the others pass.
constexpr uint8_t kFlagCompressed = 1;
// A compressed body that claims more than this is refused rather than allocated.
constexpr uint32_t kMaxBody = 1u << 30;

void PutU32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void PutBytes(QByteArray& out, const QByteArray& bytes)
{
    PutU32(out, uint32_t(bytes.size()));
    out.append(bytes);
}

// Shifting out the low byte first keeps the result independent of the machine's byte order: U+20AC
// becomes AC 20. A character beyond U+FFFF is two units and takes four bytes.
QByteArray Utf16Le(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A cursor over a byte array that it refers to but does not own, so the array must outlive it
// unchanged. Each read goes through Take, which holds the one bounds check.
class TReaderAt {
public:
    explicit TReaderAt(const QByteArray& d) : FData(d) {}
    const char* Take(qsizetype n)
    {
        // Comparing n with the bytes left, instead of adding it to FPos, cannot overflow. With 8
        // of 10 bytes read, Take(2) works and Take(3) raises.
        if (n < 0 || FData.size() - FPos < n) throw EROMessageError(QStringLiteral("The message ends early"));
        const char* p = FData.constData() + FPos;
        FPos += n;
        return p;
    }
    uint8_t U8() { return uint8_t(*Take(1)); }
    uint16_t U16() { return qFromLittleEndian<uint16_t>(Take(2)); }
    uint32_t U32() { return qFromLittleEndian<uint32_t>(Take(4)); }
    int64_t I64() { return qFromLittleEndian<int64_t>(Take(8)); }
    QByteArray Bytes()
    {
        const uint32_t n = U32();
        // The length comes from the message itself, so Take must check it before the copy
        // allocates that much.
        const char* p = Take(qsizetype(n));
        return QByteArray(p, qsizetype(n));
    }
    bool AtEnd() const { return FPos == FData.size(); }

private:
    const QByteArray& FData;
    qsizetype FPos = 0;
};

}  // namespace

void TROBinMessage::AddBoolean(const QString& Name, bool Value)
{
    Params.append({Name, TROParamType::ptBoolean, Value ? 1 : 0, {}, {}});
}
void TROBinMessage::AddInteger(const QString& Name, int32_t Value)
{
    Params.append({Name, TROParamType::ptInteger, Value, {}, {}});
}
void TROBinMessage::AddInt64(const QString& Name, int64_t Value)
{
    Params.append({Name, TROParamType::ptInt64, Value, {}, {}});
}
void TROBinMessage::AddAnsiString(const QString& Name, const QString& Value)
{
    Params.append({Name, TROParamType::ptAnsiString, 0, Value, {}});
}
void TROBinMessage::AddUnicodeString(const QString& Name, const QString& Value)
{
    Params.append({Name, TROParamType::ptUnicodeString, 0, Value, {}});
}
void TROBinMessage::AddBinary(const QString& Name, const QByteArray& Value)
{
    Params.append({Name, TROParamType::ptBinary, 0, {}, Value});
}

// Of two parameters with the same name the first decides, even if only the second has the type
// asked for. An Integer is not widened to Int64. The reference points into Params and holds only
// until that list changes.
const TROParam& TROBinMessage::Param(const QString& Name, TROParamType Type) const
{
    for (const TROParam& p : Params)
        if (p.Name == Name) {
            if (p.Type != Type)
                throw EROMessageError(QStringLiteral("The parameter %1 of %2 has another type").arg(Name, MethodName));
            return p;
        }
    throw EROMessageError(QStringLiteral("The answer to %1 lacks the parameter %2").arg(MethodName, Name));
}

QByteArray TROBinMessage::Encode(bool Compressed) const
{
    QByteArray body;
    PutBytes(body, InterfaceName.toUtf8());
    PutBytes(body, MethodName.toUtf8());
    const uint16_t count = uint16_t(Params.size());
    char c[2];
    qToLittleEndian(count, c);
    body.append(c, 2);
    for (const TROParam& p : Params) {
        PutBytes(body, p.Name.toUtf8());
        body.append(char(p.Type));
        switch (p.Type) {
            case TROParamType::ptBoolean:
                body.append(char(p.Number != 0 ? 1 : 0));
                break;
            case TROParamType::ptInteger:
                // Negative values travel as two's complement: -1 is written as FF FF FF FF.
                PutU32(body, uint32_t(int32_t(p.Number)));
                break;
            case TROParamType::ptInt64: {
                char b[8];
                qToLittleEndian(p.Number, b);
                body.append(b, 8);
                break;
            }
            case TROParamType::ptAnsiString:
                PutBytes(body, StringToCodePage(TCodePage::cp1252, p.Text));
                break;
            case TROParamType::ptUnicodeString:
                PutBytes(body, Utf16Le(p.Text));
                break;
            case TROParamType::ptBinary:
                PutBytes(body, p.Bytes);
                break;
        }
    }
    QByteArray out(kMagic, 4);
    out.append(char(kVersion));
    out.append(char(Kind));
    out.append(char(Compressed ? kFlagCompressed : 0));
    // qCompress's form: the length as 4 bytes big-endian, then a zlib stream.
    out.append(Compressed ? qCompress(body) : body);
    return out;
}

TROBinMessage TROBinMessage::Decode(const QByteArray& Data)
{
    // Four bytes of magic, then version, kind and flags make 7. The size test comes first so that
    // memcmp and the indexes 4 to 6 stay inside the data.
    if (Data.size() < 7 || memcmp(Data.constData(), kMagic, 4) != 0)
        throw EROMessageError(QStringLiteral("The server's answer is no message of the online-data service"));
    if (uint8_t(Data[4]) != kVersion)
        throw EROMessageError(QStringLiteral("The server's message has the unknown version %1").arg(uint8_t(Data[4])));
    TROBinMessage m;
    const uint8_t kind = uint8_t(Data[5]);
    if (kind < 1 || kind > 3) throw EROMessageError(QStringLiteral("The server's message is of an unknown kind"));
    m.Kind = TROMessageKind(kind);
    QByteArray body = Data.mid(7);
    if (uint8_t(Data[6]) & kFlagCompressed) {
        if (body.size() < 4 || qFromBigEndian<uint32_t>(body.constData()) > kMaxBody)
            throw EROMessageError(QStringLiteral("The server's compressed message is damaged"));
        body = qUncompress(body);
        // qUncompress reports failure as an empty array. A real body is never empty: two 4-byte
        // lengths and the 2-byte count already make 10 bytes.
        if (body.isEmpty()) throw EROMessageError(QStringLiteral("The server's compressed message is damaged"));
    }
    TReaderAt r(body);
    m.InterfaceName = QString::fromUtf8(r.Bytes());
    m.MethodName = QString::fromUtf8(r.Bytes());
    const uint16_t count = r.U16();
    for (uint16_t i = 0; i < count; ++i) {
        TROParam p;
        p.Name = QString::fromUtf8(r.Bytes());
        const uint8_t type = r.U8();
        switch (type) {
            case 1:
                p.Number = r.U8() != 0;
                break;
            case 2:
                // The step through int32_t restores the sign, so FF FF FF FF becomes -1 and not
                // 4294967295.
                p.Number = int32_t(r.U32());
                break;
            case 3:
                p.Number = r.I64();
                break;
            case 4:
                p.Text = CodePageToString(TCodePage::cp1252, r.Bytes());
                break;
            case 5: {
                const QByteArray b = r.Bytes();
                if (b.size() % 2) throw EROMessageError(QStringLiteral("A text of the server's message is damaged"));
                QString s;
                s.reserve(b.size() / 2);
                for (qsizetype k = 0; k < b.size(); k += 2)
                    s.append(QChar(char16_t(uint8_t(b[k]) | (uint16_t(uint8_t(b[k + 1])) << 8))));
                p.Text = s;
                break;
            }
            case 6:
                p.Bytes = r.Bytes();
                break;
            default:
                throw EROMessageError(QStringLiteral("The server's message holds an unknown value type %1").arg(type));
        }
        // The cast relies on the switch having refused every number outside 1 to 6.
        p.Type = TROParamType(type);
        m.Params.append(std::move(p));
    }
    // Bytes left over mean that the count or a length disagrees with the data, so the whole
    // message is refused.
    if (!r.AtEnd()) throw EROMessageError(QStringLiteral("The server's message has bytes beyond its end"));
    return m;
}

}  // namespace kx
