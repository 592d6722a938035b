// ICC profiles made with Little CMS for tests and the fuzzer's seeds, and the calibrated colours of
// a bitmap header written from the same numbers, so nothing binary is committed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace icc {

// A colour space by its primaries and white as CIE XYZ (white Y = 1) and one gamma per channel.
struct RgbSpace {
    std::array<double, 3> red, green, blue;  // X, Y, Z of each primary at full strength
    std::array<double, 3> gammas;

    std::array<double, 3> White() const {
        return {red[0] + green[0] + blue[0], red[1] + green[1] + blue[1], red[2] + green[2] + blue[2]};
    }
};

// Adobe RGB (1998): a wide gamut (its green well beyond sRGB's) under D65, gamma 563/256.
extern const RgbSpace kAdobeLike;
// A space with a D50 white, ProPhoto-like primaries and a different gamma in each channel.
extern const RgbSpace kUnevenD50;

// A matrix-and-curves profile of `space`, as Little CMS saves it (a few hundred bytes).
std::vector<std::uint8_t> MatrixProfile(const RgbSpace& space);

// `profile` grown to `size` bytes with zeros at its end, its own size field saying so: still an
// ICC profile to any reader, of an exact length.
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> profile, std::uint32_t size);

// `space` as a bitmap header's end points (2.30 fixed point, red, green, blue) and gammas (16.16).
std::array<std::int32_t, 9> HeaderEndpoints(const RgbSpace& space);
std::array<std::uint32_t, 3> HeaderGammas(const RgbSpace& space);

}  // namespace icc
