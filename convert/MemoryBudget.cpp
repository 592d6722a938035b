// The run's memory budget: a counting semaphore of bytes with first-come turns.
#include "convert/MemoryBudget.h"

#include <string>
#include <unistd.h>

bool MemoryBudget::Reserve(std::uint64_t bytes) {
    // Refused before a ticket is drawn: a ticket that could never be served would hold up all
    // later ones.
    if (bytes > size_)
        return false;
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    // The free bytes are found by subtraction because used_ + bytes could overflow.
    changed_.wait(lock, [&] { return serving_ == ticket && bytes <= size_ - used_; });
    used_ += bytes;
    ++serving_;
    lock.unlock();
    changed_.notify_all();  // the next in turn may fit as well
    return true;
}

void MemoryBudget::Release(std::uint64_t bytes) noexcept {
    {
        std::lock_guard lock(mutex_);
        used_ -= bytes;
    }
    // Wakes all waiters, since only the one whose ticket is being served can go on.
    changed_.notify_all();
}

std::uint64_t MemoryBudget::Waiting() {
    std::lock_guard lock(mutex_);
    return nextTicket_ - serving_;
}

std::uint64_t MachineMemoryShare() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

std::string MebibytesText(std::uint64_t bytes) {
    constexpr std::uint64_t kMebibyte = 1024 * 1024;
    // Adding the remainder test after the division avoids an overflow near UINT64_MAX; 1048577
    // bytes give 2 MiB.
    return std::to_string(bytes / kMebibyte + (bytes % kMebibyte != 0)) + " MiB";
}
