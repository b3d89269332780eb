#include "platform/systools/ParallelFor.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kx {

unsigned UsableProcessors()
{
    cpu_set_t Mask;
    CPU_ZERO(&Mask);
    if (sched_getaffinity(0, sizeof(Mask), &Mask) == 0) {
        const int Count = CPU_COUNT(&Mask);
        if (Count > 0) return unsigned(Count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// Threads kept for the loops: made as the largest loop so far asks for them and woken for
// each loop (starting eight threads took a loop 0.3 to 0.5 ms, and a run's preparation has
// several loops). They run on the processors of the thread whose loop they take. One loop
// at a time has them: a loop that begins while they are busy (another thread's, or one in
// a body) starts threads of its own.
class TLoopThreads {
public:
    ~TLoopThreads()
    {
        {
            std::lock_guard Lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        for (std::thread& T : FThreads) T.join();
    }

    // Take on up to Helpers of the threads besides the calling one, which takes too;
    // returns when every one has ended. False (nothing run) while the threads are busy.
    bool TryRun(size_t Helpers, const std::function<void()>& Take)
    {
        if (FInUse.exchange(true, std::memory_order_acquire)) return false;
        struct TRelease {
            std::atomic<bool>& InUse;
            ~TRelease() { InUse.store(false, std::memory_order_release); }
        } Release{FInUse};
        cpu_set_t Mask;
        CPU_ZERO(&Mask);
        const bool HasMask = sched_getaffinity(0, sizeof(Mask), &Mask) == 0;
        {
            std::lock_guard Lock(FMutex);
            try {
                while (FThreads.size() < Helpers) {
                    const size_t K = FThreads.size();
                    FThreads.emplace_back([this, K] { Work(K); });
                }
            } catch (...) {
                // Fewer threads, or none: the calling thread takes what is left.
            }
            if (HasMask && (!FMaskKnown || !CPU_EQUAL(&Mask, &FMask))) {
                for (std::thread& T : FThreads) (void)pthread_setaffinity_np(T.native_handle(), sizeof(Mask), &Mask);
                FMask = Mask;
                FMaskKnown = true;
            }
            FTake = &Take;
            FHelpers = std::min(Helpers, FThreads.size());
            FRunning = 0;
            FClosed = false;
            ++FLoop;
        }
        FWake.notify_all();
        Take();
        // Every index is taken: a thread that has not woken yet (waking an idle processor
        // of a virtual machine can take milliseconds) is not waited for, only the ones
        // still running theirs.
        std::unique_lock Lock(FMutex);
        FClosed = true;
        FDone.wait(Lock, [this] { return FRunning == 0; });
        FTake = nullptr;
        return true;
    }

private:
    void Work(size_t K)
    {
        uint64_t Seen = 0;
        std::unique_lock Lock(FMutex);
        for (;;) {
            FWake.wait(Lock, [&] { return FQuit || FLoop != Seen; });
            if (FQuit) return;
            Seen = FLoop;
            if (K >= FHelpers || FClosed) continue;
            ++FRunning;
            const std::function<void()>* Take = FTake;
            Lock.unlock();
            (*Take)();
            Lock.lock();
            if (--FRunning == 0) FDone.notify_all();
        }
    }

    std::atomic<bool> FInUse{false};
    std::mutex FMutex;  // everything below
    std::condition_variable FWake, FDone;
    std::vector<std::thread> FThreads;
    uint64_t FLoop = 0;  // counts the loops: a thread takes each once
    size_t FHelpers = 0;  // of the threads, the ones the loop may take
    size_t FRunning = 0;  // the ones taking its indices now
    bool FClosed = false;  // every index taken: no more threads join the loop
    const std::function<void()>* FTake = nullptr;
    cpu_set_t FMask{};
    bool FMaskKnown = false;
    bool FQuit = false;
};

TLoopThreads& LoopThreads()
{
    static TLoopThreads T;
    return T;
}

}  // namespace

void ParallelFor(size_t Count, unsigned Threads, const std::function<void(size_t)>& Body)
{
    if (Threads <= 1 || Count <= 1) {
        for (size_t I = 0; I < Count; ++I) Body(I);
        return;
    }
    std::atomic<size_t> Next{0};
    std::vector<std::exception_ptr> Errors(Count);
    const std::function<void()> Take = [&] {
        for (size_t I; (I = Next.fetch_add(1, std::memory_order_relaxed)) < Count;) {
            try {
                Body(I);
            } catch (...) {
                Errors[I] = std::current_exception();
            }
        }
    };
    const size_t Wanted = std::min<size_t>(Threads, Count) - 1;
    if (!LoopThreads().TryRun(Wanted, Take)) {
        std::vector<std::thread> Helpers;
        Helpers.reserve(Wanted);
        try {
            for (size_t K = 0; K < Wanted; ++K) Helpers.emplace_back(Take);
        } catch (...) {
            // Fewer threads, or none: the calling thread takes what is left.
        }
        Take();
        for (std::thread& T : Helpers) T.join();
    }
    for (const std::exception_ptr& E : Errors)
        if (E) std::rethrow_exception(E);
}

}  // namespace kx
