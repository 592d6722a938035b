// Run-length coded bitmaps (8 and 4 bits per pixel): the run, absolute, end-of-line, delta and
// end-of-bitmap commands as a small state machine over the coded bytes.
//
// The rows are coded bottom row first while the encoder wants the top row first, so a first walk
// over the stream only notes where each row's commands begin; each row is then decoded on its own
// when it is needed. Memory stays one entry per row, whatever size the header claims.
#pragma once

#include "convert/RowExpand.h"

#include <cstddef>
#include <cstdint>

// Where the commands of one row begin: the offset in the coded bytes and the column they start at
// (a delta can enter a row past its left edge). A row no command reaches has no start.
struct RleRowStart {
    static constexpr std::uint64_t kNone = UINT64_MAX;
    std::uint64_t offset = kNone;
    std::uint32_t x = 0;
};

class RleDecoder {
public:
    RleDecoder(const std::uint8_t* coded, std::size_t length, std::uint32_t width, std::uint32_t height,
               bool fourBit)
        : coded_(coded), length_(length), width_(width), height_(height), fourBit_(fourBit) {}

    // Fills starts[0 .. height) (index 0 = bottom row).
    void FindRowStarts(RleRowStart* starts) const;

    // Decodes one row from its start into blue-green-red `out`, which the caller has made black:
    // pixels no command reaches stay black, as do pixels a run would put past the right edge.
    void DecodeRow(RleRowStart start, const Palette& palette, std::uint8_t* out) const;

private:
    enum class RowEnd { NextRow, Finished };
    struct RowExit {
        RowEnd end;
        std::uint64_t offset;    // where the next row's commands begin
        std::uint32_t x;         // and at which column
        std::uint32_t rowsDown;  // how many rows up the picture that next row is
    };

    // The state machine for one row; `palette`/`out` may be null to only walk the commands.
    RowExit Walk(std::uint64_t offset, std::uint32_t x, const Palette* palette, std::uint8_t* out) const;

    const std::uint8_t* coded_;
    std::size_t length_;
    std::uint32_t width_;
    std::uint32_t height_;
    bool fourBit_;
};
