// The pixel loops: one stored row of each encoding into blue-green-red, one loop per encoding.
// Pixels past `valid` had no data in the file and come out black. Output rows need one byte of
// room past width * 3: palette colours are stored four bytes at a time.
#pragma once

#include <cstdint>

using Palette = std::uint8_t[256][4];

void ExpandIndexed1(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const Palette& palette,
                    std::uint8_t* out);
void ExpandIndexed4(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const Palette& palette,
                    std::uint8_t* out);
void ExpandIndexed8(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const Palette& palette,
                    std::uint8_t* out);

// One channel mask made ready for the loop: the masked bits, brought down by `shift` to at most
// eight bits, index `widen`, which stretches them to the full 0..255 by repeating the top bits.
struct MaskedChannel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint8_t widen[256] = {};
};

struct MaskedChannels {
    MaskedChannel red, green, blue;
};

MaskedChannels PrepareMasks(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);

// `bits` low bits of `value` stretched to 8 bits by repeating them from the top (5 bits: 31 -> 255).
std::uint8_t WidenChannel(std::uint32_t value, unsigned bits);

void ExpandMasked16(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const MaskedChannels& masks,
                    std::uint8_t* out);
void ExpandMasked32(const std::uint8_t* row, std::uint32_t width, std::uint32_t valid, const MaskedChannels& masks,
                    std::uint8_t* out);
