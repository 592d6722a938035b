// Test profiles made with Little CMS.
#include "tests/support/IccProfiles.h"

#include <cmath>
#include <lcms2.h>
#include <stdexcept>

namespace icc {

// Holds two sample colour spaces and converts an RgbSpace into the two forms a bitmap can carry: a
// whole ICC profile, built and serialised by Little CMS, or the fixed-point end points and gammas
// of a header. Both start from the same numbers, so their results can be compared.
const RgbSpace kAdobeLike{{0.5767, 0.2974, 0.0270},
                          {0.1856, 0.6273, 0.0707},
                          {0.1882, 0.0753, 0.9911},
                          {563.0 / 256, 563.0 / 256, 563.0 / 256}};
const RgbSpace kUnevenD50{
    {0.7977, 0.2880, 0.0000}, {0.1352, 0.7119, 0.0000}, {0.0313, 0.0001, 0.8249}, {1.8, 2.2, 2.4}};

namespace {

cmsCIExyY ToxyY(const std::array<double, 3>& xyz) {
    const cmsCIEXYZ in{xyz[0], xyz[1], xyz[2]};
    cmsCIExyY out;
    cmsXYZ2xyY(&out, &in);
    return out;
}

}  // namespace

std::vector<std::uint8_t> MatrixProfile(const RgbSpace& space) {
    cmsCIExyY white = ToxyY(space.White());
    // Only the white's chromaticity matters here, so its luminance is set to exactly 1 whatever
    // the primaries add up to.
    white.Y = 1.0;
    cmsCIExyYTRIPLE primaries{ToxyY(space.red), ToxyY(space.green), ToxyY(space.blue)};
    cmsToneCurve* curves[3];
    for (int i = 0; i < 3; ++i)
        curves[i] = cmsBuildGamma(nullptr, space.gammas[i]);
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The profile keeps its own copies of the curves.
    for (cmsToneCurve* curve : curves)
        cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    std::vector<std::uint8_t> bytes;
    // The first call, without a buffer, only reports the size; the second fills the buffer.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    if (profile)
        cmsCloseProfile(profile);
    if (bytes.empty())
        throw std::runtime_error("Little CMS made no profile");
    return bytes;
}

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> profile, std::uint32_t size) {
    // The size must be at least 4 and no less than the profile's length, or data is cut off.
    profile.resize(size, 0);
    for (int i = 0; i < 4; ++i)
        profile[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    return profile;
}

std::array<std::int32_t, 9> HeaderEndpoints(const RgbSpace& space) {
    std::array<std::int32_t, 9> fixed{};
    const std::array<double, 3>* primaries[3] = {&space.red, &space.green, &space.blue};
    // A value of 1.0 becomes 1 << 30, and green's Y lands at index 4.
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c)
            fixed[3 * p + c] = static_cast<std::int32_t>(std::lround((*primaries[p])[c] * (1 << 30)));
    return fixed;
}

std::array<std::uint32_t, 3> HeaderGammas(const RgbSpace& space) {
    std::array<std::uint32_t, 3> fixed{};
    for (int i = 0; i < 3; ++i)
        fixed[i] = static_cast<std::uint32_t>(std::lround(space.gammas[i] * 65536));
    return fixed;
}

}  // namespace icc
