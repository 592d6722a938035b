// The coded bytes of a run-length bitmap, through a moving window.
#include "convert/CodedBytes.h"

#include "convert/ConvertMessages.h"
#include "convert/ReaderError.h"
#include "convert/SourceFile.h"

#include <algorithm>

void CodedBytes::Prefetch(std::uint64_t from, std::uint64_t to) {
    if (from < start_ || to > start_ + held_)
        Fill(from, std::min(to, from + kWindow));
}

void CodedBytes::Fill(std::uint64_t from, std::uint64_t needed) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, length_ - from));
    std::uint8_t* into = window_.Reserve(kWindow);
    const long long got = file_.ReadAt(offset_ + from, size, into);
    // The layout was measured against the file; fewer bytes now means it shrank while being read.
    if (got < 0 || from + static_cast<std::uint64_t>(got) < needed)
        throw BitmapReadError{&kTextStreamRead};
    start_ = from;
    held_ = static_cast<std::size_t>(got);
}
