// Helpers shared by the conversion tests.
#include "tests/support/gtest/ConvertFixture.h"

#include "convert/JImage.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <exception>

// Converts inside a temporary folder that serves as both source and destination, and returns the
// JPEG's bytes. Problems are recorded as non-fatal failures with an empty result, so the calling
// test carries on and must cope with empty bytes. `quality` is narrowed to eight bits: 300 would
// arrive as 44.
std::vector<std::uint8_t> ConvertToBytes(const std::vector<std::uint8_t>& bitmap, int quality) {
    TempDir dir;
    bmp::WriteFile(dir.file("picture.bmp"), bitmap);
    try {
        ConvertBmpToJpeg(dir.file("picture.bmp"), dir.str(), static_cast<std::uint8_t>(quality));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "conversion raised: " << e.what();
        return {};
    }
    if (!std::filesystem::exists(dir.file("picture.jpg"))) {
        ADD_FAILURE() << "no picture.jpg written";
        return {};
    }
    return bmp::ReadFile(dir.file("picture.jpg"));
}

// Returns the message of the exception the conversion raised. The text is copied into the result
// before the exception is destroyed. Only types derived from std::exception are caught; others
// reach the test.
std::string ConversionError(const std::vector<std::uint8_t>& bitmap) {
    TempDir dir;
    bmp::WriteFile(dir.file("picture.bmp"), bitmap);
    try {
        ConvertBmpToJpeg(dir.file("picture.bmp"), dir.str(), 80);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

::testing::AssertionResult LooksLike(const jpeg::Decoded& decoded, const bmp::Picture& expected, int tolerance) {
    // Sizes are compared first, so the loops below stay inside both pictures.
    if (decoded.width != expected.width || decoded.height != expected.height)
        return ::testing::AssertionFailure() << "size " << decoded.width << "x" << decoded.height << ", expected "
                                             << expected.width << "x" << expected.height;
    for (std::uint32_t y = 0; y < expected.height; ++y)
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            // Each channel is compared separately and the limit is inclusive: with a tolerance of
            // 3, 200 against 203 passes and 204 fails. The first pixel outside it ends the
            // comparison.
            const bmp::Rgb got = decoded.at(x, y);
            const bmp::Rgb want = expected.at(x, y);
            if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
                std::abs(got.b - want.b) > tolerance)
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << bmp::ToString(got)
                                                     << ", expected " << bmp::ToString(want);
        }
    return ::testing::AssertionSuccess();
}
