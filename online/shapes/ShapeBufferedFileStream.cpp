/*
 * Puts a memory cache between callers and a file handle, with one stream class for reading and one
 * for writing. Both keep a logical position and a cache window from FCacheStart up to, but not
 * including, FCacheEnd; seeking only moves the position, and the handle is placed just before a
 * transfer. The writer collects bytes until its window is full or the position leaves it. To read,
 * it flushes and passes the request to a reader on the same handle, so it must drop that reader's
 * cache whenever the file changes.
 */
#include "online/shapes/ShapeBufferedFileStream.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

// A cache size below 1 selects the default, so the buffer is never empty and the reader can divide
// by its size.
TBaseCachedFileStream::TBaseCachedFileStream(QString fileName, int32_t cacheSize, int handle)
    : FHandle(handle),
      FCacheSize(cacheSize < 1 ? ShapeStreamDefaultCacheSize : cacheSize),
      FFileName(std::move(fileName))
{
    FCache = std::make_unique<uint8_t[]>(size_t(FCacheSize));
}

TBaseCachedFileStream::~TBaseCachedFileStream()
{
    // The derived classes set FOwnsHandle when they open the file themselves; a borrowed handle is
    // left to its owner.
    if (FOwnsHandle && FHandle >= 0) ::close(FHandle);
}

// The error code is passed in rather than read here, because building the message could change
// errno.
void TBaseCachedFileStream::RaiseSystemError(const QString& format, int code) const
{
    const QString message = QString(format).replace(QStringLiteral("%s"), FFileName).trimmed();
    throw EStreamError(message + QString::fromLocal8Bit(std::strerror(code)));
}

// The base refuses both directions; a derived stream overrides what it supports.
int64_t TBaseCachedFileStream::Read(void*, int64_t)
{
    throw EShapeStreamAssertion(QStringLiteral("Cannot read from this stream"));
}

int64_t TBaseCachedFileStream::Write(const void*, int64_t)
{
    throw EShapeStreamAssertion(QStringLiteral("Cannot write to this stream"));
}

// The result is not checked against the file's bounds. From the end of a 100-byte file, offset -10
// gives position 90.
int64_t TBaseCachedFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = FileSize() + offset; break;
    }
    return FPosition;
}

void TBaseCachedFileStream::SetSize(int64_t newSize)
{
    // The position moves to the new end along with the size, and it has moved even if the
    // truncation then fails.
    FPosition = newSize;
    if (::ftruncate(FHandle, off_t(newSize)) != 0) RaiseSystemError(QStringLiteral("SetEndOfFile for %s."), errno);
}

int64_t TBaseCachedFileStream::FileSize() const
{
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) RaiseSystemError(QStringLiteral("GetFileSizeEx failed for %s."), errno);
    return int64_t(st.st_size);
}

// Makes one successful read call at most, so the result may be shorter than asked; 0 means the end
// of the file and -1 an error kept in FLastError. A call interrupted by a signal is repeated.
int64_t TBaseCachedFileStream::ReadFromHandle(void* buffer, int64_t count)
{
    ssize_t n;
    do n = ::read(FHandle, buffer, size_t(count));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        FLastError = uint32_t(errno);
        return -1;
    }
    FLastError = 0;
    return n;
}

// Goes on after partial writes. If 6 of 10 bytes get through before an error, it returns 6, so
// callers have to compare the result with the count; -1 means that nothing was written.
int64_t TBaseCachedFileStream::WriteToHandle(const void* buffer, int64_t count)
{
    int64_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(FHandle, p + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes no bytes without reporting an error is treated as a full disk,
            // which also keeps the loop from running forever.
            FLastError = n < 0 ? uint32_t(errno) : uint32_t(ENOSPC);
            return done > 0 ? done : -1;
        }
        done += n;
    }
    FLastError = 0;
    return done;
}

// Sets an absolute offset before each transfer, since a writer and its reader share one handle and
// either may have moved it.
void TBaseCachedFileStream::SeekHandle(int64_t offset)
{
    if (::lseek(FHandle, off_t(offset), SEEK_SET) < 0) RaiseSystemError(QStringLiteral("SetFilePointerEx failed for %s."), errno);
}

// ---- read-only ----------------------------------------------------------------------

TReadOnlyCachedFileStream::TReadOnlyCachedFileStream(const QString& fileName, int32_t cacheSize, int handle)
    : TBaseCachedFileStream(fileName, cacheSize, handle)
{
    // A handle passed in is used as it is and not marked as owned.
    if (FHandle == NoFileHandle) {
        const QByteArray path = QFile::encodeName(fileName);
        FHandle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (FHandle < 0) RaiseSystemError(QStringLiteral("Cannot open %s."), errno);
        FOwnsHandle = true;
    }
    SetViewWindow(0, TBaseCachedFileStream::FileSize());
}

// Limits the stream to a part of the file; positions then count from viewStart. The cache is
// dropped because its offsets were relative to the old start.
void TReadOnlyCachedFileStream::SetViewWindow(int64_t viewStart, int64_t viewLength)
{
    if (viewStart < 0 || viewLength < 0 || viewStart + viewLength > TBaseCachedFileStream::FileSize())
        throw EShapeStreamAssertion(QStringLiteral("Invalid view window"));
    FViewStart = viewStart;
    FViewLength = viewLength;
    FPosition = 0;
    InvalidateCache();
}

int64_t TReadOnlyCachedFileStream::Read(void* buffer, int64_t count)
{
    // Reads end at the end of the view, also when the file goes on behind it.
    if (FPosition < 0 || count <= 0) return 0;
    // With a view of 100 bytes and position 90, a request for 30 is cut to 10.
    count = std::min(count, FViewLength - FPosition);
    if (count <= 0) {
        FLastError = ShapeStreamEofError;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // With the cache switched off, a single direct read is made, which may return fewer bytes than
    // asked.
    if (FDisableStreamReadCacheRefCount > 0) {
        SeekHandle(FPosition + FViewStart);
        const int64_t n = ReadFromHandle(out, count);
        if (n <= 0) return 0;
        FPosition += n;
        return n;
    }
    int64_t copied = 0;
    while (copied < count) {
        if (FPosition < FCacheStart || FPosition >= FCacheEnd) {
            // Aligned windows start at multiples of the cache size: position 5000 with 4096 bytes
            // loads from 4096. Otherwise the window starts at the position itself.
            const int64_t start = FUseAlignedCache ? FPosition - FPosition % FCacheSize : FPosition;
            SeekHandle(start + FViewStart);
            const int64_t n = ReadFromHandle(FCache.get(), FCacheSize);
            // On an error the bytes copied so far are still returned, and the old window stays
            // valid only as a range, so FLastError tells the cause.
            if (n < 0) break;
            FCacheStart = start;
            FCacheEnd = start + n;
            // The file gave no byte at the position although the view reaches further; without
            // this exit the loop would never end.
            if (FPosition >= FCacheEnd) {
                FLastError = ShapeStreamEofError;
                break;
            }
        }
        const int64_t k = std::min(FCacheEnd - FPosition, count - copied);
        std::memcpy(out + copied, FCache.get() + (FPosition - FCacheStart), size_t(k));
        FPosition += k;
        copied += k;
    }
    return copied;
}

// ---- writing ----------------------------------------------------------------------

TWriteCachedFileStream::TWriteCachedFileStream(const QString& fileName, int32_t cacheSize, int32_t readStreamCacheSize,
                                               bool readStreamUseAlignedCache)
    : TBaseCachedFileStream(fileName, cacheSize, NoFileHandle),
      FReadStreamCacheSize(readStreamCacheSize),
      FReadStreamUseAlignedCache(readStreamUseAlignedCache)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Opened for reading too, because the inner reader works on this same handle. An existing file
    // is emptied.
    FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) RaiseSystemError(QStringLiteral("Cannot create %s."), errno);
    FOwnsHandle = true;
}

TWriteCachedFileStream::~TWriteCachedFileStream()
{
    try {
        if (FHandle >= 0) FlushCache();
    } catch (...) {
        // Nobody to tell here; Close reports the same failure to a caller that asks.
    }
    // The reader borrows the handle, so it goes before the base class closes it.
    FReadStream.reset();
}

void TWriteCachedFileStream::Close()
{
    if (FHandle < 0) return;
    // If the flush throws, the handle stays open and the unwritten bytes stay in the cache.
    FlushCache();
    FReadStream.reset();
    const int fd = FHandle;
    // Cleared before closing, so neither a second Close nor the destructor closes the descriptor
    // again, even when closing fails.
    FHandle = NoFileHandle;
    if (FOwnsHandle && ::close(fd) != 0) RaiseSystemError(QStringLiteral("FileWrite failed for %s."), errno);
}

// Writes the held bytes to where they belong and starts an empty window at the current position.
// It must run before anything else looks at the file itself.
void TWriteCachedFileStream::FlushCache()
{
    const int64_t held = FCacheEnd - FCacheStart;
    if (FCache && held > 0) {
        SeekHandle(FCacheStart);
        if (WriteToHandle(FCache.get(), held) != held)
            RaiseSystemError(QStringLiteral("FileWrite failed for %s."), int(FLastError));
        // The reader may hold older bytes of the range just written.
        if (FReadStream) FReadStream->InvalidateCache();
    }
    FCacheStart = FCacheEnd = FPosition;
}

int64_t TWriteCachedFileStream::Write(const void* buffer, int64_t count)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // The window must stay one unbroken run, so a position before it or beyond its end forces
        // a flush; a position exactly at its end just extends it. With a 4096-byte cache, 5000
        // bytes from 0 fill the window, are flushed, and leave 904 in the next.
        if (FPosition < FCacheStart || FPosition > FCacheEnd || FPosition == FCacheStart + FCacheSize) FlushCache();
        const int64_t room = FCacheStart + FCacheSize - FPosition;
        const int64_t k = std::min(room, count - done);
        std::memcpy(FCache.get() + (FPosition - FCacheStart), in + done, size_t(k));
        FPosition += k;
        done += k;
        // Overwriting bytes inside the window must not shorten it.
        FCacheEnd = std::max(FCacheEnd, FPosition);
    }
    // Counts bytes that are still only in the cache, so it can run ahead of the size on disk until
    // the next flush.
    FFileSize = std::max(FFileSize, FPosition);
    return count;
}

void TWriteCachedFileStream::EnsureReadStream()
{
    if (FReadStream) return;
    FReadStream = std::make_unique<TReadOnlyCachedFileStream>(FFileName, FReadStreamCacheSize, FHandle);
    FReadStream->SetUseAlignedCache(FReadStreamUseAlignedCache);
}

int64_t TWriteCachedFileStream::Read(void* buffer, int64_t count)
{
    FlushCache();
    EnsureReadStream();
    // The reader's view was fixed when it was set up and has to follow the file's growth. The
    // flush above has to come first, as SetViewWindow checks against the size on disk.
    if (FReadStream->FileSize() != FFileSize) FReadStream->SetViewWindow(0, FFileSize);
    FReadStream->SetPosition(FPosition);
    const int64_t n = FReadStream->Read(buffer, count);
    // The reader has its own position, so this one is moved on by the bytes actually read.
    FPosition += n;
    return n;
}

void TWriteCachedFileStream::SetSize(int64_t newSize)
{
    // Held bytes go out first; flushed after the cut, they could make the file longer again.
    FlushCache();
    TBaseCachedFileStream::SetSize(newSize);
    FFileSize = newSize;
    // The base call moved the position to the new end, and the empty window has to start there.
    FCacheStart = FCacheEnd = FPosition;
    if (FReadStream) FReadStream->InvalidateCache();
}

void TWriteCachedFileStream::DisableStreamReadCache()
{
    // The reader keeps the count of disable calls, so it has to exist before the first one;
    // enabling without a reader has nothing to undo.
    EnsureReadStream();
    FReadStream->DisableStreamReadCache();
}

void TWriteCachedFileStream::EnableStreamReadCache()
{
    if (FReadStream) FReadStream->EnableStreamReadCache();
}

}  // namespace kx
