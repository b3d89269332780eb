// The loop on a few threads: every index once, the calling thread among the workers, and
// the exception a loop in order would have met first.
#include "platform/systools/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kx {
namespace {

TEST(ParallelFor, RunsEveryIndexOnceOnTheThreadsAsked)
{
    for (const unsigned threads : {0u, 1u, 4u, 64u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::vector<std::atomic<int>> seen(1000);
        std::mutex m;
        std::set<std::thread::id> ids;
        ParallelFor(seen.size(), threads, [&](size_t i) {
            ++seen[i];
            std::lock_guard lock(m);
            ids.insert(std::this_thread::get_id());
        });
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i;
        EXPECT_LE(ids.size(), std::max(threads, 1u));
        if (threads <= 1) {
            EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
    int calls = 0;
    ParallelFor(0, 8, [&](size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(ParallelFor, ThrowsTheLowestIndexsExceptionAfterAllHaveRun)
{
    for (const unsigned threads : {1u, 8u}) {
        std::atomic<int> ran{0};
        try {
            ParallelFor(100, threads, [&](size_t i) {
                ++ran;
                if (i == 70 || i == 30) throw std::runtime_error("index " + std::to_string(i));
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "index 30");
        }
        // In order the loop stops at its first exception; side by side every index runs.
        EXPECT_EQ(ran.load(), threads == 1 ? 31 : 100);
    }
}

}  // namespace
}  // namespace kx
