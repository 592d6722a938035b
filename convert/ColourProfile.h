// A bitmap's colours as its header describes them, ready for the JPEG to carry: an embedded ICC
// profile taken byte for byte, calibrated end points and gammas made into an equivalent profile,
// and, when neither can be had, why.
#pragma once

#include "convert/BitmapLayout.h"

#include <cstdint>
#include <vector>

class SourceFile;

// What became of the bitmap's colour description; it travels with the file's result.
enum class ProfileNote {
    None,      // the bitmap says nothing of its colours, or says sRGB or the system's default
    Carried,   // its embedded profile is in the JPEG, as it was
    Built,     // a profile made from its calibrated end points and gammas is in the JPEG
    Stripped,  // it had a description, and the profile was left out as asked
    // Left out, the picture converted all the same:
    CutShort,  // the file ends inside the embedded profile
    Outside,   // the embedded profile's offset lies past the file's end
    TooLarge,  // the embedded profile claims more than kMaxProfileBytes
    NotIcc,    // the bytes are no ICC profile: the size in its own header or its signature disagree
    Linked,    // the bitmap names another file for its profile, which is never opened
    Unusable,  // the calibrated end points or gammas describe no colour space
};

// Whether the profile was left out for a fault of the bitmap: the file's result says so.
bool ProfileLeftOut(ProfileNote note);

// The largest embedded profile taken. Scanner and camera profiles run from a few hundred bytes
// (matrix and curves) to a few hundred kilobytes (lookup tables); one that claims more is taken
// for a broken header rather than read into memory. 4 MiB, as the notes say.
inline constexpr std::uint32_t kMaxProfileBytes = 4u << 20;

// Whether `colours` describes anything beyond sRGB and the system's default. Version 4 headers
// written by programs that leave the colour fields empty (type calibrated, every value 0) do not.
bool DescribesColours(const ColourSpace& colours);

// The profile the JPEG is to carry for `colours` into `profile` (empty when there is none): the
// embedded one read through `file`'s bounded reads, its size checked before anything is
// allocated; or one built from calibrated end points. Never opens any other file.
ProfileNote TakeColourProfile(const SourceFile& file, const ColourSpace& colours, std::vector<std::uint8_t>& profile);
