// The one-count semaphore of the period chain: free after creation, one holder at a
// time, no time-out on the wait. It records who holds it (a token of the period or
// thread that acquired it), so that clean-up after a failure releases only what the
// failing period itself holds, never another period's lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kx {

class TMySemaphore {
public:
    // The holder token of the calling thread (unique per thread, never 0).
    static uintptr_t ThreadToken() noexcept;

    TMySemaphore() = default;
    TMySemaphore(const TMySemaphore&) = delete;
    TMySemaphore& operator=(const TMySemaphore&) = delete;

    // Waits until the semaphore is free, then holds it for Holder.
    void Acquire(uintptr_t Holder);
    void Acquire() { Acquire(ThreadToken()); }
    // Frees a held semaphore whoever holds it; does nothing on a free one (the count
    // never exceeds 1). True when it freed it.
    bool Release() noexcept;
    // Frees the semaphore only when Holder holds it.
    bool ReleaseIfHeldBy(uintptr_t Holder) noexcept;
    bool HasLock() const noexcept;
    // The current holder; 0 when free.
    uintptr_t Holder() const noexcept;

private:
    mutable std::mutex FMutex;
    std::condition_variable FCond;
    uintptr_t FHolder = 0;  // 0: free
};

// Holds a semaphore for one scope; an empty reference does nothing.
class TMySemaphoreLock {
public:
    TMySemaphoreLock(TMySemaphore* Sema, uintptr_t Holder) : FSema(Sema), FHolder(Holder)
    {
        if (FSema) FSema->Acquire(FHolder);
    }
    ~TMySemaphoreLock()
    {
        if (FSema) FSema->ReleaseIfHeldBy(FHolder);
    }
    TMySemaphoreLock(const TMySemaphoreLock&) = delete;
    TMySemaphoreLock& operator=(const TMySemaphoreLock&) = delete;

private:
    TMySemaphore* FSema;
    uintptr_t FHolder;
};

}  // namespace kx
