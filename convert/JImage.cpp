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
#include "platform/files/Paths.h"

#include <new>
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

// The writer's report (libjpeg's frame gives a plain value) as the file's result.
ConversionResult EncoderResult(const JpegResult& written, const PixelRows& rows, const OutputFile& output) {
    switch (written.outcome) {
    case JpegOutcome::Written: break;
    case JpegOutcome::EncoderError: return Failed(Message(kTextJpegError, std::to_string(written.messageCode)));
    case JpegOutcome::RowsFailed: return Failed(rows.Failure());
    case JpegOutcome::WriteFailed: return Failed(Message(kTextCannotWrite, output.shownPath()));
    }
    return {rows.Incomplete() ? ConversionOutcome::ConvertedIncomplete : ConversionOutcome::Converted, {}, nullptr};
}

}  // namespace

struct JpegConverter::Buffers {
    PixelBuffers pixels;
    ReusableBuffer output;
};

std::string JpegFileName(const std::string& sourcePath) {
    return ChangeFileExt(ExtractFileName(sourcePath), ".jpg");
}

JpegConverter::JpegConverter() : buffers_(std::make_unique<Buffers>()) {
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
    std::unique_ptr<OutputFile> output = make(source.identity());
    if (!output->refusal().empty())
        return Failed(output->refusal());
    // Nobody may read the JPEG file who may not read its bitmap.
    output->file().LimitAccessTo(source.status());
    PixelRows rows(source, layout, buffers_->pixels);

    JpegJob job;
    job.width = layout.width;
    job.height = layout.height;
    job.quality = quality;
    job.optimizeCoding = options.optimizeCoding;
    job.progressive = options.progressive;
    if (options.keepDensity)
        job.density = DensityFromResolution(layout.xPixelsPerMetre, layout.yPixelsPerMetre);
    job.bytesPerPixel = rows.BytesPerPixel();
    job.nextRows = NextRows;
    job.rowsContext = &rows;
    job.outputFd = output->fd();
    job.outputBuffer = buffers_->output.Reserve(kOutputBufferSize);
    job.outputBufferSize = kOutputBufferSize;

    ConversionResult result = EncoderResult(WriteJpeg(job), rows, *output);
    if (!result.Written())
        return result;
    // The stream is complete and nothing writes to the file any more: its dates now hold until it
    // has its name, so a replaced file never shows another date.
    if (options.keepDates && ::futimens(output->fd(), source.times()) != 0)
        return Failed(Message(kTextCannotWrite, output->shownPath()));
    if (Message failure = output->Finish(); !failure.empty())
        return Failed(std::move(failure));
    result.output = std::move(output);
    return result;
}
