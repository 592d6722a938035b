// Looks inside JPEG files for tests: decodes them with libjpeg, lists their segments, reads their
// quantisation tables, and encodes reference files from known pixels with the program's settings.
#pragma once

#include "tests/support/BmpBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace jpeg {

struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;                 // as stored in the file
    std::vector<std::uint8_t> samples;  // 3 per pixel, rows from the top

    bmp::Rgb at(std::uint32_t x, std::uint32_t y) const;
};

// Whether `file` begins with SOI and ends with EOI: a whole stream, never one cut off in writing.
bool IsWhole(const std::vector<std::uint8_t>& file);

// Decodes to red, green, blue, or with `ycc` to the stored luminance and chroma samples.
// Throws std::runtime_error when libjpeg refuses the data.
Decoded Decode(const std::vector<std::uint8_t>& file, bool ycc = false);

struct Segment {
    std::uint8_t marker = 0;            // the byte after 0xFF
    std::size_t offset = 0;             // of the 0xFF
    std::uint16_t length = 0;           // the length field (0 for SOI and EOI)
    std::vector<std::uint8_t> payload;  // the bytes after the length field
};

// The markers from SOI to EOI in order; the entropy-coded data after SOS is skipped (it holds
// no markers but stuffed bytes). Throws std::runtime_error on a malformed structure.
std::vector<Segment> Segments(const std::vector<std::uint8_t>& file);

// The markers of Segments, in order.
std::vector<int> Markers(const std::vector<std::uint8_t>& file);

// The density a JFIF header states: unit (0 none, 1 per inch, 2 per centimetre), X and Y.
struct Density {
    int unit = 0, x = 0, y = 0;
    friend bool operator==(const Density&, const Density&) = default;
};
std::string ToString(const Density& density);  // "unit 1, 300 x 300"

// The density of the file's JFIF header; throws std::runtime_error when it has none.
Density DensityOf(const std::vector<std::uint8_t>& file);

// The ICC profile the file's ICC_PROFILE markers carry, put together by libjpeg's
// jpeg_read_icc_profile; empty when there is none. Throws std::runtime_error when libjpeg refuses
// the file or the markers.
std::vector<std::uint8_t> IccProfile(const std::vector<std::uint8_t>& file);

// A DQT segment's 64 entries in natural (row by row) order.
std::array<std::uint16_t, 64> QuantTable(const Segment& dqt);

// The baseline luminance and chrominance tables of the JPEG standard's Annex K, row by row.
extern const std::array<std::uint16_t, 64> kAnnexKLuminance;
extern const std::array<std::uint16_t, 64> kAnnexKChrominance;

// What libjpeg writes for `picture` at `quality` with the program's settings, fed red-green-blue
// rows the plain way (JCS_RGB), independently of how the program feeds them.
std::vector<std::uint8_t> Reference(const bmp::Picture& picture, int quality);

}  // namespace jpeg
