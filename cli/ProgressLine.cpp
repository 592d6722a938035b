// The progress line on a terminal.
#include "cli/ProgressLine.h"

#include "cli/CliTexts.h"
#include "platform/files/Descriptors.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Carriage return, then erase to the end of the line: every terminal in use understands it.
constexpr const char* kEraseLine = "\r\x1b[K";

// A terminal redrawn more often than this only costs time; nobody reads the figures in between.
constexpr std::chrono::milliseconds kRedrawInterval{50};

}  // namespace

ProgressLine::ProgressLine(int fd, std::size_t total, bool enabled) : fd_(fd), total_(total), enabled_(enabled) {
}

void ProgressLine::Update(std::size_t done) {
    if (!enabled_)
        return;
    auto now = std::chrono::steady_clock::now();
    const std::size_t total = total_.load(std::memory_order_relaxed);
    if (shown_ && done != total && done == lastDone_)
        return;
    if (shown_ && done != total && now - lastDraw_ < kRedrawInterval)
        return;
    lastDone_ = done;
    lastDraw_ = now;
    shown_ = true;
    WriteAll(fd_, kEraseLine + Filled(kTextProgress, {std::to_string(done), std::to_string(total)}));
}

void ProgressLine::Clear() {
    if (!enabled_ || !shown_)
        return;
    WriteAll(fd_, kEraseLine);
    shown_ = false;
}
