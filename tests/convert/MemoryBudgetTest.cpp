// The memory budget that a run's conversions share: reservations wait their turn, a picture that
// could never fit is refused with its own message, and what a picture reserves covers all that the
// encoder and the reader then take.
#include "convert/BitmapLayout.h"
#include "convert/ConvertMessages.h"
#include "convert/MemoryBudget.h"
#include "convert/SingleConversion.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(MemoryBudget, AReservationBeyondTheWholeBudgetIsRefusedWithoutWaiting) {
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.Reserve(90));
    // Refused at once although most of the budget is taken: it could never be had.
    EXPECT_FALSE(budget.Reserve(101));
    EXPECT_EQ(budget.Waiting(), 0u);
    budget.Release(90);
    EXPECT_TRUE(budget.Reserve(100));
    budget.Release(100);
}

TEST(MemoryBudget, ReservationsWaitForMemoryInTheOrderTheyWereAskedFor) {
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.Reserve(60));
    std::mutex mutex;
    std::vector<int> granted;
    const auto waitUntilQueued = [&](std::uint64_t count) {
        while (budget.Waiting() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto grantedSoFar = [&] {
        std::lock_guard lock(mutex);
        return granted;
    };
    std::jthread large([&] {
        EXPECT_TRUE(budget.Reserve(70));
        std::lock_guard lock(mutex);
        granted.push_back(70);
    });
    waitUntilQueued(1);
    // Small enough to fit beside the 60 taken, but behind the large one: a stream of small
    // pictures must not keep a large one waiting for ever.
    std::jthread small([&] {
        EXPECT_TRUE(budget.Reserve(40));
        std::lock_guard lock(mutex);
        granted.push_back(40);
    });
    waitUntilQueued(2);
    EXPECT_TRUE(grantedSoFar().empty());
    // The 60 given back makes room for the large one, and then the two together do not fit: the
    // small one waits for the large one's memory.
    budget.Release(60);
    large.join();
    EXPECT_EQ(grantedSoFar(), (std::vector<int>{70}));
    EXPECT_EQ(budget.Waiting(), 1u);
    budget.Release(70);
    small.join();
    EXPECT_EQ(grantedSoFar(), (std::vector<int>{70, 40}));
    budget.Release(40);
}

// The layout the reader makes of a 24-bit header claiming `width` x `height` pixels.
BitmapLayout Claimed(std::uint32_t width, std::uint32_t height) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.encoding = PixelEncoding::Bgr24;
    layout.rowStride = (std::uint64_t{width} * 24 + 31) / 32 * 4;
    return layout;
}

// A budget of exactly what a picture reserves is enough for the encoder (whose own limit is its
// part of it, so that an estimate short of what libjpeg takes fails here with libjpeg's error); a
// byte less refuses it with the budget's message and writes nothing. Wide and tall pictures, where
// the encoder's rows and the reader's row entries weigh most, and one square.
TEST(MemoryBudget, APictureNeedsNoMoreThanItReservesAndIsRefusedBelowThat) {
    ConversionOptions progressive, optimized, plain;
    progressive.progressive = true;
    optimized.optimizeCoding = true;
    const struct { std::uint32_t width, height; } sizes[] = {{65500, 16}, {16, 65500}, {1000, 700}};
    for (const auto& size : sizes) {
        for (const ConversionOptions* options : {&progressive, &optimized, &plain}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         (options->progressive      ? " progressive"
                          : options->optimizeCoding ? " optimized"
                                                    : ""));
            TempDir dir;
            bmp::Fields claim;
            claim.width = static_cast<std::int32_t>(size.width);
            claim.height = static_cast<std::int32_t>(size.height);
            bmp::WriteFile(dir.file("claim.bmp"), bmp::Build(claim));
            const std::uint64_t needed = JpegConverter::MemoryNeeded(Claimed(size.width, size.height), *options);

            MemoryBudget tooSmall(needed - 1);
            JpegConverter refused(tooSmall);
            const ConversionResult failed = ConvertTo(refused, dir.file("claim.bmp"), dir.file("a.jpg"), 80, *options);
            EXPECT_EQ(failed.outcome, ConversionOutcome::Failed);
            EXPECT_EQ(failed.message, Message(kTextBeyondMemoryBudget, MebibytesText(needed - 1)));
            EXPECT_FALSE(std::filesystem::exists(dir.file("a.jpg")));

            MemoryBudget exact(needed);
            JpegConverter converter(exact);
            const ConversionResult written =
                ConvertTo(converter, dir.file("claim.bmp"), dir.file("b.jpg"), 80, *options);
            EXPECT_EQ(written.outcome, ConversionOutcome::ConvertedIncomplete) << written.message.In(Language::English);
        }
    }
}

// The whole-picture coefficients are what a large claim costs: about 3 bytes a pixel with
// progressive or optimised coding, a few rows without.
TEST(MemoryBudget, OnlyWholePictureCodingReservesThePicture) {
    ConversionOptions progressive;
    progressive.progressive = true;
    const BitmapLayout large = Claimed(30000, 30000);
    EXPECT_GT(JpegConverter::MemoryNeeded(large, progressive), 30000ull * 30000 * 3);
    EXPECT_LT(JpegConverter::MemoryNeeded(large, progressive), 30000ull * 30000 * 3 + 64 * 1024 * 1024);
    EXPECT_LT(JpegConverter::MemoryNeeded(large, {}), 64u * 1024 * 1024);
    // A size the encoder refuses before it allocates costs nothing (it fails with its own error).
    EXPECT_EQ(JpegConverter::MemoryNeeded(Claimed(65501, 10), progressive), 0u);
}

}  // namespace
