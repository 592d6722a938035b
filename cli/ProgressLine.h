// The one progress line pictovert-cli keeps at the bottom of a terminal while a batch runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

// Not thread-safe: its owner serializes the calls, together with the message lines it writes
// to the same descriptor, so a message never lands in the middle of the progress line.
class ProgressLine {
public:
    // Draws nothing at all unless `enabled` (the descriptor is a terminal).
    ProgressLine(int fd, std::size_t total, bool enabled);

    // Redraws the line for `done` finished files; skips redraws that come faster than the eye,
    // except the last one.
    void Update(std::size_t done);

    // Removes the line so that a message can be written where it stood; the next Update draws
    // it again below the message.
    void Clear();

    // The number of files known so far, for a list still being read; from any thread.
    void SetTotal(std::size_t total) { total_.store(total, std::memory_order_relaxed); }

    bool enabled() const { return enabled_; }

private:
    int fd_;
    std::atomic<std::size_t> total_;
    bool enabled_;
    bool shown_ = false;
    std::size_t lastDone_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};
