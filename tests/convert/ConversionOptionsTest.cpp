// The conversion options: optimised tables and progressive files decode to the default file's
// pixels and are smaller on a photograph; the bitmap's resolution reaches the JFIF header; the
// source's dates reach the JPEG file; a picture too large to hold whole is refused cleanly.
#include "convert/ConvertMessages.h"
#include "convert/SingleConversion.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using bmp::Fields;
using bmp::Rgb;

constexpr int kQuality = 80;

// Converts `fields` written as "picture.bmp" into "picture.jpg" with `options`; fails the test
// when the conversion does not write the file.
std::vector<std::uint8_t> Convert(const Fields& fields, const ConversionOptions& options) {
    TempDir dir;
    bmp::WriteFile(dir.file("picture.bmp"), bmp::Build(fields));
    JpegConverter converter;
    const ConversionResult result =
        ConvertTo(converter, dir.file("picture.bmp"), dir.file("picture.jpg"), kQuality, options);
    EXPECT_TRUE(result.Written()) << result.message.In(Language::Japanese);
    return bmp::ReadFile(dir.file("picture.jpg"));
}

// The lengths of the DHT segments: the standard tables are 31 (DC) and 181 (AC) long.
std::vector<int> HuffmanLengths(const std::vector<std::uint8_t>& file) {
    std::vector<int> lengths;
    for (const jpeg::Segment& segment : jpeg::Segments(file))
        if (segment.marker == 0xC4)
            lengths.push_back(segment.length);
    return lengths;
}

// The bitmap forms the options are tried on, all of the same photograph-like picture.
struct Form {
    const char* name;
    Fields fields;
};

std::vector<Form> Forms() {
    const bmp::Picture photo = bmp::PhotoLike(83, 61);  // not a multiple of the 16-pixel blocks
    auto grey = [&](std::uint32_t x, std::uint32_t y) {
        const Rgb c = photo.at(x, y);
        return std::uint32_t((c.r * 3 + c.g * 6 + c.b) / 10);
    };
    Fields paletted = bmp::BitmapIndexed(83, 61, 8, bmp::GreyPalette(256), grey);
    Fields words16 = bmp::Bitmap24(photo);
    words16.bitCount = 16;
    words16.pixels = bmp::PackRows(83, 61, 16, false, [&](std::uint32_t x, std::uint32_t y) {
        const Rgb c = photo.at(x, y);
        return std::uint32_t(c.r >> 3) << 10 | std::uint32_t(c.g >> 3) << 5 | std::uint32_t(c.b >> 3);
    });
    Fields cutShort = bmp::Bitmap24(photo);
    cutShort.pixels.resize(cutShort.pixels.size() / 3 + 5);  // ends inside a row
    return {
        {"24-bit", bmp::Bitmap24(photo)},
        {"8-bit paletted", paletted},
        {"16-bit", words16},
        {"24-bit top-down", bmp::Bitmap24(photo, true)},
        {"24-bit cut short", cutShort},
    };
}

struct OptionSet {
    const char* name;
    ConversionOptions options;
};

const OptionSet kPixelKeepingSets[] = {
    {"--optimize", {.optimizeCoding = true}},
    {"--progressive", {.progressive = true}},
    {"--optimize --progressive", {.optimizeCoding = true, .progressive = true}},
    {"all four", {.optimizeCoding = true, .progressive = true, .keepDensity = true, .keepDates = true}},
};

TEST(ConversionOptions, KeepTheDefaultFilesPixelsOnEveryForm) {
    for (const Form& form : Forms()) {
        const std::vector<std::uint8_t> plain = Convert(form.fields, {});
        ASSERT_FALSE(plain.empty()) << form.name;
        const jpeg::Decoded plainPixels = jpeg::Decode(plain);
        for (const OptionSet& set : kPixelKeepingSets) {
            SCOPED_TRACE(std::string(form.name) + ", " + set.name);
            const std::vector<std::uint8_t> file = Convert(form.fields, set.options);
            ASSERT_FALSE(file.empty());
            EXPECT_NE(file, plain);
            const jpeg::Decoded pixels = jpeg::Decode(file);
            EXPECT_EQ(pixels.width, plainPixels.width);
            EXPECT_EQ(pixels.height, plainPixels.height);
            EXPECT_EQ(pixels.components, 3);
            EXPECT_TRUE(pixels.samples == plainPixels.samples) << "the decoded pixels differ";
            // What the file is made of: a progressive frame and several scans, or one baseline
            // scan whose tables are the picture's own.
            const std::vector<int> markers = jpeg::Markers(file);
            const auto count = [&](int marker) { return std::count(markers.begin(), markers.end(), marker); };
            if (set.options.progressive) {
                EXPECT_EQ(count(0xC2), 1);
                EXPECT_EQ(count(0xC0), 0);
                EXPECT_GT(count(0xDA), 1);
            } else {
                EXPECT_EQ(count(0xC0), 1);
                EXPECT_EQ(count(0xDA), 1);
                EXPECT_NE(HuffmanLengths(file), (std::vector<int>{31, 181, 31, 181}));
            }
        }
    }
}

TEST(ConversionOptions, MakeAPhotographsFileSmaller) {
    const Fields photo = bmp::Bitmap24(bmp::PhotoLike(320, 240, 7));
    const std::size_t plain = Convert(photo, {}).size();
    const std::size_t optimized = Convert(photo, {.optimizeCoding = true}).size();
    const std::size_t progressive = Convert(photo, {.progressive = true}).size();
    EXPECT_LT(optimized, plain);
    EXPECT_LT(progressive, plain);
    RecordProperty("bytes",
                   std::to_string(plain) + " " + std::to_string(optimized) + " " + std::to_string(progressive));
}

TEST(ConversionOptions, KeepDensityStatesTheBitmapsResolution) {
    const bmp::Picture picture = bmp::Pattern(9, 7);
    auto with = [&](std::uint32_t x, std::uint32_t y) {
        Fields f = bmp::Bitmap24(picture);
        f.xPixelsPerMetre = x;
        f.yPixelsPerMetre = y;
        return f;
    };
    Fields core = bmp::Bitmap24(picture);
    core.header = bmp::Header::Core;  // no resolution fields at all
    const struct {
        const char* name;
        Fields fields;
        jpeg::Density expected;
    } cases[] = {
        {"72 dpi", with(2835, 2835), {1, 72, 72}},
        {"96 dpi", with(3780, 3780), {1, 96, 96}},
        {"300 dpi", with(11811, 11811), {1, 300, 300}},
        {"600 dpi", with(23622, 23622), {1, 600, 600}},
        {"200 x 100 dpi fax", with(7874, 3937), {1, 200, 100}},
        {"25.4 dpi: 10 dots per cm", with(1000, 1000), {2, 10, 10}},
        {"no resolution", with(0, 0), {0, 1, 1}},
        {"one axis without", with(11811, 0), {0, 1, 1}},
        {"negative", with(0xFFFFD3ED, 0xFFFFD3ED), {0, 1, 1}},  // -11283
        {"core header", core, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const jpeg::Density kept = jpeg::DensityOf(Convert(c.fields, {.keepDensity = true}));
        EXPECT_EQ(kept, c.expected) << jpeg::ToString(kept);
        // Without the option the header stays "no unit, 1:1" whatever the bitmap says.
        EXPECT_EQ(jpeg::DensityOf(Convert(c.fields, {})), (jpeg::Density{0, 1, 1}));
    }
}

TEST(ConversionOptions, KeepDatesGivesTheJpegTheSourcesTimesAlsoOverAnEarlierFile) {
    TempDir dir;
    const std::string source = dir.file("scan.bmp"), target = dir.file("scan.jpg");
    bmp::WritePatternBitmap(source, 20, 10);
    // Odd nanoseconds, and an access time apart from the modification time.
    const FileTimes times{{1262304000, 123456789}, {946684800, 987654321}};
    SetTimes(source, times);

    JpegConverter converter;
    for (const char* round : {"new file", "replacing it"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ConvertTo(converter, source, target, kQuality, {.keepDates = true}).Written());
        EXPECT_EQ(TimesOf(target), times) << ToString(TimesOf(target));
    }
    // Reading the source for it left the source's own access time alone.
    EXPECT_EQ(TimesOf(source), times) << ToString(TimesOf(source));
    // Without the option the file has the date it was written.
    ASSERT_TRUE(ConvertTo(converter, source, target, kQuality).Written());
    EXPECT_GT(TimesOf(target).modified.tv_sec, times.modified.tv_sec + 3600);
}

TEST(ConversionOptions, APictureTooLargeToHoldWholeFailsWithTheBudgetsMessageAndLeavesNothing) {
    // 65500 x 65500 claimed in a few bytes: streamed, it converts (black below the data); with its
    // coefficients held whole it would take some 13 GB, more than the share of memory a converter
    // of its own may hold, and it is refused before the encoder starts.
    const long long memory = static_cast<long long>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    if (memory / 4 > 12'000'000'000LL)
        GTEST_SKIP() << "this machine has memory enough to hold the picture whole";
    Fields huge = bmp::Bitmap24(bmp::Pattern(2, 2));
    huge.width = 65500;
    huge.height = 65500;
    huge.pixels.assign(100, 0x80);
    TempDir dir;
    bmp::WriteFile(dir.file("huge.bmp"), bmp::Build(huge));
    JpegConverter converter;
    for (const OptionSet& set : {kPixelKeepingSets[0], kPixelKeepingSets[1]}) {
        SCOPED_TRACE(set.name);
        const ConversionResult result =
            ConvertTo(converter, dir.file("huge.bmp"), dir.file("huge.jpg"), kQuality, set.options);
        EXPECT_EQ(result.outcome, ConversionOutcome::Failed);
        EXPECT_EQ(result.message, Message(kTextBeyondMemoryBudget, MebibytesText(MachineMemoryShare())))
            << result.message.In(Language::Japanese);
        EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"huge.bmp"}));
    }
}

}  // namespace
