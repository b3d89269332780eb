/*
 * Hands objects to a single background thread that destroys them in first-in, first-out order.
 * FreeBeside queues an object and wakes the thread, which is started on demand, while
 * WaitForFreesBeside compares two running counts to learn when earlier hand-overs are gone. One
 * mutex guards the queue, counts and quit flag, but destructors run outside it.
 */
#include "platform/systools/FreeBeside.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace kx {

namespace {

// One thread, started at the first hand-over and kept until the process ends.
class TFreeingThread {
public:
    ~TFreeingThread()
    {
        {
            std::lock_guard Lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        if (FThread.joinable()) FThread.join();
        FQueue.clear();  // what no thread took
    }

    void Add(std::unique_ptr<TFreedBeside> Held)
    {
        {
            std::lock_guard Lock(FMutex);
            if (!FQuit && Start()) {
                FQueue.push_back(std::move(Held));
                ++FAdded;
                FWake.notify_all();
                return;
            }
        }
        Held.reset();  // no thread to be had: freed here, outside the lock
    }

    void Wait()
    {
        std::unique_lock Lock(FMutex);
        // A snapshot, so later hand-overs don't prolong the wait: with 5 added and 3 freed it
        // returns at 5 freed, even if a sixth is queued meanwhile.
        const uint64_t Until = FAdded;
        FDoneCond.wait(Lock, [&] { return FFreed >= Until || !FThread.joinable(); });
    }

private:
    // Under FMutex.
    bool Start()
    {
        // After a failed start FThread stays unjoinable, so the next Add tries again.
        if (FThread.joinable()) return true;
        try {
            FThread = std::thread([this] { Run(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    void Run()
    {
        std::unique_lock Lock(FMutex);
        for (;;) {
            FWake.wait(Lock, [this] { return FQuit || !FQueue.empty(); });
            // FQuit alone doesn't end the loop; the queue is drained first.
            if (FQueue.empty()) return;  // quitting, nothing left
            std::unique_ptr<TFreedBeside> Held = std::move(FQueue.front());
            FQueue.pop_front();
            Lock.unlock();
            // Unlocked, so a slow destructor doesn't block Add, and one that calls FreeBeside
            // itself doesn't deadlock.
            Held.reset();
            Lock.lock();
            // Counted only after the destructor has returned, which Wait relies on.
            ++FFreed;
            FDoneCond.notify_all();
        }
    }

    std::mutex FMutex;  // everything below
    std::condition_variable FWake, FDoneCond;
    std::deque<std::unique_ptr<TFreedBeside>> FQueue;
    uint64_t FAdded = 0, FFreed = 0;
    bool FQuit = false;
    std::thread FThread;
};

TFreeingThread& FreeingThread()
{
    static TFreeingThread T;
    return T;
}

}  // namespace

void FreeBeside(std::unique_ptr<TFreedBeside> Held)
{
    if (Held) FreeingThread().Add(std::move(Held));
}

void WaitForFreesBeside() { FreeingThread().Wait(); }

}  // namespace kx
