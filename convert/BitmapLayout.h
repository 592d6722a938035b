// The bitmap reader's first stage: the file header, the bitmap header of every accepted kind, the
// channel masks and the colour table, folded into one validated description of the pixel data.
#pragma once

#include "platform/PathText.h"

#include <cstdint>

class SourceFile;

// How the stored pixels turn into colours. Variants are folded right after the header (default
// masks made explicit, plain 32-bit and 8-8-8 masks as one) so the pixel loops have few cases.
enum class PixelEncoding {
    Indexed1,
    Indexed4,
    Indexed8,
    Masked16,  // 16 bits through three channel masks (5-5-5 when the file gives none)
    Bgr24,     // blue, green, red: what the encoder takes as it is
    Bgrx32,    // blue, green, red and an unused byte: also taken as it is
    Masked32,  // 32 bits through three channel masks that are not plain bytes
    Rle8,      // run-length coded 8-bit indices, rows from the bottom
    Rle4,      // run-length coded 4-bit indices, rows from the bottom
};

// What a version 4 or 5 header says of the colours (all zero for the shorter headers).
struct ColourSpace {
    std::uint32_t type = 0;           // LCS_CALIBRATED_RGB (0), 'sRGB', 'Win ', 'LINK', 'MBED' as the header stores it
    std::int32_t endpoints[9] = {};   // red, green and blue as CIE X, Y, Z in 2.30 fixed point
    std::uint32_t gammas[3] = {};     // red, green, blue in 16.16 fixed point
    std::uint32_t intent = 0;         // version 5: LCS_GM_BUSINESS, _GRAPHICS, _IMAGES, _ABS_COLORIMETRIC
    bool embedded = false;            // version 5 and 'MBED': the profile lies in this file ...
    bool linked = false;              // version 5 and 'LINK': a file name lies there instead
    std::uint64_t profileOffset = 0;  // ... at this offset from the file's start (the header's own
    std::uint32_t profileSize = 0;    // counts from the info header), this long
};

struct BitmapLayout {
    std::uint32_t width = 0;   // 1 and more
    std::uint32_t height = 0;  // 1 and more (the header's sign is in topDown)
    bool topDown = false;      // rows stored top row first
    PixelEncoding encoding = PixelEncoding::Bgr24;

    // Channel masks of the masked encodings.
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;

    // Colour table as blue, green, red, 0 per entry; entries the file does not give stay black,
    // so an index past the table never reads outside it.
    std::uint8_t palette[256][4] = {};

    // Uncompressed rows: bytes per stored row, 4-byte aligned.
    std::uint64_t rowStride = 0;
    // Where the pixel data begins in the file and how many of its bytes are taken: never more than
    // the file holds, nor (uncompressed) more than the picture can use.
    std::uint64_t dataOffset = 0;
    std::uint64_t dataLength = 0;

    // The header's resolution in pixels per metre; 0 where the header gives none (a core header,
    // a writer that leaves the fields empty, a negative value).
    std::uint32_t xPixelsPerMetre = 0;
    std::uint32_t yPixelsPerMetre = 0;

    ColourSpace colours;
};

// Reads and checks everything before the pixel data into `layout`. Returns no message when the file
// is a picture, "ｽﾄﾘｰﾑからの読み込みｴﾗｰ" for a file that ends inside the headers, masks or colour
// table (an empty file included), and "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です" for anything that cannot be made
// into a picture. Pixel data that ends early, or is not there at all, is no error (see PixelRows).
Message ReadBitmapLayout(const SourceFile& file, BitmapLayout& layout) noexcept;
