// The tagged value codec of binary object streams (the "TPF0" format): a writer and
// a reader of single values, lists and binary properties. The object and property
// stream of project files is built on top of these two classes.
#pragma once

#include "platform/rtl/Extended.h"
#include "platform/stream/Persistent.h"
#include "platform/stream/Streams.h"

#include <QtCore/QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

// One byte in front of every value of a binary object stream.
enum TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// A malformed or truncated object stream.
class EFilerError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// A stream whose structure is broken (a length beyond the data, an unknown tag, too
// deep nesting): never passed to a reader's error handler, the read ends.
class EStreamCorrupt : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// A failure inside a key that its object reads itself (a defined key, a binary key):
// its value cannot be passed over reliably, so the read ends. Every key around it
// passes it on unchanged; no error handler ever sees it.
class EDefinedKeyError : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// A stored value that no value of this program can be (the bytes of a damaged float, a
// float beyond the double's range, a list that breaks off inside its own data, a binary
// value its reader does not use up): the read ends. The key that holds it puts its name
// in front, once.
class EStoredValueError : public EReadError {
public:
    using EReadError::EReadError;
    bool KeyNamed = false;
};

// The names of an object stream (keys, class names): letters, digits, "_" and dots. No
// version writes others, so a stored name with another character is damaged data.
bool IsStreamName(const QString& Name);
// A stored name as a message shows it: other characters as \xNN.
QString ShownStreamName(const QString& Name);

class TReader;
class TWriter;
struct TPropInfo;
class TCollection;

// Reads or writes the bytes of one binary property.
using TStreamProc = std::function<void(TStream&)>;
// Reads or writes the value of one defined key.
using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;

// What the writer and the reader share: the stream, the property path of the object
// being streamed (e.g. "MHeatStorageLoss.") and the definition of binary properties.
class TFiler {
public:
    explicit TFiler(TStream& stream) : FStream(stream) {}
    virtual ~TFiler() = default;
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;

    TStream& Stream() const { return FStream; }
    const QString& PropPath() const { return FPropPath; }
    void SetPropPath(const QString& path) { FPropPath = path; }

    // The writer stores the property when HasData; the reader loads it when it is
    // the property the stream holds at this point.
    virtual void DefineBinaryProperty(const QString& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData) = 0;
    // A key with a value of any kind, read and written by the two procedures; an
    // empty WriteData defines a key that is read but never written.
    virtual void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                                bool hasData) = 0;

protected:
    TStream& FStream;
    QString FPropPath;
};

class TWriter : public TFiler {
public:
    explicit TWriter(TStream& stream) : TFiler(stream) {}

    void Write(const void* buffer, int64_t count) { FStream.WriteBuffer(buffer, count); }
    void WriteValue(TValueType value);
    void WriteSignature();  // "TPF0"

    // Integers in the smallest of vaInt8, vaInt16, vaInt32 (vaInt64 beyond Int32).
    void WriteInteger(int64_t value);
    void WriteBoolean(bool value);
    // ASCII as vaString (up to 255 characters) or vaLString; other text as vaUTF8String,
    // or as vaWString when that is shorter. Single-byte strings read as Windows-1252.
    void WriteString(const QString& value);
    void WriteUTF8String(const QString& value);
    void WriteWideString(const QString& value);
    // A short string without tag: property names, class names in object headers.
    void WriteStr(const QString& value);
    void WriteIdent(const QString& ident);
    // Floats and dates as vaExtended (10 bytes), as the 32-bit platform writes them.
    void WriteFloat(double value);
    void WriteDate(double value) { WriteFloat(value); }
    void WriteSingle(float value);
    void WriteDouble(double value);  // vaDouble with 8 bytes
    void WriteCurrency(int64_t scaledBy10000);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }

    // The property's full name (path + name), vaBinary, the Int32 size, the bytes.
    void WritePropName(const QString& name) { WriteStr(FPropPath + name); }
    void WriteBinary(const TStreamProc& writeData);
    void DefineBinaryProperty(const QString& name, const TStreamProc& readData,
                              const TStreamProc& writeData, bool hasData) override;
    void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;

    // --- objects ---------------------------------------------------------------
    // The keys of Instance: its stored properties that do not hold their defaults
    // (parents' first, in declaration order), then its defined keys.
    void WriteProperties(const TPersistent& instance);
    void WriteProperty(const TPersistent& instance, const TPropInfo& prop);
    // vaCollection, each item as a list of its keys, the end of the collection.
    void WriteCollection(const TCollection& collection);
    // A root object: "TPF0", class name, name, keys, end of keys, end of children.
    void WriteRootComponent(const TPersistent& root, const QString& name = QString());
};

class TReader : public TFiler {
public:
    explicit TReader(TStream& stream) : TFiler(stream) {}

    // Bytes from the position to the end: an upper bound for every stored size.
    int64_t BytesLeft() const { return FStream.BytesLeft(); }
    void Read(void* buffer, int64_t count);
    TValueType ReadValue();
    TValueType NextValue();
    void ReadSignature();

    int32_t ReadInteger();  // any integer tag whose value fits Int32
    int64_t ReadInt64();    // any integer tag
    bool ReadBoolean();
    // vaString, vaLString, vaWString, vaUTF8String.
    QString ReadString();
    QString ReadStr();
    QString ReadIdent();
    // Every float tag (vaExtended, vaSingle, vaCurrency, vaDate, vaDouble) and every
    // integer tag.
    // An extended float that is no number (see StoredExtended) raises EStoredValueError;
    // a NaN or an infinity is returned and noted (NoteNonFinite).
    double ReadFloat();
    double ReadDouble() { return ReadFloat(); }
    // The value of 10 stored bytes that were read outside ReadFloat (a series' blocks of
    // points), with its checks.
    static double StoredExtended(const uint8_t* Bytes10)
    {
        const double v = ExtendedToDouble(Bytes10);
        return std::isfinite(v) ? v : StoredSpecial(Bytes10, v);
    }
    // A NaN or an infinity read: the key being read reports it to the handler below
    // (keys read by a reader of their own, without a handler, count for the key around).
    static void NoteNonFinite(double Value);
    // Called once per key whose value held NaNs or infinities: the key's path, the last
    // such value and how many there were.
    using TNonFiniteHandler = std::function<void(const QString& Key, double Value, int64_t Count)>;
    void SetOnNonFinite(TNonFiniteHandler Handler) { FOnNonFinite = std::move(Handler); }
    void ReadListBegin() { CheckValue(vaList); }
    void ReadListEnd() { CheckValue(vaNull); }
    bool EndOfList() { return NextValue() == vaNull; }

    // Reads a vaBinary value and hands its bytes to ReadData as a stream of their own,
    // which it must read to the end.
    void ReadBinary(const TStreamProc& readData);

    // The object-stream reader names the property it has met but not resolved;
    // DefineBinaryProperty then loads it when the name matches (case ignored).
    void SetPendingProperty(const QString& fullName) { FPendingProperty = fullName; }
    bool PropertyPending() const { return !FPendingProperty.isEmpty(); }
    void DefineBinaryProperty(const QString& name, const TStreamProc& readData,
                              const TStreamProc& writeData, bool hasData) override;
    void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;

    // A count of Count items of at least ItemBytes each must fit the bytes left.
    void CheckFits(int64_t count, int64_t itemBytes, const char* what);

    // --- objects ---------------------------------------------------------------
    // Called with "Error reading <object>.<key>: <cause>" when a key cannot be placed
    // (unknown property, value of the wrong kind). True: the key's value has been
    // skipped and reading goes on; false (or no handler): the error is raised.
    using TErrorHandler = std::function<bool(const QString& message)>;
    void SetOnError(TErrorHandler handler) { FOnError = std::move(handler); }
    // Called for a key this program knows whose value it refuses (a setter's error, a
    // number beyond the key's range, a name its list does not hold) with the key's path,
    // the stored value as text and the reason. True: the value has been passed over and
    // reading goes on; without a handler the error handler above is asked. Owner: the
    // class of the object the key was read into.
    using TRejectedHandler =
        std::function<bool(const QString& Owner, const QString& Key, const QString& Value, const QString& Reason)>;
    void SetOnRejected(TRejectedHandler handler) { FOnRejected = std::move(handler); }
    // Offers Message to the error handler (for defined keys that fall back to a
    // default value): true when the handler accepts it.
    bool HandleError(const QString& message) const { return FOnError && FOnError(message); }

    // Reads one key (name and value) into Instance; dotted names lead into nested
    // objects, names that are no property go to Instance's defined keys.
    void ReadProperty(TPersistent& instance);
    // Keys up to the end of the list, and the end of the list.
    void ReadProperties(TPersistent& instance);
    // A collection value into Collection (cleared first).
    void ReadCollection(TCollection& collection);
    // A root object as WriteRootComponent writes it; the stored class name must be
    // Root's class or one it derives from. Returns the stored object name.
    QString ReadRootComponent(TPersistent& root);
    // Passes over one value of any kind.
    void SkipValue();
    // The value at the stream's position as text ("70000", "'abc'", "rkBogus"), read and
    // passed over; empty for a value that is no single number, text or name.
    QString ValueText();
    // Collection items created by this reader so far: what an error handler that
    // looks at the objects read can use to tell that they changed.
    int64_t ItemsCreated() const { return FItemsCreated; }

    // Nested lists, collections and objects deeper than this end the read.
    static constexpr int MaxDepth = 64;

private:
    static double StoredSpecial(const uint8_t* Bytes10, double Value);
    void CheckValue(TValueType expected);
    [[noreturn]] void PropValueError();
    void ReadPropValue(TPersistent& instance, const TPropInfo& prop);
    void ReadSetValue(TPersistent& instance, const TPropInfo& prop);
    void SkipSetBody();
    void SkipBytes(int64_t count);
    void EnterNesting();
    QString FPendingProperty;
    // The nested objects the dotted keys of the key list being read have reached, in
    // the order first reached, with their path ("BaseData"): told Loaded() before the
    // list's object.
    struct TReached {
        QString Path;
        TPersistent* Object;
    };
    std::vector<TReached>* FReached = nullptr;
    TErrorHandler FOnError;
    TRejectedHandler FOnRejected;
    TNonFiniteHandler FOnNonFinite;
    int64_t FItemsCreated = 0;
    friend struct TDepthGuard;
};

}  // namespace kx

namespace kx {

// The 16-bit resource header in front of a stored object: $FF, type 10 (RCDATA), the
// name in capitals with a closing zero, flags $1030 and the size of the data. Writes
// the header, then WriteData's bytes, then puts their size into the header.
void WriteResource(TStream& stream, const QString& resName, const TStreamProc& writeData);
// Passes over a resource header; anything else fails with "Invalid stream format".
// Returns the stored data size, checked against the bytes left.
int64_t ReadResHeader(TStream& stream);

}  // namespace kx
