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
    std::memcpy(out, palette[index], 4);  // the fourth byte is overwritten by the next pixel
}

}  // namespace

void RleDecoder::FindRows(RleRow* rows) {
    std::fill(rows, rows + height_, RleRow{});
    std::uint64_t y = 0;
    std::uint64_t begin = 0;
    std::uint32_t x = 0;
    while (y < height_) {
        const RowExit exit =
            fourBit_ ? Walk<true, false>(begin, x, nullptr, nullptr) : Walk<false, false>(begin, x, nullptr, nullptr);
        rows[y] = RleRow{begin, exit.offset, x};
        if (exit.end == RowEnd::DataEnded) {
            // Stream writers close the picture with an end-of-bitmap; bytes that stop before it
            // while pixels are still to come were cut off.
            cutShort_ = y + 1 < height_ || exit.x < width_;
            break;
        }
        if (exit.end == RowEnd::Finished)
            break;
        y += exit.rowsDown;
        begin = exit.offset;
        x = exit.x;
    }
}

void RleDecoder::DecodeRow(const RleRow& row, const Palette& palette, std::uint8_t* out) {
    if (row.begin == RleRow::kNone)
        return;
    if (fourBit_)
        Walk<true, true>(row.begin, row.x, &palette, out);
    else
        Walk<false, true>(row.begin, row.x, &palette, out);
}

template <bool kFourBit, bool kWrite>
RleDecoder::RowExit RleDecoder::Walk(std::uint64_t pos, std::uint32_t x, const Palette* palette, std::uint8_t* out) {
    const std::uint64_t end = coded_.length();
    for (;;) {
        if (end - pos < 2)
            return {RowEnd::DataEnded, end, x, 0};  // the data ends without an end-of-bitmap
        const std::uint8_t* command = coded_.At(pos, 2);
        const std::uint32_t count = command[0];
        const std::uint8_t value = command[1];
        pos += 2;
        const std::uint32_t room = width_ - x;  // x never passes the width
        if (count > 0) {
            // A run: `count` pixels of one index, or for 4 bits two indices taking turns.
            const std::uint32_t n = std::min(count, room);
            if constexpr (kWrite) {
                std::uint8_t* p = out + static_cast<std::size_t>(x) * 3;
                const unsigned first = kFourBit ? value >> 4 : value;
                const unsigned second = kFourBit ? value & 0x0F : value;
                for (std::uint32_t i = 0; i < n; ++i, p += 3)
                    Put(*palette, (i & 1) ? second : first, p);
            }
            x += n;
            continue;
        }
        switch (value) {
        case kEndOfLine: return {RowEnd::NextRow, pos, 0, 1};
        case kEndOfBitmap: return {RowEnd::Finished, pos, x, 0};
        case kDelta: {
            if (end - pos < 2)
                return {RowEnd::DataEnded, end, x, 0};
            const std::uint8_t* delta = coded_.At(pos, 2);
            const std::uint32_t right = delta[0];
            const std::uint32_t up = delta[1];
            pos += 2;
            x += std::min(right, width_ - x);
            if (up > 0)
                return {RowEnd::NextRow, pos, x, up};
            continue;
        }
        default: {
            // Absolute mode: `value` pixels given one by one, padded to a 16-bit boundary.
            const std::uint64_t bytes = kFourBit ? (value + 1u) / 2 : value;
            const std::uint64_t present = std::min<std::uint64_t>(bytes, end - pos);
            const std::uint32_t given =
                static_cast<std::uint32_t>(kFourBit ? std::min<std::uint64_t>(present * 2, value) : present);
            const std::uint32_t n = std::min(given, room);
            if constexpr (kWrite) {
                const std::uint8_t* in = coded_.At(pos, static_cast<std::size_t>(present));
                std::uint8_t* p = out + static_cast<std::size_t>(x) * 3;
                for (std::uint32_t i = 0; i < n; ++i, p += 3) {
                    if constexpr (kFourBit) {
                        const std::uint8_t byte = in[i / 2];
                        Put(*palette, (i & 1) ? byte & 0x0F : byte >> 4, p);
                    } else {
                        Put(*palette, in[i], p);
                    }
                }
            }
            x += n;
            if (present < bytes)
                return {RowEnd::DataEnded, end, x, 0};
            pos = std::min(pos + bytes + (bytes & 1), end);
            continue;
        }
        }
    }
}
