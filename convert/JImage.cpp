// ConvertBmpToJpeg: the bitmap reader, the row producer and the JPEG writer put together.
#include "convert/JImage.h"

#include "convert/BitmapLayout.h"
#include "convert/ConvertMessages.h"
#include "convert/JpegError.h"
#include "convert/JpegWriter.h"
#include "convert/OutputFile.h"
#include "convert/PixelRows.h"
#include "convert/SourceFile.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <exception>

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
    return destination + "/" + ChangeFileExt(ExtractFileName(sourcePath), ".jpg");
}

JpegConverter::JpegConverter() : buffers_(std::make_unique<Buffers>()) {}

JpegConverter::~JpegConverter() = default;

void JpegConverter::Convert(const std::string& sourcePath, const std::string& destination, std::uint8_t quality) {
    if (!FileExists(sourcePath))
        return;
    if (quality == 0 || quality > 100)
        return;

    const SourceFile source(sourcePath);
    const BitmapLayout layout = ReadBitmapLayout(source);
    OutputFile output(JpegOutputPath(sourcePath, destination), source.identity());
    PixelRows rows(source, layout, buffers_->pixels);

    JpegJob job;
    job.width = layout.width;
    job.height = layout.height;
    job.quality = quality;
    job.bytesPerPixel = rows.BytesPerPixel();
    job.nextRows = NextRows;
    job.rowsContext = &rows;
    job.outputFd = output.fd();
    job.outputBuffer = buffers_->output.Reserve(kOutputBufferSize);
    job.outputBufferSize = kOutputBufferSize;

    const JpegResult result = WriteJpeg(job);
    switch (result.outcome) {
    case JpegOutcome::Written:
        output.Commit();
        return;
    case JpegOutcome::EncoderError:
        throw EJPEG(result.messageCode);
    case JpegOutcome::RowsFailed:
        std::rethrow_exception(rows.Failure());
    case JpegOutcome::WriteFailed:
        throw EWriteError(WithPath(kMessageCannotWrite, output.target()));
    }
}

void ConvertBmpToJpeg(const std::string& sourcePath, const std::string& destination, std::uint8_t quality) {
    JpegConverter converter;
    converter.Convert(sourcePath, destination, quality);
}
