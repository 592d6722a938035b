// Builds Windows bitmap files in memory from header fields and pixel bytes, so tests (and a
// fuzzer's seed corpus) make their fixtures from code: every header kind, bit depth and
// compression, including broken ones. Nothing here checks the fields: a test may ask for any
// combination, sensible or not.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bmp {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::string ToString(const Rgb& colour);  // "(r,g,b)" for failure messages

// The bitmap header kinds by their size field.
enum class Header : std::uint32_t {
    Core = 12,    // 16-bit width and height, 3-byte colour entries
    Info = 40,    // masks, when used, follow the header
    Info52 = 52,  // red, green and blue masks inside the header
    Info56 = 56,  // and an alpha mask
    Os2 = 64,     // OS/2 2.x: the Info layout for its first 40 bytes, then OS/2 fields
    V4 = 108,
    V5 = 124,
};

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;

struct Masks {
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// Every field of the file as it will be written.
struct Fields {
    std::array<char, 2> signature = {'B', 'M'};
    Header header = Header::Info;
    std::optional<std::uint32_t> headerSize;  // written in place of the kind's own size
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: top row first (written as 16 bits for Core)
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    // The resolution fields (Info and longer headers); 2835 is 72 dots per inch, as most writers put.
    std::uint32_t xPixelsPerMetre = 2835;
    std::uint32_t yPixelsPerMetre = 2835;
    // Written after an Info header, inside the longer Windows ones (V4, V5, Info52/56); an Os2 or
    // Core header has no place for them.
    std::optional<Masks> masks;
    std::vector<Rgb> palette;                 // 3 bytes per entry after a Core header, 4 otherwise
    std::size_t gapBeforePixels = 0;          // filler bytes between colour table and pixel data
    std::optional<std::uint32_t> dataOffset;  // the file header's offset; default: the real one
    std::vector<std::uint8_t> pixels;         // the pixel data exactly as stored
    // The colour fields of V4 and V5 headers: the colour-space type as stored (0: calibrated RGB;
    // kSrgb, kWindowsColourSpace, kProfileLinked, kProfileEmbedded), the red, green and blue end
    // points (CIE X, Y, Z each, 2.30 fixed point), the gammas (16.16) and (V5) the intent.
    std::uint32_t colourSpace = 0;
    std::array<std::int32_t, 9> endpoints = {};
    std::array<std::uint32_t, 3> gammas = {};
    std::uint32_t intent = 0;
    // V5: bytes after the pixel data (a profile, or a linked profile's file name), where the
    // header's profile offset (counted from the info header's start) and size point.
    std::vector<std::uint8_t> profile;
    std::optional<std::uint32_t> profileOffset;  // written in place of the real ones
    std::optional<std::uint32_t> profileSize;
};

constexpr std::uint32_t kSrgb = 0x73524742;                // 'sRGB'
constexpr std::uint32_t kWindowsColourSpace = 0x57696E20;  // 'Win '
constexpr std::uint32_t kProfileLinked = 0x4C494E4B;       // 'LINK'
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;     // 'MBED'

std::vector<std::uint8_t> Build(const Fields& fields);

// --- pixel data --------------------------------------------------------------------------------

// A picture as the JPEG should show it: rows from the top, pixels from the left.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Rgb> pixels;

    Picture() = default;
    Picture(std::uint32_t w, std::uint32_t h, Rgb fill = {}) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgb& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t(y) * width + x]; }
    const Rgb& at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// A picture with a different colour in every pixel and sharp edges, so that any misplaced pixel,
// row or channel changes the encoded file.
Picture Pattern(std::uint32_t width, std::uint32_t height);

// A picture like a photograph: smooth shading with edges and a little sensor noise, the same for
// the same seed; unlike Pattern, something an encoder's statistics work on as on a real photo.
Picture PhotoLike(std::uint32_t width, std::uint32_t height, std::uint32_t seed = 1);

// Bytes per stored row: width * bitCount bits, padded to 4 bytes.
std::uint32_t RowStride(std::uint32_t width, unsigned bitCount);

// Stored rows for `width` x `height` pixels of `bitCount` bits, each pixel's value given by
// value(x, y) with y counted from the top; rows are written bottom row first unless topDown.
// Values of 1, 4 and 8 bits are packed from the high bits of each byte; 16, 24 and 32 bits are
// written little-endian.
std::vector<std::uint8_t> PackRows(std::uint32_t width, std::uint32_t height, unsigned bitCount, bool topDown,
                                   const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& value);

// A 24-bit bitmap of `picture`.
Fields Bitmap24(const Picture& picture, bool topDown = false);
// A 32-bit bitmap of `picture` (blue, green, red, then `fourth` in every pixel).
Fields Bitmap32(const Picture& picture, bool topDown = false, std::uint8_t fourth = 0);
// An indexed bitmap (1, 4 or 8 bits): index(x, y) into `palette`, y from the top.
Fields BitmapIndexed(std::uint32_t width, std::uint32_t height, unsigned bitCount, std::vector<Rgb> palette,
                     const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& index, bool topDown = false);

// Run-length coding of an indexed picture, bottom row first: runs of equal indices as runs, each row
// closed by end-of-line and the picture by end-of-bitmap (no absolute runs or deltas; tests that
// need those write the commands themselves).
std::vector<std::uint8_t> EncodeRle8(std::uint32_t width, std::uint32_t height,
                                     const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& index);
std::vector<std::uint8_t> EncodeRle4(std::uint32_t width, std::uint32_t height,
                                     const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& index);

// A grey palette of `count` entries from black to white.
std::vector<Rgb> GreyPalette(unsigned count);

// --- files ---------------------------------------------------------------------------------------

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::string& path);

// Writes the shared test pattern of `width` x `height` to `path` as a bottom-up 24-bit bitmap, and
// returns the picture; pictures of different sizes encode to different files.
Picture WritePatternBitmap(const std::string& path, std::uint32_t width, std::uint32_t height);

}  // namespace bmp
