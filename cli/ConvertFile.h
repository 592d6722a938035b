// One file of a batch: the window's acceptance test, then the conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The conversion of one file: JpegConverter::Convert in the program, a stand-in in tests.
using ConvertFunction =
    std::function<void(const std::string& source, const std::string& destination, std::uint8_t quality)>;

// Returns nothing when the file was converted, or the message that says why it was not: the
// acceptance test's refusal or the conversion's error, in the program's own words. Never throws.
std::optional<std::string> ConvertFile(const ConvertFunction& convert, const std::string& path,
                                       const std::string& destination, std::uint8_t quality);
