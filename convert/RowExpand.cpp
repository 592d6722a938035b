// The pixel loops, one per stored encoding.
#include "convert/RowExpand.h"

#include <bit>
#include <cstring>

namespace {

inline void PutColour(const Palette& palette, unsigned index, std::uint8_t* out) {
    std::memcpy(out, palette[index], 4);  // the fourth byte is overwritten by the next pixel
}

// Call it after the pixel loop: the last palette colour spills one byte into the next pixel. With
// valid = 2, pixel 1 covers bytes 3 to 6, and clearing starts at byte 6. When from equals width
// nothing is cleared, and the spill lands in the row's spare byte.
inline void Blacken(std::uint8_t* out, std::uint32_t from, std::uint32_t width) {
    if (from < width)
        std::memset(out + static_cast<std::size_t>(from) * 3, 0, static_cast<std::size_t>(width - from) * 3);
}

// The index stays below 256 because PrepareChannel picks a shift that leaves at most eight bits. A
// zero mask gives index 0, whose entry is 0.
inline std::uint8_t Channel(std::uint32_t pixel, const MaskedChannel& c) {
    return c.widen[(pixel & c.mask) >> c.shift];
}

MaskedChannel PrepareChannel(std::uint32_t mask) {
    MaskedChannel c;
    if (mask == 0)
        return c;  // no bits: the channel is always 0
    const unsigned low = static_cast<unsigned>(std::countr_zero(mask));
    // Counts from the lowest set bit to the highest, gaps included. Mask 0xF800 gives low = 11 and
    // bits = 5.
    const unsigned bits = static_cast<unsigned>(std::bit_width(mask >> low));
    c.mask = mask;
    // For mask 0x3FF00000, low is 20 and bits is 10, so the shift becomes 22 and the two lowest
    // bits drop out.
    if (bits > 8) {
        // Wider than a byte: keep the top eight bits, which then map to themselves.
        c.shift = low + bits - 8;
        for (unsigned v = 0; v < 256; ++v)
            c.widen[v] = static_cast<std::uint8_t>(v);
    } else {
        c.shift = low;
        for (unsigned v = 0; v < (1u << bits); ++v)
            c.widen[v] = WidenChannel(v, bits);
    }
    return c;
}

}  // namespace

void ExpandIndexed1(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const Palette& palette,
                    std::uint8_t* out) {
    // The leftmost pixel is the highest bit: x = 10 takes row[1] shifted down by 5.
    for (std::uint32_t x = 0; x < valid; ++x)
        PutColour(palette, (row[x >> 3] >> (7 - (x & 7))) & 1, out + x * 3);
    Blacken(out, valid, width);
}

void ExpandIndexed4(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const Palette& palette,
                    std::uint8_t* out) {
    for (std::uint32_t x = 0; x < valid; ++x)
        PutColour(palette, (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4, out + x * 3);
    Blacken(out, valid, width);
}

void ExpandIndexed8(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const Palette& palette,
                    std::uint8_t* out) {
    for (std::uint32_t x = 0; x < valid; ++x)
        PutColour(palette, row[x], out + x * 3);
    Blacken(out, valid, width);
}

std::uint8_t WidenChannel(std::uint32_t value, unsigned bits) {
    // Without this return the loop below would never end, since filled would not advance.
    if (bits == 0)
        return 0;
    unsigned result = 0;
    // Each pass places a copy of the value below the previous one, and the last may be cut. For 5
    // bits, 16 gives 16 << 3 = 128, then 16 >> 2 = 4, together 132. The value must fit in its
    // bits, or the copies overlap.
    for (int filled = 0; filled < 8; filled += static_cast<int>(bits)) {
        const int shift = 8 - filled - static_cast<int>(bits);
        result |= shift >= 0 ? value << shift : value >> -shift;
    }
    return static_cast<std::uint8_t>(result);
}

MaskedChannels PrepareMasks(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask) {
    // The order must match the members of MaskedChannels, which are filled by position.
    return {PrepareChannel(redMask), PrepareChannel(greenMask), PrepareChannel(blueMask)};
}

void ExpandMasked16(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const MaskedChannels& masks,
                    std::uint8_t* out) {
    for (std::uint32_t x = 0; x < valid; ++x) {
        // Low byte first: bytes 0x00, 0xF8 make 0xF800.
        const std::uint32_t pixel = row[x * 2] | row[x * 2 + 1] << 8;
        out[x * 3] = Channel(pixel, masks.blue);
        out[x * 3 + 1] = Channel(pixel, masks.green);
        out[x * 3 + 2] = Channel(pixel, masks.red);
    }
    Blacken(out, valid, width);
}

void ExpandMasked32(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const MaskedChannels& masks,
                    std::uint8_t* out) {
    for (std::uint32_t x = 0; x < valid; ++x) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        // The top byte is widened to unsigned before its shift, because 0x80 or more moved up by
        // 24 would not fit a signed int.
        const std::uint32_t pixel = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        out[x * 3] = Channel(pixel, masks.blue);
        out[x * 3 + 1] = Channel(pixel, masks.green);
        out[x * 3 + 2] = Channel(pixel, masks.red);
    }
    Blacken(out, valid, width);
}
