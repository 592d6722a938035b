// JPEG files taken apart for tests.
#include "tests/support/JpegInspect.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

namespace jpeg {

namespace {

// Reads and writes JPEG files through libjpeg, and also walks their marker segments by hand so
// that tests can look at what a decoder hides. Decode and IccProfile share DecodeInto, and
// Reference uses EncodeInto; in both helpers a libjpeg error jumps back through this struct and
// returns as false with a message, which the caller turns into an exception. Segments is the
// separate parser, on which Markers, DensityOf and the marker check in IccProfile rely.
struct Errors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
    // The cast works because pub is the first member of Errors, so the pointer libjpeg holds is
    // also the address of the whole struct.
    auto* errors = reinterpret_cast<Errors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->text);
    // libjpeg doesn't expect error_exit to return, so control goes back to the setjmp of the
    // helper that made the call. The message is formatted first, while the error's details are at
    // hand.
    std::longjmp(errors->jump, 1);
}

// Keeps libjpeg's messages off stderr. Warnings pass through here too, so a file that only causes
// warnings still counts as decoded.
void Quiet(j_common_ptr) {
}

// The zig-zag order: position k of a DQT segment holds natural index kZigZag[k].
constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The libjpeg calls live in these C-style helpers, whose frames hold nothing to destroy; errors
// come back as text and are thrown by the caller. With `profile`, *profile is set to the ICC
// profile libjpeg puts together from the markers (malloc'd, for the caller to free, also after an
// error), or left null when it finds none whole.
bool DecodeInto(const std::vector<std::uint8_t>& file, bool ycc, Decoded* out, std::vector<JSAMPLE>* samples,
                char* error, JOCTET** profile = nullptr, unsigned* profileLength = nullptr) {
    jpeg_decompress_struct cinfo;
    Errors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ErrorExit;
    errors.pub.output_message = Quiet;
    // Must come before the first call that can fail. A jump lands here with a nonzero result; the
    // text is copied out because errors goes away with this frame.
    if (setjmp(errors.jump)) {
        std::snprintf(error, JMSG_LENGTH_MAX, "%s", errors.text);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    // Markers are read during jpeg_read_header, so saving APP2 has to be requested before it. The
    // limit 0xFFFF keeps each marker whole.
    if (profile)
        jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    if (profile && !jpeg_read_icc_profile(&cinfo, profile, profileLength))
        *profile = nullptr;
    // Reading the header sets default output parameters, so these choices have to follow it and
    // precede jpeg_start_decompress.
    cinfo.out_color_space = ycc ? JCS_YCbCr : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    // Plain replication of the halved chroma keeps a colour edge on a 16-pixel boundary sharp,
    // so tests can compare flat areas right up to their edges.
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    // The output size is settled only by jpeg_start_decompress.
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    // This is the count in the file, 1 for a grey one, whereas the samples have three per pixel in
    // either output space.
    out->components = cinfo.num_components;
    samples->resize(std::size_t(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the
        // next row's place.
        JSAMPROW row = samples->data() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool EncodeInto(const bmp::Picture& picture, int quality, std::vector<JSAMPLE>* rgb, unsigned char** buffer,
                unsigned long* size, char* error) {
    jpeg_compress_struct cinfo;
    Errors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ErrorExit;
    errors.pub.output_message = Quiet;
    if (setjmp(errors.jump)) {
        std::snprintf(error, JMSG_LENGTH_MAX, "%s", errors.text);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With *buffer null and *size 0 libjpeg allocates the output itself with malloc, and the
    // caller has to free it.
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Chooses its defaults from in_color_space, so that is set before; quality and DCT method come
    // after, or they would be overwritten.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the table entries to 255, as baseline files require.
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rgb->data() + std::size_t(cinfo.next_scanline) * picture.width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out what is still buffered and sets the final *buffer and *size, so the caller may
    // read them only after this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> IccProfile(const std::vector<std::uint8_t>& file) {
    JOCTET* profile = nullptr;
    unsigned length = 0;
    Decoded decoded;
    std::vector<JSAMPLE> samples;
    char error[JMSG_LENGTH_MAX] = {};
    // Decodes the entire picture as well, so a file with damaged image data can throw even if its
    // profile could be read.
    const bool read = DecodeInto(file, false, &decoded, &samples, error, &profile, &length);
    if (!read) {
        // The profile is put together before the pixels are decoded, so it may already be
        // allocated when a later step fails.
        std::free(profile);
        throw std::runtime_error(std::string("libjpeg cannot decode: ") + error);
    }
    // The 12 bytes compared below are the 11 characters of the tag and its closing zero. An empty
    // result therefore means that no APP2 segment starts with the tag.
    if (!profile) {
        // libjpeg says "none" also for markers it cannot put together.
        for (const Segment& segment : Segments(file))
            if (segment.marker == 0xE2 && segment.payload.size() >= 12 &&
                std::equal(segment.payload.begin(), segment.payload.begin() + 12, "ICC_PROFILE"))
                throw std::runtime_error("ICC_PROFILE markers that libjpeg cannot put together");
        return {};
    }
    std::vector<std::uint8_t> bytes(profile, profile + length);
    std::free(profile);
    return bytes;
}

bmp::Rgb Decoded::at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t(y) * width + x) * 3;
    // After a decode with ycc, r, g and b hold Y, Cb and Cr.
    return bmp::Rgb{samples[i], samples[i + 1], samples[i + 2]};
}

Decoded Decode(const std::vector<std::uint8_t>& file, bool ycc) {
    Decoded out;
    std::vector<JSAMPLE> samples;
    char error[JMSG_LENGTH_MAX] = {};
    if (!DecodeInto(file, ycc, &out, &samples, error))
        throw std::runtime_error(std::string("libjpeg cannot decode: ") + error);
    out.samples.assign(samples.begin(), samples.end());
    return out;
}

bool IsWhole(const std::vector<std::uint8_t>& file) {
    // Looks only at the start and end markers, not at anything between; extra bytes after the end
    // marker make it false, and so does a bare FF D8 FF D9.
    return file.size() > 4 && file[0] == 0xFF && file[1] == 0xD8 && file[file.size() - 2] == 0xFF &&
           file.back() == 0xD9;
}

std::vector<Segment> Segments(const std::vector<std::uint8_t>& file) {
    std::vector<Segment> segments;
    std::size_t at = 0;
    // Captures the position by reference, so the message tells where parsing stood when it failed.
    auto fail = [&](const char* what) { throw std::runtime_error(what + (" at " + std::to_string(at))); };
    while (at < file.size()) {
        if (file[at] != 0xFF || at + 1 >= file.size())
            fail("no marker");
        Segment s;
        s.offset = at;
        s.marker = file[at + 1];
        at += 2;
        // Start and end of image have no length field. Parsing stops at the first end marker, and
        // bytes behind it are ignored.
        if (s.marker == 0xD8 || s.marker == 0xD9) {
            segments.push_back(s);
            if (s.marker == 0xD9)
                break;
            continue;
        }
        if (at + 2 > file.size())
            fail("length past the end");
        s.length = static_cast<std::uint16_t>(file[at] << 8 | file[at + 1]);
        // The length counts its own two bytes, so 16 means 14 bytes of payload. A length below 2
        // would make the payload range run backwards.
        if (s.length < 2 || at + s.length > file.size())
            fail("segment past the end");
        s.payload.assign(file.begin() + static_cast<long>(at) + 2, file.begin() + static_cast<long>(at + s.length));
        at += s.length;
        segments.push_back(s);
        // After a scan header the position moves to the next real marker, which the outer loop
        // then reads, so files with several scans work too. If none follows, the position stops on
        // the last byte and the outer loop reports it.
        if (s.marker == 0xDA) {
            // Entropy-coded data: 0xFF is followed by 0 (a stuffed byte) or a restart marker.
            while (at + 1 < file.size() &&
                   !(file[at] == 0xFF && file[at + 1] != 0 && (file[at + 1] < 0xD0 || file[at + 1] > 0xD7)))
                ++at;
        }
    }
    if (segments.empty() || segments.back().marker != 0xD9)
        fail("no EOI");
    return segments;
}

std::vector<int> Markers(const std::vector<std::uint8_t>& file) {
    std::vector<int> markers;
    for (const Segment& segment : Segments(file))
        markers.push_back(segment.marker);
    return markers;
}

std::string ToString(const Density& density) {
    return "unit " + std::to_string(density.unit) + ", " + std::to_string(density.x) + " x " +
           std::to_string(density.y);
}

Density DensityOf(const std::vector<std::uint8_t>& file) {
    for (const Segment& segment : Segments(file)) {
        // Unit is at 7, X at 8 and 9, Y at 10 and 11, high byte first: 1, 44 is 300. The five
        // bytes compared include the closing zero, and the first match wins.
        const std::vector<std::uint8_t>& p = segment.payload;  // "JFIF\0", version, unit, X, Y, thumbnail
        if (segment.marker == 0xE0 && p.size() >= 14 && std::equal(p.begin(), p.begin() + 5, "JFIF"))
            return {p[7], p[8] << 8 | p[9], p[10] << 8 | p[11]};
    }
    throw std::runtime_error("no JFIF header");
}

std::array<std::uint16_t, 64> QuantTable(const Segment& dqt) {
    // One byte of precision and table number plus 64 entries makes 65, so a segment holding two
    // tables is refused. The table number itself isn't checked.
    if (dqt.marker != 0xDB || dqt.payload.size() != 65 || (dqt.payload[0] >> 4) != 0)
        throw std::runtime_error("not a single 8-bit DQT segment");
    std::array<std::uint16_t, 64> table{};
    // Entry k = 2 goes to index 8, the start of the second row.
    for (int k = 0; k < 64; ++k)
        table[kZigZag[k]] = dqt.payload[1 + k];
    return table;
}

// Both reference tables are in natural order, row by row, like the result of QuantTable, so they
// can be compared directly.
const std::array<std::uint16_t, 64> kAnnexKLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

const std::array<std::uint16_t, 64> kAnnexKChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

std::vector<std::uint8_t> Reference(const bmp::Picture& picture, int quality) {
    // The samples live here, not in EncodeInto, because a longjmp there would skip their
    // destructor.
    std::vector<JSAMPLE> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const bmp::Rgb& c : picture.pixels) {
        rgb.push_back(c.r);
        rgb.push_back(c.g);
        rgb.push_back(c.b);
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char error[JMSG_LENGTH_MAX] = {};
    const bool ok = EncodeInto(picture, quality, &rgb, &buffer, &size, error);
    std::vector<std::uint8_t> file;
    if (ok)
        file.assign(buffer, buffer + size);
    // Freed before the throw so that a failed encode doesn't leak; free accepts null when nothing
    // was allocated.
    std::free(buffer);
    if (!ok)
        throw std::runtime_error(std::string("libjpeg cannot encode: ") + error);
    return file;
}

}  // namespace jpeg
