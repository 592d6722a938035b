// The print size a JFIF header states: a bitmap's resolution in pixels per metre turned into the
// header's density unit and values.
#pragma once

#include <cstdint>

struct JfifDensity {
    static constexpr std::uint8_t kNoUnit = 0;  // the values give the pixels' aspect ratio only
    static constexpr std::uint8_t kPerInch = 1;
    static constexpr std::uint8_t kPerCentimetre = 2;

    std::uint8_t unit = kNoUnit;
    std::uint16_t x = 1;
    std::uint16_t y = 1;

    friend bool operator==(const JfifDensity&, const JfifDensity&) = default;
};

// Dots per inch when both resolutions are a whole number of dots per inch within 1% (11811 pixels
// per metre is 300 dpi), otherwise dots per centimetre; X and Y each keep their own value, so a
// 200 x 100 dpi fax states its unequal pixels. "No unit, 1:1" when either is 0 (the bitmap gives
// no resolution) or a value does not fit the header's 16 bits (or rounds to 0 dots per cm).
JfifDensity DensityFromResolution(std::uint32_t xPixelsPerMetre, std::uint32_t yPixelsPerMetre);
