// The conversion: the bitmap reader, the row producer and the JPEG writer put together, each step's
// failure taken as the file's message.
#include "convert/JImage.h"

#include "convert/BitmapLayout.h"
#include "convert/ConvertMessages.h"
#include "convert/JfifDensity.h"
#include "convert/JpegWriter.h"
#include "convert/OutputFile.h"
#include "convert/PixelRows.h"
#include "convert/SourceFile.h"
#include "platform/files/FileTimes.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <sys/stat.h>

namespace {

// Encoded bytes gather in this much memory between writes.
constexpr std::size_t kOutputBufferSize = 256 * 1024;

unsigned NextRows(void* context, std::uint8_t*** rows, unsigned wanted) {
    return static_cast<PixelRows*>(context)->Next(*rows, wanted);
}

ConversionResult Failed(Message message) {
    return {ConversionOutcome::Failed, std::move(message), nullptr};
}

// libjpeg's code, with what it means for the codes a user can meet: the others tell of a fault
// of the program, and their number is what a report needs.
Message JpegErrorMessage(int code) {
    const Message message(kTextJpegError, std::to_string(code));
    switch (code) {
    case JERR_IMAGE_TOO_BIG: return message.Noting(kTextJpegTooBig);
    case JERR_OUT_OF_MEMORY: return message.Noting(kTextOutOfMemory);
    default: return message;
    }
}

// The writer's report (libjpeg's frame gives a plain value) as the file's result.
ConversionResult EncoderResult(const JpegResult& written, const PixelRows& rows, const OutputFile& output) {
    switch (written.outcome) {
    case JpegOutcome::Written: break;
    case JpegOutcome::EncoderError: return Failed(JpegErrorMessage(written.messageCode));
    case JpegOutcome::RowsFailed: return Failed(rows.Failure());
    case JpegOutcome::WriteFailed:
        return Failed(Message(kTextCannotWrite, output.shownPath()).Because(written.writeErrno));
    }
    return {rows.Incomplete() ? ConversionOutcome::ConvertedIncomplete : ConversionOutcome::Converted, {}, nullptr};
}

// The profile the JPEG carries, into `profile`, or why it carries none.
ProfileNote ProfileFor(const SourceFile& source, const ColourSpace& colours, const ConversionOptions& options,
                       std::vector<std::uint8_t>& profile) {
    if (!options.stripProfile)
        return TakeColourProfile(source, colours, profile);
    profile.clear();
    return DescribesColours(colours) ? ProfileNote::Stripped : ProfileNote::None;
}

}  // namespace

struct JpegConverter::Buffers {
    PixelBuffers pixels;
    ReusableBuffer output;
    std::vector<std::uint8_t> profile;
};

std::string JpegFileName(const std::string& sourcePath) {
    return ChangeFileExt(ExtractFileName(sourcePath), ".jpg");
}

std::uint64_t JpegConverter::MemoryNeeded(const BitmapLayout& layout, const ConversionOptions& options) {
    const std::uint64_t encoder = JpegWorkingMemory(layout.width, layout.height, options.NeedsWholePicture());
    // A size the encoder refuses is refused before the reader allocates anything either.
    return encoder == 0 ? 0 : encoder + PixelRows::WorkingMemory(layout) + kOutputBufferSize;
}

JpegConverter::JpegConverter()
    : buffers_(std::make_unique<Buffers>()), ownBudget_(std::make_unique<MemoryBudget>(MachineMemoryShare())),
      budget_(ownBudget_.get()) {
}

JpegConverter::JpegConverter(MemoryBudget& budget) : buffers_(std::make_unique<Buffers>()), budget_(&budget) {
}

JpegConverter::~JpegConverter() = default;

ConversionResult JpegConverter::Write(const SourceName& source, const FolderEntry& target, Quality quality,
                                      const ConversionOptions& options) noexcept {
    return Write(
        source, [&](const FileIdentity& source) { return std::make_unique<OutputFile>(target, source); }, quality,
        options);
}

ConversionResult JpegConverter::Write(const SourceName& source, const OutputMaker& make, Quality quality,
                                      const ConversionOptions& options) noexcept {
    try {
        return Encode(source, quality, options, make);
    } catch (const std::bad_alloc&) {
        // The only exception left on the way (buffers, names): it belongs to this one file.
        return Failed(kTextOutOfMemory);
    }
}

ConversionResult JpegConverter::Encode(const SourceName& sourceName, Quality quality, const ConversionOptions& options,
                                       const OutputMaker& make) {
    // The dates that are kept are the ones the source had before this program read it.
    const SourceFile source(sourceName,
                            options.keepDates ? SourceFile::AccessTime::Keep : SourceFile::AccessTime::Update);
    if (!source.IsOpen()) {
        switch (source.kind()) {
        case SourceKind::Missing:
        case SourceKind::Folder:  // no file there, as a folder counts
            return {ConversionOutcome::SourceMissing, {}, nullptr};
        case SourceKind::File: return Failed(Message(kTextCannotOpen, sourceName.path));
        case SourceKind::Pipe:
        case SourceKind::Device:
        case SourceKind::Special:
        case SourceKind::Link: break;
        }
        return Failed(SourceKindRefusal(source.kind()));
    }
    BitmapLayout layout;
    if (Message refusal = ReadBitmapLayout(source, layout); !refusal.empty())
        return Failed(std::move(refusal));
    // What the header claims is what the encoder and the reader will hold, whatever the file
    // holds: reserved before any of it is allocated, until the encoder has freed its part (the
    // reader's few rows stay with this converter for its next file).
    MemoryReservation reservation(*budget_, MemoryNeeded(layout, options));
    if (!reservation.Held())
        return Failed(Message(kTextBeyondMemoryBudget, MebibytesText(budget_->size())));
    std::unique_ptr<OutputFile> output = make(source.identity());
    if (!output->refusal().empty())
        return Failed(output->refusal());
    // Nobody may read the JPEG file who may not read its bitmap.
    output->file().LimitAccessTo(source.status());
    const ProfileNote profile = ProfileFor(source, layout.colours, options, buffers_->profile);
    PixelRows rows(source, layout, buffers_->pixels);

    JpegJob job;
    job.width = layout.width;
    job.height = layout.height;
    job.quality = quality;
    job.optimizeCoding = options.optimizeCoding;
    job.progressive = options.progressive;
    if (options.keepDensity)
        job.density = DensityFromResolution(layout.xPixelsPerMetre, layout.yPixelsPerMetre);
    if (profile == ProfileNote::Carried || profile == ProfileNote::Built) {
        job.iccProfile = buffers_->profile.data();
        job.iccProfileSize = static_cast<unsigned>(buffers_->profile.size());
    }
    job.bytesPerPixel = rows.BytesPerPixel();
    job.nextRows = NextRows;
    job.rowsContext = &rows;
    job.outputFd = output->fd();
    job.outputBuffer = buffers_->output.Reserve(kOutputBufferSize);
    job.outputBufferSize = kOutputBufferSize;
    job.memoryLimit = static_cast<long>(
        std::min<std::uint64_t>(JpegWorkingMemory(layout.width, layout.height, options.NeedsWholePicture()), LONG_MAX));

    ConversionResult result = EncoderResult(WriteJpeg(job), rows, *output);
    reservation.Release();
    if (!result.Written())
        return result;
    result.profile = profile;
    // The stream is complete and nothing writes to the file any more: its dates now hold until it
    // has its name, so a replaced file never shows another date.
    if (options.keepDates) {
        if (::futimens(output->fd(), source.times()) != 0)
            return Failed(Message(kTextCannotWrite, output->shownPath()));
        result.dateNotHeld = !ModificationTimeHeld(output->fd(), source.times());
    }
    if (Message failure = output->Finish(); !failure.empty())
        return Failed(std::move(failure));
    result.output = std::move(output);
    return result;
}
