// The JPEG writer: libjpeg's compressor with the program's settings (baseline, 4:2:0, standard
// tables, accurate integer DCT, JFIF 1.01 with density 1:1), from rows handed in top row first,
// straight into an open file. A job may ask for tables made for the picture, a progressive file
// and another density, and carry a colour profile; without them the file is exactly libjpeg's with
// those settings.
#pragma once

#include "convert/JfifDensity.h"
#include "convert/Quality.h"

#include <cstddef>
#include <cstdint>

// Hands out the next rows, top row first: sets *rows to up to `wanted` row pointers and returns
// how many, or 0 when the rows cannot be had (the encoding then stops).
using NextRowsFunction = unsigned (*)(void* context, std::uint8_t*** rows, unsigned wanted);

struct JpegJob {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Quality quality;
    bool optimizeCoding = false;  // Huffman tables made for the picture
    bool progressive = false;     // libjpeg's simple progression
    JfifDensity density;          // "no unit, 1:1" unless set
    unsigned bytesPerPixel = 3;   // 3: blue, green, red; 4: blue, green, red, unused
    NextRowsFunction nextRows = nullptr;
    void* rowsContext = nullptr;
    // An ICC profile for ICC_PROFILE markers after the JFIF header; none (the program's own
    // layout) when empty.
    const std::uint8_t* iccProfile = nullptr;
    unsigned iccProfileSize = 0;
    int outputFd = -1;                     // the encoded bytes go here as they come
    std::uint8_t* outputBuffer = nullptr;  // and gather here between writes
    std::size_t outputBufferSize = 0;
    // The most libjpeg may take (its max_memory_to_use); 0: as much as it asks for. A picture whose
    // whole coefficients need more fails with libjpeg's error.
    long memoryLimit = 0;
};

enum class JpegOutcome {
    Written,       // the whole stream is in the file
    EncoderError,  // libjpeg stopped; messageCode holds its code
    RowsFailed,    // the row source gave no rows
    WriteFailed,   // the file took fewer bytes than given; writeErrno says why
};

struct JpegResult {
    JpegOutcome outcome = JpegOutcome::Written;
    int messageCode = 0;
    int writeErrno = 0;
    std::uint64_t bytesWritten = 0;
};

// What libjpeg takes for a picture of this size, as allocated once the compression has started
// (the whole picture's coefficients when `wholePicture`, a few rows of samples otherwise), with some
// room to spare; 0 for a size libjpeg refuses before it allocates anything.
std::uint64_t JpegWorkingMemory(std::uint32_t width, std::uint32_t height, bool wholePicture);

// Runs one compression from start to end. The compressor lives and dies inside this call, and
// libjpeg's errors come back as a result instead of unwinding: nothing here throws.
JpegResult WriteJpeg(const JpegJob& job) noexcept;
