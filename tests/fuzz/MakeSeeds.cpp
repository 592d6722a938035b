// Writes the fuzzer's seed corpus into a folder: small bitmaps of every header kind, bit depth,
// row order and compression the reader takes, plus a few that stop early or point elsewhere, so
// that mutation starts from every path through the reader instead of having to find them.
//
// Usage: pictovert-fuzz-seeds FOLDER
#include "tests/support/BmpBuilder.h"
#include "tests/support/IccProfiles.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using bmp::Fields;
using bmp::Header;

namespace {

// Odd sizes, so rows need padding and the 4-bit and 1-bit rows end inside a byte.
constexpr std::uint32_t kWidth = 9;
constexpr std::uint32_t kHeight = 5;

struct Seeds {
    std::filesystem::path folder;
    int written = 0;

    void Add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        bmp::WriteFile((folder / (name + ".bmp")).string(), bytes);
        ++written;
    }
    void Add(const std::string& name, const Fields& fields) { Add(name, bmp::Build(fields)); }
};

const char* HeaderName(Header h) {
    switch (h) {
    case Header::Core: return "core";
    case Header::Info: return "info";
    case Header::Info52: return "info52";
    case Header::Info56: return "info56";
    case Header::Os2: return "os2";
    case Header::V4: return "v4";
    case Header::V5: return "v5";
    }
    return "unknown";
}

std::uint32_t Index(std::uint32_t x, std::uint32_t y, unsigned bits) {
    return (x * 5 + y * 3) % (1u << bits);
}

// Run-length commands written out by hand: a run, an absolute stretch of odd length (so its
// padding byte shows), a delta, end-of-line and end-of-bitmap, for `fourBit` or 8-bit pixels.
std::vector<std::uint8_t> MixedRle(bool fourBit) {
    std::vector<std::uint8_t> c;
    // bottom row: run of 3, absolute of 5, then end of line
    c.insert(c.end(), {3, fourBit ? std::uint8_t(0x12) : std::uint8_t(7)});
    if (fourBit)
        c.insert(c.end(), {0, 5, 0x34, 0x56, 0x70, 0});
    else
        c.insert(c.end(), {0, 5, 1, 2, 3, 4, 5, 0});
    c.insert(c.end(), {0, 0});
    // next row: a delta two right and one up, then a run that would pass the right edge
    c.insert(c.end(), {0, 2, 2, 1});
    c.insert(c.end(), {200, fourBit ? std::uint8_t(0x9A) : std::uint8_t(9)});
    c.insert(c.end(), {0, 0});
    // one more row, then end of bitmap before the picture is full
    c.insert(c.end(), {kWidth, fourBit ? std::uint8_t(0xBC) : std::uint8_t(11)});
    c.insert(c.end(), {0, 1});
    return c;
}

void Uncompressed(Seeds& seeds) {
    const Header headers[] = {Header::Core, Header::Info, Header::Info52, Header::Info56,
                              Header::Os2,  Header::V4,   Header::V5};
    for (Header header : headers) {
        const std::string kind = HeaderName(header);
        for (unsigned bits : {1u, 4u, 8u}) {
            for (bool topDown : {false, true}) {
                if (topDown && header == Header::Core)
                    continue;  // the core header's height has no sign
                Fields f = bmp::BitmapIndexed(
                    kWidth, kHeight, bits, bmp::GreyPalette(1u << bits),
                    [bits](std::uint32_t x, std::uint32_t y) { return Index(x, y, bits); }, topDown);
                f.header = header;
                seeds.Add(kind + "-" + std::to_string(bits) + (topDown ? "-topdown" : ""), f);
            }
        }
        const bmp::Picture picture = bmp::Pattern(kWidth, kHeight);
        for (bool topDown : {false, true}) {
            if (topDown && header == Header::Core)
                continue;
            const std::string suffix = topDown ? "-topdown" : "";
            Fields f24 = bmp::Bitmap24(picture, topDown);
            f24.header = header;
            seeds.Add(kind + "-24" + suffix, f24);
            Fields f32 = bmp::Bitmap32(picture, topDown, 0xA5);
            f32.header = header;
            seeds.Add(kind + "-32" + suffix, f32);
            Fields f16 = f24;
            f16.bitCount = 16;
            f16.pixels = bmp::PackRows(kWidth, kHeight, 16, topDown, [](std::uint32_t x, std::uint32_t y) {
                return (x * 0x1111 + y * 0x0421) & 0x7FFF;
            });
            seeds.Add(kind + "-16" + suffix, f16);
        }
    }
}

void BitFields(Seeds& seeds) {
    struct MaskSet {
        const char* name;
        unsigned bits;
        bmp::Masks masks;
    };
    const MaskSet sets[] = {
        {"565", 16, {0xF800, 0x07E0, 0x001F, 0}},
        {"555", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {"444", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"888", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        {"rgba", 32, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
        {"101010", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
        {"scattered", 32, {0x80000001, 0x00F0F000, 0, 0}},
    };
    for (Header header : {Header::Info, Header::Info52, Header::Info56, Header::V4, Header::V5}) {
        for (const MaskSet& set : sets) {
            Fields f;
            f.header = header;
            f.width = kWidth;
            f.height = set.bits == 16 ? -std::int32_t(kHeight) : std::int32_t(kHeight);
            f.bitCount = static_cast<std::uint16_t>(set.bits);
            f.compression = bmp::kCompressionBitFields;
            f.masks = set.masks;
            f.pixels = bmp::PackRows(kWidth, kHeight, set.bits, f.height < 0, [](std::uint32_t x, std::uint32_t y) {
                return x * 0x01234567u + y * 0x89ABCDEFu;
            });
            seeds.Add(std::string(HeaderName(header)) + "-bitfields-" + set.name, f);
        }
    }
}

void RunLength(Seeds& seeds) {
    for (Header header : {Header::Info, Header::Os2, Header::V5}) {
        const std::string kind = HeaderName(header);
        for (bool fourBit : {false, true}) {
            const unsigned bits = fourBit ? 4 : 8;
            Fields f;
            f.header = header;
            f.width = kWidth;
            f.height = kHeight;
            f.bitCount = static_cast<std::uint16_t>(bits);
            f.compression = fourBit ? bmp::kCompressionRle4 : bmp::kCompressionRle8;
            f.palette = bmp::GreyPalette(1u << bits);
            const auto index = [bits](std::uint32_t x, std::uint32_t y) { return Index(x / 2, y, bits); };
            f.pixels = fourBit ? bmp::EncodeRle4(kWidth, kHeight, index) : bmp::EncodeRle8(kWidth, kHeight, index);
            f.imageSize = static_cast<std::uint32_t>(f.pixels.size());
            seeds.Add(kind + "-rle" + std::to_string(bits), f);

            f.pixels = MixedRle(fourBit);
            f.imageSize = 0;
            seeds.Add(kind + "-rle" + std::to_string(bits) + "-mixed", f);
        }
    }
}

void Oddities(Seeds& seeds) {
    const bmp::Picture picture = bmp::Pattern(kWidth, kHeight);

    Fields cut = bmp::Bitmap24(picture);
    cut.pixels.resize(cut.pixels.size() / 2 + 1);
    seeds.Add("pixels-cut-short", cut);

    Fields gap = bmp::Bitmap24(picture);
    gap.gapBeforePixels = 6;
    seeds.Add("offset-after-gap", gap);

    Fields farOffset = bmp::Bitmap24(picture);
    farOffset.dataOffset = 0xFFFFFF00u;
    seeds.Add("offset-past-end", farOffset);

    Fields shortTable =
        bmp::BitmapIndexed(kWidth, kHeight, 8, bmp::GreyPalette(7), [](std::uint32_t x, std::uint32_t) { return x; });
    seeds.Add("table-of-7-for-8-bits", shortTable);

    Fields imageSize = bmp::Bitmap24(picture, true);
    imageSize.imageSize = 20;
    seeds.Add("image-size-smaller", imageSize);

    Fields one = bmp::Bitmap24(bmp::Pattern(1, 1));
    seeds.Add("one-pixel", one);

    // A wide picture whose rows take several chunks of the row producer.
    Fields wide;
    wide.width = 30000;
    wide.height = 12;
    wide.bitCount = 8;
    wide.palette = bmp::GreyPalette(256);
    wide.pixels.assign(4096, 0x77);
    seeds.Add("wide-8-claimed", wide);

    Fields huge;
    huge.width = 65501;
    huge.height = 1;
    huge.pixels.assign(64, 0x33);
    seeds.Add("wider-than-encoder", huge);

    seeds.Add("empty", std::vector<std::uint8_t>{});
    std::vector<std::uint8_t> headerCut = bmp::Build(cut);
    headerCut.resize(30);
    seeds.Add("header-cut", headerCut);
}

// Version 4 and 5 headers with a colour description of every kind: embedded profiles (one whole,
// one cut short by the file's end, one whose size field lies), a linked one, calibrated colours.
void ColourProfiles(Seeds& seeds) {
    const bmp::Picture picture = bmp::Pattern(kWidth, kHeight);
    const std::vector<std::uint8_t> profile = icc::MatrixProfile(icc::kAdobeLike);
    const auto v5 = [&](std::uint32_t colourSpace, std::vector<std::uint8_t> bytes) {
        Fields f = bmp::Bitmap24(picture);
        f.header = Header::V5;
        f.colourSpace = colourSpace;
        f.profile = std::move(bytes);
        return f;
    };
    seeds.Add("v5-profile", v5(bmp::kProfileEmbedded, profile));
    Fields cut = v5(bmp::kProfileEmbedded, std::vector<std::uint8_t>(profile.begin(), profile.begin() + 200));
    cut.profileSize = static_cast<std::uint32_t>(profile.size());
    seeds.Add("v5-profile-cut", cut);
    std::vector<std::uint8_t> lying = profile;
    lying[2] ^= 1;
    seeds.Add("v5-profile-lying", v5(bmp::kProfileEmbedded, lying));
    const std::string name = "C:\\Windows\\System32\\spool\\drivers\\color\\scanner.icc";
    std::vector<std::uint8_t> linked(name.begin(), name.end());
    linked.push_back(0);
    seeds.Add("v5-profile-linked", v5(bmp::kProfileLinked, linked));
    seeds.Add("v5-srgb", v5(bmp::kSrgb, {}));
    for (Header header : {Header::V4, Header::V5}) {
        Fields calibrated = bmp::Bitmap24(picture);
        calibrated.header = header;
        calibrated.endpoints = icc::HeaderEndpoints(icc::kAdobeLike);
        calibrated.gammas = icc::HeaderGammas(icc::kAdobeLike);
        seeds.Add(std::string(HeaderName(header)) + "-calibrated", calibrated);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Seeds seeds{argv[1]};
    std::filesystem::create_directories(seeds.folder);
    Uncompressed(seeds);
    BitFields(seeds);
    RunLength(seeds);
    Oddities(seeds);
    ColourProfiles(seeds);
    std::printf("%d seeds in %s\n", seeds.written, argv[1]);
    return 0;
}
