/*
 * Blocks acquirers on a condition variable until the holder field is 0; the mutex guards only that
 * field and is not kept while the semaphore is held.
 */
#include "bridge/MySemaphore.h"

namespace kx {

uintptr_t TMySemaphore::ThreadToken() noexcept
{
    // The address of a thread-local object: distinct for every live thread.
    static thread_local char Tag;
    return reinterpret_cast<uintptr_t>(&Tag);
}

void TMySemaphore::Acquire(uintptr_t Holder)
{
    // Storing 0 would leave the semaphore marked free, so the caller's thread token stands in.
    if (Holder == 0) Holder = ThreadToken();
    std::unique_lock Lock(FMutex);
    // A holder that acquires again waits too, until somebody releases.
    FCond.wait(Lock, [this] { return FHolder == 0; });
    FHolder = Holder;
}

bool TMySemaphore::Release() noexcept
{
    {
        std::lock_guard Lock(FMutex);
        if (FHolder == 0) return false;
        FHolder = 0;
    }
    FCond.notify_one();
    return true;
}

bool TMySemaphore::ReleaseIfHeldBy(uintptr_t Holder) noexcept
{
    {
        std::lock_guard Lock(FMutex);
        if (FHolder == 0 || FHolder != Holder) return false;
        FHolder = 0;
    }
    FCond.notify_one();
    return true;
}

bool TMySemaphore::HasLock() const noexcept
{
    std::lock_guard Lock(FMutex);
    return FHolder != 0;
}

uintptr_t TMySemaphore::Holder() const noexcept
{
    std::lock_guard Lock(FMutex);
    return FHolder;
}

}  // namespace kx
