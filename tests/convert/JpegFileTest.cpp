// The JPEG file itself: its segments and quantisation tables at the qualities that matter, byte
// identity with libjpeg's own encoding, and the colours that come out of it.
#include "tests/convert/ConvertFixture.h"

#include "convert/SingleConversion.h"
#include "tests/support/TestSupport.h"

using bmp::Picture;
using bmp::Rgb;

namespace {

// Works out the expected table apart from the encoder, with libjpeg's quality rule in integer
// arithmetic. At quality 80 the scale is 40 percent, so a base of 16 gives (640 + 50) / 100 = 6.
// The clamp keeps divisors from reaching 0 at quality 100 and holds entries to the 8 bits of a
// baseline table. Quality must be at least 1, as 0 would divide by zero.
std::array<std::uint16_t, 64> Scaled(const std::array<std::uint16_t, 64>& base, int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<std::uint16_t, 64> table{};
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<std::uint16_t>(std::clamp((base[i] * scale + 50) / 100, 1, 255));
    return table;
}

// Takes ints so that characters and numbers can stand in one list without narrowing errors; each
// value must fit in a byte.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

class Qualities : public ::testing::TestWithParam<int> {};

TEST_P(Qualities, WriteTheProgramsSegmentsAndTables) {
    const int quality = GetParam();
    const Picture picture = bmp::Pattern(37, 21);
    const std::vector<std::uint8_t> file = ConvertToBytes(bmp::Build(bmp::Bitmap24(picture)), quality);
    // Byte identity comes first; the checks after it spell out what those bytes have to contain,
    // so they also hold the reference itself to account.
    ASSERT_EQ(file, jpeg::Reference(picture, quality));

    const std::vector<jpeg::Segment> s = jpeg::Segments(file);
    // In order: start of image, JFIF header, two quantisation tables, baseline frame, four Huffman
    // tables, scan, end of image.
    const std::vector<int> expectedMarkers = {0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
    std::vector<int> markers;
    for (const auto& segment : s)
        markers.push_back(segment.marker);
    // Has to be an ASSERT: everything below picks segments by fixed index, which is only valid
    // once this order is confirmed.
    ASSERT_EQ(markers, expectedMarkers);

    // JFIF 1.01, no unit, density 1:1, no thumbnail.
    EXPECT_EQ(s[1].length, 16);
    EXPECT_EQ(s[1].payload, Bytes({'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));

    // A length counts its own two bytes: 2 + 1 for precision and table number + 64 entries = 67.
    // The first payload byte equals t only when the precision is 8 bits.
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(s[2 + t].length, 67);
        EXPECT_EQ(s[2 + t].payload[0], t);
    }
    EXPECT_EQ(jpeg::QuantTable(s[2]), Scaled(jpeg::kAnnexKLuminance, quality));
    EXPECT_EQ(jpeg::QuantTable(s[3]), Scaled(jpeg::kAnnexKChrominance, quality));

    // Baseline, 8 bits, 21 x 37, Y sampled 2x2 on table 0, Cb and Cr 1x1 on table 1.
    EXPECT_EQ(s[4].length, 17);
    EXPECT_EQ(s[4].payload, Bytes({8, 0, 21, 0, 37, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

    // The high digit is the class (0 for DC, 1 for AC) and the low digit the table number. Lengths
    // are 2 + 1 + 16 code counts + the symbols: 12 for DC makes 31, 162 for AC makes 181.
    const int tableIds[4] = {0x00, 0x10, 0x01, 0x11};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(s[5 + t].payload[0], tableIds[t]);
        EXPECT_EQ(s[5 + t].length, (tableIds[t] & 0x10) ? 181 : 31);
    }

    EXPECT_EQ(s[9].length, 12);
    // Y uses DC and AC table 0, Cb and Cr table 1; the closing 0, 63, 0 says that one scan carries
    // all coefficients at full precision.
    EXPECT_EQ(s[9].payload, Bytes({3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

// 49 and 50 sit on either side of the branch in Scaled (5000 / 49 = 102 and 200 - 100 = 100); 1
// and 100 reach its two clamps.
INSTANTIATE_TEST_SUITE_P(Program, Qualities, ::testing::Values(1, 50, 80, 100, 2, 49, 99));

// Uses fixed numbers instead of Scaled, so a mistake in that helper cannot hide here.
TEST(QuantisationTables, FollowTheWorkedExamples) {
    const Picture picture = bmp::Pattern(8, 8);
    auto tables = [&](int quality) {
        const auto s = jpeg::Segments(ConvertToBytes(bmp::Build(bmp::Bitmap24(picture)), quality));
        return std::make_pair(jpeg::QuantTable(s[2]), jpeg::QuantTable(s[3]));
    };
    const auto [lum50, chrom50] = tables(50);
    EXPECT_EQ(lum50, jpeg::kAnnexKLuminance);
    EXPECT_EQ(chrom50, jpeg::kAnnexKChrominance);

    const auto [lum100, chrom100] = tables(100);
    const auto [lum1, chrom1] = tables(1);
    // At quality 100 the scale is 0 and each entry is lifted to 1. At quality 1 it is 5000, fifty
    // times the base, and even the smallest base entry, 10, passes 255.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(lum100[i], 1);
        EXPECT_EQ(chrom100[i], 1);
        EXPECT_EQ(lum1[i], 255);
        EXPECT_EQ(chrom1[i], 255);
    }

    const auto [lum80, chrom80] = tables(80);
    // The first row of each table at 40 percent, fractions dropped: 61 gives (2440 + 50) / 100 =
    // 24, and 99 gives 40.
    const std::uint16_t lumRow[8] = {6, 4, 4, 6, 10, 16, 20, 24};
    const std::uint16_t chromRow[8] = {7, 7, 10, 19, 40, 40, 40, 40};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lum80[i], lumRow[i]);
        EXPECT_EQ(chrom80[i], chromRow[i]);
    }
}

// The 901-pixel rows are not a multiple of four bytes, so padding is covered in both directions
// too. Two failed conversions would compare equal as empty vectors, but ConvertToBytes has failed
// the test by then.
TEST(RowOrder, TopDownAndBottomUpGiveIdenticalFiles) {
    const Picture picture = bmp::Pattern(1200, 333);
    EXPECT_EQ(ConvertToBytes(bmp::Build(bmp::Bitmap24(picture, true)), 80),
              ConvertToBytes(bmp::Build(bmp::Bitmap24(picture, false)), 80));
    const auto index = [](std::uint32_t x, std::uint32_t y) { return (x ^ y) & 0xFF; };
    EXPECT_EQ(ConvertToBytes(bmp::Build(bmp::BitmapIndexed(901, 257, 8, bmp::GreyPalette(256), index, true)), 80),
              ConvertToBytes(bmp::Build(bmp::BitmapIndexed(901, 257, 8, bmp::GreyPalette(256), index, false)), 80));
}

// Flat colours in whole 16x16 blocks come back within a small rounding error, so the colours can
// be checked on the decoded picture itself, independently of any reference encoding.
TEST(Colours, StayWhatTheBitmapShows) {
    struct Case {
        const char* name;
        Rgb colour;
    };
    // Red and blue would expose swapped channels; orange has three different values, so any mix-up
    // of channels shows.
    for (const Case& c : {Case{"red", {255, 0, 0}}, Case{"blue", {0, 0, 255}}, Case{"green", {0, 255, 0}},
                          Case{"orange", {250, 140, 20}}}) {
        SCOPED_TRACE(c.name);
        const Picture picture(32, 16, c.colour);
        const auto decoded = jpeg::Decode(ConvertToBytes(bmp::Build(bmp::Bitmap24(picture)), 100));
        EXPECT_TRUE(LooksLike(decoded, picture, 2));
        const auto decoded32 = jpeg::Decode(ConvertToBytes(bmp::Build(bmp::Bitmap32(picture)), 100));
        EXPECT_TRUE(LooksLike(decoded32, picture, 2));
    }
}

TEST(Colours, OneBitPicturesUseTheirTwoTableColours) {
    const std::vector<Rgb> palette = {{200, 30, 60}, {20, 90, 220}};
    // The colour changes at x = 16, on the edge of a 16x16 block. Anywhere inside a block, the
    // halved chroma would blend the two colours and exceed the tolerance.
    const auto index = [](std::uint32_t x, std::uint32_t) { return x < 16 ? 0u : 1u; };
    const auto decoded = jpeg::Decode(ConvertToBytes(bmp::Build(bmp::BitmapIndexed(32, 16, 1, palette, index)), 100));
    Picture expected(32, 16);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            expected.at(x, y) = palette[index(x, y)];
    EXPECT_TRUE(LooksLike(decoded, expected, 3));
}

TEST(Colours, GreyPaletteGivesThreeComponentsWithNeutralChroma) {
    const auto index = [](std::uint32_t x, std::uint32_t y) { return (x * 9 + y * 5) & 0xFF; };
    const auto file = ConvertToBytes(bmp::Build(bmp::BitmapIndexed(40, 24, 8, bmp::GreyPalette(256), index)), 80);
    // `true` keeps the samples as Y, Cb, Cr instead of RGB. Equal red, green and blue give chroma
    // of exactly 128, which leaves only zero coefficients, so quantisation cannot shift it and no
    // tolerance is needed.
    const auto ycc = jpeg::Decode(file, true);
    EXPECT_EQ(ycc.components, 3);
    for (std::size_t i = 0; i < ycc.samples.size(); i += 3) {
        ASSERT_EQ(ycc.samples[i + 1], 128) << "Cb at pixel " << i / 3;
        ASSERT_EQ(ycc.samples[i + 2], 128) << "Cr at pixel " << i / 3;
    }
}

// The encoder fills the rest of the 16x16 block by repeating the edge pixel, so the block is flat
// and the colour survives within 2.
TEST(Sizes, OnePixelGivesAValidOnePixelFile) {
    const Picture picture(1, 1, Rgb{10, 200, 30});
    const auto decoded = jpeg::Decode(ConvertToBytes(bmp::Build(bmp::Bitmap24(picture)), 100));
    EXPECT_EQ(decoded.width, 1u);
    EXPECT_EQ(decoded.height, 1u);
    EXPECT_TRUE(LooksLike(decoded, picture, 2));
}

// One converter over files of every kind and size, in an order where each one's buffers are
// left dirty by a different kind: every file must come out as it does from a fresh converter.
TEST(Reuse, BuffersCarryNothingFromOneFileToTheNext) {
    // Stays below 16 because the run-length and the 4-bit bitmap share it, and both have 16
    // palette entries.
    const auto index = [](std::uint32_t x, std::uint32_t y) { return (x / 5 + y) % 16; };
    const std::vector<std::vector<std::uint8_t>> bitmaps = [&] {
        std::vector<std::vector<std::uint8_t>> b;
        b.push_back(bmp::Build(bmp::Bitmap24(bmp::Pattern(900, 300))));
        bmp::Fields rle;
        rle.width = 301;
        rle.height = 70;
        rle.bitCount = 8;
        rle.compression = bmp::kCompressionRle8;
        rle.palette = bmp::GreyPalette(16);
        rle.colorsUsed = 16;
        rle.pixels = bmp::EncodeRle8(301, 70, index);
        b.push_back(bmp::Build(rle));
        bmp::Fields cut = bmp::BitmapIndexed(200, 50, 4, bmp::GreyPalette(16), index);
        // 200 pixels of 4 bits make 100-byte rows, 5000 bytes in all; the 1666 kept end inside the
        // 17th row, so the rest of the picture has no data to overwrite what an earlier file left.
        cut.pixels.resize(cut.pixels.size() / 3);
        b.push_back(bmp::Build(cut));
        b.push_back(bmp::Build(bmp::Bitmap32(bmp::Pattern(640, 480), true, 0x77)));
        // The smallest comes last, after buffers have been used for far larger pictures.
        b.push_back(bmp::Build(bmp::Bitmap24(bmp::Pattern(7, 3))));
        return b;
    }();

    TempDir dir;
    // Must stay outside the loop; a converter made for each file would leave nothing to carry
    // over.
    JpegConverter converter;
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        const std::string source = dir.file("picture" + std::to_string(i) + ".bmp");
        bmp::WriteFile(source, bitmaps[i]);
        // The result is not checked here; the byte comparison below decides. Numbered names keep
        // each output apart from the earlier ones.
        ConvertBmpToJpeg(converter, source, dir.str(), 75);
        EXPECT_EQ(bmp::ReadFile(dir.file("picture" + std::to_string(i) + ".jpg")), ConvertToBytes(bitmaps[i], 75));
    }
}

}  // namespace
