// The resolution rule at its edges: whole dots per inch within 1%, dots per centimetre otherwise,
// "no unit, 1:1" for what the header's 16-bit fields cannot state.
#include "convert/JfifDensity.h"

#include <gtest/gtest.h>

namespace {

// Resolutions go in as pixels per metre: 11811 x 0.0254 = 299.9994, so 300 per inch, while 400
// gives 10.16, which is 1.6% from 10, so it becomes 400 / 100 = 4 per centimetre. One axis that
// misses moves both to centimetres, since the header has a single unit. 6553600 would need 65536,
// and 49 rounds to 0; those cases expect a default JfifDensity.
TEST(JfifDensity, WholeInchesWithinOnePercentElseCentimetresElseNone) {
    const struct {
        const char* name;
        std::uint32_t x, y;
        JfifDensity expected;
    } cases[] = {
        {"300 dpi, rounded down in the file", 11811, 11811, {JfifDensity::kPerInch, 300, 300}},
        {"300 dpi written as 11812", 11812, 11812, {JfifDensity::kPerInch, 300, 300}},
        {"10 dpi", 394, 394, {JfifDensity::kPerInch, 10, 10}},
        {"10.16 dpi: off by more than 1%", 400, 400, {JfifDensity::kPerCentimetre, 4, 4}},
        {"one axis whole, the other not: both in centimetres", 11811, 1000, {JfifDensity::kPerCentimetre, 118, 10}},
        {"unequal whole inches", 23622, 11811, {JfifDensity::kPerInch, 600, 300}},
        {"the largest dots per cm", 6553500, 6553500, {JfifDensity::kPerCentimetre, 65535, 65535}},
        {"past 16 bits", 6553600, 6553600, {}},
        {"under half a dot per cm", 49, 49, {}},
        {"none", 0, 0, {}},
        {"only X", 2835, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JfifDensity got = DensityFromResolution(c.x, c.y);
        // Compared field by field, so a failure tells whether the unit or an axis is wrong.
        EXPECT_EQ(got.unit, c.expected.unit);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}

}  // namespace
