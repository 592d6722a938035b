// Helpers shared by the conversion tests.
#include "tests/convert/ConvertFixture.h"

#include "convert/SingleConversion.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>

std::vector<std::uint8_t> ConvertToBytes(const std::vector<std::uint8_t>& bitmap, int quality) {
    TempDir dir;
    bmp::WriteFile(dir.file("picture.bmp"), bitmap);
    // The destination is the folder, so the checks below look for the source's name with .jpg in
    // it. The cast wraps a quality outside 0 to 255; 256 would convert at 0.
    const ConversionResult result =
        ConvertBmpToJpeg(dir.file("picture.bmp"), dir.str(), static_cast<std::uint8_t>(quality));
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller carries on with an
    // empty vector and must cope with one.
    if (!result.message.empty()) {
        ADD_FAILURE() << "conversion failed: " << result.message.In(Language::Japanese);
        return {};
    }
    if (!std::filesystem::exists(dir.file("picture.jpg"))) {
        ADD_FAILURE() << "no picture.jpg written";
        return {};
    }
    return bmp::ReadFile(dir.file("picture.jpg"));
}

// Looks at the message alone: "" means that no error was reported, not that a JPEG was found.
std::string ConversionError(const std::vector<std::uint8_t>& bitmap) {
    TempDir dir;
    bmp::WriteFile(dir.file("picture.bmp"), bitmap);
    return ConvertBmpToJpeg(dir.file("picture.bmp"), dir.str(), 80).message.In(Language::Japanese);
}

::testing::AssertionResult LooksLike(const jpeg::Decoded& decoded, const bmp::Picture& expected, int tolerance) {
    // The size has to match first, because the loop reads `decoded` at the coordinates of
    // `expected`.
    if (decoded.width != expected.width || decoded.height != expected.height)
        return ::testing::AssertionFailure() << "size " << decoded.width << "x" << decoded.height << ", expected "
                                             << expected.width << "x" << expected.height;
    for (std::uint32_t y = 0; y < expected.height; ++y)
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            const bmp::Rgb got = decoded.at(x, y);
            const bmp::Rgb want = expected.at(x, y);
            // A channel that is off by exactly `tolerance` still passes.
            if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
                std::abs(got.b - want.b) > tolerance)
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << bmp::ToString(got)
                                                     << ", expected " << bmp::ToString(want);
        }
    return ::testing::AssertionSuccess();
}
