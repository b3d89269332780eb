// Objects handed over are freed on another thread, in the order handed over, and the
// wait returns once they are.
#include "platform/systools/FreeBeside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kx {
namespace {

// Destructors record an id and the running thread in a log shared under a mutex, so one list shows
// both the order of the frees and where they ran. The log may be judged only after the wait
// returns; before that, batches can still be pending.
struct TNoted {
    int Id = 0;
    std::mutex* M = nullptr;
    std::vector<std::pair<int, std::thread::id>>* Log = nullptr;
    TNoted(int I, std::mutex& Mx, std::vector<std::pair<int, std::thread::id>>& L) : Id(I), M(&Mx), Log(&L) {}
    // Emptying the source's mutex pointer silences its destructor. The second emplace_back may
    // move the first element to a larger block, which would otherwise log it too early.
    TNoted(TNoted&& O) noexcept : Id(O.Id), M(std::exchange(O.M, nullptr)), Log(O.Log) {}
    ~TNoted()
    {
        if (!M) return;  // moved from
        std::lock_guard Lock(*M);
        Log->emplace_back(Id, std::this_thread::get_id());
    }
};

TEST(FreeBeside, FreesOnItsOwnThreadInOrderAndTheWaitSeesThemFreed)
{
    std::mutex M;
    std::vector<std::pair<int, std::thread::id>> Log;
    for (int I = 0; I < 50; ++I) {
        std::vector<TNoted> Batch;
        Batch.emplace_back(2 * I, M, Log);
        Batch.emplace_back(2 * I + 1, M, Log);
        FreeBeside(std::move(Batch));
    }
    WaitForFreesBeside();
    std::lock_guard Lock(M);
    ASSERT_EQ(Log.size(), 100u);
    for (size_t I = 0; I < Log.size(); ++I) {
        EXPECT_EQ(Log[I].first, int(I));
        EXPECT_NE(Log[I].second, std::this_thread::get_id()) << I;
    }
}

TEST(FreeBeside, AWaitWithNothingHandedOverReturns)
{
    WaitForFreesBeside();
    FreeBeside(std::unique_ptr<TFreedBeside>());
    WaitForFreesBeside();
}

}  // namespace
}  // namespace kx
