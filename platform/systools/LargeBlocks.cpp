#include "platform/systools/LargeBlocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kx {

namespace {
// The whole pages of PageBytes inside [p, p + bytes), as [first, second); empty when
// second <= first.
[[maybe_unused]] std::pair<uintptr_t, uintptr_t> WholePagesWithin(const void* p, size_t bytes, uintptr_t PageBytes)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    return {(at + PageBytes - 1) & ~(PageBytes - 1), (at + bytes) & ~(PageBytes - 1)};
}
}  // namespace

void AdviseHugePages(void* p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!p || bytes < LargeBlockBytes) return;
    const auto [begin, end] = WholePagesWithin(p, bytes, uintptr_t(2) << 20);
    // Only advice: a kernel without transparent huge pages refuses it, and the
    // block works as before.
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

bool PrefaultPages(void* p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!p) return false;
    const auto [begin, end] = WholePagesWithin(p, bytes, 4096);
    if (end <= begin) return true;  // no whole page: the neighbours' writes fault it
    // Populating writable pages of the process's own memory leaves their bytes alone.
    return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
    (void)p;
    (void)bytes;
    return false;
#endif
}

namespace {
std::atomic<int> AllocatorKeepScopes{0};
// glibc's own default of the heaps' top pad (mallopt(3)).
[[maybe_unused]] constexpr int DefaultTopPad = 128 * 1024;

// The give-back at a scope's end on a thread of its own: trimming every heap of a run
// that used all processors took some 30 ms, which the run's caller waited for although
// nothing it does next needs the pages gone. One trim at a time; the process waits for
// the last one at its end.
class TTrimmer {
public:
    ~TTrimmer() { Wait(); }
    void Start()
    {
        std::lock_guard Lock(FMutex);
        if (FThread.joinable()) FThread.join();
        try {
            FThread = std::thread([] {
#if defined(__GLIBC__)
                (void)malloc_trim(0);
#endif
            });
        } catch (const std::system_error&) {
#if defined(__GLIBC__)
            (void)malloc_trim(0);  // no thread to be had: give back here, as before
#endif
        }
    }
    void Wait()
    {
        std::lock_guard Lock(FMutex);
        if (FThread.joinable()) FThread.join();
    }

private:
    std::mutex FMutex;
    std::thread FThread;
};

TTrimmer& Trimmer()
{
    static TTrimmer T;
    return T;
}
}  // namespace

TAllocatorKeepScope::TAllocatorKeepScope(size_t TopBytes)
{
    FOuter = AllocatorKeepScopes.fetch_add(1) == 0;
#if defined(__GLIBC__)
    if (FOuter) (void)mallopt(M_TOP_PAD, int(std::min<size_t>(TopBytes, size_t(1) << 30)));
#else
    (void)TopBytes;
#endif
}

TAllocatorKeepScope::~TAllocatorKeepScope()
{
    AllocatorKeepScopes.fetch_sub(1);
#if defined(__GLIBC__)
    if (FOuter) {
        (void)mallopt(M_TOP_PAD, DefaultTopPad);
        Trimmer().Start();
    }
#endif
}

void WaitForAllocatorTrim() { Trimmer().Wait(); }

}  // namespace kx
