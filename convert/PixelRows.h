// The pixel row producer: the picture's rows, top row first, in the form the encoder takes
// (blue-green-red, or blue-green-red-unused for plain 32-bit sources), a few rows at a time.
// Each stored row is read when it is needed (bottom-up sources from the end of the data), so
// memory stays a few rows however large the picture.
#pragma once

#include "convert/BitmapLayout.h"
#include "convert/CodedBytes.h"
#include "convert/ReusableBuffer.h"
#include "convert/RleDecoder.h"
#include "convert/RowExpand.h"
#include "platform/PathText.h"

#include <cstdint>

class SourceFile;

// Working memory kept from one file to the next.
struct PixelBuffers {
    ReusableBuffer stored;              // rows as the file stores them, or a window of coded bytes
    ReusableBuffer expanded;            // rows expanded to blue-green-red
    ReusableArray<std::uint8_t*> rows;  // the row pointers handed to the encoder
    ReusableArray<RleRow> codedRows;    // where each coded row's commands lie
};

class PixelRows {
public:
    PixelRows(const SourceFile& file, const BitmapLayout& layout, PixelBuffers& buffers);

    // The most this reader holds for `layout`'s picture at once, its buffers all counted; for a size
    // the encoder takes (at most 65500 each way).
    static std::uint64_t WorkingMemory(const BitmapLayout& layout);

    // Bytes per pixel of the rows handed out: 4 for plain 32-bit sources, 3 otherwise.
    unsigned BytesPerPixel() const;

    // The next rows, top row first: sets `rows` to up to `wanted` row pointers, valid until the
    // next call, and returns how many. Nothing is allocated before the first call, which the
    // encoder makes only after it accepted the picture's size. Returns 0 after a failure, whose
    // message Failure() then holds; never throws, since it runs under the encoder.
    unsigned Next(std::uint8_t**& rows, unsigned wanted) noexcept;

    const Message& Failure() const { return failure_; }

    // Whether some pixel of the rows handed out so far had no data in the file (the data ended
    // early) and was made black.
    bool Incomplete() const { return incomplete_; }

private:
    struct Plan;
    void Prepare();
    unsigned Produce(std::uint8_t** rows, unsigned wanted);
    void ReadStoredRows(std::uint64_t first, unsigned count, std::uint64_t& available);
    std::uint32_t ValidPixels(std::uint64_t storedRow, std::uint64_t available) const;
    void ExpandRow(const std::uint8_t* stored, std::uint32_t valid, std::uint8_t* out) const;

    const SourceFile& file_;
    const BitmapLayout& layout_;
    PixelBuffers& buffers_;
    bool prepared_ = false;
    std::uint32_t nextRow_ = 0;  // the next picture row, counted from the top
    unsigned rowsPerChunk_ = 1;
    CodedBytes coded_;
    std::size_t expandedStride_ = 0;
    MaskedChannels masks_;
    Message failure_;
    bool incomplete_ = false;
};
