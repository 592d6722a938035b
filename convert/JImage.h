// ConvertBmpToJpeg: one Windows bitmap file into one JPEG file in a folder, at a quality.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Converts `sourcePath` into destination + "/" + the source's name with ".jpg" for its extension.
// Returns silently, writing nothing, when no file exists at the source path or the quality is
// 0 or above 100. Every failure is raised as an Exception carrying the program's message.
void ConvertBmpToJpeg(const std::string& sourcePath, const std::string& destination, std::uint8_t quality);

// Where the conversion of `sourcePath` writes: destination + "/" + the source's last component with
// its extension (from the last '.') replaced by ".jpg", or ".jpg" appended when it has no '.'.
// The destination is used unchanged; a trailing '/' gives "//", which reads as one.
std::string JpegOutputPath(const std::string& sourcePath, const std::string& destination);

// The same conversion, keeping its working buffers from one file to the next: a batch converts
// with one of these per thread, so fresh memory is touched once and not for every file.
class JpegConverter {
public:
    JpegConverter();
    ~JpegConverter();
    JpegConverter(const JpegConverter&) = delete;
    JpegConverter& operator=(const JpegConverter&) = delete;

    void Convert(const std::string& sourcePath, const std::string& destination, std::uint8_t quality);

private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
};
