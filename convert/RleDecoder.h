// Run-length coded bitmaps (8 and 4 bits per pixel): the run, absolute, end-of-line, delta and
// end-of-bitmap commands as a small state machine over the coded bytes.
//
// The rows are coded bottom row first while the encoder wants the top row first, so a first walk
// over the stream only notes where each row's commands begin and end; each row is then decoded on
// its own when it is needed. Memory stays one entry per row and a window of the coded bytes,
// whatever size the header claims and however long the stream.
#pragma once

#include "convert/CodedBytes.h"
#include "convert/RowExpand.h"

#include <cstddef>
#include <cstdint>

// The commands of one row: where in the coded bytes they begin and end, and the column they start
// at (a delta can enter a row past its left edge). A row no command reaches has no start.
struct RleRow {
    static constexpr std::uint64_t kNone = UINT64_MAX;
    std::uint64_t begin = kNone;
    std::uint64_t end = kNone;
    std::uint32_t x = 0;
};

class RleDecoder {
public:
    RleDecoder(CodedBytes& coded, std::uint32_t width, std::uint32_t height, bool fourBit)
        : coded_(coded), width_(width), height_(height), fourBit_(fourBit) {}

    // Fills rows[0 .. height) (index 0 = bottom row).
    void FindRows(RleRow* rows);

    // Whether FindRows found the coded data ending before it had reached every pixel: rows above
    // that point, and the rest of the row it ended in, have no data and stay black.
    bool DataCutShort() const { return cutShort_; }

    // Decodes one row into blue-green-red `out`, which the caller has made black: pixels no
    // command reaches stay black, as do pixels a run would put past the right edge. `out` needs
    // one byte of room past width * 3 (colours are stored four bytes at a time).
    void DecodeRow(const RleRow& row, const Palette& palette, std::uint8_t* out);

private:
    enum class RowEnd { NextRow, Finished, DataEnded };
    struct RowExit {
        RowEnd end;
        std::uint64_t offset;    // where this row's commands end and the next row's begin
        std::uint32_t x;         // the column the next row starts at
        std::uint32_t rowsDown;  // how many rows up the picture that next row is
    };

    // The state machine for one row, made once per pixel size and for walking with and without
    // writing pixels, so that the inner loops carry no tests of their own.
    template <bool kFourBit, bool kWrite>
    RowExit Walk(std::uint64_t offset, std::uint32_t x, const Palette* palette, std::uint8_t* out);

    CodedBytes& coded_;
    std::uint32_t width_;
    std::uint32_t height_;
    bool fourBit_;
    bool cutShort_ = false;
};
