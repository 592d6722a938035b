// Run-length decoding of 8- and 4-bit bitmaps.
#include "convert/RleDecoder.h"

#include <algorithm>
#include <cstring>

namespace {

// The second byte after a zero count.
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

inline void Put(const Palette& palette, unsigned index, std::uint8_t* out) {
    std::memcpy(out, palette[index], 3);
}

}  // namespace

void RleDecoder::FindRowStarts(RleRowStart* starts) const {
    std::fill(starts, starts + height_, RleRowStart{});
    std::uint64_t y = 0;
    RleRowStart at{0, 0};
    while (y < height_) {
        starts[y] = at;
        const RowExit exit = Walk(at.offset, at.x, nullptr, nullptr);
        if (exit.end == RowEnd::Finished)
            break;
        y += exit.rowsDown;
        at = RleRowStart{exit.offset, exit.x};
    }
}

void RleDecoder::DecodeRow(RleRowStart start, const Palette& palette, std::uint8_t* out) const {
    if (start.offset != RleRowStart::kNone)
        Walk(start.offset, start.x, &palette, out);
}

RleDecoder::RowExit RleDecoder::Walk(std::uint64_t pos, std::uint32_t x, const Palette* palette,
                                     std::uint8_t* out) const {
    const std::uint8_t* in = coded_;
    const std::uint64_t end = length_;
    for (;;) {
        if (end - pos < 2)
            return {RowEnd::Finished, pos, x, 0};  // the data ends without an end-of-bitmap
        const std::uint32_t count = in[pos];
        const std::uint8_t value = in[pos + 1];
        pos += 2;
        const std::uint32_t room = width_ - x;  // x never passes the width
        if (count > 0) {
            // A run: `count` pixels of one index, or for 4 bits two indices taking turns.
            const std::uint32_t n = std::min(count, room);
            if (out) {
                for (std::uint32_t i = 0; i < n; ++i) {
                    const unsigned index = !fourBit_ ? value : (i & 1) ? value & 0x0F : value >> 4;
                    Put(*palette, index, out + static_cast<std::size_t>(x + i) * 3);
                }
            }
            x += n;
            continue;
        }
        switch (value) {
        case kEndOfLine:
            return {RowEnd::NextRow, pos, 0, 1};
        case kEndOfBitmap:
            return {RowEnd::Finished, pos, x, 0};
        case kDelta: {
            if (end - pos < 2)
                return {RowEnd::Finished, pos, x, 0};
            const std::uint32_t right = in[pos];
            const std::uint32_t up = in[pos + 1];
            pos += 2;
            x += std::min(right, width_ - x);
            if (up > 0)
                return {RowEnd::NextRow, pos, x, up};
            continue;
        }
        default: {
            // Absolute mode: `value` pixels given one by one, padded to a 16-bit boundary.
            const std::uint64_t bytes = fourBit_ ? (value + 1u) / 2 : value;
            const std::uint64_t present = std::min<std::uint64_t>(bytes, end - pos);
            const std::uint32_t given = fourBit_ ? static_cast<std::uint32_t>(std::min<std::uint64_t>(present * 2, value))
                                                 : static_cast<std::uint32_t>(present);
            const std::uint32_t n = std::min(given, room);
            if (out) {
                for (std::uint32_t i = 0; i < n; ++i) {
                    const std::uint8_t byte = in[pos + (fourBit_ ? i / 2 : i)];
                    const unsigned index = !fourBit_ ? byte : (i & 1) ? byte & 0x0F : byte >> 4;
                    Put(*palette, index, out + static_cast<std::size_t>(x + i) * 3);
                }
            }
            x += n;
            if (present < bytes)
                return {RowEnd::Finished, end, x, 0};
            pos += bytes + (bytes & 1);
            if (pos > end)
                pos = end;
            continue;
        }
        }
    }
}
