// Helpers shared by the conversion tests: one bitmap through ConvertBmpToJpeg in a fresh folder.
#pragma once

#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Converts `bitmap` (written as "picture.bmp" in a fresh folder) at `quality` and returns the
// bytes of "picture.jpg"; a failure or a missing file fails the calling test.
std::vector<std::uint8_t> ConvertToBytes(const std::vector<std::uint8_t>& bitmap, int quality = 90);

// The message of converting `bitmap` when it fails, or "" when it converts.
std::string ConversionError(const std::vector<std::uint8_t>& bitmap);

// Whether a decoded JPEG shows `expected` within `tolerance` per sample; names the first pixel
// that is off.
::testing::AssertionResult LooksLike(const jpeg::Decoded& decoded, const bmp::Picture& expected, int tolerance);
