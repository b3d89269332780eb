#include "platform/systools/LargeBlocks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif
// glibc's allocator serves the process unless a sanitizer brings its own; then glibc's
// arenas were never set up, and trimming them reads a null arena.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KX_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KX_SANITIZER_ALLOCATOR 1
#endif
#if defined(__GLIBC__) && !defined(KX_SANITIZER_ALLOCATOR)
#define KX_GLIBC_ALLOCATOR 1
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
    // Memory the allocator kept from freed blocks is mostly still there; populating it
    // walks its pages for nothing (some 30 000 pages a run of the 25-year example). Where
    // the first and the last page are in, the range is taken as in.
    unsigned char in[1] = {0}, lastIn[1] = {0};
    if (mincore(reinterpret_cast<void*>(begin), 4096, in) == 0 && (in[0] & 1) &&
        mincore(reinterpret_cast<void*>(end - 4096), 4096, lastIn) == 0 && (lastIn[0] & 1))
        return true;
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

// The give-back after a scope's end, on a thread of its own once no scope has begun for
// IdleDelay. Trimming every heap of a run that used all processors took some 30 ms,
// which the run's caller waited for although nothing it does next needs the pages gone;
// and a calculation that follows another (a user's next run, the optimiser's runs) found
// every page of the last one given back, and its threads faulted them in and zeroed them
// again at once (some 15 000 faults in an eight-core run of the 25-year example, a tenth
// of its time). A scope that begins calls off the pending give-back. The thread lives
// until the process ends and waits for the next schedule: a scope's begin only clears a
// flag (joining a thread that ended on it cost the next run up to 7 ms before its start).
class TTrimmer {
public:
    static constexpr std::chrono::milliseconds IdleDelay{3000};
    ~TTrimmer()
    {
        {
            std::lock_guard Lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        if (FThread.joinable()) FThread.join();
    }
    void Schedule()
    {
        std::unique_lock Lock(FMutex);
        FPending = true;
        FDeadline = std::chrono::steady_clock::now() + IdleDelay;
        if (!FThread.joinable()) {
            try {
                FThread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                FPending = false;
                GiveBack();  // no thread to be had: give back here
                return;
            }
        }
        Lock.unlock();
        FWake.notify_all();
    }
    // A scope begins: what is pending is called off, and Then runs under the lock (a
    // give-back that has begun ends first).
    template <class F>
    void CallOff(F&& Then)
    {
        std::lock_guard Lock(FMutex);
        FPending = false;
        Then();
    }
    // Gives back now what is pending; returns when it is done.
    void GiveBackNow()
    {
        std::lock_guard Lock(FMutex);
        if (!FPending) return;
        FPending = false;
        if (AllocatorKeepScopes.load() == 0) GiveBack();
    }

private:
    static void GiveBack()
    {
#if defined(KX_GLIBC_ALLOCATOR)
        (void)mallopt(M_TOP_PAD, DefaultTopPad);
        (void)malloc_trim(0);
#endif
    }
    void Run()
    {
        std::unique_lock Lock(FMutex);
        for (;;) {
            FWake.wait(Lock, [this] { return FQuit || FPending; });
            if (FQuit) return;
            const auto deadline = FDeadline;
            // Woken early: the process ends, the give-back was called off or done, or a
            // later scope's end moved it.
            if (FWake.wait_until(Lock, deadline, [&] { return FQuit || !FPending || FDeadline != deadline; }))
                continue;
            FPending = false;
            // A scope that began after the schedule keeps its memory.
            if (AllocatorKeepScopes.load() == 0) GiveBack();
        }
    }
    std::mutex FMutex;  // everything below; held while giving back
    std::condition_variable FWake;
    bool FPending = false, FQuit = false;
    std::chrono::steady_clock::time_point FDeadline;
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
#if defined(KX_GLIBC_ALLOCATOR)
    if (FOuter)
        Trimmer().CallOff([TopBytes] { (void)mallopt(M_TOP_PAD, int(std::min<size_t>(TopBytes, size_t(1) << 30))); });
#else
    (void)TopBytes;
#endif
}

TAllocatorKeepScope::~TAllocatorKeepScope()
{
    AllocatorKeepScopes.fetch_sub(1);
#if defined(KX_GLIBC_ALLOCATOR)
    if (FOuter) Trimmer().Schedule();
#endif
}

void WaitForAllocatorTrim() { Trimmer().GiveBackNow(); }

void GiveBackFreePages()
{
#if defined(KX_GLIBC_ALLOCATOR)
    (void)malloc_trim(0);
#endif
}

}  // namespace kx
