#include "platform/stream/Streams.h"

#include "platform/systools/LargeBlocks.h"

#include <algorithm>
#include <cstring>

namespace kx {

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
    QByteArray grown;
    grown.reserve(bytes);
    AdviseHugePages(grown.data(), size_t(grown.capacity()));
    grown.append(FData.constData(), FData.size());
    FData.swap(grown);
}

void TMemoryStream::Grow(int64_t newSize)
{
    // A large stream grows geometrically, as QByteArray would, into blocks
    // advised before they are written.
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

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = FData.size() + offset; break;
    }
    if (FPosition < 0) FPosition = 0;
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

}  // namespace kx
