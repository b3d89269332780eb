#include "platform/stream/Streams.h"

#include "platform/systools/LargeBlocks.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

// Where a seek lands: never before the start; past the end is allowed (a later write
// grows the stream there).
int64_t SeekedPosition(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning: position = offset; break;
    case TSeekOrigin::soCurrent: position += offset; break;
    case TSeekOrigin::soEnd: position = size + offset; break;
    }
    return position < 0 ? 0 : position;
}

} // namespace

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char buf[65536];
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, sizeof buf);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        left -= n;
    }
    return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || FPosition >= FData.size()) return 0;
    const int64_t n = std::min<int64_t>(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.constData() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

void TMemoryStream::GrowCapacity(int64_t bytes)
{
    if (FData.isDetached() && FData.capacity() > 0) {
        // Grown where it lies (the allocator moves a large block's pages instead of
        // copying them into fresh ones): a fresh block and a copy at every growth made
        // the first backup of a 25-year project fault in and zero some 60 MB. Not advised
        // to huge pages: zeroing those made the first backup take twice as long.
        FData.reserve(bytes);
        return;
    }
    QByteArray grown;
    grown.reserve(bytes);
    grown.append(FData.constData(), FData.size());
    FData.swap(grown);
}

void TMemoryStream::Grow(int64_t newSize)
{
    // A large stream grows geometrically, as QByteArray would.
    if (newSize > FData.capacity() && size_t(newSize) >= LargeBlockBytes)
        GrowCapacity(std::max<int64_t>(newSize, FData.capacity() + FData.capacity() / 2));
    FData.resize(newSize);
}

void TMemoryStream::Reserve(int64_t bytes)
{
    if (bytes <= FData.capacity()) return;
    if (size_t(bytes) >= LargeBlockBytes)
        GrowCapacity(bytes);
    else
        FData.reserve(bytes);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    const int64_t end = FPosition + count;
    if (end > FData.size()) Grow(end);
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

uint8_t* TMemoryStream::WriteRoom(int64_t count)
{
    if (count <= 0) return nullptr;
    const int64_t end = FPosition + count;
    if (end > FData.size()) Grow(end);
    uint8_t* room = reinterpret_cast<uint8_t*>(FData.data()) + FPosition;
    FPosition = end;
    return room;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = SeekedPosition(FPosition, static_cast<int64_t>(FData.size()), offset, origin);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0) newSize = 0;
    // Growing keeps the old bytes and zeroes the new ones; a later shrink keeps
    // the capacity, so a grow-then-trim costs one allocation.
    const int64_t old = FData.size();
    if (newSize > old)
        Grow(newSize);
    else
        FData.resize(newSize);
    if (newSize > old) std::memset(FData.data() + old, 0, static_cast<size_t>(newSize - old));
    if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    const int64_t n = source.Size();
    FData.resize(n);
    FPosition = 0;
    source.ReadBuffer(FData.data(), n);
}

void TMemoryStream::SaveToStream(TStream& target) const
{
    target.WriteBuffer(FData.constData(), FData.size());
}

// ---------------------------------------------------------------------------------

TTailStream::TTailStream(TMemoryStream& host) : FHost(host), FBase(host.Size()) {}

int64_t TTailStream::Read(void* buffer, int64_t count)
{
    FHost.SetPosition(FBase + FPosition);
    const int64_t n = FHost.Read(buffer, count);
    FPosition += n;
    return n;
}

int64_t TTailStream::Write(const void* buffer, int64_t count)
{
    FHost.SetPosition(FBase + FPosition);
    const int64_t n = FHost.Write(buffer, count);
    FPosition += n;
    return n;
}

uint8_t* TTailStream::WriteRoom(int64_t count)
{
    FHost.SetPosition(FBase + FPosition);
    uint8_t* room = FHost.WriteRoom(count);
    if (room) FPosition += count;
    return room;
}

int64_t TTailStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = SeekedPosition(FPosition, Size(), offset, origin);
    return FPosition;
}

void TTailStream::Reserve(int64_t bytes)
{
    const int64_t need = FBase + bytes;
    if (need > FHost.Capacity()) FHost.Reserve(std::max(need, FHost.Capacity() + FHost.Capacity() / 2));
}

void TTailStream::SetSize(int64_t newSize)
{
    if (newSize < 0) newSize = 0;
    FHost.SetSize(FBase + newSize);
    if (FPosition > newSize) FPosition = newSize;
}

// ---------------------------------------------------------------------------------

TPullStream::TPullStream(TSource source, int64_t limit) : FSource(std::move(source)), FLimit(std::max<int64_t>(limit, 0))
{
}

void TPullStream::Fetch(int64_t end)
{
    if (FFailure) std::rethrow_exception(FFailure);
    // At least a block at a time, so a reader asking for single bytes costs one call
    // of the source per block.
    constexpr int64_t Block = 1 << 16;
    end = std::min(end, FLimit);
    while (!FEnded && FData.size() < end) {
        const int64_t have = FData.size();
        // Never more at once than is held already: a length that the data declares
        // costs memory only as its bytes really arrive.
        const int64_t want = std::min({FLimit - have, std::max(end - have, Block), std::max(have, Block)});
        // Capacity doubles, so a long stream is copied a bounded number of times.
        if (have + want > FData.capacity()) FData.reserve(std::max<int64_t>(have + want, 2 * int64_t(FData.capacity())));
        FData.resize(have + want);
        int64_t got = 0;
        try {
            got = FSource(FData.data() + have, want);
        } catch (...) {
            FData.resize(have);
            FFailure = std::current_exception();
            throw;
        }
        if (got < 0 || got > want) got = 0;
        FData.resize(have + got);
        if (got == 0 || FData.size() >= FLimit) FEnded = true;
    }
}

int64_t TPullStream::Read(void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    if (FPosition + count > FData.size()) Fetch(FPosition + count);
    if (FPosition >= FData.size()) return 0;
    const int64_t n = std::min<int64_t>(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.constData() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TPullStream::Write(const void* /*buffer*/, int64_t /*count*/)
{
    throw EWriteError(QStringLiteral("The stream is read-only"));
}

int64_t TPullStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = SeekedPosition(FPosition, Size(), offset, origin);
    return FPosition;
}

void TPullStream::SetSize(int64_t /*newSize*/)
{
    throw EWriteError(QStringLiteral("The stream is read-only"));
}

bool TPullStream::CanRead(int64_t count)
{
    if (count < 0 || count > BytesLeft()) return false;
    if (FPosition + count > FData.size()) Fetch(FPosition + count);
    return FPosition + count <= FData.size();
}

}  // namespace kx
