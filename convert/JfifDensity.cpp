// Pixels per metre into a JFIF density.
#include "convert/JfifDensity.h"

#include <cmath>
#include <optional>

namespace {

constexpr double kInchesPerMetre = 1 / 0.0254;
constexpr double kCentimetresPerMetre = 100;
constexpr double kWholeDpiTolerance = 0.01;
constexpr long kLargestDensity = 65535;

// The whole number of dots per inch that `pixelsPerMetre` is within 1%, if any.
std::optional<long> WholeDotsPerInch(std::uint32_t pixelsPerMetre) {
    const double dpi = pixelsPerMetre / kInchesPerMetre;
    const long whole = std::lround(dpi);
    // The tolerance is relative, so from 50 dpi up rounding alone stays within it and only coarse
    // resolutions can fail: 1000 pixels per metre is 25.4 dpi, 0.4 away from 25 where 0.25 is
    // allowed.
    if (whole < 1 || whole > kLargestDensity || std::fabs(dpi - whole) > kWholeDpiTolerance * whole)
        return std::nullopt;
    return whole;
}

std::optional<long> DotsPerCentimetre(std::uint32_t pixelsPerMetre) {
    // Takes the nearest whole number with no tolerance, as the last resort: 1000 gives 10, while
    // 49 rounds to 0 and yields no value.
    const long dpcm = std::lround(pixelsPerMetre / kCentimetresPerMetre);
    if (dpcm < 1 || dpcm > kLargestDensity)
        return std::nullopt;
    return dpcm;
}

}  // namespace

JfifDensity DensityFromResolution(std::uint32_t xPixelsPerMetre, std::uint32_t yPixelsPerMetre) {
    if (xPixelsPerMetre == 0 || yPixelsPerMetre == 0)
        return {};
    // One unit covers both axes, so a single axis that misses whole dpi sends both to centimetres.
    const auto xInch = WholeDotsPerInch(xPixelsPerMetre), yInch = WholeDotsPerInch(yPixelsPerMetre);
    if (xInch && yInch)
        return {JfifDensity::kPerInch, static_cast<std::uint16_t>(*xInch), static_cast<std::uint16_t>(*yInch)};
    const auto xCm = DotsPerCentimetre(xPixelsPerMetre), yCm = DotsPerCentimetre(yPixelsPerMetre);
    if (xCm && yCm)
        return {JfifDensity::kPerCentimetre, static_cast<std::uint16_t>(*xCm), static_cast<std::uint16_t>(*yCm)};
    return {};
}
