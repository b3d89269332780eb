// File streams with a private memory cache on POSIX file descriptors: a base that
// owns the descriptor and the cache, a read-only stream that reads whole cache blocks
// through a view window of the file, and a writing stream that gathers small writes
// in its cache and reads back through a read-only stream on the same descriptor.
#pragma once

#include "platform/stream/Streams.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>

namespace kx {

// A broken rule of the stream's use (the platform's assertion failures).
class EShapeStreamAssertion : public Exception {
public:
    using Exception::Exception;
};

// Reads straight from the file while disabled more often than enabled.
class IDisableStreamReadCache {
public:
    virtual ~IDisableStreamReadCache() = default;
    virtual void DisableStreamReadCache() = 0;
    virtual void EnableStreamReadCache() = 0;
};

// The code FLastError holds after a read that found the end of the file.
constexpr uint32_t ShapeStreamEofError = 38;
constexpr int32_t ShapeStreamDefaultCacheSize = 16384;
// No descriptor given: the stream opens the file itself.
constexpr int NoFileHandle = -1;

class TBaseCachedFileStream : public TStream {
public:
    ~TBaseCachedFileStream() override;
    TBaseCachedFileStream(const TBaseCachedFileStream&) = delete;
    TBaseCachedFileStream& operator=(const TBaseCachedFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Moves the logical position only.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return FileSize(); }
    void SetSize(int64_t newSize) override;

    int32_t CacheSize() const { return FCacheSize; }
    uint32_t LastError() const { return FLastError; }
    const QString& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }
    virtual int64_t FileSize() const;

protected:
    // A cache size below 1 means 16384; a handle of NoFileHandle is opened by the
    // derived constructor, which then owns it.
    TBaseCachedFileStream(QString fileName, int32_t cacheSize, int handle);
    // The bytes moved, or -1 after a failure (its code in FLastError).
    int64_t ReadFromHandle(void* buffer, int64_t count);
    int64_t WriteToHandle(const void* buffer, int64_t count);
    void SeekHandle(int64_t offset);
    // "<message with the file name><the system's text>".
    [[noreturn]] void RaiseSystemError(const QString& format, int code) const;

    int FHandle = NoFileHandle;
    bool FOwnsHandle = false;
    std::unique_ptr<uint8_t[]> FCache;
    int32_t FCacheSize;
    int64_t FPosition = 0;
    int64_t FCacheStart = 0;
    int64_t FCacheEnd = 0;
    QString FFileName;
    uint32_t FLastError = 0;
};

class TReadOnlyCachedFileStream : public TBaseCachedFileStream, public IDisableStreamReadCache {
public:
    explicit TReadOnlyCachedFileStream(const QString& fileName, int32_t cacheSize = 0, int handle = NoFileHandle);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t FileSize() const override { return FViewLength; }
    // "Invalid view window" unless the window lies inside the file.
    void SetViewWindow(int64_t viewStart, int64_t viewLength);
    void InvalidateCache() { FCacheStart = FCacheEnd = 0; }
    bool UseAlignedCache() const { return FUseAlignedCache; }
    void SetUseAlignedCache(bool value) { FUseAlignedCache = value; }
    void DisableStreamReadCache() override { ++FDisableStreamReadCacheRefCount; }
    void EnableStreamReadCache() override { --FDisableStreamReadCacheRefCount; }

private:
    bool FUseAlignedCache = false;
    int64_t FViewStart = 0;
    int64_t FViewLength = 0;
    int32_t FDisableStreamReadCacheRefCount = 0;
};

class TWriteCachedFileStream : public TBaseCachedFileStream, public IDisableStreamReadCache {
public:
    // Creates the file, replacing an existing one.
    TWriteCachedFileStream(const QString& fileName, int32_t cacheSize = 0, int32_t readStreamCacheSize = 0,
                           bool readStreamUseAlignedCache = false);
    // Writes what the cache holds; a failure there cannot be reported, so callers
    // that must know call Close first.
    ~TWriteCachedFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t FileSize() const override { return FFileSize; }
    void SetSize(int64_t newSize) override;
    void FlushCache();
    // Writes the cache and closes the file; raises when the bytes did not reach it.
    void Close();
    void DisableStreamReadCache() override;
    void EnableStreamReadCache() override;

private:
    void EnsureReadStream();
    int64_t FFileSize = 0;
    std::unique_ptr<TReadOnlyCachedFileStream> FReadStream;
    int32_t FReadStreamCacheSize;
    bool FReadStreamUseAlignedCache;
};

}  // namespace kx
