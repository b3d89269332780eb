#include "solvers/SolverStore.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kx {

namespace {

constexpr size_t KxHugePageBytes = size_t(2) << 20;

}  // namespace

void* KxAllocLargeBlock(size_t bytes)
{
    if (bytes == 0) bytes = 1;
    void* p = nullptr;
    if (bytes >= KxHugePageBytes / 2) {
        // Whole huge pages, aligned to one: the system can back them with huge pages.
        const size_t rounded = (bytes + KxHugePageBytes - 1) / KxHugePageBytes * KxHugePageBytes;
        p = std::aligned_alloc(KxHugePageBytes, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (p) (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(bytes);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

void KxFreeLargeBlock(void* p) noexcept
{
    std::free(p);
}

TKxTextArena::~TKxTextArena()
{
    for (void* b : FBlocks) KxFreeLargeBlock(b);
}

void TKxTextArena::NewBlock(size_t atLeast)
{
    // Blocks grow to 2 MB: a small model stays small, a large one takes huge pages.
    size_t size = FBlockSize;
    if (FBlockSize < KxHugePageBytes) FBlockSize *= 2;
    if (size < atLeast) size = atLeast;
    FBlocks.reserve(FBlocks.size() + 1);
    FNext = static_cast<char*>(KxAllocLargeBlock(size));
    FBlocks.push_back(FNext);
    FLeft = size;
}

}  // namespace kx
