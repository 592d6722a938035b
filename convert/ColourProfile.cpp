// The bitmap's colour profile: embedded ones checked and read, calibrated ones built with Little CMS.
#include "convert/ColourProfile.h"

#include "convert/SourceFile.h"

#include <cmath>
#include <cstring>
#include <lcms2.h>

namespace {

// LCS_CALIBRATED_RGB; the header's other types ('sRGB', 'Win ') name what a JPEG without a
// profile is taken to be anyway.
constexpr std::uint32_t kCalibrated = 0;

// An ICC profile's own header: its size (big-endian) first, its signature 'acsp' at 36.
constexpr std::uint32_t kIccHeaderBytes = 128;
constexpr std::size_t kIccSignatureAt = 36;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool AllZero(const ColourSpace& c) {
    for (std::int32_t e : c.endpoints)
        if (e != 0)
            return false;
    for (std::uint32_t g : c.gammas)
        if (g != 0)
            return false;
    return true;
}

ProfileNote ReadEmbedded(const SourceFile& file, const ColourSpace& c, std::vector<std::uint8_t>& profile) {
    if (c.profileOffset >= file.size())
        return ProfileNote::Outside;
    if (c.profileSize > kMaxProfileBytes)
        return ProfileNote::TooLarge;
    if (c.profileSize < kIccHeaderBytes)
        return ProfileNote::NotIcc;
    if (c.profileSize > file.size() - c.profileOffset)
        return ProfileNote::CutShort;
    profile.resize(c.profileSize);
    // A file that shrank since it was opened, or would not be read, ends the profile early too.
    if (file.ReadAt(c.profileOffset, profile.size(), profile.data()) != static_cast<long long>(profile.size())) {
        profile.clear();
        return ProfileNote::CutShort;
    }
    if (BigEndian32(profile.data()) != c.profileSize || std::memcmp(profile.data() + kIccSignatureAt, "acsp", 4) != 0) {
        profile.clear();
        return ProfileNote::NotIcc;
    }
    return ProfileNote::Carried;
}

// The header's rendering intents (LCS_GM_*) as ICC's.
cmsUInt32Number IccIntent(std::uint32_t headerIntent) {
    switch (headerIntent) {
    case 1: return INTENT_SATURATION;             // LCS_GM_BUSINESS
    case 2: return INTENT_RELATIVE_COLORIMETRIC;  // LCS_GM_GRAPHICS
    case 8: return INTENT_ABSOLUTE_COLORIMETRIC;  // LCS_GM_ABS_COLORIMETRIC
    default: return INTENT_PERCEPTUAL;            // LCS_GM_IMAGES, and what a header leaves empty
    }
}

// The tone curves, primaries and white point together, freed on every way out.
struct CalibratedParts {
    cmsToneCurve* curves[3] = {};
    cmsHPROFILE profile = nullptr;
    ~CalibratedParts() {
        if (profile)
            cmsCloseProfile(profile);
        for (cmsToneCurve* curve : curves)
            if (curve)
                cmsFreeToneCurve(curve);
    }
};

// The header gives each primary's colour at full strength; their sum is the white the picture's
// white shows, so the profile's white point is that sum (Little CMS adapts it to D50).
ProfileNote BuildCalibrated(const ColourSpace& c, std::vector<std::uint8_t>& profile) {
    cmsCIEXYZ primaries[3];
    cmsCIEXYZ white{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        primaries[i] = {c.endpoints[3 * i] / 1073741824.0, c.endpoints[3 * i + 1] / 1073741824.0,
                        c.endpoints[3 * i + 2] / 1073741824.0};
        if (primaries[i].X < 0 || primaries[i].Y < 0 || primaries[i].Z < 0 ||
            primaries[i].X + primaries[i].Y + primaries[i].Z <= 0)
            return ProfileNote::Unusable;
        white.X += primaries[i].X;
        white.Y += primaries[i].Y;
        white.Z += primaries[i].Z;
    }
    cmsCIExyYTRIPLE xyPrimaries;
    cmsXYZ2xyY(&xyPrimaries.Red, &primaries[0]);
    cmsXYZ2xyY(&xyPrimaries.Green, &primaries[1]);
    cmsXYZ2xyY(&xyPrimaries.Blue, &primaries[2]);
    cmsCIExyY whitePoint;
    cmsXYZ2xyY(&whitePoint, &white);
    whitePoint.Y = 1.0;

    CalibratedParts parts;
    for (int i = 0; i < 3; ++i) {
        const double gamma = c.gammas[i] / 65536.0;
        // A gamma of 0 flattens every colour to full strength; past 10 nothing real is described.
        if (!(gamma > 0.05 && gamma < 10.0))
            return ProfileNote::Unusable;
        parts.curves[i] = cmsBuildGamma(nullptr, gamma);
        if (!parts.curves[i])
            return ProfileNote::Unusable;
    }
    // Null when the primaries cannot be told apart (the matrix has no inverse).
    parts.profile = cmsCreateRGBProfile(&whitePoint, &xyPrimaries, parts.curves);
    if (!parts.profile)
        return ProfileNote::Unusable;
    cmsSetHeaderRenderingIntent(parts.profile, IccIntent(c.intent));
    cmsUInt32Number bytes = 0;
    if (!cmsSaveProfileToMem(parts.profile, nullptr, &bytes) || bytes == 0 || bytes > kMaxProfileBytes)
        return ProfileNote::Unusable;
    profile.resize(bytes);
    if (!cmsSaveProfileToMem(parts.profile, profile.data(), &bytes)) {
        profile.clear();
        return ProfileNote::Unusable;
    }
    profile.resize(bytes);
    return ProfileNote::Built;
}

}  // namespace

bool ProfileLeftOut(ProfileNote note) {
    switch (note) {
    case ProfileNote::None:
    case ProfileNote::Carried:
    case ProfileNote::Built:
    case ProfileNote::Stripped: return false;
    case ProfileNote::CutShort:
    case ProfileNote::Outside:
    case ProfileNote::TooLarge:
    case ProfileNote::NotIcc:
    case ProfileNote::Linked:
    case ProfileNote::Unusable: break;
    }
    return true;
}

bool DescribesColours(const ColourSpace& colours) {
    if (colours.embedded || colours.linked)
        return true;
    return colours.type == kCalibrated && !AllZero(colours);
}

ProfileNote TakeColourProfile(const SourceFile& file, const ColourSpace& colours, std::vector<std::uint8_t>& profile) {
    profile.clear();
    if (!DescribesColours(colours))
        return ProfileNote::None;  // sRGB and the system's default are what a JPEG means without one
    if (colours.linked)
        return ProfileNote::Linked;
    if (colours.embedded)
        return ReadEmbedded(file, colours, profile);
    return BuildCalibrated(colours, profile);
}
