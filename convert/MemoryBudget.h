// The memory a run's conversions may hold at once. Each conversion reserves what its picture will
// need before anything of it is allocated and gives it back when it ends; a picture that does not
// fit beside the others waits for them, and only one that could never fit is refused.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t bytes) : size_(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::uint64_t size() const { return size_; }

    // Waits until `bytes` are free and takes them, in the order the reservations were asked for,
    // so that a large picture is not passed over for ever by small ones. Returns false at once,
    // taking nothing, when `bytes` exceed the whole budget.
    bool Reserve(std::uint64_t bytes);
    void Release(std::uint64_t bytes) noexcept;

    // How many reservations are waiting for their turn or their memory.
    std::uint64_t Waiting();

private:
    const std::uint64_t size_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t used_ = 0;
    std::uint64_t nextTicket_ = 0;  // handed to the next reservation asked for
    std::uint64_t serving_ = 0;     // the ticket whose turn it is
};

// What one conversion holds of a budget, given back when it goes or once the memory is freed.
class MemoryReservation {
public:
    MemoryReservation(MemoryBudget& budget, std::uint64_t bytes)
        : budget_(budget), bytes_(bytes), held_(budget.Reserve(bytes)) {}
    ~MemoryReservation() { Release(); }
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;

    // False when the bytes exceed the whole budget: nothing is held.
    bool Held() const { return held_; }

    void Release() noexcept {
        if (held_)
            budget_.Release(bytes_);
        held_ = false;
    }

private:
    MemoryBudget& budget_;
    const std::uint64_t bytes_;
    bool held_;
};

// The budget of a run when none is given: a quarter of the machine's physical memory for all of
// its conversions together. A picture that fits in it converts with any number of jobs (it waits
// for the others), and the run leaves three quarters of the machine to everything else however
// many jobs it has. Unlimited when the system does not say.
std::uint64_t MachineMemoryShare();

// A size in whole MiB, rounded up, for messages ("12 MiB").
std::string MebibytesText(std::uint64_t bytes);
