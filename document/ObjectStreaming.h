// Object streams of data trees, settings and single items: the envelope that carries
// them, the resource-header wrapping, the tolerant reader that skips and lists keys
// the running program does not know, and the report of those keys.
#pragma once

#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace kx {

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
    void Reserve(int64_t bytes) override { FOrgStream.Reserve(bytes); }

    // The resource header ("Invalid stream format" when there is none), then the object.
    void ReadComponentRes(TPersistent& Instance);
    void ReadComponent(TPersistent& Instance);
    // The reader's error handler: true when the key was skipped and reading goes on.
    bool ReaderError(const QString& Message);

    const QStringList& IgnoredProperties() const { return FIgnoredProperties; }

private:
    TStream& FOrgStream;
    QStringList FIgnoredProperties;
    TPersistent* FLatestInstance = nullptr;
};

// The program-wide list of data fields that the last read could not place.
QStringList& UnknownDataFields();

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
// The whole stream as raw deflate data (no zlib header) around an object stream.
void ReadCompressedObjectsFromStream(TStream& Stream, TPersistent& Tree, TPersistent& Settings, bool Silent);
void ReadCompressedObjectsFromFile(const QString& FileName, TPersistent& Tree, TPersistent& Settings, bool Silent);
// The raw-deflate form of Source's whole content (the counterpart of the reader).
void CompressStream(TStream& Source, TStream& Dest);

// The list window of the unknown data fields (caption, lines); installed by the
// windows layer. Without it the report shows only the message.
extern std::function<void(const QString& Caption, const QStringList& Lines)> OnShowUnknownDataFieldsList;
// Reports the unknown data fields of the last read (nothing when there are none) and
// empties the list.
void ShowUnknownDataFields();

}  // namespace kx
