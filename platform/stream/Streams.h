// Byte streams of the object-stream layer: an abstract stream and the memory stream
// that binary properties, blobs and in-memory project images are written into.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <exception>
#include <functional>

namespace kx {

// A stream could not deliver or take the bytes asked for.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError(QStringLiteral("Stream read error")) {}
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError(QStringLiteral("Stream write error")) {}
    using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Copy up to Count bytes; the result is the number actually moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t newSize) = 0;
    // A hint before many small writes: room for the stream to reach Bytes without
    // moving its data. Size and content stay as they are.
    virtual void Reserve(int64_t /*bytes*/) {}
    // Room for Count bytes at the position, for the caller to fill before the stream is
    // used again; the position moves past them. Nullptr where the stream has no bytes of
    // its own to lend (the bytes go through Write then).
    virtual uint8_t* WriteRoom(int64_t /*count*/) { return nullptr; }
    int64_t Position() const { return const_cast<TStream*>(this)->Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    int64_t BytesLeft() const { return Size() - Position(); }
    // True when Count bytes can be read from the position. Stored lengths are checked
    // with it before anything is allocated for them; a stream whose bytes arrive on
    // demand (TPullStream) fetches them first, so the check is against the bytes
    // that exist, not against a size the data declares.
    virtual bool CanRead(int64_t count) { return count >= 0 && count <= BytesLeft(); }

    // As Read/Write, but a short transfer raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies Count bytes from Source's position (0: all of Source from its start).
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A growable stream in memory; position and size as a file would have them.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray bytes) : FData(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return FData.size(); }
    void SetSize(int64_t newSize) override;
    void Reserve(int64_t bytes) override;
    uint8_t* WriteRoom(int64_t count) override;

    void Clear();
    int64_t Capacity() const { return FData.capacity(); }
    const char* Memory() const { return FData.constData(); }
    const QByteArray& Bytes() const { return FData; }
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target) const;

private:
    // Size becomes newSize (larger than now); the new bytes are not yet set.
    void Grow(int64_t newSize);
    // Capacity becomes at least Bytes; a large block is advised for huge pages
    // before the old bytes move into it.
    void GrowCapacity(int64_t bytes);
    QByteArray FData;
    int64_t FPosition = 0;
};

// The bytes appended to a memory stream from its present end, seen as a stream of their
// own: position and size count from that end, and every call behaves as on a fresh
// TMemoryStream. A binary property is written through it straight into the stream that
// holds it, without a buffer of its own and the copy out of it.
class TTailStream : public TStream {
public:
    // Host's position must be at its end.
    explicit TTailStream(TMemoryStream& host);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return FHost.Size() - FBase; }
    void SetSize(int64_t newSize) override;
    // Geometric in the host: one exact reserve per property would copy the host each time.
    void Reserve(int64_t bytes) override;
    uint8_t* WriteRoom(int64_t count) override;

    // Where the tail starts in the host.
    int64_t Base() const { return FBase; }

private:
    TMemoryStream& FHost;
    int64_t FBase;
    int64_t FPosition = 0;
};

// A read-only stream whose bytes are fetched from a source as the reader reaches
// them (an inflating archive entry, a raw-deflate file) and kept for seeking back.
// Only what is read is ever fetched: a damaged or hostile source fails after its
// first bytes, not after the size it declares, and nothing is reserved up front.
// Size() is the upper bound given until the source has ended, then the bytes it
// delivered. A source's failure is raised again at every later fetch.
class TPullStream : public TStream {
public:
    // Delivers up to Count bytes into Buffer and answers how many (0 at the end).
    // Damage raises an error that ends an object-stream read (EReadError,
    // EStreamCorrupt), never one that the reader might take for a bad key.
    using TSource = std::function<int64_t(char* Buffer, int64_t Count)>;
    TPullStream(TSource source, int64_t limit);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return FEnded ? FData.size() : FLimit; }
    void SetSize(int64_t newSize) override;
    bool CanRead(int64_t count) override;

    // The bytes fetched so far.
    int64_t Fetched() const { return FData.size(); }
    bool Ended() const { return FEnded; }

private:
    // Fetches until End bytes are held, the limit is reached or the source ends.
    void Fetch(int64_t end);
    TSource FSource;
    int64_t FLimit;
    QByteArray FData;
    int64_t FPosition = 0;
    bool FEnded = false;
    std::exception_ptr FFailure;
};

}  // namespace kx
