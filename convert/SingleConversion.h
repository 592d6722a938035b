// One bitmap converted on its own, outside any batch: kept for the tests and the fuzzer, which hold
// the engine to libjpeg and to the routine's own rules without a batch around it. The output takes
// its name at once by the routine's rules (OutputFile's routine form): no numbering, no question.
// The program itself converts through batch/ only, where OutputPlacement names every output.
#pragma once

#include "convert/JImage.h"

#include <cstdint>
#include <string>

// Converts `sourcePath` into destination + "/" + the source's name with ".jpg" for its extension.
// Writes nothing when no file exists at the source path (SourceMissing) or the quality is 0 or
// above 100 (QualityOutOfRange); a failure is the result's message.
ConversionResult ConvertBmpToJpeg(const std::string& sourcePath, const std::string& destination, std::uint8_t quality);

// The same with `converter`'s buffers, kept from one call to the next.
ConversionResult ConvertBmpToJpeg(JpegConverter& converter, const std::string& sourcePath,
                                  const std::string& destination, std::uint8_t quality);

// Converts into `target` (a full path) with `options`.
ConversionResult ConvertTo(JpegConverter& converter, const std::string& sourcePath, const std::string& target,
                           unsigned quality, const ConversionOptions& options = {});

// Where ConvertBmpToJpeg writes: destination + "/" + JpegFileName(sourcePath). The destination is
// used unchanged; a trailing '/' gives "//", which reads as one.
std::string JpegOutputPath(const std::string& sourcePath, const std::string& destination);
