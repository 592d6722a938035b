// The bitmap reader's first stage: headers, masks and colour table into a BitmapLayout.
#include "convert/BitmapLayout.h"

#include "convert/ConvertMessages.h"
#include "convert/ReaderError.h"
#include "convert/SourceFile.h"

#include <cstring>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
// The info header's kinds, known by their sizes.
constexpr std::uint32_t kCoreHeaderSize = 12;       // OS/2 1.x and Windows 2.x
constexpr std::uint32_t kInfoHeaderSize = 40;       // Windows 3.x
constexpr std::uint32_t kRgbMasksHeaderSize = 52;   // the 40 bytes and the three colour masks
constexpr std::uint32_t kRgbaMasksHeaderSize = 56;  // ... and the alpha mask
constexpr std::uint32_t kOs2HeaderSize = 64;        // OS/2 2.x
constexpr std::uint32_t kV4HeaderSize = 108;        // Windows 95: colour space and end points
constexpr std::uint32_t kV5HeaderSize = 124;        // Windows 98: rendering intent and profile
constexpr std::uint32_t kLargestHeaderSize = kV5HeaderSize;
// The masks (after a 40-byte header) and the colour table share this much room.
constexpr std::uint64_t kTableArea = 1024;

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;

// The version 5 header's colour-space types that say where a profile is (as stored, little-endian).
constexpr std::uint32_t kProfileLinked = 0x4C494E4B;    // 'LINK'
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'

// The stages below give up by these two; ReadBitmapLayout turns them into its answer.
[[noreturn]] void Invalid() {
    throw BitmapReadError{&kTextInvalidBitmap};
}

[[noreturn]] void CutShort() {
    throw BitmapReadError{&kTextStreamRead};
}

// Little-endian fields out of the bytes read ahead; asking past them means the file ended there.
class FieldReader {
public:
    FieldReader(const std::uint8_t* bytes, std::uint64_t available) : bytes_(bytes), available_(available) {}

    void Need(std::uint64_t end) const {
        if (end > available_)
            CutShort();
    }
    std::uint16_t U16(std::uint64_t at) const {
        Need(at + 2);
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::uint32_t U32(std::uint64_t at) const {
        Need(at + 4);
        return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    const std::uint8_t* At(std::uint64_t at) const { return bytes_ + at; }

private:
    const std::uint8_t* bytes_;
    std::uint64_t available_;
};

// The bitmap header's fields in one form, whatever kind the file carries.
struct HeaderFields {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    bool masksInHeader = false;  // the longer Windows headers carry the masks themselves
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    ColourSpace colours;
};

bool IsAcceptedHeaderSize(std::uint32_t size) {
    switch (size) {
    case kCoreHeaderSize:
    case kInfoHeaderSize:
    case kRgbMasksHeaderSize:
    case kRgbaMasksHeaderSize:
    case kOs2HeaderSize:
    case kV4HeaderSize:
    case kV5HeaderSize: return true;
    default: return false;
    }
}

// The resolution fields are signed; a negative one says nothing usable.
std::uint32_t Resolution(std::uint32_t field) {
    return static_cast<std::int32_t>(field) > 0 ? field : 0;
}

// The colour fields of a version 4 or 5 header that starts at `at`.
ColourSpace ReadColourSpace(const FieldReader& in, std::uint64_t at, std::uint32_t headerSize) {
    ColourSpace c;
    c.type = in.U32(at + 56);
    for (int i = 0; i < 9; ++i)
        c.endpoints[i] = static_cast<std::int32_t>(in.U32(at + 60 + 4 * i));
    for (int i = 0; i < 3; ++i)
        c.gammas[i] = in.U32(at + 96 + 4 * i);
    if (headerSize < kV5HeaderSize)
        return c;
    c.intent = in.U32(at + 108);
    c.embedded = c.type == kProfileEmbedded;
    c.linked = c.type == kProfileLinked;
    c.profileOffset = at + in.U32(at + 112);
    c.profileSize = in.U32(at + 116);
    return c;
}

HeaderFields ReadHeaderFields(const FieldReader& in) {
    constexpr std::uint64_t at = kFileHeaderSize;
    HeaderFields h;
    h.size = in.U32(at);
    if (!IsAcceptedHeaderSize(h.size))
        Invalid();
    in.Need(at + h.size);
    if (h.size == kCoreHeaderSize) {
        h.width = in.U16(at + 4);
        h.height = in.U16(at + 6);
        h.planes = in.U16(at + 8);
        h.bitCount = in.U16(at + 10);
        return h;
    }
    h.width = static_cast<std::int32_t>(in.U32(at + 4));
    h.height = static_cast<std::int32_t>(in.U32(at + 8));
    h.planes = in.U16(at + 12);
    h.bitCount = in.U16(at + 14);
    h.compression = in.U32(at + 16);
    h.imageSize = in.U32(at + 20);
    h.xPixelsPerMetre = Resolution(in.U32(at + 24));
    h.yPixelsPerMetre = Resolution(in.U32(at + 28));
    h.colorsUsed = in.U32(at + 32);
    // The 64-byte OS/2 header shares the first 40 bytes' layout but gives 3 and 4 other meanings
    // (Huffman and 24-bit run-length coding), which this reader does not take.
    if (h.size == kOs2HeaderSize && h.compression > kCompressionRle4)
        Invalid();
    if (h.size > kInfoHeaderSize && h.size != kOs2HeaderSize) {
        h.masksInHeader = true;
        h.redMask = in.U32(at + 40);
        h.greenMask = in.U32(at + 44);
        h.blueMask = in.U32(at + 48);
    }
    if (h.size >= kV4HeaderSize)
        h.colours = ReadColourSpace(in, at, h.size);
    return h;
}

PixelEncoding ChooseEncoding(const HeaderFields& h) {
    switch (h.compression) {
    case kCompressionNone:
        switch (h.bitCount) {
        case 1: return PixelEncoding::Indexed1;
        case 4: return PixelEncoding::Indexed4;
        case 8: return PixelEncoding::Indexed8;
        case 16: return PixelEncoding::Masked16;
        case 24: return PixelEncoding::Bgr24;
        case 32: return PixelEncoding::Bgrx32;
        default: Invalid();
        }
    case kCompressionRle8:
        if (h.bitCount != 8 || h.height < 0)
            Invalid();
        return PixelEncoding::Rle8;
    case kCompressionRle4:
        if (h.bitCount != 4 || h.height < 0)
            Invalid();
        return PixelEncoding::Rle4;
    case kCompressionBitFields:
        if (h.bitCount == 16)
            return PixelEncoding::Masked16;
        if (h.bitCount == 32)
            return PixelEncoding::Masked32;
        Invalid();
    default: Invalid();
    }
}

std::uint64_t MinOf(std::uint64_t a, std::uint64_t b) {
    return a < b ? a : b;
}

// Everything before the pixel data, or the reader's error.
BitmapLayout ReadLayout(const SourceFile& file) {
    // Everything up to the end of the largest colour table fits in one read.
    std::uint8_t head[kFileHeaderSize + kLargestHeaderSize + kTableArea];
    const long long got = file.ReadAt(0, sizeof head, head);
    if (got < 0)
        CutShort();
    // A file that cannot hold a file header and the smallest bitmap header is no bitmap at all, and
    // is said to be too short rather than cut short; one of another kind still says it is none.
    if (got < kFileHeaderSize)
        throw BitmapReadError{&kTextTooShortForBitmap};
    const FieldReader in(head, static_cast<std::uint64_t>(got));
    if (head[0] != 'B' || head[1] != 'M')
        Invalid();
    if (got < kFileHeaderSize + kCoreHeaderSize)
        throw BitmapReadError{&kTextTooShortForBitmap};
    const std::uint32_t declaredOffset = in.U32(10);

    const HeaderFields h = ReadHeaderFields(in);
    if (h.planes != 1 || h.width <= 0 || h.height == 0)
        Invalid();

    BitmapLayout layout;
    layout.width = static_cast<std::uint32_t>(h.width);
    layout.height = static_cast<std::uint32_t>(h.height < 0 ? -h.height : h.height);
    layout.topDown = h.height < 0;
    layout.xPixelsPerMetre = h.xPixelsPerMetre;
    layout.yPixelsPerMetre = h.yPixelsPerMetre;
    layout.colours = h.colours;
    layout.encoding = ChooseEncoding(h);
    const bool indexed = layout.encoding == PixelEncoding::Indexed1 || layout.encoding == PixelEncoding::Indexed4 ||
                         layout.encoding == PixelEncoding::Indexed8 || layout.encoding == PixelEncoding::Rle8 ||
                         layout.encoding == PixelEncoding::Rle4;

    const bool masksAfterHeader = h.compression == kCompressionBitFields && !h.masksInHeader;
    const std::uint64_t maskBytes = masksAfterHeader ? 12 : 0;
    const std::uint64_t entrySize = h.size == kCoreHeaderSize ? 3 : 4;
    const std::uint64_t entries = h.colorsUsed != 0 ? h.colorsUsed : h.bitCount <= 8 ? 1u << h.bitCount : 0;
    // A table too large for its area is read only as far as indexed pixels can reach (some
    // writers claim more colours than the depth holds) and not at all for deeper pixels (some add
    // a table as a hint for 256-colour displays); its claimed length then does not bound where
    // the pixel data may begin.
    const bool tableFits = maskBytes + entries * entrySize <= kTableArea;
    const std::uint64_t entriesRead = tableFits ? entries
                                      : indexed ? MinOf(entries, std::uint64_t{1} << h.bitCount)
                                                : 0;

    std::uint64_t at = kFileHeaderSize + h.size;
    if (layout.encoding == PixelEncoding::Masked16 || layout.encoding == PixelEncoding::Masked32) {
        if (h.compression != kCompressionBitFields) {
            layout.redMask = 0x7C00;
            layout.greenMask = 0x03E0;
            layout.blueMask = 0x001F;
        } else if (h.masksInHeader) {
            layout.redMask = h.redMask;
            layout.greenMask = h.greenMask;
            layout.blueMask = h.blueMask;
        } else {
            layout.redMask = in.U32(at);
            layout.greenMask = in.U32(at + 4);
            layout.blueMask = in.U32(at + 8);
        }
        if (layout.encoding == PixelEncoding::Masked32 && layout.redMask == 0x00FF0000 &&
            layout.greenMask == 0x0000FF00 && layout.blueMask == 0x000000FF)
            layout.encoding = PixelEncoding::Bgrx32;
    }
    at += maskBytes;

    in.Need(at + entriesRead * entrySize);
    for (std::uint64_t i = 0; i < entriesRead && i < 256; ++i)
        std::memcpy(layout.palette[i], in.At(at + i * entrySize), 3);
    const std::uint64_t earliestData = at + entriesRead * entrySize;
    at += entries * entrySize;

    // The file header's offset is followed when it is plausible; otherwise the data is taken to
    // start right after the colour table, where writers that leave no gap put it.
    const std::uint64_t fileSize = file.size();
    const std::uint64_t plausibleFrom = tableFits ? at : earliestData;
    layout.dataOffset = declaredOffset >= plausibleFrom && declaredOffset < fileSize ? declaredOffset : at;
    const std::uint64_t inFile = fileSize - MinOf(layout.dataOffset, fileSize);

    // Widths and heights up to 2^31 keep these products below 2^64 only when done one at a time:
    // the stride fits in 36 bits, the whole picture may not, so it saturates.
    layout.rowStride = (static_cast<std::uint64_t>(layout.width) * h.bitCount + 31) / 32 * 4;
    const bool rle = layout.encoding == PixelEncoding::Rle8 || layout.encoding == PixelEncoding::Rle4;
    if (rle) {
        layout.dataLength = MinOf(h.imageSize != 0 ? h.imageSize : inFile, inFile);
    } else {
        const std::uint64_t whole =
            layout.rowStride > UINT64_MAX / layout.height ? UINT64_MAX : layout.rowStride * layout.height;
        layout.dataLength = MinOf(MinOf(h.imageSize != 0 ? h.imageSize : whole, whole), inFile);
    }
    // No data at all is data that ended before its first byte: a picture, black throughout (its
    // cost is that of the size claimed, as for any file cut short, within the run's memory budget).
    return layout;
}

}  // namespace

Message ReadBitmapLayout(const SourceFile& file, BitmapLayout& layout) noexcept {
    try {
        layout = ReadLayout(file);
        return {};
    } catch (const BitmapReadError& error) {
        return *error.text;
    }
}
