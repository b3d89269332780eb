// Large blocks: vectors and memory streams that move to huge-page blocks keep
// their content, and a reserved stream keeps its size until it is written.
#include "platform/stream/Streams.h"
#include "platform/systools/LargeBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>
#include <unistd.h>

namespace kx {
namespace {

TEST(LargeBlocks, VectorsKeepTheirElementsWhenTheyGrow)
{
    std::vector<double> v(1000);
    std::iota(v.begin(), v.end(), 0.5);
    const std::vector<double> before = v;
    ReserveLarge(v, 10);  // less than it holds: nothing happens
    EXPECT_EQ(v, before);
    ReserveLarge(v, 2000);  // a small block
    EXPECT_GE(v.capacity(), 2000u);
    EXPECT_EQ(v, before);
    const size_t large = LargeBlockBytes / sizeof(double) + 12345;
    ReserveLarge(v, large);  // a large block, advised before the copy
    EXPECT_GE(v.capacity(), large);
    EXPECT_EQ(v, before);
    while (v.size() < large + 10) {
        ReserveOneMore(v);
        v.push_back(double(v.size()));
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), v.begin()));
    EXPECT_EQ(v.back(), double(large + 9));
    AdviseHugePages(nullptr, LargeBlockBytes);  // no block: nothing to advise
    AdviseHugePages(v.data() + 1, 100);         // too small
}

TEST(LargeBlocks, RoomFaultedInKeepsSizeAndElements)
{
    // Empty, holding a few elements, and a room of less than a page and of many pages.
    for (const size_t held : {size_t(0), size_t(3), size_t(700)}) {
        for (const size_t room : {size_t(100), size_t(9000), size_t(100000)}) {
            std::vector<double> v(held);
            std::iota(v.begin(), v.end(), 1.25);
            const std::vector<double> before = v;
            ReserveFaultedIn(v, room);
            EXPECT_EQ(v, before) << held << " " << room;
            EXPECT_GE(v.capacity(), std::max(room, held));
            // The room is there: appending up to it keeps the block.
            const double* block = v.data();
            while (v.size() < room) v.push_back(double(v.size()));
            if (room > held) {
                EXPECT_EQ(v.data(), block);
            }
            EXPECT_TRUE(std::equal(before.begin(), before.end(), v.begin()));
        }
    }
    // The pages of a block can be faulted in twice, and a range without a whole page is no fault.
    std::vector<double> w(5000, 2.5);
    EXPECT_EQ(PrefaultPages(w.data(), w.size() * sizeof(double)), PrefaultPages(w.data(), w.size() * sizeof(double)));
    EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](double x) { return x == 2.5; }));
    EXPECT_FALSE(PrefaultPages(nullptr, 100000));
}

// The resident bytes of the process, from /proc (-1 where it cannot be read).
[[maybe_unused]] long long ResidentBytes()
{
    long long pages = -1, resident = -1;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = -1;
        std::fclose(f);
    }
    return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

TEST(AllocatorKeepScope, FreedMemoryIsKeptForTheNextScopeAndGivenBackWhenIdle)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the give-back is glibc's allocator's";
#else
    if (ResidentBytes() < 0) GTEST_SKIP() << "no /proc/self/statm";
    // Blocks from the heap with one in 32 kept: the holes between them are free memory
    // that only a trim gives back, whatever the top pad.
    constexpr size_t Block = 32 * 1024, Count = 4096;
    std::vector<void*> kept;
    const long long before = ResidentBytes();
    const long long kept_bytes = (long long)(Count * Block / 2), given_back = (long long)(Count * Block / 4);
    {
        const TAllocatorKeepScope keep(size_t(64) << 20);
        std::vector<void*> blocks(Count);
        for (void*& b : blocks) {
            b = std::malloc(Block);
            ASSERT_NE(b, nullptr);
            std::memset(b, 1, Block);
        }
        for (size_t i = 0; i < Count; ++i) {
            if (i % 32 == 31)
                kept.push_back(blocks[i]);
            else
                std::free(blocks[i]);
        }
        EXPECT_GT(ResidentBytes() - before, kept_bytes) << "freed memory is kept in the scope";
    }
    // A while after the scope (a trim takes milliseconds), and through a scope that begins
    // before the give-back: a next calculation finds the memory still there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(ResidentBytes() - before, kept_bytes) << "kept after the scope's end";
    {
        const TAllocatorKeepScope next(size_t(64) << 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_GT(ResidentBytes() - before, kept_bytes) << "kept for the next scope";
    }
    WaitForAllocatorTrim();
    EXPECT_LT(ResidentBytes() - before, given_back) << "and given back after it";
    for (void* b : kept) std::free(b);
    WaitForAllocatorTrim();  // nothing pending: returns at once
#endif
}

TEST(MemoryStream, ReserveAndLargeGrowthKeepSizeAndBytes)
{
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    const QByteArray shared = s.Bytes();  // a copy that shares the data
    s.Reserve(int64_t(LargeBlockBytes) * 2);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.Bytes(), QByteArray("abc"));

    // Writes in pieces past the reserve, and a grow by size that zeroes.
    QByteArray piece(70000, '\0');
    for (int i = 0; i < piece.size(); ++i) piece[i] = char(i * 7);
    const int pieces = int(3 * LargeBlockBytes / size_t(piece.size()));
    for (int i = 0; i < pieces; ++i) s.WriteBuffer(piece.constData(), piece.size());
    EXPECT_EQ(s.Size(), 3 + int64_t(pieces) * piece.size());
    EXPECT_EQ(s.Bytes().left(3), QByteArray("abc"));
    EXPECT_EQ(s.Bytes().mid(3 + (pieces - 1) * piece.size()), piece);
    EXPECT_EQ(shared, QByteArray("abc"));  // the shared copy is left alone

    // A large stream grown while a copy of it is held (a fresh block) and while none is
    // (grown where it lies): every byte is where it was, in the stream and in the copy.
    const QByteArray large = s.Bytes();
    QByteArray expected = large;
    expected.detach();
    for (int round = 0; round < 2; ++round) {
        const int64_t was = s.Size();
        s.Reserve(s.Capacity() + 1);
        EXPECT_GT(s.Capacity(), was);
        for (int i = 0; i < pieces; ++i) {
            s.WriteBuffer(piece.constData(), piece.size());
            expected += piece;
        }
        EXPECT_TRUE(s.Bytes() == expected) << round;
    }
    EXPECT_EQ(large.size(), 3 + int64_t(pieces) * piece.size());
    EXPECT_EQ(large.mid(3 + (pieces - 1) * piece.size()), piece);

    s.SetSize(10);
    s.SetSize(int64_t(LargeBlockBytes) * 5);
    EXPECT_EQ(s.Bytes().left(3), QByteArray("abc"));
    EXPECT_EQ(s.Bytes().mid(10).count('\0'), s.Size() - 10);
}

}  // namespace
}  // namespace kx
