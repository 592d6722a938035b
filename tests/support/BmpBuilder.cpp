// Windows bitmap files built in memory for tests.
#include "tests/support/BmpBuilder.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bmp {

namespace {

// Turns a Fields description into the bytes of a bitmap file, and makes the pictures and pixel
// data that go into one. PackRows packs a Picture or an index function into stored rows, filling
// them through PutBits, while EncodeRle codes indices as runs; either result can serve as
// Fields::pixels. Build then lays out file header, info header, masks, palette, gap, pixels and
// profile in that order, and goes back with Set32 once sizes and offsets are known. Overrides in
// Fields replace computed numbers but leave the layout alone, so a file can contradict itself on
// purpose.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Overwrites four bytes, low byte first. They must already exist, since nothing here grows the
// vector.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> HeaderBytes(const Fields& f) {
    std::vector<std::uint8_t> h;
    const auto kindSize = static_cast<std::uint32_t>(f.header);
    // Only the stored number can be overridden; the layout and length below still follow f.header.
    Put32(h, f.headerSize.value_or(kindSize));
    // A Core header ends after these four 16-bit fields: 4 + 4 * 2 = 12 bytes. Wider values lose
    // their high bits, and a negative height is stored as its low 16 bits.
    if (f.header == Header::Core) {
        Put16(h, static_cast<std::uint16_t>(f.width));
        Put16(h, static_cast<std::uint16_t>(f.height));
        Put16(h, f.planes);
        Put16(h, f.bitCount);
        return h;
    }
    Put32(h, static_cast<std::uint32_t>(f.width));
    Put32(h, static_cast<std::uint32_t>(f.height));
    Put16(h, f.planes);
    Put16(h, f.bitCount);
    Put32(h, f.compression);
    Put32(h, f.imageSize);
    Put32(h, f.xPixelsPerMetre);
    Put32(h, f.yPixelsPerMetre);
    Put32(h, f.colorsUsed);
    Put32(h, 0);
    // The fields so far take 40 bytes. Growing the header to its kind's length first gives the
    // Set32 calls below bytes to overwrite, and leaves whatever they skip at zero, such as the
    // last 24 bytes of an Os2 header.
    h.resize(kindSize, 0);
    const bool masksInside =
        f.header == Header::Info52 || f.header == Header::Info56 || f.header == Header::V4 || f.header == Header::V5;
    if (masksInside && f.masks) {
        Set32(h, 40, f.masks->red);
        Set32(h, 44, f.masks->green);
        Set32(h, 48, f.masks->blue);
        // An Info52 header ends at byte 52, so an alpha mask would land past its end.
        if (f.header != Header::Info52)
            Set32(h, 52, f.masks->alpha);
    }
    if (f.header == Header::V4 || f.header == Header::V5) {
        // The colour fields sit back to back: the type at 56, nine end points from 60 to 95, three
        // gammas from 96 to 107. That fills the 108 bytes of V4, and V5 goes on from there.
        Set32(h, 56, f.colourSpace);
        for (std::size_t i = 0; i < f.endpoints.size(); ++i)
            Set32(h, 60 + 4 * i, static_cast<std::uint32_t>(f.endpoints[i]));
        for (std::size_t i = 0; i < f.gammas.size(); ++i)
            Set32(h, 96 + 4 * i, f.gammas[i]);
    }
    if (f.header == Header::V5)
        Set32(h, 108, f.intent);
    return h;
}

// Stores pixel x of a row. Depths below 8 are ORed into their byte, so the row must start out
// zeroed and each pixel be put once.
void PutBits(std::vector<std::uint8_t>& row, std::uint32_t x, unsigned bitCount, std::uint32_t v) {
    if (bitCount < 8) {
        const std::uint32_t bit = x * bitCount;
        // The leftmost pixel takes the highest bits. With 4 bits, x = 2 gives bit 8 and shift 4,
        // the high half of byte 1; x = 3 gives bit 12 and shift 0, the low half.
        const unsigned shift = 8 - bitCount - bit % 8;
        row[bit / 8] |= static_cast<std::uint8_t>((v & ((1u << bitCount) - 1)) << shift);
        return;
    }
    for (unsigned i = 0; i < bitCount / 8; ++i)
        row[x * (bitCount / 8) + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Codes each row as pairs of count and value. Counts start at 1, so a pair can't be mistaken for
// the commands that begin with 0. The index function is asked more than once for some pixels and
// must give the same answer each time.
std::vector<std::uint8_t> EncodeRle(std::uint32_t width, std::uint32_t height, bool fourBit,
                                    const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& index) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t stored = 0; stored < height; ++stored) {
        const std::uint32_t y = height - 1 - stored;
        std::uint32_t x = 0;
        while (x < width) {
            const std::uint32_t first = index(x, y);
            std::uint32_t n = 1;
            // A count has to fit in one byte, so 300 equal pixels become a run of 255 and one of
            // 45.
            while (x + n < width && n < 255 && index(x + n, y) == first)
                ++n;
            out.push_back(static_cast<std::uint8_t>(n));
            // A 4-bit run alternates between the two halves of its value byte, so the index is put
            // in both: 3 becomes 0x33. Indices must stay below 16 here, or the halves mix.
            out.push_back(static_cast<std::uint8_t>(fourBit ? (first << 4 | first) : first));
            x += n;
        }
        // 0, 0 ends the row, the last one too; 0, 1 after the loop ends the bitmap. A height of 0
        // leaves just the latter.
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

}  // namespace

std::string ToString(const Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

std::vector<std::uint8_t> Build(const Fields& f) {
    std::vector<std::uint8_t> file;
    file.push_back(static_cast<std::uint8_t>(f.signature[0]));
    file.push_back(static_cast<std::uint8_t>(f.signature[1]));
    Put32(file, 0);  // file size, set below
    Put32(file, 0);  // reserved
    Put32(file, 0);  // pixel data offset, set below

    const std::vector<std::uint8_t> header = HeaderBytes(f);
    file.insert(file.end(), header.begin(), header.end());
    // Only the 40-byte Info header has its masks behind it, without alpha; HeaderBytes has already
    // put them inside the longer kinds.
    if (f.header == Header::Info && f.masks) {
        Put32(file, f.masks->red);
        Put32(file, f.masks->green);
        Put32(file, f.masks->blue);
    }
    for (const Rgb& c : f.palette) {
        file.push_back(c.b);
        file.push_back(c.g);
        file.push_back(c.r);
        if (f.header != Header::Core)
            file.push_back(0);
    }
    file.insert(file.end(), f.gapBeforePixels, 0x5A);
    // Taken after the gap and before the pixels, so the default offset skips the filler.
    const auto offset = static_cast<std::uint32_t>(file.size());
    file.insert(file.end(), f.pixels.begin(), f.pixels.end());
    if (f.header == Header::V5) {
        constexpr std::size_t kInfoHeaderAt = 14;
        // The profile offset counts from the info header, which starts after the 14 bytes of file
        // header, hence the subtraction.
        const auto profileAt = static_cast<std::uint32_t>(file.size() - kInfoHeaderAt);
        file.insert(file.end(), f.profile.begin(), f.profile.end());
        // These two fields lie at 112 and 116 of the V5 header and were left zero by HeaderBytes,
        // because the profile's place is known only after the pixels are in.
        Set32(file, kInfoHeaderAt + 112, f.profileOffset.value_or(f.profile.empty() ? 0 : profileAt));
        Set32(file, kInfoHeaderAt + 116, f.profileSize.value_or(static_cast<std::uint32_t>(f.profile.size())));
    }
    // Has to come after the last insertion, so that the size covers the profile as well.
    Set32(file, 2, static_cast<std::uint32_t>(file.size()));
    Set32(file, 10, f.dataOffset.value_or(offset));
    return file;
}

// Channel values wrap at 256: pixel (1, 2) is (97, 201, 155), while red at (5, 0) is 275 and
// becomes 19.
Picture Pattern(std::uint32_t width, std::uint32_t height) {
    Picture p(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            p.at(x, y) =
                Rgb{static_cast<std::uint8_t>(x * 53 + y * 17 + 10), static_cast<std::uint8_t>(x * 19 + y * 71 + 40),
                    static_cast<std::uint8_t>(x * x * 7 + y * 29 + 90)};
    return p;
}

Picture PhotoLike(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    Picture p(width, height);
    // Unsigned arithmetic wraps by definition, so a seed gives the same noise sequence on every
    // run.
    std::uint32_t state = seed * 2654435761u + 1;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 29) - 4;  // -4 to 3
    };
    // Limits the value before the cast, since converting an out-of-range double to a byte is
    // undefined. Fractions are cut off.
    auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            // A sky over a field, a round shape in front, shading across all of it.
            const bool disc = (u - 0.6) * (u - 0.6) + (v - 0.45) * (v - 0.45) < 0.04;
            // Shading swings by at most 40 either way. The seed shifts its phase as well as
            // choosing the noise, so seeds differ in more than grain.
            const double shade = 40 * std::sin(6 * u + seed) * std::cos(4 * v);
            double r = v < 0.55 ? 90 + 80 * v : 70 + 40 * u, g = v < 0.55 ? 140 + 60 * v : 120 - 30 * v,
                   b = v < 0.55 ? 220 - 40 * u : 50 + 20 * v;
            if (disc) {
                r = 200;
                g = 80 + 60 * u;
                b = 40;
            }
            // The braces fix the order of the three noise() calls as red, green, blue; the picture
            // depends on that order because each call advances the state.
            p.at(x, y) = Rgb{clamp(r + shade + noise()), clamp(g + shade + noise()), clamp(b + shade / 2 + noise())};
        }
    return p;
}

std::uint32_t RowStride(std::uint32_t width, unsigned bitCount) {
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes. The product is formed in 64 bits so that a large width doesn't wrap before
    // the division.
    return static_cast<std::uint32_t>((std::uint64_t(width) * bitCount + 31) / 32 * 4);
}

std::vector<std::uint8_t> PackRows(std::uint32_t width, std::uint32_t height, unsigned bitCount, bool topDown,
                                   const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& value) {
    const std::uint32_t stride = RowStride(width, bitCount);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(stride) * height);
    for (std::uint32_t stored = 0; stored < height; ++stored) {
        const std::uint32_t y = topDown ? stored : height - 1 - stored;
        // A fresh zeroed row serves PutBits, which ORs small pixels in, and also makes the padding
        // bytes zero.
        std::vector<std::uint8_t> row(stride, 0);
        for (std::uint32_t x = 0; x < width; ++x)
            PutBits(row, x, bitCount, value(x, y));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Fields Bitmap24(const Picture& picture, bool topDown) {
    Fields f;
    f.width = static_cast<std::int32_t>(picture.width);
    f.height = topDown ? -static_cast<std::int32_t>(picture.height) : static_cast<std::int32_t>(picture.height);
    f.bitCount = 24;
    f.pixels = PackRows(picture.width, picture.height, 24, topDown, [&](std::uint32_t x, std::uint32_t y) {
        const Rgb c = picture.at(x, y);
        // PackRows writes the low byte first, so blue goes lowest: (1, 2, 3) is 0x010203 and is
        // stored as 03 02 01.
        return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16;
    });
    return f;
}

Fields Bitmap32(const Picture& picture, bool topDown, std::uint8_t fourth) {
    // Takes the size and the sign of the height from Bitmap24; its 24-bit pixels are then
    // replaced.
    Fields f = Bitmap24(picture, topDown);
    f.bitCount = 32;
    f.pixels = PackRows(picture.width, picture.height, 32, topDown, [&](std::uint32_t x, std::uint32_t y) {
        const Rgb c = picture.at(x, y);
        return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16 | std::uint32_t(fourth) << 24;
    });
    return f;
}

Fields BitmapIndexed(std::uint32_t width, std::uint32_t height, unsigned bitCount, std::vector<Rgb> palette,
                     const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& index, bool topDown) {
    Fields f;
    f.width = static_cast<std::int32_t>(width);
    f.height = topDown ? -static_cast<std::int32_t>(height) : static_cast<std::int32_t>(height);
    f.bitCount = static_cast<std::uint16_t>(bitCount);
    f.palette = std::move(palette);
    // A stored 0 stands for the full table of the depth: 16 entries at 4 bits give 0, 10 entries
    // give 10. The size is read from f.palette because the parameter has just been moved from.
    f.colorsUsed = f.palette.size() == (1u << bitCount) ? 0 : static_cast<std::uint32_t>(f.palette.size());
    f.pixels = PackRows(width, height, bitCount, topDown, index);
    return f;
}

std::vector<std::uint8_t> EncodeRle8(std::uint32_t width, std::uint32_t height,
                                     const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& index) {
    return EncodeRle(width, height, false, index);
}

std::vector<std::uint8_t> EncodeRle4(std::uint32_t width, std::uint32_t height,
                                     const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& index) {
    return EncodeRle(width, height, true, index);
}

std::vector<Rgb> GreyPalette(unsigned count) {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < count; ++i) {
        // Multiplies before dividing to keep the steps even: 4 entries give 0, 85, 170, 255. The
        // test avoids dividing by zero for a single entry, which is black.
        const auto v = static_cast<std::uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
        palette.push_back(Rgb{v, v, v});
    }
    return palette;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers both steps, as a failed open leaves the stream in a failed state and the
    // write then does nothing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators take the bytes raw, without skipping whitespace. An empty file gives
    // an empty vector, not an error.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Picture WritePatternBitmap(const std::string& path, std::uint32_t width, std::uint32_t height) {
    Picture picture = Pattern(width, height);
    WriteFile(path, Build(Bitmap24(picture)));
    return picture;
}

}  // namespace bmp
