// The work queue under the batch: every index once, no idle threads, and a stop that leaves an
// unbroken run of indexes behind it.
#include "batch/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>
#include <vector>

namespace {

TEST(WorkerPool, EveryIndexRunsOnceOnWhicheverWorker) {
    constexpr std::size_t kCount = 3000;
    std::vector<std::atomic<int>> visits(kCount);
    const std::size_t taken = RunInParallel(kCount, 6, [&](std::size_t index, unsigned worker) {
        EXPECT_LT(worker, 6u);
        ++visits[index];
        if (index % 7 == 0)
            usleep(50);  // uneven work, so that workers overtake each other
    });
    EXPECT_EQ(taken, kCount);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(visits[i].load(), 1) << "index " << i;
}

TEST(WorkerPool, MoreWorkersThanIndexesAndNoIndexesAtAll) {
    std::atomic<int> calls{0};
    EXPECT_EQ(RunInParallel(0, 4, [&](std::size_t, unsigned) { ++calls; }), 0u);
    EXPECT_EQ(calls.load(), 0);

    std::atomic<unsigned> highestWorker{0};
    RunInParallel(2, 64, [&](std::size_t, unsigned worker) {
        ++calls;
        for (unsigned seen = highestWorker; worker > seen && !highestWorker.compare_exchange_weak(seen, worker);) {
        }
    });
    EXPECT_EQ(calls.load(), 2);
    EXPECT_LT(highestWorker.load(), 2u);  // no thread started that could never get an index
}

TEST(WorkerPool, AStopLeavesTheRestUntouched) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        constexpr std::size_t kCount = 200;
        std::vector<std::atomic<int>> visits(kCount);
        std::atomic<bool> stop{false};
        const std::size_t taken = RunInParallel(
            kCount, workers,
            [&](std::size_t index, unsigned) {
                ++visits[index];
                if (index == 10)
                    stop = true;
                usleep(100);
            },
            [&] { return stop.load(); });
        EXPECT_GE(taken, 11u);
        EXPECT_LE(taken, 10u + workers);
        for (std::size_t i = 0; i < kCount; ++i)
            ASSERT_EQ(visits[i].load(), i < taken ? 1 : 0) << "index " << i;
    }
}

}  // namespace
