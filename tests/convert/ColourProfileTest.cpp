// A bitmap's colour profile in its JPEG: embedded profiles of every size carried byte for byte in
// ICC_PROFILE markers, calibrated colours made into a profile that shows them, and every profile
// that cannot be trusted left out with the file's note while the picture converts as it always did.
#include "convert/SingleConversion.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/IccProfiles.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <lcms2.h>
#include <string>
#include <vector>

namespace {

using bmp::Fields;

// The converter and the libjpeg reference are both given this quality; if the two differed, no
// byte comparison against the plain file could hold.
constexpr int kQuality = 80;
// A JPEG segment's length field counts at most 65535 bytes including its own two; the 12-byte
// identifier and the two bytes for number and count take 14 more, so 65535 - 2 - 14 = 65519.
constexpr std::uint32_t kMarkerLimit = 65519;  // profile bytes one ICC_PROFILE marker holds

const bmp::Picture& Picture() {
    // Built once and shared by reference, so the bitmaps and the reference JPEG are made from the
    // same pixels. At 19 pixels a 24-bit row is 57 bytes, which BMP pads to 60, so the row padding
    // is exercised too.
    static const bmp::Picture picture = bmp::Pattern(19, 13);
    return picture;
}

// The test picture in a version 5 header of `colourSpace`, with `profile` after the pixels.
Fields V5(std::uint32_t colourSpace, std::vector<std::uint8_t> profile = {}) {
    Fields fields = bmp::Bitmap24(Picture());
    fields.header = bmp::Header::V5;
    fields.colourSpace = colourSpace;
    fields.profile = std::move(profile);
    return fields;
}

// Colour space 0 is the header value for calibrated RGB, the one under which the end points and
// gammas count. Both are derived from `space`, which the caller can then hand to LargestDeltaE to
// check the result.
Fields Calibrated(const icc::RgbSpace& space, bmp::Header header = bmp::Header::V5) {
    Fields fields = V5(0);
    fields.header = header;
    fields.endpoints = icc::HeaderEndpoints(space);
    fields.gammas = icc::HeaderGammas(space);
    return fields;
}

// Counts APP2 segments by marker code alone, without looking for the ICC_PROFILE identifier, so an
// expected count of 0 means that the file has no APP2 segment of any kind.
int IccMarkers(const std::vector<std::uint8_t>& jpeg) {
    int count = 0;
    for (const jpeg::Segment& segment : jpeg::Segments(jpeg))
        count += segment.marker == 0xE2;
    return count;
}

// The colour the header describes for `rgb` (0 to 1), as CIE Lab under D50: each channel through
// its gamma, the end points mixed, the white made Y = 1 and brought to D50 by the Bradford
// transform, as ICC profiles see colours.
cmsCIELab HeaderColour(const icc::RgbSpace& space, const std::array<double, 3>& rgb) {
    const std::array<double, 3>* primaries[3] = {&space.red, &space.green, &space.blue};
    const std::array<double, 3> white = space.White();
    double xyz[3] = {};
    // Each channel is made linear by its own gamma and adds that share of its primary's XYZ. With
    // a gamma of 2.2, for example, 0.5 contributes about 0.22 of the primary.
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c)
            xyz[c] += std::pow(rgb[p], space.gammas[p]) * (*primaries[p])[c] / white[1];
    constexpr double kBradford[3][3] = {
        {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    constexpr double kBradfordInverse[3][3] = {
        {0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}};
    // Multiplies by the Bradford matrix to get cone responses. `v` and `out` must be different
    // arrays, since out[0] is written before v[0] is read for the next row.
    const auto cone = [&](const double(&v)[3], double(&out)[3]) {
        for (int r = 0; r < 3; ++r)
            out[r] = kBradford[r][0] * v[0] + kBradford[r][1] * v[1] + kBradford[r][2] * v[2];
    };
    // Divided by the same white[1] as the colour above, so the white and the colour are on one
    // scale when their cone responses are combined.
    const double sourceWhite[3] = {white[0] / white[1], 1.0, white[2] / white[1]};
    const double d50[3] = {0.9642, 1.0, 0.8249};
    double coneColour[3], coneSource[3], coneD50[3];
    cone(xyz, coneColour);
    cone(sourceWhite, coneSource);
    cone(d50, coneD50);
    // Scales each cone response by the ratio of the two whites. A space whose white is already D50
    // has ratios of 1, and its colours come through unchanged but for rounding.
    for (int i = 0; i < 3; ++i)
        coneColour[i] *= coneD50[i] / coneSource[i];
    cmsCIEXYZ adapted{};
    // Pointers to the three members let the matrix loop fill the struct by row index.
    double* out[3] = {&adapted.X, &adapted.Y, &adapted.Z};
    for (int r = 0; r < 3; ++r)
        *out[r] = kBradfordInverse[r][0] * coneColour[0] + kBradfordInverse[r][1] * coneColour[1] +
                  kBradfordInverse[r][2] * coneColour[2];
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &adapted);
    return lab;
}

// The largest CIE76 difference, over primaries, white, greys and mixtures, between what the
// JPEG's profile makes of a colour (Little CMS, relative colorimetric into D50 Lab) and what the
// header describes.
double LargestDeltaE(const std::vector<std::uint8_t>& profile, const icc::RgbSpace& space) {
    // Gives null for bytes Little CMS cannot open as a profile; the transform is then not
    // attempted and the starting value of `largest` is returned.
    cmsHPROFILE rgb = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform =
        rgb ? cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
    // Stays this large unless a transform could be made, so a missing or unreadable profile fails
    // the caller's limit instead of passing with a difference of 0.
    double largest = 1e9;
    if (transform) {
        largest = 0;
        const std::array<double, 3> colours[] = {{1, 0, 0},       {0, 1, 0},       {0, 0, 1},         {1, 1, 1},
                                                 {0.5, 0.5, 0.5}, {0.2, 0.7, 0.4}, {0.9, 0.35, 0.05}, {0.05, 0.1, 0.6}};
        for (const auto& colour : colours) {
            const double in[3] = {colour[0], colour[1], colour[2]};
            cmsCIELab through;
            cmsDoTransform(transform, in, &through, 1);
            cmsCIELab described = HeaderColour(space, colour);
            largest = std::max(largest, cmsDeltaE(&through, &described));
        }
        cmsDeleteTransform(transform);
    }
    if (rgb)
        cmsCloseProfile(rgb);
    cmsCloseProfile(lab);
    return largest;
}

// The members after `note` have defaults, so a case that expects libjpeg's own file can stop
// there. The test looks at `space` first, then at `carried`, and with neither set compares the
// whole file.
struct Case {
    const char* name;
    // Receives the test's directory so that a case can put other files there before the bitmap is
    // built.
    std::function<Fields(const TempDir&)> bitmap;
    ProfileNote note;
    // Carried: the bytes the JPEG must carry and in how many markers. Built: the space its
    // profile must show. Otherwise the JPEG is libjpeg's own for the picture.
    std::vector<std::uint8_t> carried = {};
    // Checked for every case, so the default of 0 also demands that no marker is written where no
    // profile is expected.
    int markers = 0;
    // Only points at the space, which must outlive the list of cases; the entries below use the
    // icc constants for that reason.
    const icc::RgbSpace* space = nullptr;
    ConversionOptions options = {};
};

std::vector<Case> Cases() {
    const std::vector<std::uint8_t> small = icc::MatrixProfile(icc::kAdobeLike);
    // The sizes sit on either side of the split: 65519 bytes fill one marker, 65520 need a second,
    // and 300000 / 65519 is about 4.6, so five.
    const std::vector<std::uint8_t> oneMarker = icc::Padded(small, kMarkerLimit);
    const std::vector<std::uint8_t> overOne = icc::Padded(small, kMarkerLimit + 1);
    const std::vector<std::uint8_t> several = icc::Padded(small, 300000);
    ConversionOptions strip;
    strip.stripProfile = true;
    // The profile is captured by value because the returned function runs after Cases() has ended
    // and its locals are gone. The [=] captures below serve the same purpose.
    const auto embedded = [](std::vector<std::uint8_t> profile) {
        return [profile](const TempDir&) { return V5(bmp::kProfileEmbedded, profile); };
    };
    return {
        {"small embedded profile", embedded(small), ProfileNote::Carried, small, 1},
        {"profile of exactly one marker", embedded(oneMarker), ProfileNote::Carried, oneMarker, 1},
        {"profile one byte over one marker", embedded(overOne), ProfileNote::Carried, overOne, 2},
        {"profile over several markers", embedded(several), ProfileNote::Carried, several, 5},
        {"sRGB", [](const TempDir&) { return V5(bmp::kSrgb); }, ProfileNote::None},
        {"Windows colour space", [](const TempDir&) { return V5(bmp::kWindowsColourSpace); }, ProfileNote::None},
        {"sRGB with a profile after the pixels", [=](const TempDir&) { return V5(bmp::kSrgb, small); },
         ProfileNote::None},
        {"version 4 header with empty colour fields",
         [](const TempDir&) {
             // Colour space 0 says calibrated, but no end points or gammas are filled in here.
             // That counts as no profile at all, None, unlike the Unusable cases below, whose
             // values are given but cannot work.
             Fields fields = V5(0);
             fields.header = bmp::Header::V4;
             return fields;
         },
         ProfileNote::None},
        {"linked profile, a real profile file it names",
         [=](const TempDir& dir) {
             // The named file exists and holds a good profile, so its absence from the JPEG shows
             // that the link is not followed, not that the file could not be found.
             bmp::WriteFile(dir.file("scanner.icc"), small);
             const std::string name = dir.file("scanner.icc");
             std::vector<std::uint8_t> bytes(name.begin(), name.end());
             bytes.push_back(0);
             return V5(bmp::kProfileLinked, bytes);
         },
         ProfileNote::Linked},
        {"profile cut short by the file's end",
         [=](const TempDir&) {
             // The last 100 bytes are dropped while the header still claims the full size, so the
             // claimed range ends beyond the bytes given.
             Fields fields = V5(bmp::kProfileEmbedded, std::vector<std::uint8_t>(small.begin(), small.end() - 100));
             fields.profileSize = static_cast<std::uint32_t>(small.size());
             return fields;
         },
         ProfileNote::CutShort},
        {"profile offset past the file's end",
         [=](const TempDir&) {
             Fields fields = V5(bmp::kProfileEmbedded, small);
             // Only 16 below 2^31, so adding the profile's size goes past what a signed 32-bit
             // number can hold.
             fields.profileOffset = 0x7FFFFFF0;
             return fields;
         },
         ProfileNote::Outside},
        {"profile claiming more than the limit",
         [=](const TempDir&) {
             Fields fields = V5(bmp::kProfileEmbedded, small);
             // The claim is one byte over the limit while the file holds only the small profile.
             // The range therefore runs past the file's end as well, and the expected note
             // requires the size limit to take precedence over CutShort.
             fields.profileSize = kMaxProfileBytes + 1;
             return fields;
         },
         ProfileNote::TooLarge},
        {"profile whose own size field disagrees",
         [=](const TempDir&) {
             std::vector<std::uint8_t> bytes = small;
             bytes[2] ^= 1;  // the size field claims 256 bytes more or less than the bitmap gives
             return V5(bmp::kProfileEmbedded, bytes);
         },
         ProfileNote::NotIcc},
        {"profile without the acsp signature",
         [=](const TempDir&) {
             std::vector<std::uint8_t> bytes = small;
             // The signature fills bytes 36 to 39 of an ICC header. The length and the size field
             // stay right, so the signature is the only thing that can cause the rejection.
             bytes[36] = 'x';
             return V5(bmp::kProfileEmbedded, bytes);
         },
         ProfileNote::NotIcc},
        {"calibrated Adobe-like colours",
         [](const TempDir&) { return Calibrated(icc::kAdobeLike); },
         ProfileNote::Built,
         {},
         1,
         &icc::kAdobeLike},
        {"calibrated D50 colours, uneven gammas, version 4 header",
         [](const TempDir&) { return Calibrated(icc::kUnevenD50, bmp::Header::V4); },
         ProfileNote::Built,
         {},
         1,
         &icc::kUnevenD50},
        {"calibrated end points that are all one colour",
         [](const TempDir&) {
             icc::RgbSpace flat = icc::kAdobeLike;
             // With all three end points the same, every mixture has one chromaticity, and the
             // matrix from RGB to XYZ has no inverse.
             flat.green = flat.blue = flat.red;
             return Calibrated(flat);
         },
         ProfileNote::Unusable},
        {"calibrated gamma of zero",
         [](const TempDir&) {
             Fields fields = Calibrated(icc::kAdobeLike);
             // One bad channel of three is enough. A gamma of 0 would turn every input into 1, so
             // the curve could not tell any values apart.
             fields.gammas[1] = 0;
             return fields;
         },
         ProfileNote::Unusable},
        {"embedded profile stripped as asked", embedded(small), ProfileNote::Stripped, {}, 0, nullptr, strip},
        {"calibrated colours stripped as asked",
         [](const TempDir&) { return Calibrated(icc::kAdobeLike); },
         ProfileNote::Stripped,
         {},
         0,
         nullptr,
         strip},
    };
}

TEST(ColourProfile, EachBitmapGivesItsProfileOrTheNoteAndTheSamePicture) {
    const std::vector<std::uint8_t> plain = jpeg::Reference(Picture(), kQuality);
    JpegConverter converter;  // one for all: no profile may linger from one file into the next
    // The order matters for the shared converter: cases that carry a profile run before ones that
    // must give the plain file, so a leftover profile would show up there.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        bmp::WriteFile(dir.file("picture.bmp"), bmp::Build(c.bitmap(dir)));
        const ConversionResult result =
            ConvertTo(converter, dir.file("picture.bmp"), dir.file("picture.jpg"), kQuality, c.options);
        // Without a converted file the checks below have nothing to read, so this ends the whole
        // test, later cases included; the EXPECT checks let the loop go on.
        ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.message.In(Language::English);
        EXPECT_EQ(result.profile, c.note);
        const std::vector<std::uint8_t> written = bmp::ReadFile(dir.file("picture.jpg"));
        const std::vector<std::uint8_t> profile = jpeg::IccProfile(written);
        EXPECT_EQ(IccMarkers(written), c.markers);
        if (c.space) {
            // The profile is judged by the colours it yields, not by its bytes, and half a unit
            // leaves room for rounding in its fixed-point numbers.
            EXPECT_LT(LargestDeltaE(profile, *c.space), 0.5);
        } else if (!c.carried.empty()) {
            // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the
            // contents of both vectors.
            EXPECT_TRUE(profile == c.carried) << "carried " << profile.size() << " bytes of " << c.carried.size();
        } else {
            EXPECT_TRUE(written == plain) << "differs from libjpeg's own file";
        }
        // The markers change nothing of the picture.
        EXPECT_TRUE(jpeg::Decode(written).samples == jpeg::Decode(plain).samples);
    }
}

// The markers come after the JFIF header, numbered, and the rest of the file is libjpeg's own.
TEST(ColourProfile, MarkersFollowTheJfifHeaderAndLeaveTheRestAsItWas) {
    TempDir dir;
    // 70000 bytes need two markers: 65519 in the first and the remaining 4481 in the second.
    const std::vector<std::uint8_t> profile = icc::Padded(icc::MatrixProfile(icc::kAdobeLike), 70000);
    bmp::WriteFile(dir.file("picture.bmp"), bmp::Build(V5(bmp::kProfileEmbedded, profile)));
    JpegConverter converter;
    ASSERT_TRUE(ConvertTo(converter, dir.file("picture.bmp"), dir.file("picture.jpg"), kQuality).Written());
    const std::vector<jpeg::Segment> segments = jpeg::Segments(bmp::ReadFile(dir.file("picture.jpg")));
    const std::vector<jpeg::Segment> plain = jpeg::Segments(jpeg::Reference(Picture(), kQuality));
    // Exactly the two profile markers may be added. This has to hold before the loops below index
    // both lists with an offset of two.
    ASSERT_EQ(segments.size(), plain.size() + 2);
    EXPECT_EQ(segments[1].marker, 0xE0);
    for (int i = 0; i < 2; ++i) {
        const jpeg::Segment& app2 = segments[2 + i];
        ASSERT_EQ(app2.marker, 0xE2);
        // The length of 12 is given explicitly because the identifier includes its closing zero
        // byte, which a string made from the bare literal would leave out.
        EXPECT_EQ(std::string(app2.payload.begin(), app2.payload.begin() + 12), std::string("ICC_PROFILE\0", 12));
        EXPECT_EQ(app2.payload[12], i + 1);  // its number
        EXPECT_EQ(app2.payload[13], 2);      // of two
    }
    // Starts after the JFIF header at index 1. From there each plain segment must reappear two
    // places later, so plain[2] is compared with segments[4].
    for (std::size_t i = 2; i < plain.size(); ++i) {
        EXPECT_EQ(segments[i + 2].marker, plain[i].marker);
        EXPECT_TRUE(segments[i + 2].payload == plain[i].payload) << "segment " << i;
    }
}

}  // namespace
