// One bitmap converted on its own, for the tests and the fuzzer.
#include "convert/SingleConversion.h"

#include "platform/files/Paths.h"

#include <optional>

namespace {

// The quality comes in as a number here and is checked on its way in; the routine's order: a
// missing source is told before a quality out of range.
ConversionResult ConvertInto(JpegConverter& converter, const std::string& sourcePath, const std::string& folder,
                             const std::string& name, unsigned quality, const ConversionOptions& options) {
    const std::optional<Quality> checked = Quality::Checked(quality);
    if (!checked)
        return {FileExists(sourcePath) ? ConversionOutcome::QualityOutOfRange : ConversionOutcome::SourceMissing,
                {},
                nullptr};
    ConversionResult result = converter.Write(
        sourcePath, [&](const FileIdentity& source) { return std::make_unique<OutputFile>(folder, name, source); },
        *checked, options);
    result.output.reset();  // it has its name already
    return result;
}

}  // namespace

std::string JpegOutputPath(const std::string& sourcePath, const std::string& destination) {
    return PathInFolder(destination, JpegFileName(sourcePath));
}

ConversionResult ConvertBmpToJpeg(const std::string& sourcePath, const std::string& destination, std::uint8_t quality) {
    JpegConverter converter;
    return ConvertBmpToJpeg(converter, sourcePath, destination, quality);
}

ConversionResult ConvertBmpToJpeg(JpegConverter& converter, const std::string& sourcePath,
                                  const std::string& destination, std::uint8_t quality) {
    return ConvertInto(converter, sourcePath, destination, JpegFileName(sourcePath), quality, {});
}

ConversionResult ConvertTo(JpegConverter& converter, const std::string& sourcePath, const std::string& target,
                           unsigned quality, const ConversionOptions& options) {
    std::string folder = ExtractFilePath(target);
    if (folder.size() > 1)
        folder.pop_back();
    return ConvertInto(converter, sourcePath, folder, ExtractFileName(target), quality, options);
}
