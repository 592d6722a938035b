// A small work queue over std::thread: one shared counter, no per-item allocation.
#include "batch/WorkerPool.h"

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

std::size_t RunInParallel(std::size_t count, unsigned workers,
                          const std::function<void(std::size_t index, unsigned worker)>& work,
                          const std::function<bool()>& stop) {
    if (count == 0)
        return 0;
    workers = static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, count));

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::atomic<std::size_t> taken{0};
    auto drain = [&](unsigned worker) {
        for (;;) {
            // The stop is asked before an index is taken, so that an index once taken always runs
            // and the indexes taken stay one unbroken run from 0.
            if (stopped.load(std::memory_order_relaxed) || (stop && stop())) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                return;
            taken.fetch_add(1, std::memory_order_relaxed);
            work(index, worker);
        }
    };

    RunOnThreads(workers, drain);
    return taken.load();
}

void RunOnThreads(unsigned workers, const std::function<void(unsigned worker)>& drain) {
    std::vector<std::jthread> threads;
    threads.reserve(workers > 0 ? workers - 1 : 0);
    for (unsigned worker = 1; worker < workers; ++worker) {
        try {
            threads.emplace_back(drain, worker);
        } catch (const std::system_error&) {
            break;  // out of threads: the ones that started, and this one, share the work
        }
    }
    drain(0);
    // The jthreads join as they go out of scope.
}
