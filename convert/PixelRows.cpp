// The pixel row producer: stored rows read as needed and handed to the encoder top row first.
#include "convert/PixelRows.h"

#include "convert/ConvertMessages.h"
#include "convert/ReaderError.h"
#include "convert/SourceFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// About this much of the picture is in hand at a time: large enough that reads are few and
// long, small enough to stay in the cache between reading and encoding.
constexpr std::size_t kChunkBytes = 256 * 1024;

unsigned StoredBitsPerPixel(PixelEncoding encoding) {
    switch (encoding) {
    case PixelEncoding::Indexed1: return 1;
    case PixelEncoding::Indexed4:
    case PixelEncoding::Rle4: return 4;
    case PixelEncoding::Indexed8:
    case PixelEncoding::Rle8: return 8;
    case PixelEncoding::Masked16: return 16;
    case PixelEncoding::Bgr24: return 24;
    case PixelEncoding::Bgrx32:
    case PixelEncoding::Masked32: return 32;
    }
    return 8;
}

bool IsRunLength(PixelEncoding encoding) {
    return encoding == PixelEncoding::Rle8 || encoding == PixelEncoding::Rle4;
}

// Stored rows that the encoder can take as they are.
bool IsDirect(PixelEncoding encoding) {
    return encoding == PixelEncoding::Bgr24 || encoding == PixelEncoding::Bgrx32;
}

unsigned RowsPerChunk(std::size_t bytesPerRow, std::uint32_t height) {
    const std::size_t rows = std::max<std::size_t>(1, kChunkBytes / bytesPerRow);
    return static_cast<unsigned>(std::min<std::size_t>(rows, height));
}

[[noreturn]] void ReadFailed() {
    throw BitmapReadError{&kTextStreamRead};
}

}  // namespace

PixelRows::PixelRows(const SourceFile& file, const BitmapLayout& layout, PixelBuffers& buffers)
    : file_(file), layout_(layout), buffers_(buffers),
      coded_(file, layout.dataOffset, layout.dataLength, buffers.stored) {
}

unsigned PixelRows::BytesPerPixel() const {
    return layout_.encoding == PixelEncoding::Bgrx32 ? 4 : 3;
}

unsigned PixelRows::Next(std::uint8_t**& rows, unsigned wanted) noexcept {
    try {
        if (!prepared_) {
            Prepare();
            prepared_ = true;
        }
        const unsigned n = std::min({wanted, rowsPerChunk_, layout_.height - nextRow_});
        rows = buffers_.rows.data();
        const unsigned produced = Produce(rows, n);
        nextRow_ += produced;
        return produced;
    } catch (const BitmapReadError& error) {
        failure_ = *error.text;
        return 0;
    } catch (const std::bad_alloc&) {
        failure_ = kTextOutOfMemory;
        return 0;
    }
}

// How much of each buffer a picture takes: one rule for the reservation made before the picture
// is started and for the buffers themselves. Width and height are at most 65500 here (the encoder
// refuses more before it asks for a row), so these products are small.
struct PixelRows::Plan {
    unsigned rowsPerChunk = 1;
    std::size_t expandedStride = 0;
    std::size_t storedBytes = 0;    // stored rows, or none for run-length sources
    std::size_t expandedBytes = 0;  // expanded rows, or none for the direct encodings
    std::size_t codedRows = 0;      // run-length sources: one entry per row
    std::size_t codedWindow = 0;    // and the window of coded bytes (CodedBytes fills it)

    explicit Plan(const BitmapLayout& layout) {
        const std::uint32_t width = layout.width;
        const std::uint32_t height = layout.height;
        expandedStride = static_cast<std::size_t>(width) * 3 + 1;
        const std::size_t stride = static_cast<std::size_t>(layout.rowStride);
        if (IsDirect(layout.encoding)) {
            rowsPerChunk = RowsPerChunk(stride, height);
            storedBytes = rowsPerChunk * stride;
        } else if (IsRunLength(layout.encoding)) {
            codedRows = height;
            codedWindow = CodedBytes::kWindow;
            rowsPerChunk = RowsPerChunk(expandedStride, height);
            expandedBytes = rowsPerChunk * expandedStride;
        } else {
            rowsPerChunk = RowsPerChunk(std::max(stride, expandedStride), height);
            storedBytes = rowsPerChunk * stride;
            expandedBytes = rowsPerChunk * expandedStride;
        }
    }
};

std::uint64_t PixelRows::WorkingMemory(const BitmapLayout& layout) {
    const Plan plan(layout);
    return plan.storedBytes + plan.expandedBytes + plan.codedRows * sizeof(RleRow) + plan.codedWindow +
           plan.rowsPerChunk * sizeof(std::uint8_t*);
}

void PixelRows::Prepare() {
    const Plan plan(layout_);
    rowsPerChunk_ = plan.rowsPerChunk;
    expandedStride_ = plan.expandedStride;
    if (IsRunLength(layout_.encoding)) {
        RleDecoder decoder(coded_, layout_.width, layout_.height, layout_.encoding == PixelEncoding::Rle4);
        decoder.FindRows(buffers_.codedRows.Reserve(plan.codedRows));
        incomplete_ = decoder.DataCutShort();
    } else if (!IsDirect(layout_.encoding)) {
        masks_ = PrepareMasks(layout_.redMask, layout_.greenMask, layout_.blueMask);
    }
    if (plan.storedBytes)
        buffers_.stored.Reserve(plan.storedBytes);
    if (plan.expandedBytes)
        buffers_.expanded.Reserve(plan.expandedBytes);
    buffers_.rows.Reserve(rowsPerChunk_);
}

unsigned PixelRows::Produce(std::uint8_t** rows, unsigned n) {
    const std::uint32_t width = layout_.width;
    const std::uint32_t height = layout_.height;

    if (IsRunLength(layout_.encoding)) {
        // The chunk's rows, lowest first, have their commands side by side in the coded bytes:
        // read that stretch in once and decode in the order the bytes come.
        const RleRow* coded = buffers_.codedRows.data() + (height - nextRow_ - n);
        std::uint64_t begin = RleRow::kNone, end = 0;
        for (unsigned i = 0; i < n; ++i)
            if (coded[i].begin != RleRow::kNone) {
                begin = std::min(begin, coded[i].begin);
                end = std::max(end, coded[i].end);
            }
        if (begin != RleRow::kNone)
            coded_.Prefetch(begin, end);
        RleDecoder decoder(coded_, width, height, layout_.encoding == PixelEncoding::Rle4);
        for (unsigned i = 0; i < n; ++i) {
            // coded[i] is picture row nextRow_ + n - 1 - i, counted from the top.
            std::uint8_t* out = buffers_.expanded.data() + (n - 1 - i) * expandedStride_;
            std::memset(out, 0, static_cast<std::size_t>(width) * 3);
            decoder.DecodeRow(coded[i], layout_.palette, out);
            rows[n - 1 - i] = out;
        }
        return n;
    }

    // The chunk's stored rows lie side by side in the file: from the top down for top-down
    // sources, and for bottom-up ones the same rows in reverse, ending at the last one needed.
    const std::uint64_t first = layout_.topDown ? nextRow_ : height - nextRow_ - n;
    std::uint64_t available = 0;
    ReadStoredRows(first, n, available);

    const std::size_t stride = static_cast<std::size_t>(layout_.rowStride);
    const bool direct = IsDirect(layout_.encoding);
    const unsigned bytesPerPixel = BytesPerPixel();
    for (unsigned i = 0; i < n; ++i) {
        const std::uint64_t y = nextRow_ + i;
        const std::uint64_t storedRow = layout_.topDown ? y : height - 1 - y;
        std::uint8_t* stored = buffers_.stored.data() + (storedRow - first) * stride;
        const std::uint32_t valid = ValidPixels(storedRow, available);
        incomplete_ = incomplete_ || valid < width;
        if (direct) {
            // A pixel cut in two by the end of the data has no colour of its own: black.
            if (valid < width)
                std::memset(stored + static_cast<std::size_t>(valid) * bytesPerPixel, 0,
                            static_cast<std::size_t>(width - valid) * bytesPerPixel);
            rows[i] = stored;
        } else {
            std::uint8_t* out = buffers_.expanded.data() + i * expandedStride_;
            ExpandRow(stored, valid, out);
            rows[i] = out;
        }
    }
    return n;
}

void PixelRows::ReadStoredRows(std::uint64_t first, unsigned count, std::uint64_t& available) {
    const std::size_t stride = static_cast<std::size_t>(layout_.rowStride);
    const std::size_t wanted = count * stride;
    const std::uint64_t begin = first * stride;
    const std::size_t inData =
        layout_.dataLength > begin
            ? static_cast<std::size_t>(std::min<std::uint64_t>(wanted, layout_.dataLength - begin))
            : 0;
    std::uint8_t* into = buffers_.stored.data();
    const long long got = inData ? file_.ReadAt(layout_.dataOffset + begin, inData, into) : 0;
    if (got < 0)
        ReadFailed();
    std::memset(into + got, 0, wanted - static_cast<std::size_t>(got));
    available = begin + static_cast<std::uint64_t>(got);
}

std::uint32_t PixelRows::ValidPixels(std::uint64_t storedRow, std::uint64_t available) const {
    const std::uint64_t rowStart = storedRow * layout_.rowStride;
    if (available <= rowStart)
        return 0;
    const unsigned bits = StoredBitsPerPixel(layout_.encoding);
    const std::uint64_t bytes = available - rowStart;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(layout_.width, bytes * 8 / bits));
}

void PixelRows::ExpandRow(const std::uint8_t* stored, std::uint32_t valid, std::uint8_t* out) const {
    const std::uint32_t width = layout_.width;
    switch (layout_.encoding) {
    case PixelEncoding::Indexed1: ExpandIndexed1(stored, width, valid, layout_.palette, out); break;
    case PixelEncoding::Indexed4: ExpandIndexed4(stored, width, valid, layout_.palette, out); break;
    case PixelEncoding::Indexed8: ExpandIndexed8(stored, width, valid, layout_.palette, out); break;
    case PixelEncoding::Masked16: ExpandMasked16(stored, width, valid, masks_, out); break;
    case PixelEncoding::Masked32: ExpandMasked32(stored, width, valid, masks_, out); break;
    default: break;  // the direct and run-length encodings never get here
    }
}
