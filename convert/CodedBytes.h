// The coded bytes of a run-length bitmap, read from the file through a window that follows the
// decoder, so that a large coded stream never sits in memory as a whole.
#pragma once

#include "convert/ReusableBuffer.h"

#include <cstddef>
#include <cstdint>

class SourceFile;

class CodedBytes {
public:
    // The window holds this much; any one request is far smaller (an absolute run is at most 256
    // bytes with its padding).
    static constexpr std::size_t kWindow = 256 * 1024;

    // `length` bytes starting at `offset` in `file`, which must hold them (a layout's dataLength).
    CodedBytes(const SourceFile& file, std::uint64_t offset, std::uint64_t length, ReusableBuffer& window)
        : file_(file), offset_(offset), length_(length), window_(window) {}

    std::uint64_t length() const { return length_; }

    // Bytes [at, at + count), read in when the window does not hold them. The caller keeps the
    // range inside length(). Raises the reader's error (BitmapReadError) when the file cannot be
    // read or has shrunk.
    const std::uint8_t* At(std::uint64_t at, std::size_t count) {
        if (at < start_ || at + count > start_ + held_)
            Fill(at, at + count);
        return window_.data() + (at - start_);
    }

    // Reads [from, to) ahead in one piece (as much of it as the window takes), for a stretch of
    // rows about to be decoded.
    void Prefetch(std::uint64_t from, std::uint64_t to);

private:
    void Fill(std::uint64_t from, std::uint64_t needed);

    const SourceFile& file_;
    std::uint64_t offset_;
    std::uint64_t length_;
    ReusableBuffer& window_;
    std::uint64_t start_ = 0;  // the window holds bytes [start_, start_ + held_)
    std::size_t held_ = 0;
};
