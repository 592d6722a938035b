// ConvertBmpToJpeg: one Windows bitmap file into one JPEG file in a folder, at a quality.
#pragma once

#include "convert/ConversionOptions.h"
#include "convert/OutputFile.h"
#include "convert/Quality.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Converts `sourcePath` into destination + "/" + the source's name with ".jpg" for its extension.
// Returns silently, writing nothing, when no file exists at the source path or the quality is
// 0 or above 100. Every failure is raised as an Exception carrying the program's message.
void ConvertBmpToJpeg(const std::string& sourcePath, const std::string& destination, std::uint8_t quality);

// The JPEG's own name for `sourcePath`: the source's last component with its extension (from the
// last '.') replaced by ".jpg", or ".jpg" appended when it has no '.'.
std::string JpegFileName(const std::string& sourcePath);

// Where the conversion of `sourcePath` writes: destination + "/" + JpegFileName(sourcePath).
// The destination is used unchanged; a trailing '/' gives "//", which reads as one.
std::string JpegOutputPath(const std::string& sourcePath, const std::string& destination);

// What became of one file.
enum class ConversionOutcome {
    Converted,
    ConvertedIncomplete,  // written, but the pixel data ended early: the pixels without data are black
    SourceMissing,        // no file at the source path by the time the conversion looked: nothing written
    QualityOutOfRange,    // ConvertTo's number was no quality: not attempted, nothing written
    Failed,               // nothing written (an earlier file at the target is kept); message says why
};

struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::Failed;
    std::string message;  // the program's message, for Failed only

    bool Written() const {
        return outcome == ConversionOutcome::Converted || outcome == ConversionOutcome::ConvertedIncomplete;
    }
};

// A conversion written under a temporary name in the target's folder, waiting to be given its
// name by the batch; the temporary file goes when this does, unless it was placed.
struct WrittenJpeg {
    ConversionOutcome outcome = ConversionOutcome::Failed;
    std::string message;                 // the program's message, for Failed only
    std::unique_ptr<OutputFile> output;  // closed and complete, when Written

    bool Written() const {
        return outcome == ConversionOutcome::Converted || outcome == ConversionOutcome::ConvertedIncomplete;
    }
};

// The same conversion, keeping its working buffers from one file to the next: a batch converts
// with one of these per thread, so fresh memory is touched once and not for every file.
class JpegConverter {
public:
    JpegConverter();
    ~JpegConverter();
    JpegConverter(const JpegConverter&) = delete;
    JpegConverter& operator=(const JpegConverter&) = delete;

    // Exactly ConvertBmpToJpeg: silent in the two cases above, every failure raised.
    void Convert(const std::string& sourcePath, const std::string& destination, std::uint8_t quality);

    // Converts into `target` (a full path) and says what happened; never throws. A source that
    // cannot be opened because it is gone by then counts as missing, not as a failure to open.
    // The quality is taken as a number here and checked on the way in.
    ConversionResult ConvertTo(const std::string& sourcePath, const std::string& target, unsigned quality,
                               const ConversionOptions& options = {}) noexcept;

    // The same conversion up to the last step: the file is complete but keeps its temporary name
    // in the held folder of `target`, so that the caller can decide the name when it hands the
    // result on. `target` stands for the file in messages until then. Never throws.
    WrittenJpeg Write(const std::string& sourcePath, const FolderEntry& target, Quality quality,
                      const ConversionOptions& options = {}) noexcept;

private:
    // Makes the output once the source is known to be a bitmap.
    using OutputMaker = std::function<std::unique_ptr<OutputFile>(const FileIdentity& source)>;

    // Writes the JPEG file into the output `make` gives, kept in `output`, and finishes it; true
    // when every pixel had data. Raises the program's errors.
    bool Encode(const std::string& sourcePath, Quality quality, const ConversionOptions& options,
                const OutputMaker& make, std::unique_ptr<OutputFile>& output);

    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
};
