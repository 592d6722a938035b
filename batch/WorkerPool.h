// Running a batch's files on several threads at once.
#pragma once

#include <cstddef>
#include <functional>

// The processor cores this process may run on (its affinity mask), at least 1.
unsigned AvailableCores();

// Runs `drain(worker)` on `workers` threads at once (the calling thread is worker 0) and returns
// when every one has returned. Fewer run when the system gives no more threads.
void RunOnThreads(unsigned workers, const std::function<void(unsigned worker)>& drain);

// Calls `work(index, worker)` once for every index below `count`, on `workers` threads (never more
// than there are indexes; the calling thread is one of them), taking indexes in increasing
// order from one shared counter so that a slow file does not hold up the queue behind it.
// `worker` numbers the thread from 0, for per-thread state. `work` must not throw.
// Once `stop` returns true no further index is taken (indexes already taken still run); the
// return value is how many indexes were taken, always a prefix of 0 .. count - 1.
std::size_t RunInParallel(std::size_t count, unsigned workers,
                          const std::function<void(std::size_t index, unsigned worker)>& work,
                          const std::function<bool()>& stop = {});
