/*
 * Writes and reads objects as a tagged binary stream: a value is a one-byte tag followed by its
 * data, an object is a list of key and value pairs closed by a list end. TWriter walks the
 * properties of an instance and flattens nested objects into dotted keys; TReader follows such a
 * key back through the property tables and stores the value, or offers the key to the object's
 * DefineProperties. Reading and writing share that method, with the pending key telling the reader
 * which definition is wanted. Damaged data ends a load, whereas an unknown key or refused value
 * can be passed over if a handler agrees.
 */
#include "platform/stream/Filer.h"

#include "platform/stream/TypInfo.h"
#include "platform/stream/ColorIdents.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Extended.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kx {

static_assert(std::endian::native == std::endian::little,
              "object streams are little-endian; a big-endian build needs byte swaps here");

namespace {
// Copies the bytes of v as they lie in memory, which is why the byte order is asserted above. The
// type of the argument fixes the stored width, so callers cast to the exact type that belongs to
// the tag.
template <typename T>
void Put(TStream& s, T v)
{
    s.WriteBuffer(&v, sizeof v);
}
}  // namespace

// ---------------------------------------------------------------------------------
// Shared by every reader of the thread: a binary value may hold an object stream of
// its own, read by another reader.
thread_local int ReaderDepth = 0;

// Counts one level of nesting for as long as it lives. SkipValue, ReadCollection and ReadBinary
// hold one, so deeply nested data ends in an exception before the recursion can exhaust the stack.
struct TDepthGuard {
    explicit TDepthGuard(TReader& /*r*/)
    {
        if (++ReaderDepth > TReader::MaxDepth) {
            // A constructor that throws gets no destructor call, so the level is given back here;
            // otherwise the thread's count would stay one too high for later reads.
            --ReaderDepth;
            throw EStreamCorrupt(QStringLiteral("Object stream nested too deeply"));
        }
    }
    ~TDepthGuard() { --ReaderDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;
};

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

// Picks the narrowest tag that holds the value: 127 becomes vaInt8 with one byte, 200 becomes
// vaInt16 with two, 40000 becomes vaInt32 with four. The reader takes the width from the tag, so
// the declared size of a property plays no part.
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

// ASCII text goes out with one byte per character, behind a one-byte length up to 255 characters
// and a four-byte length from 256 on. ReadString decodes those two forms as cp1252, which agrees
// with Latin-1 and UTF-8 for ASCII, so text with a character of 0x80 or above must take one of the
// Unicode forms. With one accented letter of two UTF-8 bytes, a two-letter word needs 3 bytes
// against 4 and goes as UTF-8; the accented letter alone ties at 2 and goes as UTF-16.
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
    // The length counts bytes of the encoded form, not characters.
    Put(FStream, static_cast<int32_t>(bytes.size()));
    FStream.WriteBuffer(bytes.constData(), bytes.size());
}

void TWriter::WriteWideString(const QString& value)
{
    WriteValue(vaWString);
    // The length counts UTF-16 units, so the data is twice as many bytes; ReadString and SkipValue
    // double it again.
    Put(FStream, static_cast<int32_t>(value.size()));
    FStream.WriteBuffer(value.utf16(), value.size() * 2);
}

// Writes a length byte and the text without a tag, as used for keys, class names and set elements.
// The limit of 255 applies to UTF-8 bytes, so a name with other than ASCII letters reaches it with
// fewer characters. An empty name is a single zero byte.
void TWriter::WriteStr(const QString& value)
{
    // Names are identifiers; longer ones cannot be represented in the format.
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > 255)
        throw EFilerError(QStringLiteral("Name too long for the object stream: %1").arg(value));
    Put(FStream, static_cast<uint8_t>(bytes.size()));
    FStream.WriteBuffer(bytes.constData(), bytes.size());
}

// Four words have tags of their own and are stored without text, whatever their letter case;
// ReadIdent turns those tags back into words. Other identifiers keep their spelling behind
// vaIdent.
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

// Takes the amount as an integer already multiplied by 10000: 1.5 is passed as 15000. ReadFloat
// divides by the same factor.
void TWriter::WriteCurrency(int64_t scaledBy10000)
{
    WriteValue(vaCurrency);
    Put(FStream, scaledBy10000);
}

// The size stands in front of the data but is known only once writeData has run. The value is
// therefore either patched in place or collected in a buffer first.
void TWriter::WriteBinary(const TStreamProc& writeData)
{
    // Written in place behind its tag and a size patched afterwards when the writer
    // appends to memory (a tree, a project image); the bytes are those a buffer of their
    // own would get. A failed write leaves the stream as it was.
    auto* host = dynamic_cast<TMemoryStream*>(&FStream);
    // In place works only at the very end of the stream: further forward, the new bytes would
    // overwrite existing ones and the cut in the catch block would remove data that was there
    // before.
    if (host && host->Position() == host->Size()) {
        const int64_t at = host->Size();
        try {
            WriteValue(vaBinary);
            Put(FStream, int32_t(0));
            TTailStream data(*host);
            writeData(data);
            const int64_t size = data.Size();
            if (size > std::numeric_limits<int32_t>::max())
                throw EFilerError(QStringLiteral("Binary property too large for the object stream"));
            // The size field starts one byte behind the tag. With the tag at 100, the size is
            // patched at 101 to 104 and the data starts at 105; afterwards the position must
            // return to the end for the next value.
            host->SetPosition(at + 1);
            Put(FStream, static_cast<int32_t>(size));
            host->SetPosition(host->Size());
        } catch (...) {
            // Cuts off the tag, the size and whatever writeData managed to write, then passes the
            // exception on.
            host->SetSize(at);
            host->SetPosition(at);
            throw;
        }
        return;
    }
    // For other streams the value is complete in memory before its tag goes out, so an exception
    // from writeData leaves no half-written value behind.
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
    // A key without a value would make the rest of the list unreadable, so the key is written only
    // when there is data and a callback to write it.
    if (!hasData || !writeData) return;
    WritePropName(name);
    WriteBinary(writeData);
}

// ---------------------------------------------------------------------------------
// TReader

void TReader::Read(void* buffer, int64_t count)
{
    // Refuses a count beyond the data before the stream is touched, so a short stream raises
    // EReadError and not a partly filled buffer.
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

// Looks at the next tag without consuming it, by stepping back one byte. This needs a stream that
// can seek, and it raises EReadError at the end of the data.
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

// Accepts the four integer widths whatever the property's own size, since WriteInteger chooses by
// value. The narrow types are signed and widen with their sign: the byte 0xFF behind vaInt8 is -1.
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

// A stored 64-bit integer is accepted as long as its value fits 32 bits; a larger one is refused
// instead of being cut.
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

// Checks a stored count before memory is allocated for it, so a damaged length cannot request
// gigabytes. Dividing the bytes left avoids overflow in the product: with 9 bytes left and 2 per
// item, 9 / 2 is 4, so a count of 5 is refused.
void TReader::CheckFits(int64_t count, int64_t itemBytes, const char* what)
{
    if (count < 0 || (itemBytes > 0 && (count > BytesLeft() / itemBytes || !FStream.CanRead(count * itemBytes))))
        throw EStreamCorrupt(QStringLiteral("Stored %1 (%2) exceeds the data left in the stream")
                              .arg(QLatin1String(what))
                              .arg(count));
}

// Accepts the four string forms for a string property, because the writer picks the form by
// content. The short form needs no size check before allocating, as its length byte cannot exceed
// 255; Read still refuses it when the data is too short.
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

// Counterpart of WriteIdent: the tags without text come back as words, so callers compare names
// and need not know which form was stored.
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

namespace {
// The NaNs and infinities read on this thread that no key has reported yet.
struct TNonFiniteNotes {
    int64_t Count = 0;
    double Last = 0;
};
// Kept per thread, not per reader, so values met by a second reader inside a binary value still
// count for the key around it. ReadProperty compares the count before and after a key to see
// whether that key brought some in.
thread_local TNonFiniteNotes NonFiniteNotes;

QString StoredBytesText(const uint8_t* Bytes10)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Bytes10), ExtendedSize).toHex(' ').toUpper());
}

// Hands the value on unchanged and merely counts it when it is a NaN or an infinity; such values
// are stored content and do not fail the read.
double Noted(double Value)
{
    if (!std::isfinite(Value)) [[unlikely]]
        TReader::NoteNonFinite(Value);
    return Value;
}
}  // namespace

void TReader::NoteNonFinite(double Value)
{
    ++NonFiniteNotes.Count;
    NonFiniteNotes.Last = Value;
}

// Sorts out ten-byte numbers that need a closer look. Encodings that are no number and finite ones
// too large for a double raise EStoredValueError with their bytes in hex; the remaining ones are
// noted and returned.
double TReader::StoredSpecial(const uint8_t* Bytes10, double Value)
{
    switch (ExtendedMeaning(Bytes10)) {
    case TExtendedMeaning::emRejected:
        throw EStoredValueError(QStringLiteral("the stored number is damaged (its bytes %1 are no number)").arg(StoredBytesText(Bytes10)));
    case TExtendedMeaning::emBeyondDouble:
        throw EStoredValueError(
            QStringLiteral("the stored number is beyond the range of numbers (its bytes %1)").arg(StoredBytesText(Bytes10)));
    default: NoteNonFinite(Value); return Value;
    }
}

// Peeks first, because the integer forms are left to ReadInt64, which must read the tag itself. A
// whole number in a float property is therefore accepted. Currency is scaled back: 15000 gives
// 1.5.
double TReader::ReadFloat()
{
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        uint8_t b[ExtendedSize];
        Read(b, ExtendedSize);
        return StoredExtended(b);
    }
    case vaSingle: ReadValue(); return Noted(Get<float>(*this));
    case vaCurrency: ReadValue(); return static_cast<double>(Get<int64_t>(*this)) / 10000.0;
    case vaDate:
    case vaDouble: ReadValue(); return Noted(Get<double>(*this));
    default: return static_cast<double>(ReadInt64());
    }
}

// Copies the value out of the stream and gives the callback a stream of its own. The callback
// cannot run on into the next key, and this reader already stands behind the value whatever the
// callback does.
void TReader::ReadBinary(const TStreamProc& readData)
{
    CheckValue(vaBinary);
    const int32_t n = Get<int32_t>(*this);
    CheckFits(n, 1, "binary size");
    QByteArray bytes(n, Qt::Uninitialized);
    Read(bytes.data(), n);
    TMemoryStream data(std::move(bytes));
    // Held during the callback, which may start another reader on the data; that reader's levels
    // add to the same count.
    TDepthGuard depth(*this);
    readData(data);
    // Each binary value is written whole by its object: bytes its reader leaves are data
    // it did not take (a list cut short by a damaged byte), not padding.
    if (data.Position() < data.Size())
        throw EStoredValueError(QStringLiteral("its stored data ends at byte %1 of %2: the rest was not read")
                                    .arg(data.Position())
                                    .arg(data.Size()));
}

// Called from an object's DefineProperties, once per definition. It acts only on the definition
// whose name equals the pending key, ignoring letter case; the other calls return without touching
// the stream. Clearing the pending key afterwards tells ReadProperty that the key was taken.
void TReader::DefineBinaryProperty(const QString& name, const TStreamProc& readData,
                                   const TStreamProc& /*writeData*/, bool /*hasData*/)
{
    if (FPendingProperty.isEmpty() || !readData) return;
    if (FPendingProperty.compare(FPropPath + name, Qt::CaseInsensitive) != 0) return;
    ReadBinary(readData);
    FPendingProperty.clear();
}

void TReader::DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& /*writeData*/,
                             bool /*hasData*/)
{
    if (FPendingProperty.isEmpty() || !readData) return;
    // ReadProperty empties the path and leaves only the last part of the key pending, so for the
    // key Font.Data the object behind Font compares plain Data.
    if (FPendingProperty.compare(FPropPath + name, Qt::CaseInsensitive) != 0) return;
    // Cleared first: a reader that fails must not leave the key pending.
    FPendingProperty.clear();
    readData(*this);
}

// ---------------------------------------------------------------------------------
// Objects: writing

void TWriter::DefineProperty(const QString& name, const TReaderProc& /*readData*/, const TWriterProc& writeData,
                             bool hasData)
{
    if (!hasData || !writeData) return;
    WritePropName(name);
    writeData(*this);
}

// Table properties come first, then the keys the object defines itself. The cast is needed because
// DefineProperties serves reading too and is not const.
void TWriter::WriteProperties(const TPersistent& instance)
{
    for (const auto& p : instance.ClassType().Properties())
        if (p->IsStored(instance)) WriteProperty(instance, *p);
    const_cast<TPersistent&>(instance).DefineProperties(*this);
}

namespace {
// Restores the property path when a nested write or read leaves.
struct TPathGuard {
    TFiler& Filer;
    QString Saved;
    TPathGuard(TFiler& f, const QString& path) : Filer(f), Saved(f.PropPath()) { f.SetPropPath(path); }
    ~TPathGuard() { Filer.SetPropPath(Saved); }
};
}  // namespace

// Objects and string lists are settled before the check for the default value, since each decides
// in its own way whether something is written. For the other kinds, a property at its default
// writes nothing, and a reader leaves it as the instance has it.
void TWriter::WriteProperty(const TPersistent& instance, const TPropInfo& prop)
{
    auto& obj = const_cast<TPersistent&>(instance);
    switch (prop.Kind) {
    case TPropKind::pkObject:
    case TPropKind::pkCollection: {
        TPersistent* value = prop.GetObj(obj);
        // A property without an object has no key at all in the stream.
        if (!value) return;
        {
            // Extends the prefix for the nested object: under the path Style. a property Font
            // writes its Size as Style.Font.Size. No begin or end mark is stored; the dots alone
            // carry the nesting.
            TPathGuard path(*this, FPropPath + prop.Name + QLatin1Char('.'));
            WriteProperties(*value);
        }
        // As the original writer does, an object property that holds a collection at
        // run time (an envelope holding a collection alone) writes the collection value.
        if (const auto* coll = dynamic_cast<const TCollection*>(value)) {
            WritePropName(prop.Name);
            WriteCollection(*coll);
        }
        return;
    }
    case TPropKind::pkStrings: {
        const QStringList& list = *prop.GetStrings(obj);
        // No key is written for an empty list, so a reader leaves the lines the instance already
        // has.
        if (list.isEmpty()) return;
        WritePropName(prop.Name + QStringLiteral(".Strings"));
        WriteListBegin();
        for (const QString& line : list) WriteString(line);
        WriteListEnd();
        return;
    }
    default: break;
    }
    if (prop.HoldsDefault(instance)) return;
    WritePropName(prop.Name);
    switch (prop.Kind) {
    case TPropKind::pkInteger: {
        const int64_t v = prop.GetOrd(instance);
        QString ident;
        // A colour without a name falls through to the plain integer; ReadPropValue accepts both
        // forms.
        if (prop.ColorIdents && ColorToIdent(int32_t(v), ident)) {
            WriteIdent(ident);
            break;
        }
        // 32-bit unsigned values keep their bit pattern in a 32-bit integer, as the
        // original platform's ordinal properties do.
        WriteInteger(prop.MaxValue == int64_t(UINT32_MAX) ? int64_t(int32_t(uint32_t(v))) : v);
        break;
    }
    case TPropKind::pkInt64: WriteInteger(prop.GetOrd(instance)); break;
    case TPropKind::pkBoolean: WriteBoolean(prop.GetOrd(instance) != 0); break;
    case TPropKind::pkChar: WriteString(QString(QChar(char16_t(prop.GetOrd(instance))))); break;
    case TPropKind::pkEnum: {
        const int64_t v = prop.GetOrd(instance);
        const QString name = prop.Enum->Name(int32_t(v));
        if (name.isEmpty())
            WriteInteger(v);
        else
            WriteIdent(name);
        break;
    }
    // Stores the names of the set bits and closes with an empty name: bits 0 and 2 give two names
    // and a zero byte. A bit without a name has to be left out, because an empty name in the
    // middle would end the set for the reader.
    case TPropKind::pkSet: {
        const uint32_t bits = uint32_t(prop.GetOrd(instance));
        WriteValue(vaSet);
        for (int32_t i = 0; i < 32; ++i)
            if ((bits >> i) & 1u) {
                const QString name = prop.Enum->Name(i);
                if (!name.isEmpty()) WriteStr(name);
            }
        WriteStr(QString());
        break;
    }
    case TPropKind::pkFloat: WriteFloat(prop.GetFloat(instance)); break;
    case TPropKind::pkString: WriteString(prop.GetStr(instance)); break;
    default: break;
    }
}

// Layout is the tag, then for each item a list mark, its keys and a list end, and one more list
// end for the collection. The number of items is not stored, so a missing end would make the
// reader take what follows for another item.
void TWriter::WriteCollection(const TCollection& collection)
{
    // Item keys carry no path of their own.
    TPathGuard path(*this, QString());
    WriteValue(vaCollection);
    for (int32_t i = 0; i < collection.Count(); ++i) {
        WriteListBegin();
        WriteProperties(collection.Item(i));
        WriteListEnd();
    }
    WriteListEnd();
}

// Writes the signature, class name, object name and keys. Two list ends close it: the first ends
// the keys, the second stands for an empty list of child components, which ReadRootComponent
// checks for.
void TWriter::WriteRootComponent(const TPersistent& root, const QString& name)
{
    TPathGuard path(*this, QString());
    WriteSignature();
    WriteStr(root.ClassName());
    WriteStr(name);
    WriteProperties(root);
    WriteListEnd();  // keys
    WriteListEnd();  // child components
}

// ---------------------------------------------------------------------------------
// Objects: reading



void TReader::SkipBytes(int64_t count)
{
    if (!FStream.CanRead(count)) throw EStreamCorrupt(QStringLiteral("Object stream ends inside a value"));
    FStream.Seek(count, TSeekOrigin::soCurrent);
}

// Expects the vaSet tag to be consumed already and moves from name to name by their length bytes
// until the zero length that ends the set.
void TReader::SkipSetBody()
{
    for (;;) {
        const int n = Get<uint8_t>(*this);
        if (n == 0) return;
        SkipBytes(n);
    }
}

// Passes over one complete value, tag included, without interpreting it. ReadProperty needs this
// to reach the next key after one it could not use. Lists recurse, hence the depth guard.
void TReader::SkipValue()
{
    TDepthGuard depth(*this);
    const TValueType v = ReadValue();
    switch (v) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: return;
    case vaList:
        while (!EndOfList()) SkipValue();
        ReadValue();
        return;
    case vaInt8: SkipBytes(1); return;
    case vaInt16: SkipBytes(2); return;
    case vaInt32:
    case vaSingle: SkipBytes(4); return;
    case vaExtended: SkipBytes(10); return;
    case vaString:
    case vaIdent: SkipBytes(Get<uint8_t>(*this)); return;
    case vaBinary:
    case vaLString:
    case vaUTF8String: SkipBytes(Get<int32_t>(*this)); return;
    case vaWString: {
        const int32_t n = Get<int32_t>(*this);
        // Checks the number of UTF-16 units first, so that a negative or excessive length is
        // reported before the byte count is formed.
        CheckFits(n, 2, "string length");
        SkipBytes(int64_t(n) * 2);
        return;
    }
    case vaSet: SkipSetBody(); return;
    case vaCollection:
        while (!EndOfList()) {
            const TValueType next = NextValue();
            // An item may have an integer index in front of its list; it is passed over like a
            // value of its own.
            if (next == vaInt8 || next == vaInt16 || next == vaInt32) SkipValue();
            if (ReadValue() != vaList) throw EStreamCorrupt(QStringLiteral("Invalid collection in object stream"));
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadValue();
        }
        ReadValue();
        return;
    case vaCurrency:
    case vaDate:
    case vaDouble:
    case vaInt64: SkipBytes(8); return;
    }
    // The length of a value follows from its tag, so with an unknown tag there is no way to find
    // the next key and the read cannot go on.
    throw EStreamCorrupt(QStringLiteral("Unknown value tag %1 in object stream").arg(int(v)));
}

namespace {
// A key this program does not know, as against a value it refuses.
class EUnknownProperty : public EFilerError {
public:
    using EFilerError::EFilerError;
};

[[noreturn]] void PropertyError(const QString& name)
{
    throw EUnknownProperty(QStringLiteral("Property %1 does not exist").arg(name));
}
}  // namespace

// Gives the next value as text for the handler of refused values and consumes it. Strings come in
// quotes; floats get 17 significant digits, enough to tell one double from another. Lists, sets,
// collections and binary data are skipped and give an empty text.
QString TReader::ValueText()
{
    switch (NextValue()) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: return QString::number(ReadInt64());
    case vaExtended:
    case vaSingle:
    case vaCurrency:
    case vaDate:
    case vaDouble: return QString::number(ReadFloat(), 'g', 17);
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: return QLatin1Char('\'') + ReadString() + QLatin1Char('\'');
    case vaIdent:
    case vaFalse:
    case vaTrue:
    case vaNil: return ReadIdent();
    default: SkipValue(); return QString();
    }
}

// Accepts ASCII letters, digits, underscore and dot: Font.Size passes, a name with a space or a
// control character does not, nor does an empty one.
bool IsStreamName(const QString& Name)
{
    for (const QChar c : Name) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.'))
            return false;
    }
    return !Name.isEmpty();
}

// Makes a damaged key fit for a message: the byte value 3 appears as \x03, and printable ASCII
// stays as it is. Two digits are the minimum, so a character such as U+20AC shows four.
QString ShownStreamName(const QString& Name)
{
    QString shown;
    for (const QChar c : Name)
        shown += c.unicode() >= 0x20 && c.unicode() < 0x7F ? QString(c)
                                                            : QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
    return shown;
}

// Reads one key and its value. The dotted path is followed object by object from the instance; its
// last part is looked up in the table of the object reached, and if it is not there, offered to
// that object's DefineProperties. How a failure is treated depends on its type, as the handlers
// below sort out.
void TReader::ReadProperty(TPersistent& instance)
{
    const int64_t keyStart = FStream.Position();
    const QString path = ReadStr();
    // No version writes other keys: such a name is damaged data (or a list that ended too
    // early, its next bytes read as a key), which the tolerant reading of unknown keys would
    // pass over together with whatever it holds.
    if (!IsStreamName(path))
        throw EStreamCorrupt(QStringLiteral("The object stream is damaged: the key at byte %1 is no name (\"%2\")")
                                 .arg(keyStart)
                                 .arg(ShownStreamName(path)));
    // Remembered so that a refused value, which may be half read by then, can be skipped from its
    // tag on.
    const int64_t valueStart = FStream.Position();
    const int64_t notedBefore = NonFiniteNotes.Count;
    const QString savedPath = FPropPath;
    // Set while the key's own object reads it (a defined key): its failure cannot be
    // passed over reliably. Kept per call, so keys read inside a defined key do not
    // change it for the key around them.
    bool definedKey = false;
    try {
        TPersistent* inst = &instance;
        const QStringList parts = path.split(QLatin1Char('.'));
        const QString& last = parts.last();
        // Runs over the parts before the last one: Style.Font.Size visits Style and Font and
        // leaves Size for the lookup behind the loop. A key without a dot skips the loop.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const TPropInfo* p = inst->ClassType().Properties().Find(parts[i]);
            if (p && p->Kind == TPropKind::pkStrings && i + 2 == parts.size() &&
                last.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
                // Collected apart and assigned at the end, so a list that fails midway leaves the
                // old lines in place. This branch needs Strings as the last part, directly behind
                // the name of the list property.
                QStringList lines;
                ReadListBegin();
                while (!EndOfList()) lines << ReadString();
                ReadListEnd();
                *p->GetStrings(*inst) = lines;
                return;
            }
            if (!p || (p->Kind != TPropKind::pkObject && p->Kind != TPropKind::pkCollection)) PropertyError(parts[i]);
            TPersistent* next = p->GetObj(*inst);
            if (!next) PropertyError(parts[i]);
            // Notes each nested object once, under the path that first led to it, however many
            // keys go through it. ReadProperties uses the notes to check the objects and to call
            // Loaded once for each.
            if (FReached && std::none_of(FReached->begin(), FReached->end(), [next](const TReached& R) { return R.Object == next; }))
                FReached->push_back({parts.mid(0, i + 1).join(QLatin1Char('.')), next});
            inst = next;
        }
        if (const TPropInfo* p = inst->ClassType().Properties().Find(last)) {
            ReadPropValue(*inst, *p);
        } else {
            definedKey = true;
            // The object compares its definitions with path plus name, and the pending key holds
            // just the last part, so the path must be empty during the call.
            FPropPath.clear();
            FPendingProperty = last;
            inst->DefineProperties(*this);
            FPropPath = savedPath;
            definedKey = false;
            // Still pending means that no definition took the key. It is cleared before the
            // exception so that a later DefineProperties call cannot take it by mistake.
            if (!FPendingProperty.isEmpty()) {
                FPendingProperty.clear();
                PropertyError(last);
            }
        }
        if (FOnNonFinite && NonFiniteNotes.Count > notedBefore) {
            const int64_t count = NonFiniteNotes.Count - notedBefore;
            // Takes the reported values off the count again, so a key around this one, whose value
            // holds this key's list, does not report them a second time.
            NonFiniteNotes.Count = notedBefore;
            FOnNonFinite(path, NonFiniteNotes.Last, count);
        }
    } catch (EStoredValueError& e) {
        FPropPath = savedPath;
        FPendingProperty.clear();
        // The innermost key puts its name in front of the message and marks the exception. Outer
        // keys see the mark and pass it on as it is, so the message names the key that holds the
        // value.
        if (!e.KeyNamed) {
            EStoredValueError named(QStringLiteral("%1: %2").arg(path, e.Message()));
            named.KeyNamed = true;
            throw named;
        }
        throw;
    } catch (const EStreamCorrupt&) {
        FPropPath = savedPath;
        FPendingProperty.clear();
        throw;
    } catch (const EReadError&) {
        FPropPath = savedPath;
        FPendingProperty.clear();
        throw;
    } catch (const EDefinedKeyError&) {
        // Raised inside a collection item or nested object of this key: the key
        // around it must not be skipped as unknown, or the load would go on with
        // the items read so far.
        FPropPath = savedPath;
        FPendingProperty.clear();
        throw;
    } catch (const Exception& e) {
        // Handlers are tried in order, so what arrives here is a failure that none of the four
        // above has claimed: an unknown key or a value the property refused.
        FPropPath = savedPath;
        FPendingProperty.clear();
        const QString message =
            QStringLiteral("Error reading %1.%2: %3").arg(instance.ClassName(), path, e.Message());
        if (definedKey) throw EDefinedKeyError(message);
        // The handler sees the key with its value already passed over.
        FStream.SetPosition(valueStart);
        // An unknown key is kept from the handler for refused values and goes to the general error
        // handler alone.
        const bool refused = FOnRejected && !dynamic_cast<const EUnknownProperty*>(&e);
        QString value;
        if (refused) {
            // The text only illustrates the report, so a value that cannot be shown leaves it
            // empty and does not replace the original error.
            try {
                value = ValueText();
            } catch (const Exception&) {
            }
            FStream.SetPosition(valueStart);
        }
        SkipValue();
        // True from this handler settles the matter. Otherwise the general handler is asked, and
        // the load fails unless that one exists and returns true; by then the stream stands at the
        // next key.
        if (refused && FOnRejected(instance.ClassName(), path, value, e.Message())) return;
        if (!FOnError || !FOnError(message)) throw EFilerError(message);
    }
}

// Reads keys up to the end of the list, consumes that end, and then calls Loaded on the nested
// objects and on the instance. Loaded is thus not called for a list that failed midway.
void TReader::ReadProperties(TPersistent& instance)
{
    std::vector<TReached> reached;
    {
        // Collection items call this method again while the outer list is still being read, so the
        // outer record must come back afterwards. A destructor does it because an exception would
        // otherwise leave FReached pointing at a vector that no longer exists.
        struct TReachedScope {
            std::vector<TReached>*& Field;
            std::vector<TReached>* Saved;
            ~TReachedScope() { Field = Saved; }
        } scope{FReached, FReached};
        FReached = &reached;
        while (!EndOfList()) ReadProperty(instance);
        ReadListEnd();
    }
    // Each reached object is still the one its path leads to: a later key of the list that
    // replaced it (a node's item class after its item's keys, as a damaged byte that ends a
    // list too early lets the next node's keys into this one) has freed it with what the
    // read put into it.
    for (const TReached& r : reached) {
        // Follows the path again from the instance and compares addresses only; the recorded
        // pointer is not dereferenced until the comparison has shown that it is still the object
        // in place.
        TPersistent* at = &instance;
        for (const QString& part : r.Path.split(QLatin1Char('.'))) {
            const TPropInfo* p = at->ClassType().Properties().Find(part);
            at = p && p->GetObj ? p->GetObj(*at) : nullptr;
            if (!at) break;
        }
        if (at != r.Object)
            throw EStreamCorrupt(QStringLiteral("The object stream is damaged: a key of %1 replaced its %2 after keys "
                                                "were read into it")
                                     .arg(instance.ClassName(), r.Path));
    }
    // Innermost first: an owner may look at its parts when it applies its own keys.
    for (auto it = reached.rbegin(); it != reached.rend(); ++it) it->Object->Loaded();
    // For a key A.B.Size, A was recorded before B, so the reverse walk has called B first and A
    // second. The instance comes last, when its parts are complete.
    instance.Loaded();
}

// Combines names into a bit mask: the values 0 and 3 give 1 | 8 = 9. Order and repeated names make
// no difference, and a set without names gives 0. The property is assigned after the last name, so
// an unknown name leaves it unchanged.
void TReader::ReadSetValue(TPersistent& instance, const TPropInfo& prop)
{
    CheckValue(vaSet);
    uint32_t bits = 0;
    for (;;) {
        const QString name = ReadStr();
        if (name.isEmpty()) break;
        const int32_t v = prop.EnumValue(name);
        if (v < 0 || v >= 32) PropValueError();
        bits |= 1u << v;
    }
    prop.SetOrd(instance, bits);
}

// Converts the value to the kind of the property and refuses what does not fit by an exception,
// which ReadProperty turns into a skipped key or a failed load.
void TReader::ReadPropValue(TPersistent& instance, const TPropInfo& prop)
{
    switch (prop.Kind) {
    case TPropKind::pkInteger: {
        if (prop.ColorIdents && NextValue() == vaIdent) {
            int32_t c = 0;
            if (!IdentToColor(ReadIdent(), c)) PropValueError();
            // For an unsigned 32-bit property the sign must go: clBtnFace is -16777201 as an
            // int32_t and is stored as 4278190095.
            prop.SetOrd(instance, prop.MaxValue == int64_t(UINT32_MAX) ? int64_t(uint32_t(c)) : c);
            return;
        }
        int64_t v = ReadInt64();
        // A 32-bit unsigned value may come as the bit pattern of a negative Int32.
        if (prop.MaxValue == int64_t(UINT32_MAX) && v < 0 && v >= INT32_MIN) v += int64_t(1) << 32;
        // Comes after the conversion above, so a stored -1 for an unsigned property is compared as
        // 4294967295.
        if (v < prop.MinValue || v > prop.MaxValue) PropValueError();
        prop.SetOrd(instance, v);
        return;
    }
    case TPropKind::pkInt64: prop.SetOrd(instance, ReadInt64()); return;
    case TPropKind::pkBoolean: {
        // Read as an identifier, so both the vaTrue and vaFalse tags and the words spelled out
        // behind vaIdent are accepted.
        const QString ident = ReadIdent();
        if (ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            prop.SetOrd(instance, 1);
        else if (ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            prop.SetOrd(instance, 0);
        else
            PropValueError();
        return;
    }
    case TPropKind::pkChar: {
        const TValueType next = NextValue();
        // A character may be stored as a number from 0 to 65535 or as a string. An empty string
        // gives character 0; more than one UTF-16 unit is refused, which includes a character
        // stored as a surrogate pair.
        if (next == vaInt8 || next == vaInt16 || next == vaInt32) {
            const int32_t v = ReadInteger();
            if (v < 0 || v > 0xFFFF) PropValueError();
            prop.SetOrd(instance, v);
            return;
        }
        const QString s = ReadString();
        if (s.size() > 1) PropValueError();
        prop.SetOrd(instance, s.isEmpty() ? 0 : s.front().unicode());
        return;
    }
    case TPropKind::pkEnum: {
        const int32_t v = prop.EnumValue(ReadIdent());
        if (v < 0) PropValueError();
        prop.SetOrd(instance, v);
        return;
    }
    case TPropKind::pkSet: ReadSetValue(instance, prop); return;
    case TPropKind::pkFloat: prop.SetFloat(instance, ReadFloat()); return;
    case TPropKind::pkString: prop.SetStr(instance, ReadString()); return;
    case TPropKind::pkCollection:
    case TPropKind::pkObject: {
        if (NextValue() == vaNil) {  // an empty reference: the owned object stays
            ReadValue();
            return;
        }
        // A missing object gives null here as well, so both that and an object that is no
        // collection are refused before their value is read.
        auto* coll = dynamic_cast<TCollection*>(prop.GetObj(instance));
        if (!coll) PropValueError();
        ReadCollection(*coll);
        return;
    }
    // String lists are read under their .Strings key in ReadProperty; a key naming the property
    // alone has no valid value.
    case TPropKind::pkStrings: PropValueError();
    }
}

void TReader::ReadCollection(TCollection& collection)
{
    TDepthGuard depth(*this);
    if (NextValue() != vaCollection) PropValueError();
    ReadValue();
    TPathGuard path(*this, QString());
    // Stored items replace the existing ones. The tag has been checked by now, so a value of the
    // wrong type leaves the old items alone, while a failure further on leaves the items read so
    // far.
    collection.Clear();
    while (!EndOfList()) {
        // An item index may precede the item; it does not matter here.
        const TValueType next = NextValue();
        if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();
        TPersistent& item = collection.AddItem();
        ++FItemsCreated;
        ReadListBegin();
        // Consumes the list end of the item along with its keys. The ReadListEnd behind the loop
        // is therefore the one of the collection.
        ReadProperties(item);
    }
    ReadListEnd();
}

// Fills an object the caller has created and returns the stored object name. Reading must start at
// the signature, and it ends behind the empty list of child components.
QString TReader::ReadRootComponent(TPersistent& root)
{
    ReadSignature();
    // Filer flags of inherited or inline forms; a child position follows one of them.
    if ((uint8_t(NextValue()) & 0xF0) == 0xF0) {
        // The prefix shares its place with the length byte of the class name and is told apart by
        // its upper four bits: 0x0A is a name of ten characters, 0xF2 is a prefix with bit 0x02
        // set and so has an integer behind it, which is read and dropped.
        const uint8_t prefix = uint8_t(ReadValue());
        if (prefix & 0x02) ReadInteger();
    }
    ReadStr();  // class name: the caller's object decides the class
    const QString name = ReadStr();
    TPathGuard path(*this, QString());
    ReadProperties(root);
    if (!EndOfList()) throw EFilerError(QStringLiteral("Child components are not supported in this object stream"));
    ReadListEnd();
    return name;
}

}  // namespace kx

namespace kx {

// Puts a header with name and size in front of the data that writeData produces. The size is
// patched in afterwards, so the stream must be able to seek, and writeData must leave the position
// behind its last byte, as the size is taken from there.
void WriteResource(TStream& stream, const QString& resName, const TStreamProc& writeData)
{
    const QByteArray name = resName.toUpper().toLatin1();
    const uint8_t lead[3] = {0xFF, 0x0A, 0x00};
    stream.WriteBuffer(lead, 3);
    // QByteArray keeps a zero behind its data, so one byte more than size() may be read. For a
    // name of five letters the header takes 3 + 6 + 2 + 4 = 15 bytes.
    stream.WriteBuffer(name.constData(), name.size() + 1);  // with the closing zero
    const uint8_t flags[2] = {0x30, 0x10};
    stream.WriteBuffer(flags, 2);
    const int64_t sizePos = stream.Position();
    int32_t size = 0;
    stream.WriteBuffer(&size, 4);
    const int64_t start = stream.Position();
    writeData(stream);
    const int64_t end = stream.Position();
    if (end - start > std::numeric_limits<int32_t>::max())
        throw EFilerError(QStringLiteral("Object stream too large"));
    size = int32_t(end - start);
    stream.SetPosition(sizePos);
    stream.WriteBuffer(&size, 4);
    // Back behind the data, so that the caller's next write does not land on it.
    stream.SetPosition(end);
}

// Leaves the stream at the first byte of the data and returns the data's size, which may be 0. The
// name and the two flag bytes are read past without being compared; bytes behind the stored size
// are allowed.
int64_t ReadResHeader(TStream& stream)
{
    auto invalid = [] { return EFilerError(QStringLiteral("Invalid stream format")); };
    uint8_t lead[3];
    if (stream.Read(lead, 3) != 3 || lead[0] != 0xFF || lead[1] != 0x0A || lead[2] != 0x00) throw invalid();
    // The name: at most 255 characters and its zero.
    for (int i = 0;; ++i) {
        uint8_t c;
        // Index 255 may still be read, as it can hold the closing zero of a name of 255
        // characters; without a zero by then the header is refused.
        if (i > 255 || stream.Read(&c, 1) != 1) throw invalid();
        if (c == 0) break;
    }
    uint8_t flags[2];
    int32_t size = 0;
    if (stream.Read(flags, 2) != 2 || stream.Read(&size, 4) != 4) throw invalid();
    if (size < 0 || size > stream.BytesLeft())
        throw EStreamCorrupt(QStringLiteral("Invalid stream format: the stored size exceeds the data"));
    return size;
}

}  // namespace kx
