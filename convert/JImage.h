// JpegConverter: one Windows bitmap file into one JPEG file at a quality, and the one value that
// says what became of it, from the encoder to the batch's report.
#pragma once

#include "convert/ColourProfile.h"
#include "convert/ConversionOptions.h"
#include "convert/MemoryBudget.h"
#include "convert/OutputFile.h"
#include "convert/Quality.h"
#include "platform/PathText.h"
#include "platform/files/SourceOpening.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct BitmapLayout;

// The JPEG's own name for `sourcePath`: the source's last component with its extension (from the
// last '.') replaced by ".jpg", or ".jpg" appended when it has no '.'.
std::string JpegFileName(const std::string& sourcePath);

// What became of one file.
enum class ConversionOutcome {
    Converted,
    ConvertedIncomplete,  // written, but the pixel data ended early: the pixels without data are black
    SourceMissing,        // no file at the source path by the time the conversion looked: nothing written
    QualityOutOfRange,    // a single conversion's number was no quality: not attempted, nothing written
    Failed,               // nothing written (an earlier file at the target is kept); message says why
};

// The one value a conversion hands on: nothing is raised on the way from the encoder to the
// batch, which carries the message into the file's result unchanged.
struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::Failed;
    Message message;  // why, for Failed only
    // The finished file, closed, when Written: a batch's still under its temporary name, which
    // goes with this value unless the batch placed it.
    std::unique_ptr<OutputFile> output;
    // With the dates kept: the file's file system could not hold the source's modification time and
    // has the nearest one it can hold instead.
    bool dateNotHeld = false;
    // What became of the bitmap's colour profile, when Written: a profile left out for a fault of
    // the bitmap is a note on a converted file, as a picture cut short is.
    ProfileNote profile = ProfileNote::None;

    bool Written() const {
        return outcome == ConversionOutcome::Converted || outcome == ConversionOutcome::ConvertedIncomplete;
    }
};

// The conversion, keeping its working buffers from one file to the next: a batch converts with one
// of these per thread, so fresh memory is touched once and not for every file. Each file's picture
// reserves what it will need of a memory budget before its output is made or its buffers grow,
// and waits for it while other conversions hold it.
class JpegConverter {
public:
    // Makes the output once the source is known to be a bitmap; the output's refusal() says why it
    // cannot be written.
    using OutputMaker = std::function<std::unique_ptr<OutputFile>(const FileIdentity& source)>;

    // With a budget of its own, the machine's share (MachineMemoryShare).
    JpegConverter();
    // With the budget of a run, which all its converters share and which outlives them.
    explicit JpegConverter(MemoryBudget& budget);
    ~JpegConverter();
    JpegConverter(const JpegConverter&) = delete;
    JpegConverter& operator=(const JpegConverter&) = delete;

    // What converting a picture of `layout` with `options` reserves of the budget: the encoder's
    // working memory (JpegWorkingMemory) and the reader's, as the header claims them; nothing for a
    // size the encoder refuses before it allocates.
    static std::uint64_t MemoryNeeded(const BitmapLayout& layout, const ConversionOptions& options);

    // A batch's conversion: the file is complete but keeps its temporary name in the held folder of
    // `target`, so that the batch decides the name when it hands the result on. `target` stands
    // for the file in messages until then. A source that is gone by the time it is opened counts
    // as missing, not as a failure to open; one that is no regular file is never opened, and is
    // refused for what it is. The JPEG file is never more open than the source (see
    // ReplacementFile::LimitAccessTo).
    ConversionResult Write(const SourceName& source, const FolderEntry& target, Quality quality,
                           const ConversionOptions& options = {}) noexcept;

    // The same into the output `make` gives (the routine's own, see SingleConversion.h).
    ConversionResult Write(const SourceName& source, const OutputMaker& make, Quality quality,
                           const ConversionOptions& options = {}) noexcept;

private:
    ConversionResult Encode(const SourceName& source, Quality quality, const ConversionOptions& options,
                            const OutputMaker& make);

    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
    std::unique_ptr<MemoryBudget> ownBudget_;
    MemoryBudget* budget_;
};
