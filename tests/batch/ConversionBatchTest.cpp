// The batch on real files: a bad file in the middle, sources that vanish or are cut short, cancel,
// ordered results, and the same outcome whatever the number of workers.
#include "batch/ConversionBatch.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <type_traits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kMissing = "ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。";
const std::string kOnlyBitmaps = "Bmp形式しか、サポートしていません。";
const std::string kInvalid = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";

// Keeps every result as delivered, and can act at a given file.
struct Recorder : BatchObserver {
    std::vector<FileResult> results;
    std::function<void(const FileResult&)> onFile;
    void FileDone(const FileResult& result) override {
        results.push_back(result);
        if (onFile)
            onFile(result);
    }
};

std::string Describe(const FileResult& r) {
    static const char* const kStatus[] = {"converted", "incomplete", "refused", "failed", "skipped", "repeat"};
    return std::to_string(r.index) + " " + fs::path(r.source).filename().string() +
           (r.target.empty() ? "" : " -> " + fs::path(r.target).filename().string()) + ": " +
           kStatus[static_cast<int>(r.status)] + (r.message.empty() ? "" : " " + r.message.In(Language::Japanese));
}

std::vector<std::string> Describe(const std::vector<FileResult>& results) {
    std::vector<std::string> lines;
    for (const FileResult& r : results)
        lines.push_back(Describe(r));
    return lines;
}

// A list with one of every kind of file: good ones around a broken bitmap, a missing file, a name
// that is no bitmap's, a bitmap cut short, and one that fails only when written.
struct MixedList {
    TempDir dir;
    std::vector<std::string> sources;
    std::string out;

    MixedList() {
        out = dir.file("out");
        fs::create_directory(out);
        fs::create_directory(dir.file("in"));
        bmp::WritePatternBitmap(dir.file("in/a.bmp"), 40, 30);
        bmp::WriteFile(dir.file("in/broken.bmp"), {'B', 'M', 1, 2, 3});
        bmp::WriteFile(dir.file("in/notes.txt"), {'h', 'i'});
        bmp::WritePatternBitmap(dir.file("in/b.bmp"), 33, 17);
        std::vector<std::uint8_t> cut = bmp::Build(bmp::Bitmap24(bmp::Pattern(20, 20)));
        cut.resize(cut.size() / 2);
        bmp::WriteFile(dir.file("in/cut.bmp"), cut);
        bmp::WriteFile(dir.file("in/fake.bmp"), {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        bmp::WritePatternBitmap(dir.file("in/c.bmp"), 64, 64);
        fs::create_directory(dir.file("in/more"));
        bmp::WritePatternBitmap(dir.file("in/more/A.bmp"), 10, 70);
        for (const char* name :
             {"a.bmp", "broken.bmp", "gone.bmp", "notes.txt", "b.bmp", "cut.bmp", "fake.bmp", "c.bmp", "more/A.bmp"})
            sources.push_back(dir.file(std::string("in/") + name));
    }
};

TEST(ConversionBatch, ABadFileInTheMiddleCostsOnlyThatFile) {
    const std::vector<std::string> expected = {
        "0 a.bmp -> a.jpg: converted",     "1 broken.bmp: failed ﾌｧｲﾙが短すぎます。ﾋﾞｯﾄﾏｯﾌﾟのﾍｯﾀﾞｰが入っていません。",
        "2 gone.bmp: refused " + kMissing, "3 notes.txt: refused " + kOnlyBitmaps,
        "4 b.bmp -> b.jpg: converted",     "5 cut.bmp -> cut.jpg: incomplete",
        "6 fake.bmp: failed " + kInvalid,  "7 c.bmp -> c.jpg: converted",
        "8 A.bmp -> A (2).jpg: converted",
    };
    std::vector<std::uint8_t> firstRunBytes;
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        MixedList list;
        Recorder recorder;
        BatchRequest request{list.sources, list.out, *Quality::Checked(75), workers};
        request.ignoresCase = [](const std::string&) { return true; };  // as on a memory card
        ConversionBatch batch(std::move(request), recorder);
        const BatchSummary summary = batch.Run();
        EXPECT_EQ(Describe(recorder.results), expected);
        EXPECT_EQ(summary.total, 9u);
        EXPECT_EQ(summary.converted, 5u);
        EXPECT_EQ(summary.incomplete, 1u);
        EXPECT_EQ(summary.refused, 2u);
        EXPECT_EQ(summary.failed, 2u);
        EXPECT_FALSE(summary.cancelled);
        EXPECT_FALSE(summary.AllConverted());
        // Only the written files are there: no empty or temporary file for the failures.
        EXPECT_EQ(FolderEntries(list.out),
                  (std::vector<std::string>{"A (2).jpg", "a.jpg", "b.jpg", "c.jpg", "cut.jpg"}));
        // The workers make the very same files.
        std::vector<std::uint8_t> bytes;
        for (const char* name : {"A (2).jpg", "a.jpg", "b.jpg", "c.jpg", "cut.jpg"}) {
            const auto file = bmp::ReadFile(list.out + "/" + name);
            bytes.insert(bytes.end(), file.begin(), file.end());
        }
        if (firstRunBytes.empty())
            firstRunBytes = bytes;
        else
            EXPECT_TRUE(bytes == firstRunBytes);
    }
}

TEST(ConversionBatch, ASourceThatVanishesAfterTheCheckIsAFailure) {
    TempDir dir;
    bmp::WritePatternBitmap(dir.file("a.bmp"), 8, 8);
    bmp::WritePatternBitmap(dir.file("b.bmp"), 8, 8);
    Recorder recorder;
    ConversionBatch batch(
        {{dir.file("a.bmp"), dir.file("b.bmp")}, dir.str(), Quality(), 1}, recorder,
        [&](JpegConverter& converter, const std::string& source, const FolderEntry& target, Quality quality) {
            if (source == dir.file("a.bmp"))
                fs::remove(source);  // gone between the check and the conversion
            return converter.Write(source, target, quality);
        });
    const BatchSummary summary = batch.Run();
    EXPECT_EQ(Describe(recorder.results),
              (std::vector<std::string>{"0 a.bmp: failed " + kMissing, "1 b.bmp -> b.jpg: converted"}));
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(summary.converted, 1u);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"b.bmp", "b.jpg"}));
}

TEST(ConversionBatch, CancelConvertsNothingAfterItAndLeavesNoPartialFile) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        TempDir dir;
        fs::create_directory(dir.file("out"));
        std::vector<std::string> sources;
        for (int i = 0; i < 40; ++i) {
            sources.push_back(dir.file("p" + std::to_string(100 + i) + ".bmp"));
            bmp::WritePatternBitmap(sources.back(), 300, 200);
        }
        // The cancel comes while the third file is being converted. Files after it that other
        // workers have taken wait for the cancel, so that a busy machine cannot let them run
        // through the whole list first: each other worker then has at most one file in flight
        // when the cancel comes, which must finish; nothing else may start.
        std::mutex mutex;
        std::condition_variable cancelled;
        bool cancelSent = false;
        ConversionBatch* running = nullptr;
        Recorder recorder;
        ConversionBatch batch(
            {sources, dir.file("out"), Quality(), workers}, recorder,
            [&](JpegConverter& converter, const std::string& source, const FolderEntry& target, Quality quality) {
                const std::size_t index = std::stoul(source.substr(source.rfind('/') + 2, 3)) - 100;
                std::unique_lock lock(mutex);
                if (index == 2) {
                    running->Cancel();
                    cancelSent = true;
                    cancelled.notify_all();
                } else if (index > 2) {
                    cancelled.wait(lock, [&] { return cancelSent; });
                }
                lock.unlock();
                return converter.Write(source, target, quality);
            });
        running = &batch;
        const BatchSummary summary = batch.Run();

        EXPECT_TRUE(summary.cancelled);
        const std::size_t delivered = recorder.results.size();
        // The files in flight when the cancel came finish and are reported.
        EXPECT_GE(delivered, 3u);
        EXPECT_LE(delivered, 2u + workers);
        EXPECT_EQ(summary.notStarted, sources.size() - delivered);
        std::vector<std::string> written;
        for (std::size_t i = 0; i < delivered; ++i) {
            EXPECT_EQ(recorder.results[i].index, i);
            EXPECT_EQ(recorder.results[i].status, FileStatus::Converted);
            written.push_back("p" + std::to_string(100 + i) + ".jpg");
        }
        // Exactly the delivered files, and no hidden temporary one beside them.
        EXPECT_EQ(FolderEntries(dir.file("out")), written);
    }
}

TEST(ConversionBatch, ResultsArriveInListOrderOneAtATime) {
    TempDir dir;
    constexpr int kFiles = 300;
    std::vector<std::string> sources;
    for (int i = 0; i < kFiles; ++i)
        sources.push_back(dir.file(std::to_string(i) + ".bmp"));  // none exists: refused quickly
    Recorder recorder;
    std::atomic<int> inside{0};
    recorder.onFile = [&](const FileResult&) {
        EXPECT_EQ(++inside, 1);
        --inside;
    };
    // Every tenth file exists and takes a while to convert; the others are refused at once, so
    // later files finish long before earlier ones.
    for (int i = 0; i < kFiles; i += 10)
        bmp::WritePatternBitmap(sources[i], 1, 1);
    ConversionBatch slow({sources, dir.str(), Quality(), 6}, recorder,
                         [](JpegConverter&, const std::string&, const FolderEntry&, Quality) {
                             usleep(2000);
                             return ConversionResult{ConversionOutcome::Converted, {}, nullptr};
                         });
    slow.Run();
    ASSERT_EQ(recorder.results.size(), std::size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(recorder.results[i].index, std::size_t(i));
        EXPECT_EQ(recorder.results[i].status, i % 10 ? FileStatus::Refused : FileStatus::Converted);
    }
}

// A file whose output is kept is passed over before its bitmap is read, once the name it would get
// is final; the names, numbered ones included, and the report are those of a run that converts.
TEST(ConversionBatch, KeptOutputsAreKnownBeforeTheirBitmapsAreRead) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        TempDir dir;
        fs::create_directory(dir.file("out"));
        fs::create_directory(dir.file("sub"));
        std::vector<std::string> sources;
        // "a (2).bmp" meets the second "a.bmp"'s numbered name and is numbered after it.
        for (const char* name : {"a.bmp", "sub/a.bmp", "a (2).bmp", "b.bmp", "sub/A.bmp", "c.bmp"}) {
            sources.push_back(dir.file(name));
            bmp::WritePatternBitmap(sources.back(), 16, 8);
        }
        std::atomic<int> conversions{0};
        const auto run = [&](ExistingTargets existing) {
            Recorder recorder;
            BatchRequest request{sources, dir.file("out"), Quality(), workers};
            request.existing = existing;
            ConversionBatch batch(
                std::move(request), recorder,
                [&](JpegConverter& converter, const std::string& source, const FolderEntry& target, Quality quality) {
                    ++conversions;
                    return converter.Write(source, target, quality);
                });
            const BatchSummary summary = batch.Run();
            return std::pair{Describe(recorder.results), summary};
        };
        const auto fresh = run(ExistingTargets::Replace).first;
        ASSERT_EQ(fresh,
                  (std::vector<std::string>{"0 a.bmp -> a.jpg: converted", "1 a.bmp -> a (2).jpg: converted",
                                            "2 a (2).bmp -> a (2) (2).jpg: converted", "3 b.bmp -> b.jpg: converted",
                                            "4 A.bmp -> A.jpg: converted", "5 c.bmp -> c.jpg: converted"}));
        std::vector<std::string> kept;
        for (const std::string& line : fresh)
            kept.push_back(line.substr(0, line.find(':')) + ": skipped");

        conversions = 0;
        const auto [rerun, summary] = run(ExistingTargets::Skip);
        EXPECT_EQ(rerun, kept);
        EXPECT_EQ(summary.skipped, sources.size());
        EXPECT_TRUE(summary.AllConverted());
        EXPECT_EQ(conversions.load(), 0);

        // With the first output gone, the first file is converted again; the others keep theirs,
        // under the same names, though "a (2).jpg" depends on the first being written.
        fs::remove(dir.file("out/a.jpg"));
        conversions = 0;
        kept[0] = fresh[0];
        EXPECT_EQ(run(ExistingTargets::Skip).first, kept);
        // One worker hands the first file on before taking the next, so no other is read; more
        // workers may read the second while the first is in flight, and keep the old file all the same.
        if (workers == 1)
            EXPECT_EQ(conversions.load(), 1);
        else
            EXPECT_GE(conversions.load(), 1);
    }
}

// A batch is handed a Quality, and a number outside 1 to 100 never becomes one.
TEST(ConversionBatch, RefusesAQualityNoFrontEndOffers) {
    static_assert(!std::is_constructible_v<Quality, unsigned>, "a quality is only made by checking a number");
    for (unsigned quality : {0u, 101u})
        EXPECT_FALSE(Quality::Checked(quality).has_value()) << quality;
}

}  // namespace
