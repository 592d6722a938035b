// One file of a batch: the window's acceptance test, then the conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class JpegConverter;

// Returns nothing when the file was converted, or the message that says why it was not: the
// acceptance test's refusal or the conversion's error, in the program's own words. Never throws.
std::optional<std::string> ConvertFile(JpegConverter& converter, const std::string& path,
                                       const std::string& destination, std::uint8_t quality);
