// The loop on a few threads: every index once, the calling thread among the workers, and
// the exception a loop in order would have met first.
#include "platform/systools/ParallelFor.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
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

// The threads kept for the loops serve one loop at a time: loops begun on two threads at
// once and loops inside a body still run every index once.
TEST(ParallelFor, LoopsSideBySideAndInsideABodyRunEveryIndexOnce)
{
    std::vector<std::atomic<int>> outer(2 * 50), inner(2 * 50 * 10);
    auto loop = [&](size_t Half) {
        ParallelFor(50, 4, [&](size_t i) {
            ++outer[Half * 50 + i];
            ParallelFor(10, 3, [&](size_t j) { ++inner[(Half * 50 + i) * 10 + j]; });
        });
    };
    std::thread other(loop, 1);
    loop(0);
    other.join();
    for (size_t i = 0; i < outer.size(); ++i) ASSERT_EQ(outer[i].load(), 1) << "outer " << i;
    for (size_t i = 0; i < inner.size(); ++i) ASSERT_EQ(inner[i].load(), 1) << "inner " << i;
}

// A loop runs on the processors of the thread that begins it, also on threads kept from a
// loop begun with more.
TEST(ParallelFor, RunsOnTheCallersProcessors)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor";
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) last = cpu;
    ParallelFor(64, 4, [](size_t) {});  // threads made on every processor
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(last, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    std::mutex m;
    std::set<int> cpus;
    ParallelFor(64, 4, [&](size_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock(m);
        cpus.insert(sched_getcpu());
    });
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(cpus, std::set<int>{last});
}

}  // namespace
}  // namespace kx
