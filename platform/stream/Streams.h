// Byte streams of the object-stream layer: an abstract stream and the memory stream
// that binary properties, blobs and in-memory project images are written into.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>

#include <cstdint>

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
    int64_t Position() const { return const_cast<TStream*>(this)->Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    int64_t BytesLeft() const { return Size() - Position(); }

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

    void Clear();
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

}  // namespace kx
