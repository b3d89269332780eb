// Object streams of data trees, settings and single items: the envelope that carries
// them, the resource-header wrapping, the tolerant reader that skips and lists keys
// the running program does not know, and the report of those keys.
#pragma once

#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace kx {

class TZipFile;

// The root object of every object stream: Obj is the object streamed, Obj1 the
// settings object when a data tree and the settings travel together (an empty Obj1
// writes no key). The objects belong to the caller.
class TEnvelope : public TPersistent {
    KX_STREAMED_CLASS(TEnvelope)
public:
    TPersistent* Obj() const { return FObj; }
    void SetObj(TPersistent* Value) { FObj = Value; }
    TPersistent* Obj1() const { return FObj1; }
    void SetObj1(TPersistent* Value) { FObj1 = Value; }

private:
    TPersistent* FObj = nullptr;
    TPersistent* FObj1 = nullptr;
};

// Implemented by objects whose items know keys that older versions wrote: appends
// them ("TKVSubData.BaseData." + key for the items of a data tree).
class IDeprecatedDataPropertiesInterface {
public:
    virtual ~IDeprecatedDataPropertiesInterface() = default;
    virtual void GetDeprecatedDataPropertyNames(QStringList& SL) = 0;
};

// A stream wrapper whose reader passes over keys it cannot place: legacy keys
// silently, others into the list of unknown data fields.
class TStreamErrorResistant : public TStream {
public:
    explicit TStreamErrorResistant(TStream& OrgStream) : FOrgStream(OrgStream) {}

    int64_t Read(void* buffer, int64_t count) override { return FOrgStream.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return FOrgStream.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FOrgStream.Seek(offset, origin); }
    int64_t Size() const override { return FOrgStream.Size(); }
    void SetSize(int64_t newSize) override { FOrgStream.SetSize(newSize); }
    bool CanRead(int64_t count) override { return FOrgStream.CanRead(count); }
    void Reserve(int64_t bytes) override { FOrgStream.Reserve(bytes); }

    // The resource header ("Invalid stream format" when there is none), then the object,
    // which must end where the header says its data ends.
    void ReadComponentRes(TPersistent& Instance);
    void ReadComponent(TPersistent& Instance);
    // The reader's error handler: true when the key was skipped and reading goes on.
    bool ReaderError(const QString& Message);

    // The legacy keys as last filled by the streamed object.
    const QStringList& IgnoredProperties() const { return FIgnoredProperties; }

    // Told of each key that held a NaN or an infinity (set before the read).
    TReader::TNonFiniteHandler OnNonFinite;
    // Told of each known key whose value was refused (set before the read); without one
    // such a key is listed among the unknown data fields.
    TReader::TRejectedHandler OnRejected;

private:
    // Asks the streamed object for its legacy keys again when the reader has made
    // enough items since the last time (each error would otherwise walk the tree).
    void FillIgnored();
    bool IsIgnored(const QString& Key) const;
    // A key later versions dropped on purpose, named in Text: passed over in silence.
    static bool QuietKey(const QString& Text);

    TStream& FOrgStream;
    QStringList FIgnoredProperties;
    TPersistent* FLatestInstance = nullptr;
    const TReader* FReader = nullptr;
    int64_t FIgnoredAtItem = -1;
    QSet<QString> FIgnoredFolded;  // the keys case-folded, for the equality test
    QStringList FIgnoredDistinct;  // each key once, for the "inside one of them" test
    // Keys already found to be legacy keys in this read; the list only grows while
    // a read goes on, so they stay legacy keys.
    QSet<QString> FKnownKeys;
};

// The largest object stream: its 32-bit data size and the longest resource header.
constexpr int64_t MaxObjectStreamSize = int64_t(INT32_MAX) + 19 + 255;

// The program-wide list of data fields that the last read could not place, in the
// order first met, each once (letter case ignored). It keeps a hashed index beside the
// list, so a stream with many unknown keys costs what its keys cost; reading it works
// as with a string list.
class TUnknownDataFieldList {
public:
    // Adds Path unless it is listed already (letter case ignored); true when added.
    bool Add(const QString& Path);
    // Whether Path is listed, letter case ignored.
    bool Listed(const QString& Path) const { return FFolded.contains(Path.toCaseFolded()); }
    void clear();

    const QStringList& List() const { return FList; }
    operator const QStringList&() const { return FList; }
    bool isEmpty() const { return FList.isEmpty(); }
    qsizetype size() const { return FList.size(); }
    qsizetype count() const { return FList.size(); }
    const QString& at(qsizetype i) const { return FList.at(i); }
    const QString& operator[](qsizetype i) const { return FList.at(i); }
    bool contains(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return FList.contains(s, cs); }
    QString join(const QString& sep) const { return FList.join(sep); }
    QString join(QChar sep) const { return FList.join(sep); }
    QStringList::const_iterator begin() const { return FList.cbegin(); }
    QStringList::const_iterator end() const { return FList.cend(); }
    bool operator==(const QStringList& other) const { return FList == other; }

private:
    QStringList FList;
    QSet<QString> FFolded;
};
TUnknownDataFieldList& UnknownDataFields();

// The values of the last read that are no number but may have been stored as they are
// (a NaN or an infinity typed or imported as "NAN" or "INF"), one line each: the item,
// the key and the value ("Gas purchase: Amount is NaN"). Such values load; the load
// warns, and the calculation refuses a NaN. A stored number that no value can be (damaged
// bytes, beyond the range of numbers) ends the read instead.
QStringList& NonFiniteValuesRead();
// The values of the last read that this program refuses for a key it knows (a number
// beyond the key's range, a name its list does not hold, a setter's refusal), one line
// each: the item, the key, the stored value and why ("Boiler: Small: 70000 is refused
// (Invalid property value)"). The key keeps the value it had; the read goes on.
QStringList& RejectedValuesRead();
// Said after a load as the values of no number are (a box, or stderr without a display).
void ReportRejectedValues(const QStringList& Lines, const QString& Filename,
                          const QString& FileKind = QStringLiteral("project file"));
// Values a person may have typed or imported as "NAN" or "INF" load as they are (the
// project stays usable); the load says where they are (a warning box, or stderr without
// a display), and a calculation refuses a NaN. FileKind: "project file", "item file".
void ReportNonFiniteValues(const QStringList& Lines, const QString& Filename,
                           const QString& FileKind = QStringLiteral("project file"));

// Writing: the resource header and the envelope's component data at the stream's position.
void WriteObjectToStream(TStream& Stream, TPersistent& Obj);
void WriteObjectsToStream(TStream& Stream, TPersistent& Tree, TPersistent& Settings);
// Files are written to a temporary file in the same folder and renamed into place,
// so a failed write never damages the old file; with KeepBackup an existing file is
// kept as the backup (extension ".~" + old extension) first.
void WriteObjectToFile(const QString& FileName, TPersistent& Obj, bool KeepBackup);
void WriteObjectsToFile(const QString& FileName, TPersistent& Tree, TPersistent& Settings, bool KeepBackup);
// The backup name of a file: plant.eun -> plant.~eun.
QString BackupFileName(const QString& FileName);

// Reading: keys land in the objects the caller passes; unknown keys are collected
// and, unless Silent, reported.
void ReadObjectFromStream(TStream& Stream, TPersistent& Obj, bool Silent);
void ReadObjectsFromStream(TStream& Stream, TPersistent& Tree, TPersistent& Settings, bool Silent);
void ReadObjectFromFile(const QString& FileName, TPersistent& Obj, bool Silent);
void ReadObjectsFromFile(const QString& FileName, TPersistent& Tree, TPersistent& Settings, bool Silent);
// The whole stream as raw deflate data (no zlib header) around an object stream. It is
// inflated as the reader reaches the bytes, so data that is no object stream fails
// at its first bytes.
void ReadCompressedObjectsFromStream(TStream& Stream, TPersistent& Tree, TPersistent& Settings, bool Silent);
void ReadCompressedObjectsFromFile(const QString& FileName, TPersistent& Tree, TPersistent& Settings, bool Silent);
// Archive entry Index (by its own directory record, so entries that share a name are
// each reachable) as an object stream, read while it is unpacked: an entry that is no
// object stream fails at its first bytes, and only the bytes the reader reaches are
// unpacked and held, whatever size the entry declares. Bytes after the object stream
// are unpacked without being kept, for the entry's CRC check.
void ReadObjectFromZipEntry(TZipFile& Zip, int Index, TPersistent& Obj, bool Silent);
// The raw-deflate form of Source's whole content (the counterpart of the reader).
void CompressStream(TStream& Source, TStream& Dest);

// The list window of the unknown data fields (caption, lines); installed by the
// windows layer. Without it the report shows only the message.
extern std::function<void(const QString& Caption, const QStringList& Lines)> OnShowUnknownDataFieldsList;
// Reports the unknown data fields of the last read (nothing when there are none) and
// empties the list.
void ShowUnknownDataFields();

}  // namespace kx
