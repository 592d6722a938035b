// What the converter says became of a file: written whole, written with black where the pixel data
// ended, source gone, quality refused, or failed with the program's message.
#include "convert/SingleConversion.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using bmp::Fields;

// The palette is fixed at 16 greys, so the coded pixel values have to stay between 0 and 15. The
// coded bytes go in as given, which lets a test leave out an end-of-line or end-of-bitmap code.
Fields Rle8(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> coded) {
    Fields f;
    f.width = static_cast<std::int32_t>(width);
    f.height = static_cast<std::int32_t>(height);
    f.bitCount = 8;
    f.compression = bmp::kCompressionRle8;
    f.palette = bmp::GreyPalette(16);
    f.colorsUsed = 16;
    f.pixels = std::move(coded);
    return f;
}

// Keeps the first `keep` bytes of the stored pixel data, padding included, and leaves width and
// height alone, so the header still claims the whole picture. It works on its own copy of the
// fields.
Fields Cut(Fields f, std::size_t keep) {
    f.pixels.resize(keep);
    return f;
}

// Missing pixels change the outcome, not whether a picture is written: every case here ends with a
// file.
TEST(Outcome, TellsWholePicturesFromOnesWhoseDataEndedEarly) {
    const bmp::Picture picture = bmp::Pattern(5, 4);  // 16 bytes a stored row at 24 bits
    Fields smallImageSize = bmp::Bitmap24(picture);
    // Declares three of the four stored rows. All 64 bytes are in the file, yet the fourth row is
    // expected to count as missing, because the declared size bounds the pixel data.
    smallImageSize.imageSize = 16 * 3;
    Fields largeImageSize = bmp::Bitmap24(picture);
    largeImageSize.imageSize = 1000000;
    Fields lastRowUnpadded = bmp::Bitmap24(picture, true);
    lastRowUnpadded.pixels.resize(16 * 3 + 15);  // the last row's padding byte is no pixel
    // Stays below 16 so that the same pattern suits the 16-entry palette of `Rle8` as well as the
    // 256 greys of the 8-bit case.
    const auto grey = [](std::uint32_t x, std::uint32_t y) { return (x + y) % 16; };

    // The cuts fall at different places: 16 * 2 + 7 bytes are two rows, two pixels and one stray
    // byte; 20 bytes are one row and a pixel with its fourth byte left over; 11 bytes of the 8-bit
    // picture are one padded row of 8 and three pixels. In the run-length cases, {4, 1, 0, 0, 2,
    // 3} fills row one and two of the four pixels of row two, and {0, 6, 1, 2, 3} announces six
    // literal pixels but holds three.
    const struct {
        const char* name;
        Fields fields;
        ConversionOutcome expected;
    } cases[] = {
        {"24-bit whole", bmp::Bitmap24(picture), ConversionOutcome::Converted},
        {"24-bit without the last row's padding", lastRowUnpadded, ConversionOutcome::Converted},
        {"24-bit cut inside a row", Cut(bmp::Bitmap24(picture), 16 * 2 + 7), ConversionOutcome::ConvertedIncomplete},
        {"24-bit top-down cut", Cut(bmp::Bitmap24(picture, true), 20), ConversionOutcome::ConvertedIncomplete},
        {"24-bit one pixel of data", Cut(bmp::Bitmap24(picture), 3), ConversionOutcome::ConvertedIncomplete},
        {"24-bit no pixel data", Cut(bmp::Bitmap24(picture), 0), ConversionOutcome::ConvertedIncomplete},
        {"image size smaller than the picture", smallImageSize, ConversionOutcome::ConvertedIncomplete},
        {"image size larger than the picture", largeImageSize, ConversionOutcome::Converted},
        {"8-bit cut", Cut(bmp::BitmapIndexed(5, 3, 8, bmp::GreyPalette(256), grey), 11),
         ConversionOutcome::ConvertedIncomplete},
        {"run-length whole", Rle8(3, 2, bmp::EncodeRle8(3, 2, grey)), ConversionOutcome::Converted},
        // Rows closed by end-of-line, with no end-of-bitmap after the last: nothing is missing.
        {"run-length without end-of-bitmap", Rle8(2, 2, {2, 1, 0, 0, 2, 3, 0, 0}), ConversionOutcome::Converted},
        // A delta up over rows is the writer's own choice of black, not missing data.
        {"run-length delta to the end", Rle8(4, 3, {0, 2, 0, 2, 0, 4, 9, 8, 7, 6, 0, 1}), ConversionOutcome::Converted},
        {"run-length ending in a row", Rle8(4, 2, {4, 1, 0, 0, 2, 3}), ConversionOutcome::ConvertedIncomplete},
        {"run-length ending in an absolute run", Rle8(5, 1, {0, 6, 1, 2, 3}), ConversionOutcome::ConvertedIncomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        bmp::WriteFile(dir.file("p.bmp"), bmp::Build(c.fields));
        JpegConverter converter;
        const ConversionResult result = ConvertTo(converter, dir.file("p.bmp"), dir.file("p.jpg"), 80);
        // The message is printed on a mismatch, so a case that failed outright shows its reason.
        EXPECT_EQ(result.outcome, c.expected) << result.message.In(Language::Japanese);
        EXPECT_TRUE(std::filesystem::exists(dir.file("p.jpg")));
    }
}

TEST(Outcome, NothingWrittenSaysWhy) {
    TempDir dir;
    bmp::WritePatternBitmap(dir.file("good.bmp"), 4, 4);
    // Sixteen bytes that start with XY instead of the BM signature: the file exists and can be
    // read, so the result is a failure with a message and not a missing source.
    bmp::WriteFile(dir.file("bad.bmp"), {'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::filesystem::create_directory(dir.file("folder.bmp"));
    JpegConverter converter;
    const std::string out = dir.file("out.jpg");

    EXPECT_EQ(ConvertTo(converter, dir.file("gone.bmp"), out, 80).outcome, ConversionOutcome::SourceMissing);
    EXPECT_EQ(ConvertTo(converter, dir.file("folder.bmp"), out, 80).outcome, ConversionOutcome::SourceMissing);
    // 0 and 101 lie just outside 1 to 100. 256 has a low byte of 0 and would change its value if
    // it were narrowed to eight bits before the check.
    for (unsigned quality : {0u, 101u, 256u})
        EXPECT_EQ(ConvertTo(converter, dir.file("good.bmp"), out, quality).outcome,
                  ConversionOutcome::QualityOutOfRange);
    const ConversionResult bad = ConvertTo(converter, dir.file("bad.bmp"), out, 80);
    EXPECT_EQ(bad.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(bad.message.In(Language::Japanese), "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");
    const ConversionResult noFolder = ConvertTo(converter, dir.file("good.bmp"), dir.file("none/out.jpg"), 80);
    EXPECT_EQ(noFolder.outcome, ConversionOutcome::Failed);
    // The system's reason follows the path here, because it was the system that refused to create
    // the file.
    EXPECT_EQ(noFolder.message.In(Language::English),
              "Cannot create the file " + dir.file("none/out.jpg") + ": No such file or directory");
    // One check serves the refused calls above that were aimed at `out`; the missing folder had a
    // target of its own.
    EXPECT_FALSE(std::filesystem::exists(out));

    // The same converter goes on converting after all of that.
    EXPECT_EQ(ConvertTo(converter, dir.file("good.bmp"), out, 80).outcome, ConversionOutcome::Converted);
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
