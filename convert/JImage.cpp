// ConvertBmpToJpeg: the bitmap reader, the row producer and the JPEG writer put together.
#include "convert/JImage.h"

#include "convert/BitmapLayout.h"
#include "convert/ConvertMessages.h"
#include "convert/JfifDensity.h"
#include "convert/JpegError.h"
#include "convert/JpegWriter.h"
#include "convert/OutputFile.h"
#include "convert/PixelRows.h"
#include "convert/SourceFile.h"
#include "platform/Exceptions.h"
#include "platform/files/Paths.h"

#include <exception>
#include <optional>
#include <sys/stat.h>

namespace {

// Encoded bytes gather in this much memory between writes.
constexpr std::size_t kOutputBufferSize = 256 * 1024;

unsigned NextRows(void* context, std::uint8_t*** rows, unsigned wanted) {
    return static_cast<PixelRows*>(context)->Next(*rows, wanted);
}

}  // namespace

struct JpegConverter::Buffers {
    PixelBuffers pixels;
    ReusableBuffer output;
};

std::string JpegOutputPath(const std::string& sourcePath, const std::string& destination) {
    return PathInFolder(destination, JpegFileName(sourcePath));
}

std::string JpegFileName(const std::string& sourcePath) {
    return ChangeFileExt(ExtractFileName(sourcePath), ".jpg");
}

JpegConverter::JpegConverter() : buffers_(std::make_unique<Buffers>()) {
}

JpegConverter::~JpegConverter() = default;

void JpegConverter::Convert(const std::string& sourcePath, const std::string& destination, std::uint8_t quality) {
    if (!FileExists(sourcePath))
        return;
    const std::optional<Quality> checked = Quality::Checked(quality);
    if (!checked)
        return;
    std::unique_ptr<OutputFile> output;
    Encode(
        sourcePath, *checked, {},
        [&](const FileIdentity& source) {
            return std::make_unique<OutputFile>(destination, JpegFileName(sourcePath), source);
        },
        output);
}

namespace {

// Runs `encode` (true: every pixel had data) and turns what it raised into the file's outcome.
template <typename Encode>
ConversionResult Outcome(const std::string& sourcePath, Encode&& encode) noexcept {
    if (!FileExists(sourcePath))
        return {ConversionOutcome::SourceMissing, {}};
    try {
        const bool complete = encode();
        return {complete ? ConversionOutcome::Converted : ConversionOutcome::ConvertedIncomplete, {}};
    } catch (const EFOpenError& error) {
        // Deleted or renamed between the look above and the opening.
        if (!FileExists(sourcePath))
            return {ConversionOutcome::SourceMissing, {}};
        return {ConversionOutcome::Failed, error.what()};
    } catch (const std::exception& error) {
        // The program's errors carry their message; anything else (memory exhausted) still
        // belongs to this one file.
        return {ConversionOutcome::Failed, error.what()};
    } catch (...) {
        return {ConversionOutcome::Failed, "unexpected error"};
    }
}

}  // namespace

ConversionResult JpegConverter::ConvertTo(const std::string& sourcePath, const std::string& target, unsigned quality,
                                          const ConversionOptions& options) noexcept {
    // The routine's order: a missing source is told before a quality out of range.
    const std::optional<Quality> checked = Quality::Checked(quality);
    if (!checked)
        return {FileExists(sourcePath) ? ConversionOutcome::QualityOutOfRange : ConversionOutcome::SourceMissing, {}};
    return Outcome(sourcePath, [&] {
        std::unique_ptr<OutputFile> output;
        std::string folder = ExtractFilePath(target);
        if (folder.size() > 1)
            folder.pop_back();
        return Encode(
            sourcePath, *checked, options,
            [&](const FileIdentity& source) {
                return std::make_unique<OutputFile>(folder, ExtractFileName(target), source);
            },
            output);
    });
}

WrittenJpeg JpegConverter::Write(const std::string& sourcePath, const FolderEntry& target, Quality quality,
                                 const ConversionOptions& options) noexcept {
    WrittenJpeg written;
    ConversionResult result = Outcome(sourcePath, [&] {
        return Encode(
            sourcePath, quality, options,
            [&](const FileIdentity& source) { return std::make_unique<OutputFile>(target, source); }, written.output);
    });
    written.outcome = result.outcome;
    written.message = std::move(result.message);
    if (!written.Written())
        written.output.reset();
    return written;
}

bool JpegConverter::Encode(const std::string& sourcePath, Quality quality, const ConversionOptions& options,
                           const OutputMaker& make, std::unique_ptr<OutputFile>& made) {
    // The dates that are kept are the ones the source had before this program read it.
    const SourceFile source(sourcePath,
                            options.keepDates ? SourceFile::AccessTime::Keep : SourceFile::AccessTime::Update);
    const BitmapLayout layout = ReadBitmapLayout(source);
    made = make(source.identity());
    OutputFile& output = *made;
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
    job.outputFd = output.fd();
    job.outputBuffer = buffers_->output.Reserve(kOutputBufferSize);
    job.outputBufferSize = kOutputBufferSize;

    const JpegResult result = WriteJpeg(job);
    switch (result.outcome) {
    case JpegOutcome::Written:
        // The stream is complete and nothing writes to the file any more: its dates now hold
        // until it has its name, so a replaced file never shows another date.
        if (options.keepDates && ::futimens(output.fd(), source.times()) != 0)
            throw EWriteError(WithPath(kMessageCannotWrite, output.shownPath()));
        output.Finish();
        return !rows.Incomplete();
    case JpegOutcome::EncoderError: throw EJPEG(result.messageCode);
    case JpegOutcome::RowsFailed: std::rethrow_exception(rows.Failure());
    case JpegOutcome::WriteFailed: throw EWriteError(WithPath(kMessageCannotWrite, output.shownPath()));
    }
    throw EWriteError(WithPath(kMessageCannotWrite, output.shownPath()));
}

void ConvertBmpToJpeg(const std::string& sourcePath, const std::string& destination, std::uint8_t quality) {
    JpegConverter converter;
    converter.Convert(sourcePath, destination, quality);
}
