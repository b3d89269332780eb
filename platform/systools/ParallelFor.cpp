#include "platform/systools/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <sched.h>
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

void ParallelFor(size_t Count, unsigned Threads, const std::function<void(size_t)>& Body)
{
    if (Threads <= 1 || Count <= 1) {
        for (size_t I = 0; I < Count; ++I) Body(I);
        return;
    }
    std::atomic<size_t> Next{0};
    std::vector<std::exception_ptr> Errors(Count);
    auto Take = [&] {
        for (size_t I; (I = Next.fetch_add(1, std::memory_order_relaxed)) < Count;) {
            try {
                Body(I);
            } catch (...) {
                Errors[I] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> Helpers;
    const size_t Wanted = std::min<size_t>(Threads, Count) - 1;
    Helpers.reserve(Wanted);
    try {
        for (size_t K = 0; K < Wanted; ++K) Helpers.emplace_back(Take);
    } catch (...) {
        // Fewer threads, or none: the calling thread takes what is left.
    }
    Take();
    for (std::thread& T : Helpers) T.join();
    for (const std::exception_ptr& E : Errors)
        if (E) std::rethrow_exception(E);
}

}  // namespace kx
