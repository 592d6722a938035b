// The quality as it enters: a number checked once, refused outside 1 to 100 where any may be typed,
// brought into the range where the range is kept that way; and the one default.
#include "convert/Quality.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <type_traits>

namespace {

static_assert(!std::is_constructible_v<Quality, int>, "a number becomes a quality only through a check");

TEST(Quality, DefaultIsTheFirstStartValue) {
    EXPECT_EQ(Quality().Value(), kDefaultQuality);
    EXPECT_EQ(kDefaultQuality, 80);
    EXPECT_EQ(kMinQuality, 1);
    EXPECT_EQ(kMaxQuality, 100);
}

TEST(Quality, CheckedRefusesWhatLiesOutsideTheRange) {
    const struct {
        std::int64_t number;
        std::optional<int> quality;
    } cases[] = {
        {1, 1},
        {2, 2},
        {80, 80},
        {99, 99},
        {100, 100},
        {0, std::nullopt},
        {-1, std::nullopt},
        {101, std::nullopt},
        {256, std::nullopt},  // would wrap to 0 in the byte the quality is kept in
        {336, std::nullopt},  // would wrap to 80
        {INT64_MAX, std::nullopt},
        {INT64_MIN, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::optional<Quality> checked = Quality::Checked(c.number);
        ASSERT_EQ(checked.has_value(), c.quality.has_value());
        if (checked) {
            EXPECT_EQ(checked->Value(), *c.quality);
        }
    }
}

TEST(Quality, ClampedBringsANumberIntoTheRange) {
    const struct {
        std::int64_t number;
        int quality;
    } cases[] = {
        {-3, 1},    {0, 1},     {1, 1},     {50, 50},       {100, 100},
        {101, 100}, {500, 100}, {336, 100}, {INT64_MIN, 1}, {INT64_MAX, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Quality::Clamped(c.number).Value(), c.quality);
    }
}

}  // namespace
