// Bitmaps the reader refuses, each with the program's message: files that end inside the headers,
// masks or colour table, and headers that describe no picture it can make.
#include "tests/support/gtest/ConvertFixture.h"

#include <cstring>

using bmp::Fields;
using bmp::Header;

namespace {

// The three texts are compared in full with what the conversion reports, so changing one character
// here, even half-width to full-width katakana, fails each case that expects that text.
constexpr const char* kStreamRead = "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
constexpr const char* kTooShort = "ﾌｧｲﾙが短すぎます。ﾋﾞｯﾄﾏｯﾌﾟのﾍｯﾀﾞｰが入っていません。";
constexpr const char* kInvalid = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";

// One refused file: its bytes and the message they must bring. The name becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct ErrorCase {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string message;
};

// GoogleTest finds this through the namespace of ErrorCase, so it has to stay beside the type; a
// failure then shows the case's name instead of a dump of its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

Fields Small24() {
    return bmp::Bitmap24(bmp::Pattern(3, 2));
}

// The full 256-entry palette matters to the cut cases: it takes 1024 bytes at four per entry, or
// 768 at three under a core header. Each pixel's index is its column, 0 to 2.
Fields Small8(Header header = Header::Info) {
    Fields f = bmp::BitmapIndexed(3, 2, 8, bmp::GreyPalette(256), [](std::uint32_t x, std::uint32_t) { return x; });
    f.header = header;
    return f;
}

// The length must lie below the file's size: resize would otherwise append zeros and the file
// would no longer end early.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

std::vector<std::uint8_t> Cut(const Fields& f, std::size_t length) {
    return Cut(bmp::Build(f), length);
}

// The fields come in by value, so a change stays within its own case and the rest of the picture
// remains as the base function made it.
template <class Change>
std::vector<std::uint8_t> With(Fields f, Change change) {
    change(f);
    return bmp::Build(f);
}

std::vector<ErrorCase> Cases() {
    std::vector<ErrorCase> cases;
    // Each of the three helpers fixes the expected message, so picking the helper is what states
    // the outcome of a case.
    auto read = [&](std::string name, std::vector<std::uint8_t> bytes) {
        cases.push_back({std::move(name), std::move(bytes), kStreamRead});
    };
    auto tooShort = [&](std::string name, std::vector<std::uint8_t> bytes) {
        cases.push_back({std::move(name), std::move(bytes), kTooShort});
    };
    auto invalid = [&](std::string name, std::vector<std::uint8_t> bytes) {
        cases.push_back({std::move(name), std::move(bytes), kInvalid});
    };

    // Shorter than the file header and the smallest bitmap header (26 bytes), whatever it holds ...
    tooShort("EmptyFile", {});
    tooShort("OneByte", {'B'});
    tooShort("InsideFileHeader", {'B', 'M', 0, 0, 0, 0, 0});
    // The wrong signature must not matter here: at 5 bytes the length is judged first, so the
    // answer is the short-file message, not the invalid-image one.
    tooShort("InsideFileHeaderNotBm", {'P', 'K', 3, 4, 0});
    tooShort("FileHeaderOnly", Cut(Small24(), 14));
    // Two of the four bytes of the header's size field are left.
    tooShort("InsideHeaderSize", Cut(Small24(), 16));
    tooShort("InsideCoreHeader", Cut(With(Small24(), [](Fields& f) { f.header = Header::Core; }), 14 + 8));
    // 14 + 12 makes 26, so 25 is the longest file that still counts as too short.
    tooShort("OneByteShortOfCoreHeader", Cut(With(Small24(), [](Fields& f) { f.header = Header::Core; }), 25));
    // ... then the file ends inside ...
    read("InsideInfoHeader", Cut(Small24(), 14 + 30));
    // At exactly 26 bytes the file passes the length check, but its header announces 40 bytes, so
    // reading the remainder fails.
    read("InsideLongHeaderAtCoreHeadersLength", Cut(Small24(), 14 + 12));
    read("InsideV5Header", Cut(With(Small24(), [](Fields& f) { f.header = Header::V5; }), 14 + 100));
    read("InsideOs2Header", Cut(With(Small24(), [](Fields& f) { f.header = Header::Os2; }), 14 + 50));
    // Three 4-byte masks follow the 40-byte header; the cut leaves 6 of their 12 bytes.
    read("InsideMasks", Cut(With(Small24(),
                                 [](Fields& f) {
                                     f.bitCount = 16;
                                     f.compression = bmp::kCompressionBitFields;
                                     f.masks = bmp::Masks{0xF800, 0x07E0, 0x001F, 0};
                                 }),
                            14 + 40 + 6));
    // 500 of 1024 bytes remain, which is 125 whole entries.
    read("InsideColourTable", Cut(Small8(), 14 + 40 + 500));
    read("InsideCoreColourTable", Cut(Small8(Header::Core), 14 + 12 + 700));
    // A table larger than its area is read as far as indexed pixels reach: that part must be there.
    read("InsideNeededPartOfLargeTable", Cut(With(Small8(), [](Fields& f) { f.colorsUsed = 300; }), 14 + 40 + 1000));
    // 24-bit pixels use no table, yet its 40 bytes must still be present to be passed over; only
    // 20 are.
    read("InsideSkippedTable", Cut(With(Small24(),
                                        [](Fields& f) {
                                            f.palette = bmp::GreyPalette(10);
                                            f.colorsUsed = 10;
                                        }),
                                   14 + 40 + 20));

    // No picture can be made of ...
    invalid("NotBm", With(Small24(), [](Fields& f) { f.signature = {'M', 'B'}; }));
    invalid("LowerCaseBm", With(Small24(), [](Fields& f) { f.signature = {'b', 'm'}; }));
    invalid("Planes0", With(Small24(), [](Fields& f) { f.planes = 0; }));
    invalid("Planes2", With(Small24(), [](Fields& f) { f.planes = 2; }));
    invalid("CorePlanes3", With(Small24(), [](Fields& f) {
                f.header = Header::Core;
                f.planes = 3;
            }));
    // 11, 39, 41 and 125 lie one off the real sizes 12, 40 and 124, so a check by range instead of
    // by exact size would fail here.
    for (std::uint32_t size : {0u, 11u, 16u, 20u, 39u, 41u, 48u, 100u, 125u, 0xFFFFFFFFu})
        invalid("HeaderSize" + std::to_string(size), With(Small24(), [&](Fields& f) { f.headerSize = size; }));
    for (std::uint16_t bits : {0, 2, 3, 7, 15, 31, 48, 64})
        invalid("BitCount" + std::to_string(bits), With(Small24(), [&](Fields& f) { f.bitCount = bits; }));
    invalid("CoreBitCount2", With(Small24(), [](Fields& f) {
                f.header = Header::Core;
                f.bitCount = 2;
            }));
    for (std::uint32_t compression : {4u, 5u, 6u, 11u, 0x80000000u})
        invalid("Compression" + std::to_string(compression),
                With(Small24(), [&](Fields& f) { f.compression = compression; }));
    invalid("Rle8With4Bits", With(Small8(), [](Fields& f) {
                f.bitCount = 4;
                f.compression = bmp::kCompressionRle8;
            }));
    invalid("Rle8With24Bits", With(Small24(), [](Fields& f) { f.compression = bmp::kCompressionRle8; }));
    invalid("Rle4With8Bits", With(Small8(), [](Fields& f) { f.compression = bmp::kCompressionRle4; }));
    // A negative height means rows stored top-down. It keeps the two rows of the base picture, so
    // only the sign clashes with the run-length coding.
    invalid("Rle8TopDown", With(Small8(), [](Fields& f) {
                f.compression = bmp::kCompressionRle8;
                f.height = -2;
            }));
    invalid("Rle4TopDown", With(Small8(), [](Fields& f) {
                f.bitCount = 4;
                f.compression = bmp::kCompressionRle4;
                f.height = -2;
            }));
    invalid("BitFieldsWith24Bits", With(Small24(), [](Fields& f) {
                f.compression = bmp::kCompressionBitFields;
                f.masks = bmp::Masks{0xFF0000, 0xFF00, 0xFF, 0};
            }));
    // These masks split eight bits 3-3-2 without overlap, which leaves the bit depth as the reason
    // for refusal.
    invalid("BitFieldsWith8Bits", With(Small8(), [](Fields& f) {
                f.compression = bmp::kCompressionBitFields;
                f.masks = bmp::Masks{0xE0, 0x1C, 0x03, 0};
            }));
    // The OS/2 header gives compression 3 and 4 other meanings (Huffman, 24-bit runs).
    invalid("Os2Huffman", With(Small8(Header::Os2), [](Fields& f) { f.compression = 3; }));
    invalid("Os2Rle24", With(Small24(), [](Fields& f) {
                f.header = Header::Os2;
                f.compression = 4;
            }));
    invalid("Width0", With(Small24(), [](Fields& f) { f.width = 0; }));
    invalid("WidthNegative", With(Small24(), [](Fields& f) { f.width = -3; }));
    // This value has no positive counterpart in 32 bits, so code that negates the width before
    // checking it would overflow.
    invalid("WidthMostNegative", With(Small24(), [](Fields& f) { f.width = INT32_MIN; }));
    invalid("Height0", With(Small24(), [](Fields& f) { f.height = 0; }));
    invalid("CoreWidth0", With(Small24(), [](Fields& f) {
                f.header = Header::Core;
                f.width = 0;
            }));
    invalid("CoreHeight0", With(Small24(), [](Fields& f) {
                f.header = Header::Core;
                f.height = 0;
            }));
    return cases;
}

class BitmapErrors : public ::testing::TestWithParam<ErrorCase> {};

// Comparing the message, not just the refusal, catches a file turned down at the wrong stage.
TEST_P(BitmapErrors, RaiseTheProgramsMessage) {
    EXPECT_EQ(ConversionError(GetParam().bytes), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(All, BitmapErrors, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
