#include "platform/stream/Filer.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Extended.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kx {

static_assert(std::endian::native == std::endian::little,
              "object streams are little-endian; a big-endian build needs byte swaps here");

namespace {
template <typename T>
void Put(TStream& s, T v)
{
    s.WriteBuffer(&v, sizeof v);
}
}  // namespace

// ---------------------------------------------------------------------------------
// TWriter

void TWriter::WriteValue(TValueType value)
{
    const uint8_t b = value;
    FStream.WriteBuffer(&b, 1);
}

void TWriter::WriteSignature()
{
    FStream.WriteBuffer("TPF0", 4);
}

void TWriter::WriteInteger(int64_t value)
{
    if (value >= -128 && value <= 127) {
        WriteValue(vaInt8);
        Put(FStream, static_cast<int8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(vaInt16);
        Put(FStream, static_cast<int16_t>(value));
    } else if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        WriteValue(vaInt32);
        Put(FStream, static_cast<int32_t>(value));
    } else {
        WriteValue(vaInt64);
        Put(FStream, value);
    }
}

void TWriter::WriteBoolean(bool value)
{
    WriteValue(value ? vaTrue : vaFalse);
}

void TWriter::WriteString(const QString& value)
{
    bool ascii = true;
    for (const QChar c : value)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        // Other text in the shorter of its UTF-8 and UTF-16 forms.
        if (value.toUtf8().size() < value.size() * 2)
            WriteUTF8String(value);
        else
            WriteWideString(value);
        return;
    }
    const QByteArray bytes = value.toLatin1();
    if (bytes.size() <= 255) {
        WriteValue(vaString);
        Put(FStream, static_cast<uint8_t>(bytes.size()));
    } else {
        WriteValue(vaLString);
        Put(FStream, static_cast<int32_t>(bytes.size()));
    }
    FStream.WriteBuffer(bytes.constData(), bytes.size());
}

void TWriter::WriteUTF8String(const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    WriteValue(vaUTF8String);
    Put(FStream, static_cast<int32_t>(bytes.size()));
    FStream.WriteBuffer(bytes.constData(), bytes.size());
}

void TWriter::WriteWideString(const QString& value)
{
    WriteValue(vaWString);
    Put(FStream, static_cast<int32_t>(value.size()));
    FStream.WriteBuffer(value.utf16(), value.size() * 2);
}

void TWriter::WriteStr(const QString& value)
{
    // Names are identifiers; longer ones cannot be represented in the format.
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > 255)
        throw EFilerError(QStringLiteral("Name too long for the object stream: %1").arg(value));
    Put(FStream, static_cast<uint8_t>(bytes.size()));
    FStream.WriteBuffer(bytes.constData(), bytes.size());
}

void TWriter::WriteIdent(const QString& ident)
{
    const QString u = ident.toUpper();
    if (u == QLatin1String("NIL"))
        WriteValue(vaNil);
    else if (u == QLatin1String("FALSE"))
        WriteValue(vaFalse);
    else if (u == QLatin1String("TRUE"))
        WriteValue(vaTrue);
    else if (u == QLatin1String("NULL"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TWriter::WriteFloat(double value)
{
    uint8_t b[ExtendedSize];
    DoubleToExtended(value, b);
    WriteValue(vaExtended);
    FStream.WriteBuffer(b, ExtendedSize);
}

void TWriter::WriteSingle(float value)
{
    WriteValue(vaSingle);
    Put(FStream, value);
}

void TWriter::WriteDouble(double value)
{
    WriteValue(vaDouble);
    Put(FStream, value);
}

void TWriter::WriteCurrency(int64_t scaledBy10000)
{
    WriteValue(vaCurrency);
    Put(FStream, scaledBy10000);
}

void TWriter::WriteBinary(const TStreamProc& writeData)
{
    TMemoryStream data;
    writeData(data);
    if (data.Size() > std::numeric_limits<int32_t>::max())
        throw EFilerError(QStringLiteral("Binary property too large for the object stream"));
    WriteValue(vaBinary);
    Put(FStream, static_cast<int32_t>(data.Size()));
    FStream.WriteBuffer(data.Memory(), data.Size());
}

void TWriter::DefineBinaryProperty(const QString& name, const TStreamProc& /*readData*/,
                                   const TStreamProc& writeData, bool hasData)
{
    if (!hasData || !writeData) return;
    WritePropName(name);
    WriteBinary(writeData);
}

// ---------------------------------------------------------------------------------
// TReader

void TReader::Read(void* buffer, int64_t count)
{
    if (count < 0 || count > BytesLeft()) throw EReadError();
    FStream.ReadBuffer(buffer, count);
}

namespace {
template <typename T>
T Get(TReader& r)
{
    T v;
    r.Read(&v, sizeof v);
    return v;
}
}  // namespace

TValueType TReader::ReadValue()
{
    return static_cast<TValueType>(Get<uint8_t>(*this));
}

TValueType TReader::NextValue()
{
    const TValueType v = ReadValue();
    FStream.Seek(-1, TSeekOrigin::soCurrent);
    return v;
}

void TReader::PropValueError()
{
    throw EFilerError(QStringLiteral("Invalid property value"));
}

void TReader::CheckValue(TValueType expected)
{
    if (ReadValue() != expected) PropValueError();
}

void TReader::ReadSignature()
{
    char sig[4];
    Read(sig, 4);
    if (std::memcmp(sig, "TPF0", 4) != 0) throw EFilerError(QStringLiteral("Invalid stream format"));
}

int64_t TReader::ReadInt64()
{
    switch (ReadValue()) {
    case vaInt8: return Get<int8_t>(*this);
    case vaInt16: return Get<int16_t>(*this);
    case vaInt32: return Get<int32_t>(*this);
    case vaInt64: return Get<int64_t>(*this);
    default: PropValueError();
    }
}

int32_t TReader::ReadInteger()
{
    const int64_t v = ReadInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) PropValueError();
    return static_cast<int32_t>(v);
}

bool TReader::ReadBoolean()
{
    switch (ReadValue()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: PropValueError();
    }
}

void TReader::CheckFits(int64_t count, int64_t itemBytes, const char* what)
{
    if (count < 0 || (itemBytes > 0 && count > BytesLeft() / itemBytes))
        throw EFilerError(QStringLiteral("Stored %1 (%2) exceeds the data left in the stream")
                              .arg(QLatin1String(what))
                              .arg(count));
}

QString TReader::ReadString()
{
    switch (ReadValue()) {
    case vaString: {
        const int n = Get<uint8_t>(*this);
        QByteArray b(n, Qt::Uninitialized);
        Read(b.data(), n);
        return CodePageToString(TCodePage::cp1252, b);
    }
    case vaLString: {
        const int32_t n = Get<int32_t>(*this);
        CheckFits(n, 1, "string length");
        QByteArray b(n, Qt::Uninitialized);
        Read(b.data(), n);
        return CodePageToString(TCodePage::cp1252, b);
    }
    case vaWString: {
        const int32_t n = Get<int32_t>(*this);
        CheckFits(n, 2, "string length");
        QString s(n, Qt::Uninitialized);
        Read(s.data(), int64_t(n) * 2);
        return s;
    }
    case vaUTF8String: {
        const int32_t n = Get<int32_t>(*this);
        CheckFits(n, 1, "string length");
        QByteArray b(n, Qt::Uninitialized);
        Read(b.data(), n);
        return QString::fromUtf8(b);
    }
    default: PropValueError();
    }
}

QString TReader::ReadStr()
{
    const int n = Get<uint8_t>(*this);
    QByteArray b(n, Qt::Uninitialized);
    Read(b.data(), n);
    return QString::fromUtf8(b);
}

QString TReader::ReadIdent()
{
    switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return QStringLiteral("False");
    case vaTrue: return QStringLiteral("True");
    case vaNil: return QStringLiteral("nil");
    case vaNull: return QStringLiteral("Null");
    default: PropValueError();
    }
}

double TReader::ReadFloat()
{
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        uint8_t b[ExtendedSize];
        Read(b, ExtendedSize);
        return ExtendedToDouble(b);
    }
    case vaSingle: ReadValue(); return Get<float>(*this);
    case vaCurrency: ReadValue(); return static_cast<double>(Get<int64_t>(*this)) / 10000.0;
    case vaDate:
    case vaDouble: ReadValue(); return Get<double>(*this);
    default: return static_cast<double>(ReadInt64());
    }
}

void TReader::ReadBinary(const TStreamProc& readData)
{
    CheckValue(vaBinary);
    const int32_t n = Get<int32_t>(*this);
    CheckFits(n, 1, "binary size");
    QByteArray bytes(n, Qt::Uninitialized);
    Read(bytes.data(), n);
    TMemoryStream data(std::move(bytes));
    readData(data);
}

void TReader::DefineBinaryProperty(const QString& name, const TStreamProc& readData,
                                   const TStreamProc& /*writeData*/, bool /*hasData*/)
{
    if (FPendingProperty.isEmpty() || !readData) return;
    if (FPendingProperty.compare(FPropPath + name, Qt::CaseInsensitive) != 0) return;
    ReadBinary(readData);
    FPendingProperty.clear();
}

}  // namespace kx
