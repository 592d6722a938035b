// Every bitmap form the reader takes, each built from a known picture: the JPEG must be byte for
// byte what libjpeg writes for that picture, so any misread pixel, row, channel or colour shows.
#include "tests/support/gtest/ConvertFixture.h"

#include <functional>

using bmp::Fields;
using bmp::Header;
using bmp::Picture;
using bmp::Rgb;

namespace {

struct Form {
    Fields fields;
    Picture expected;
};

// Cases are built only when their test runs: every test runs in a process of its own, and the
// larger pictures would otherwise be made over and over.
struct FormCase {
    std::string name;
    std::function<Form()> make;
};

FormCase Ready(std::string name, const Fields& fields, const Picture& expected) {
    return {std::move(name), [=] { return Form{fields, expected}; }};
}

using IndexFunction = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>;

// A palette of distinct colours, none of them black, so a pixel read as "no data" stands out.
std::vector<Rgb> Colours(unsigned count) {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < count; ++i)
        palette.push_back(Rgb{static_cast<std::uint8_t>(40 + i * 13), static_cast<std::uint8_t>(250 - i * 7),
                              static_cast<std::uint8_t>(90 + i * 29)});
    return palette;
}

Picture Lookup(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& palette, const IndexFunction& index) {
    Picture p(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            p.at(x, y) = palette[index(x, y)];
    return p;
}

FormCase Indexed(std::string name, Header header, std::uint32_t w, std::uint32_t h, unsigned bits,
                 bool topDown = false) {
    return {std::move(name), [=] {
                const auto palette = Colours(1u << bits);
                const IndexFunction index = [bits](std::uint32_t x, std::uint32_t y) {
                    return (x * 7 + y * 3) % (1u << bits);
                };
                Fields f = bmp::BitmapIndexed(w, h, bits, palette, index, topDown);
                f.header = header;
                return Form{f, Lookup(w, h, palette, index)};
            }};
}

FormCase Direct24(std::string name, Header header, std::uint32_t w, std::uint32_t h, bool topDown = false) {
    return {std::move(name), [=] {
                const Picture p = bmp::Pattern(w, h);
                Fields f = bmp::Bitmap24(p, topDown);
                f.header = header;
                return Form{f, p};
            }};
}

// 16-bit words with the colours they stand for, two rows of four.
FormCase Words16(std::string name, Header header, std::optional<bmp::Masks> masks,
                 const std::vector<std::pair<std::uint16_t, Rgb>>& words) {
    Picture p(4, 2);
    for (std::uint32_t i = 0; i < 8; ++i)
        p.at(i % 4, i / 4) = words[i].second;
    Fields f;
    f.header = header;
    f.width = 4;
    f.height = 2;
    f.bitCount = 16;
    if (masks) {
        f.compression = bmp::kCompressionBitFields;
        f.masks = masks;
    }
    f.pixels = bmp::PackRows(4, 2, 16, false, [&](std::uint32_t x, std::uint32_t y) { return words[y * 4 + x].first; });
    return {std::move(name), [=] { return Form{f, p}; }};
}

// 32-bit pixels through masks: each channel placed where its mask says, with `bits` bits whose
// top eight are the colour and whose rest are ones (to be dropped).
FormCase Masked32(std::string name, Header header, std::uint32_t redAt, std::uint32_t greenAt, std::uint32_t blueAt,
                  unsigned bits) {
    const Picture p = bmp::Pattern(5, 3);
    const std::uint32_t ones = (1u << (bits - 8)) - 1;
    const std::uint32_t full = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    Fields f;
    f.header = header;
    f.width = 5;
    f.height = 3;
    f.bitCount = 32;
    f.compression = bmp::kCompressionBitFields;
    f.masks = bmp::Masks{full << redAt, full << greenAt, full << blueAt, 0};
    f.pixels = bmp::PackRows(5, 3, 32, false, [&](std::uint32_t x, std::uint32_t y) {
        const Rgb c = p.at(x, y);
        auto channel = [&](std::uint8_t v, std::uint32_t at) {
            return ((std::uint32_t(v) << (bits - 8)) | ones) << at;
        };
        return channel(c.r, redAt) | channel(c.g, greenAt) | channel(c.b, blueAt);
    });
    return {std::move(name), [=] { return Form{f, p}; }};
}

std::vector<FormCase> UncompressedCases() {
    std::vector<FormCase> cases;
    cases.push_back(Direct24("Info24BottomUp", Header::Info, 7, 5));
    cases.push_back(Direct24("Info24TopDown", Header::Info, 7, 5, true));
    // Wide enough that the rows come in several chunks, the last one short.
    cases.push_back(Direct24("Info24ManyChunksBottomUp", Header::Info, 2000, 150));
    cases.push_back(Direct24("Info24ManyChunksTopDown", Header::Info, 2000, 150, true));
    cases.push_back(Direct24("OnePixel", Header::Info, 1, 1));
    cases.push_back(Direct24("Core24", Header::Core, 7, 5));
    cases.push_back(Direct24("Info52Plain24", Header::Info52, 6, 4));
    cases.push_back(Direct24("V4Plain24", Header::V4, 6, 4));
    cases.push_back(Direct24("V5Plain24TopDown", Header::V5, 6, 4, true));
    cases.push_back(Direct24("Os2Plain24", Header::Os2, 6, 4));

    cases.push_back(Indexed("Core1", Header::Core, 13, 3, 1));
    cases.push_back(Indexed("Core4", Header::Core, 9, 4, 4));
    cases.push_back(Indexed("Core8", Header::Core, 11, 3, 8));
    cases.push_back(Indexed("Info1", Header::Info, 13, 3, 1));
    cases.push_back(Indexed("Info1TopDown", Header::Info, 35, 3, 1, true));
    cases.push_back(Indexed("Info4", Header::Info, 9, 4, 4));
    cases.push_back(Indexed("Info8", Header::Info, 11, 3, 8));
    cases.push_back(Indexed("Info8ManyChunksTopDown", Header::Info, 1500, 200, 8, true));
    cases.push_back(Indexed("Info8ManyChunksBottomUp", Header::Info, 1500, 200, 8));
    cases.push_back(Indexed("V5Indexed8", Header::V5, 11, 3, 8));
    cases.push_back(Indexed("Os2Indexed8", Header::Os2, 11, 3, 8));
    cases.push_back(Indexed("Os2Indexed4", Header::Os2, 9, 4, 4));

    {
        // A table shorter than the depth allows: indices past it have no colour and come out black.
        const auto palette = Colours(5);
        const IndexFunction index = [](std::uint32_t x, std::uint32_t) { return x; };
        Fields f = bmp::BitmapIndexed(8, 2, 8, palette, index);
        Picture p(8, 2);
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::uint32_t x = 0; x < 5; ++x)
                p.at(x, y) = palette[x];
        cases.push_back(Ready("Info8ShortTable", f, p));
    }

    const std::vector<std::pair<std::uint16_t, Rgb>> words555 = {
        {0x7C00, {255, 0, 0}},     {0x03E0, {0, 255, 0}}, {0x001F, {0, 0, 255}}, {0x4210, {132, 132, 132}},
        {0x7FFF, {255, 255, 255}}, {0x0421, {8, 8, 8}},   {0x8000, {0, 0, 0}},   {0x5294, {165, 165, 165}}};
    const std::vector<std::pair<std::uint16_t, Rgb>> words565 = {
        {0xF800, {255, 0, 0}},     {0x07E0, {0, 255, 0}}, {0x001F, {0, 0, 255}}, {0x8410, {132, 130, 132}},
        {0xFFFF, {255, 255, 255}}, {0x0821, {8, 4, 8}},   {0x0000, {0, 0, 0}},   {0x5AEB, {90, 93, 90}}};
    const bmp::Masks masks565{0xF800, 0x07E0, 0x001F, 0};
    cases.push_back(Words16("Info16Default555", Header::Info, std::nullopt, words555));
    cases.push_back(Words16("Core16Default555", Header::Core, std::nullopt, words555));
    cases.push_back(Words16("Info16BitFields565", Header::Info, masks565, words565));
    cases.push_back(Words16("Info52BitFields565", Header::Info52, masks565, words565));
    cases.push_back(Words16("V4BitFields565", Header::V4, masks565, words565));
    cases.push_back(Words16("V5BitFields555", Header::V5, bmp::Masks{0x7C00, 0x03E0, 0x001F, 0x8000}, words555));

    {
        const Picture p = bmp::Pattern(5, 3);
        cases.push_back(Ready("Info32Plain", bmp::Bitmap32(p, false, 0xAB), p));
        cases.push_back(Ready("Info32PlainTopDown", bmp::Bitmap32(p, true, 0x5C), p));
    }
    cases.push_back(Masked32("Info32BitFieldsBgrx", Header::Info, 16, 8, 0, 8));
    cases.push_back(Masked32("Info32BitFieldsRgbx", Header::Info, 0, 8, 16, 8));
    cases.push_back(Masked32("Info32BitFields10Bit", Header::Info, 20, 10, 0, 10));
    cases.push_back(Masked32("Info56BitFieldsXrgb", Header::Info56, 8, 16, 24, 8));
    cases.push_back(Masked32("V5BitFields10Bit", Header::V5, 0, 10, 20, 10));
    return cases;
}

// A palette of 16 distinct colours whose entry 0 is not black, for the run-length cases.
const std::vector<Rgb> kRlePalette = Colours(16);

FormCase Rle(std::string name, std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> coded, bool fourBit,
             const std::vector<std::vector<int>>& expectedIndices /* rows from the top; -1 = black */) {
    Fields f;
    f.width = static_cast<std::int32_t>(w);
    f.height = static_cast<std::int32_t>(h);
    f.bitCount = fourBit ? 4 : 8;
    f.compression = fourBit ? bmp::kCompressionRle4 : bmp::kCompressionRle8;
    f.palette = kRlePalette;
    f.colorsUsed = 16;
    f.pixels = std::move(coded);
    Picture p(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (expectedIndices[y][x] >= 0)
                p.at(x, y) = kRlePalette[expectedIndices[y][x]];
    return {std::move(name), [=] { return Form{f, p}; }};
}

std::vector<FormCase> RunLengthCases() {
    std::vector<FormCase> cases;
    const IndexFunction bands = [](std::uint32_t x, std::uint32_t y) { return (x / 3 + y) % 16; };
    for (bool fourBit : {false, true}) {
        const std::uint32_t w = 37, h = 9;
        Fields f;
        f.width = w;
        f.height = h;
        f.bitCount = fourBit ? 4 : 8;
        f.compression = fourBit ? bmp::kCompressionRle4 : bmp::kCompressionRle8;
        f.palette = kRlePalette;
        f.colorsUsed = 16;
        f.pixels = fourBit ? bmp::EncodeRle4(w, h, bands) : bmp::EncodeRle8(w, h, bands);
        cases.push_back(Ready(fourBit ? "Rle4Runs" : "Rle8Runs", f, Lookup(w, h, kRlePalette, bands)));
    }

    // Streams longer than the window the decoder reads them through: runs of one pixel, and
    // absolute runs of every length from 3 to 255 (odd ones padded) mixed with runs.
    cases.push_back({"Rle8LongStream", [bands] {
                         const std::uint32_t w = 2000, h = 150;
                         const IndexFunction index = [](std::uint32_t x, std::uint32_t y) { return (x + y) % 16; };
                         Fields f;
                         f.width = w;
                         f.height = h;
                         f.bitCount = 8;
                         f.compression = bmp::kCompressionRle8;
                         f.palette = kRlePalette;
                         f.colorsUsed = 16;
                         f.pixels = bmp::EncodeRle8(w, h, index);
                         return Form{f, Lookup(w, h, kRlePalette, index)};
                     }});
    for (bool fourBit : {false, true})
        cases.push_back(
            {fourBit ? "Rle4LongAbsoluteRuns" : "Rle8LongAbsoluteRuns", [fourBit] {
                 const std::uint32_t w = 3001, h = 120;
                 const IndexFunction index = [](std::uint32_t x, std::uint32_t y) {
                     return (x * 7 + y * 3 + x / 9) % 16;
                 };
                 std::vector<std::uint8_t> coded;
                 for (std::uint32_t stored = 0; stored < h; ++stored) {
                     const std::uint32_t y = h - 1 - stored;
                     std::uint32_t x = 0;
                     for (std::uint32_t length = 3 + stored % 7; x < w; length = length % 253 + 3) {
                         const std::uint32_t n = std::min(length, w - x);
                         if (n < 3) {
                             for (std::uint32_t i = 0; i < n; ++i)
                                 coded.insert(coded.end(), {1, std::uint8_t(index(x + i, y) * (fourBit ? 17 : 1))});
                         } else {
                             coded.insert(coded.end(), {0, std::uint8_t(n)});
                             std::vector<std::uint8_t> bytes;
                             for (std::uint32_t i = 0; i < n; ++i)
                                 if (!fourBit)
                                     bytes.push_back(std::uint8_t(index(x + i, y)));
                                 else if (i % 2 == 0)
                                     bytes.push_back(std::uint8_t(index(x + i, y) << 4));
                                 else
                                     bytes.back() |= std::uint8_t(index(x + i, y));
                             if (bytes.size() % 2)
                                 bytes.push_back(0);
                             coded.insert(coded.end(), bytes.begin(), bytes.end());
                         }
                         x += n;
                     }
                     coded.insert(coded.end(), {0, 0});
                 }
                 coded.insert(coded.end(), {0, 1});
                 Fields f;
                 f.width = w;
                 f.height = h;
                 f.bitCount = fourBit ? 4 : 8;
                 f.compression = fourBit ? bmp::kCompressionRle4 : bmp::kCompressionRle8;
                 f.palette = kRlePalette;
                 f.colorsUsed = 16;
                 f.pixels = coded;
                 return Form{f, Lookup(w, h, kRlePalette, index)};
             }});

    // Bottom row: a run, an absolute run of three (padded), a run of five cut at the right edge,
    // end of line. Then a delta of 2 right and 1 up skips a whole row; a run, a delta within the
    // row, one more pixel, and the end of the bitmap leaves the top row without data.
    cases.push_back(Rle("Rle8Escapes", 8, 4,
                        {3, 1, 0, 3, 2, 3, 4, 0, 5, 5, 0, 0, 0, 2, 2, 1, 2, 6, 0, 2, 1, 0, 1, 7, 0, 1}, false,
                        {{-1, -1, -1, -1, -1, -1, -1, -1},
                         {-1, -1, 6, 6, -1, 7, -1, -1},
                         {-1, -1, -1, -1, -1, -1, -1, -1},
                         {1, 1, 1, 2, 3, 4, 5, 5}}));
    // Absolute runs of an even count need no padding; a delta up from the start leaves the
    // bottom rows black.
    cases.push_back(Rle("Rle8DeltaFirst", 4, 3, {0, 2, 0, 2, 0, 4, 9, 8, 7, 6, 0, 1}, false,
                        {{9, 8, 7, 6}, {-1, -1, -1, -1}, {-1, -1, -1, -1}}));
    // The data ends inside an absolute run: the pixels given are kept.
    cases.push_back(Rle("Rle8EndsInAbsolute", 5, 1, {0, 6, 1, 2, 3}, false, {{1, 2, 3, -1, -1}}));
    // More rows than the picture holds: the extra rows are ignored.
    cases.push_back(Rle("Rle8TooManyRows", 2, 1, {2, 4, 0, 0, 2, 5, 0, 0, 0, 1}, false, {{4, 4}}));
    // 4 bits: an absolute run of five nibbles (three bytes, padded to four), a run whose two
    // alternating nibbles are cut at the edge; then a run and a stray byte where the data ends.
    cases.push_back(Rle("Rle4Escapes", 6, 2, {0, 5, 0x12, 0x34, 0x50, 0, 3, 0x67, 0, 0, 5, 0x89, 0x03}, true,
                        {{8, 9, 8, 9, 8, -1}, {1, 2, 3, 4, 5, 6}}));
    return cases;
}

std::vector<FormCase> CutShortCases() {
    std::vector<FormCase> cases;
    {
        // 5x4, 16 bytes a row: two whole rows (the bottom ones), then 7 bytes, which hold two
        // pixels and a third cut in two; everything after is black.
        const Picture p = bmp::Pattern(5, 4);
        Fields f = bmp::Bitmap24(p, false);
        f.pixels.resize(16 * 2 + 7);
        Picture expected(5, 4);
        for (std::uint32_t x = 0; x < 5; ++x) {
            expected.at(x, 3) = p.at(x, 3);
            expected.at(x, 2) = p.at(x, 2);
        }
        expected.at(0, 1) = p.at(0, 1);
        expected.at(1, 1) = p.at(1, 1);
        cases.push_back(Ready("Info24CutShort", f, expected));
    }
    {
        const Picture p = bmp::Pattern(5, 4);
        Fields f = bmp::Bitmap24(p, true);
        f.pixels.resize(16 + 4);
        Picture expected(5, 4);
        for (std::uint32_t x = 0; x < 5; ++x)
            expected.at(x, 0) = p.at(x, 0);
        expected.at(0, 1) = p.at(0, 1);
        cases.push_back(Ready("Info24TopDownCutShort", f, expected));
    }
    {
        // The missing pixels are black, not the colour of index 0.
        const auto palette = Colours(256);
        const IndexFunction index = [](std::uint32_t x, std::uint32_t y) { return (x + y * 5) % 4; };
        Fields f = bmp::BitmapIndexed(5, 3, 8, palette, index);
        f.pixels.resize(8 + 3);
        Picture expected(5, 3);
        for (std::uint32_t x = 0; x < 5; ++x)
            expected.at(x, 2) = palette[index(x, 2)];
        for (std::uint32_t x = 0; x < 3; ++x)
            expected.at(x, 1) = palette[index(x, 1)];
        cases.push_back(Ready("Info8CutShort", f, expected));
    }
    {
        // The header's image size is taken even where the file holds more.
        const Picture p = bmp::Pattern(5, 4);
        Fields f = bmp::Bitmap24(p, false);
        f.imageSize = 16 * 3;
        Picture expected = p;
        for (std::uint32_t x = 0; x < 5; ++x)
            expected.at(x, 0) = Rgb{};
        cases.push_back(Ready("Info24ImageSizeSmaller", f, expected));
    }
    {
        // A larger image size than the picture needs takes no more than the picture.
        const Picture p = bmp::Pattern(5, 4);
        Fields f = bmp::Bitmap24(p, false);
        f.imageSize = 1000000;
        cases.push_back(Ready("Info24ImageSizeLarger", f, p));
    }
    {
        const Picture p = bmp::Pattern(5, 4);
        Fields f = bmp::Bitmap24(p, false);
        f.pixels.resize(3);
        Picture expected(5, 4);
        expected.at(0, 3) = p.at(0, 3);
        cases.push_back(Ready("Info24OnePixelOfData", f, expected));
    }
    // No pixel data at all is data that ends before its first byte: black throughout, whatever
    // the image size or the data offset promise.
    const auto withoutData = [&](std::string name, Fields f, std::uint32_t width, std::uint32_t height) {
        f.pixels.clear();
        cases.push_back(Ready(std::move(name), f, Picture(width, height)));
    };
    const Fields info24 = bmp::Bitmap24(bmp::Pattern(5, 4), false);
    withoutData("Info24NoPixelData", info24, 5, 4);
    withoutData("Info24TopDownNoPixelData", bmp::Bitmap24(bmp::Pattern(5, 4), true), 5, 4);
    Fields promised = info24;
    promised.imageSize = 1000;
    withoutData("Info24NoPixelDataButAnImageSize", promised, 5, 4);
    Fields pastTheEnd = info24;
    pastTheEnd.dataOffset = 5000;
    withoutData("Info24NoPixelDataOffsetPastTheEnd", pastTheEnd, 5, 4);
    const IndexFunction first = [](std::uint32_t, std::uint32_t) { return 1; };
    withoutData("Info8NoPixelData", bmp::BitmapIndexed(5, 3, 8, Colours(256), first), 5, 3);
    Fields rle = bmp::BitmapIndexed(5, 3, 8, Colours(256), first);
    rle.compression = bmp::kCompressionRle8;
    withoutData("Rle8NoData", rle, 5, 3);
    return cases;
}

std::vector<FormCase> LayoutCases() {
    std::vector<FormCase> cases;
    const Picture p = bmp::Pattern(6, 3);
    {
        // A gap after the colour table, with the file header's offset pointing past it.
        Fields f = bmp::Bitmap24(p, false);
        f.gapBeforePixels = 6;
        cases.push_back(Ready("OffsetPastGap", f, p));
    }
    {
        // An offset inside the headers cannot be right: the data follows the table.
        Fields f = bmp::Bitmap24(p, false);
        f.dataOffset = 20;
        cases.push_back(Ready("OffsetInsideHeader", f, p));
    }
    {
        Fields f = bmp::Bitmap24(p, false);
        f.dataOffset = 1000000;
        cases.push_back(Ready("OffsetPastFileEnd", f, p));
    }
    {
        // A colour table in a 24-bit file is skipped.
        Fields f = bmp::Bitmap24(p, false);
        f.palette = Colours(3);
        f.colorsUsed = 3;
        cases.push_back(Ready("Info24WithColourTable", f, p));
    }
    {
        // The masks after a 40-byte header and a colour table share the 1024 bytes: 253 entries fit.
        FormCase c = Words16("Info16MasksAndTable", Header::Info, bmp::Masks{0xF800, 0x07E0, 0x001F, 0},
                             {{0xF800, {255, 0, 0}},
                              {0x07E0, {0, 255, 0}},
                              {0x001F, {0, 0, 255}},
                              {0, {}},
                              {0, {}},
                              {0, {}},
                              {0, {}},
                              {0xFFFF, {255, 255, 255}}});
        cases.push_back({c.name, [make = c.make] {
                             Form form = make();
                             form.fields.palette = Colours(253);
                             form.fields.colorsUsed = 253;
                             return form;
                         }});
    }
    return cases;
}

// Colour tables larger than the 1024 bytes the masks and the table share: read as far as indexed
// pixels reach, skipped for deeper pixels, with the pixel data where the file header says.
std::vector<FormCase> LargeTableCases() {
    std::vector<FormCase> cases;
    const std::vector<std::pair<std::uint16_t, Rgb>> words565 = {
        {0xF800, {255, 0, 0}},     {0x07E0, {0, 255, 0}}, {0x001F, {0, 0, 255}}, {0x8410, {132, 130, 132}},
        {0xFFFF, {255, 255, 255}}, {0x0821, {8, 4, 8}},   {0x0000, {0, 0, 0}},   {0x5AEB, {90, 93, 90}}};
    const bmp::Masks masks565{0xF800, 0x07E0, 0x001F, 0};
    auto withTable = [](FormCase c, unsigned entries, std::uint32_t colorsUsed) {
        return FormCase{c.name, [make = c.make, entries, colorsUsed] {
                            Form form = make();
                            form.fields.palette = Colours(entries);
                            form.fields.colorsUsed = colorsUsed;
                            return form;
                        }};
    };
    // A display hint of 256 colours after the masks: 12 + 1024 bytes.
    cases.push_back(
        withTable(Words16("Info16BitFieldsWith256ColourTable", Header::Info, masks565, words565), 256, 256));
    cases.push_back(
        withTable(Words16("Info16BitFieldsWith254ColourTable", Header::Info, masks565, words565), 254, 254));
    cases.push_back(withTable(Words16("V5BitFieldsWith256ColourTable", Header::V5, masks565, words565), 256, 256));
    {
        const Picture p = bmp::Pattern(5, 3);
        Fields f = bmp::Bitmap32(p, false, 0x11);
        f.palette = Colours(256);
        f.colorsUsed = 300;
        cases.push_back(Ready("Info32ClaimsMoreColoursThanItCarries", f, p));
    }
    {
        // A 24-bit file claiming every colour there is, with no table at all.
        const Picture p = bmp::Pattern(6, 3);
        Fields f = bmp::Bitmap24(p, false);
        f.colorsUsed = 0xFFFFFFFF;
        cases.push_back(Ready("Info24ClaimsAllColours", f, p));
    }
    {
        // 8 bits with 300 entries given: indices reach the first 256.
        const auto palette = Colours(300);
        const IndexFunction index = [](std::uint32_t x, std::uint32_t y) { return (x * 37 + y * 101) % 256; };
        Fields f = bmp::BitmapIndexed(9, 4, 8, palette, index);
        f.palette = palette;
        f.colorsUsed = 300;
        cases.push_back(Ready("Info8With300Colours", f, Lookup(9, 4, palette, index)));
        // When the file header's offset is no use, the data follows the whole claimed table.
        f.dataOffset = 20;
        cases.push_back(Ready("Info8With300ColoursOffsetInsideHeader", f, Lookup(9, 4, palette, index)));
    }
    {
        // 4 bits with 257 entries claimed but only 16 given before the pixels: the 16 reached.
        const auto palette = Colours(16);
        const IndexFunction index = [](std::uint32_t x, std::uint32_t y) { return (x * 5 + y) % 16; };
        Fields f = bmp::BitmapIndexed(7, 3, 4, palette, index);
        f.colorsUsed = 257;
        cases.push_back(Ready("Info4Claims257Colours", f, Lookup(7, 3, palette, index)));
    }
    return cases;
}

std::vector<FormCase> AllCases() {
    std::vector<FormCase> all;
    for (auto* make : {UncompressedCases, RunLengthCases, CutShortCases, LayoutCases, LargeTableCases})
        for (FormCase& c : make())
            all.push_back(std::move(c));
    return all;
}

// Test names print the case's name instead of its bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class BitmapForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(BitmapForms, EncodeExactlyTheExpectedPicture) {
    const Form c = GetParam().make();
    const std::vector<std::uint8_t> produced = ConvertToBytes(bmp::Build(c.fields), 90);
    const std::vector<std::uint8_t> reference = jpeg::Reference(c.expected, 90);
    if (produced != reference) {
        // Byte identity failed: say which pixels differ, as far as decoding can tell.
        ASSERT_FALSE(produced.empty());
        const jpeg::Decoded got = jpeg::Decode(produced);
        const jpeg::Decoded want = jpeg::Decode(reference);
        bmp::Picture wantPicture(want.width, want.height);
        for (std::uint32_t y = 0; y < want.height; ++y)
            for (std::uint32_t x = 0; x < want.width; ++x)
                wantPicture.at(x, y) = want.at(x, y);
        EXPECT_TRUE(LooksLike(got, wantPicture, 0));
        FAIL() << "the file differs from libjpeg's encoding of the expected picture";
    }
}

INSTANTIATE_TEST_SUITE_P(All, BitmapForms, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

}  // namespace
