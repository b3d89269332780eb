// Zip archives (the PKWARE format) read and written on a file or any seekable
// device: stored and deflated entries, Zip64, raw entry copy between archives.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QIODevice>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {

// Every failure of the archive class that is not a plain file error.
class EZipException : public Exception {
public:
    using Exception::Exception;
};

// Compression method numbers of the zip format.
enum TZipCompression : uint16_t {
    zcStored = 0,
    zcShrunk = 1,
    zcReduce1 = 2,
    zcReduce2 = 3,
    zcReduce3 = 4,
    zcReduce4 = 5,
    zcImplode = 6,
    zcTokenize = 7,
    zcDeflate = 8,
    zcDeflate64 = 9,
    zcPKImplode = 10,
    zcBZIP2 = 12,
    zcLZMA = 14,
    zcTERSE = 18,
    zcLZ77 = 19,
    zcWavePack = 97,
    zcPPMdI1 = 98,
};

// The display name of a method number ("Deflated", "Unknown", ...).
QString ZipCompressionName(uint16_t method);

// One archive entry as held in memory: the central header fields, with the
// 64-bit values that do not fit in 32 bits kept in the Zip64 extra block
// (header id 1). The getters and setters below hide that block.
struct TZipHeader {
    uint16_t MadeByVersion = 0;
    uint16_t RequiredVersion = 0;
    uint16_t Flag = 0;
    uint16_t CompressionMethod = 0;
    uint32_t ModifiedDateTime = 0;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FileNameLength = 0;
    uint16_t ExtraFieldLength = 0;
    uint16_t FileCommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint64_t LocalHeaderOffset = 0;
    QByteArray FileName;
    QByteArray ExtraField;
    QByteArray FileComment;

    uint64_t GetUncompressedSize() const;
    uint64_t GetCompressedSize() const;
    uint64_t GetLocalHeaderOffset() const;
    // Values that need 64 bits set their 32-bit field to 0xFFFFFFFF and go
    // into the Zip64 block, which holds exactly the fields so marked, in the
    // format's fixed order (so that every zip tool reads them alike).
    void SetUncompressedSize(uint64_t value);
    void SetCompressedSize(uint64_t value);
    void SetLocalHeaderOffset(uint64_t value);
    bool HasZip64Block() const;
};
using PZipHeader = TZipHeader*;

// General-purpose flag bits.
constexpr uint16_t ZipFlagDataDescriptor = 1u << 3;
constexpr uint16_t ZipFlagUTF8 = 1u << 11;

enum TZipMode { zmClosed, zmRead, zmReadWrite, zmWrite };

class TZipFile;

using TZipProgressEvent =
    std::function<void(TZipFile* Sender, const QString& FileName, const TZipHeader& Header, int64_t Position)>;

// Creates the compressing or decompressing device of one method on the
// archive device; the caller owns the result.
using TStreamConstructor =
    std::function<std::unique_ptr<QIODevice>(QIODevice* InStream, TZipFile* ZipFile, const TZipHeader& Item)>;

// The device handed out by Read(index, stream, header): it yields exactly the
// entry's uncompressed size and checks size and CRC-32 against the central
// directory. A damaged entry makes read() return -1; Failed() and
// errorString() then tell why.
class TZipEntryStream : public QIODevice {
public:
    TZipEntryStream(std::unique_ptr<QIODevice> source, const TZipHeader& central, QString name,
                    bool probeEnd);
    ~TZipEntryStream() override;
    bool isSequential() const override { return true; }
    qint64 size() const override { return qint64(FSize); }
    qint64 bytesAvailable() const override;
    bool Failed() const { return FFailed; }
    // Reads the rest of the entry without keeping it, to run the final checks.
    void Drain();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void Fail(const QString& why);
    void CheckEnd();
    std::unique_ptr<QIODevice> FSource;
    uint64_t FSize;
    uint64_t FDone = 0;
    uint32_t FExpectedCRC;
    uint32_t FCRC = 0;
    QString FName;
    bool FProbeEnd;
    bool FFailed = false;
    bool FChecked = false;
};

// Reads and writes one zip archive.
class TZipFile {
public:
    TZipFile();
    ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    static void RegisterCompressionHandler(uint16_t Compression, TStreamConstructor CompressStream,
                                           TStreamConstructor DecompressStream);
    static bool IsValid(const QString& ZipFileName);
    static bool IsValidStream(QIODevice* ZipFileStream);
    static void ExtractZipFile(const QString& ZipFileName, const QString& Path,
                               const TZipProgressEvent& ZipProgress = {});
    static void ZipDirectoryContents(const QString& ZipFileName, const QString& Path,
                                     uint16_t Compression = zcDeflate, const TZipProgressEvent& ZipProgress = {});
    static bool GetUTF8PathFromExtraField(const TZipHeader& AHeader, QString& AFileName);

    void Open(const QString& ZipFileName, TZipMode OpenMode);
    void Open(QIODevice* ZipFileStream, TZipMode OpenMode);
    void Close();

    int IndexOf(const QString& FileName) const;

    void Read(int Index, QByteArray& Bytes);
    void Read(const QString& FileName, QByteArray& Bytes);
    void Read(int Index, std::unique_ptr<TZipEntryStream>& Stream, TZipHeader& LocalHeader);
    void Read(const QString& FileName, std::unique_ptr<TZipEntryStream>& Stream, TZipHeader& LocalHeader);
    void PositionStream(int index, TZipHeader* LocalHeader = nullptr);

    void Extract(int Index, const QString& Path = QString(), bool CreateSubdirs = true);
    void Extract(const QString& FileName, const QString& Path = QString(), bool CreateSubdirs = true);
    void ExtractAll(const QString& Path = QString());

    void Add(QIODevice* Data, TZipHeader LocalHeader, PZipHeader CentralHeader = nullptr);
    void Add(const QString& FileName, const QString& ArchiveFileName = QString(), uint16_t Compression = zcDeflate);
    void Add(const QByteArray& Data, const QString& ArchiveFileName, uint16_t Compression = zcDeflate);
    void Add(QIODevice* Data, const QString& ArchiveFileName, uint16_t Compression = zcDeflate,
             uint32_t AExternalAttributes = 0);
    void AddFromStream(TZipFile& fromZip, int index, TZipHeader LocalHeader);
    void AddFromZipFile(TZipFile& fromZip, int index);

    int FileCount() const;
    QStringList FileNames() const;
    QList<TZipHeader> FileInfos() const;
    QString FileName(int Index) const;
    TZipHeader FileInfo(int Index) const;
    QString FileComment(int Index) const;
    void SetFileComment(int Index, const QString& Value);
    QString Comment() const;
    void SetComment(const QString& Value);
    TZipMode Mode() const { return FMode; }
    bool UTF8Support() const { return FUTF8Support; }
    void SetUTF8Support(bool Value);
    const TZipProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TZipProgressEvent Value) { FOnProgress = std::move(Value); }

    // Whether an entry of Count bytes (unknown: -1) must carry the Zip64
    // sizes in its local header. Decided before the data is written, because
    // the local header cannot grow afterwards.
    static bool LocalHeaderNeedsZip64(int64_t Count, uint16_t Compression);

    // Entries added from now on carry this MS-DOS time instead of the clock's: an archive
    // put together earlier and written later on another thread, which must not convert
    // the local time (the C library's time-zone state is not for two threads at once).
    void FixEntryDateTime(uint32_t ZipDateTime)
    {
        FZipTimeFixed = true;
        FZipTime = ZipDateTime;
    }

private:
    void ReadCentralHeader();
    void CheckOpen() const;
    void CheckRead() const;
    void CheckWrite() const;
    void CommonAddChecks(const QString& name, uint16_t compression) const;
    void Relay(QIODevice* dev);
    QString DecodeName(const TZipHeader& h) const;
    QByteArray EncodeText(const QString& s) const;
    QString DecodeText(const QByteArray& b) const;
    const TZipHeader& EntryAt(int Index) const;
    void WriteLocalHeader(const TZipHeader& h, bool zip64Sizes);
    // The one copy buffer of the archive's adding, copying and extracting, made at
    // first use: many small entries must not cost a buffer each.
    char* CopyBuffer();
    // The MS-DOS form of the current local time, worked out once per second.
    uint32_t CurrentZipDateTime();
    // Keeps the name index current after an entry was appended; ForgetNames after
    // the entry list was replaced.
    void EntryAppended();
    void ForgetNames() { FNameIndexValid = false; FNameIndex.clear(); }

    TZipMode FMode = zmClosed;
    QIODevice* FStream = nullptr;
    std::unique_ptr<QIODevice> FFileStream;
    int64_t FStartFileData = 0;
    int64_t FEndFileData = 0;
    QList<TZipHeader> FFiles;
    QByteArray FComment;
    bool FUTF8Support = true;
    TZipProgressEvent FOnProgress;
    QString FCurrentFile;
    const TZipHeader* FCurrentHeader = nullptr;
    std::unique_ptr<char[]> FCopyBuffer;
    qint64 FZipTimeSecond = -1;
    uint32_t FZipTime = 0;
    bool FZipTimeFixed = false;
    // The first entry of each name, the name's ASCII letters in lower case (the
    // lookup ignores ASCII case); built at the first lookup.
    mutable QHash<QString, int> FNameIndex;
    mutable bool FNameIndexValid = false;
};

// MS-DOS date and time of zip entries, in local time. Years outside 1980 to
// 2107 encode as 0; an impossible value decodes to an invalid QDateTime.
uint32_t DateTimeToZipDateTime(const QDateTime& value);
QDateTime ZipDateTimeToDateTime(uint32_t value);

// The zip format's CRC-32 (zlib's crc32 and its running value) of Size bytes: long
// buffers folded with carry-less multiplication where the processor has it.
uint32_t ZipCrc32(uint32_t Crc, const void* Data, size_t Size);

// True when an entry name, taken as a path, stays below the folder it is
// extracted to: not rooted (no leading "/" or "\", no drive), no ".."
// component, no NUL character.
bool IsSafeZipEntryName(const QString& name);

}  // namespace kx
