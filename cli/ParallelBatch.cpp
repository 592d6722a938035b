// A small work queue over std::thread: one shared counter, no per-item allocation.
#include "cli/ParallelBatch.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

unsigned AvailableCores() {
    // The affinity mask, not the machine's core count: under taskset or a container's cpuset,
    // extra threads would only take turns on the same cores.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunInParallel(std::size_t count, unsigned workers,
                   const std::function<void(std::size_t index, unsigned worker)>& work) {
    if (count == 0)
        return;
    workers = static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, count));

    std::atomic<std::size_t> next{0};
    auto drain = [&](unsigned worker) {
        for (std::size_t index; (index = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            work(index, worker);
    };

    std::vector<std::jthread> threads;
    threads.reserve(workers - 1);
    for (unsigned worker = 1; worker < workers; ++worker) {
        try {
            threads.emplace_back(drain, worker);
        } catch (const std::system_error&) {
            break;  // out of threads: the ones that started, and this one, share the queue
        }
    }
    drain(0);
    // The jthreads join as they go out of scope.
}
