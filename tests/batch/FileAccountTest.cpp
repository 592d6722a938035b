// What becomes of each listed file, on real files: which name a written file takes, that refused
// and failed files take none, that no listed source is replaced, repeats, reruns, kept files, and
// the letter case of the destination; all the same with one worker and with four.
#include "batch/ConversionBatch.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Recorder : BatchObserver {
    std::vector<FileResult> results;
    void FileDone(const FileResult& result) override { results.push_back(result); }
};

std::string Relative(std::string text, const std::string& root) {
    for (std::size_t at; (at = text.find(root + "/")) != std::string::npos;)
        text.erase(at, root.size() + 1);
    return text;
}

// "source -> name: status", with the flags and the message; paths relative to the test folder.
std::string Describe(const FileResult& r, const std::string& root) {
    static const char* const kStatus[] = {"converted", "incomplete", "refused", "failed", "skipped", "repeat"};
    std::string line = Relative(r.source, root);
    if (!r.target.empty())
        line += " -> " + fs::path(r.target).filename().string();
    line += std::string(": ") + kStatus[static_cast<int>(r.status)];
    if (r.renamed)
        line += " renamed";
    if (r.replaced)
        line += " replaced";
    if (!r.message.empty())
        line += " " + Relative(r.message.In(Language::Japanese), root);
    return line;
}

std::string Head(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

// "path" is a bitmap (each of its own size), "path:broken" a bitmap cut inside its header,
// "path:text" a text file, "path:earlier" a file that must keep its bytes unless replaced.
void MakeFiles(const TempDir& dir, const std::vector<std::string>& items) {
    std::uint32_t size = 3;
    for (const std::string& item : items) {
        const auto colon = item.find(':');
        const std::string path = dir.file(item.substr(0, colon));
        const std::string kind = colon == std::string::npos ? "" : item.substr(colon + 1);
        fs::create_directories(fs::path(path).parent_path());
        if (kind.empty())
            bmp::WritePatternBitmap(path, size, size + 1);
        else if (kind == "broken")
            bmp::WriteFile(path, {'B', 'M', 1, 2, 3});
        else
            std::ofstream(path) << kind;
        ++size;
    }
}

std::vector<std::string> Paths(const TempDir& dir, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(dir.file(name));
    return paths;
}

BatchRequest Request(const TempDir& dir, const std::vector<std::string>& sources, const std::string& destination,
                     unsigned workers, ExistingTargets existing, bool ignoresCase) {
    BatchRequest request;
    request.sources = Paths(dir, sources);
    request.destination = dir.file(destination);
    request.quality = Quality();
    request.workers = workers;
    request.existing = existing;
    request.ignoresCase = [ignoresCase](const std::string&) { return ignoresCase; };
    return request;
}

const std::string kMissing = "ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。";
const std::string kOnlyBitmaps = "Bmp形式しか、サポートしていません。";

struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> sources;
    std::string destination;
    std::vector<ExistingTargets> earlierRuns;  // the same batch run before, in this order
    ExistingTargets existing;
    bool ignoresCase;
    std::vector<std::string> expected;
    std::vector<std::string> destinationAfter;
};

const Case kCases[] = {
    {"refused, missing and broken files take no name from a good one after them",
     {"a/p.txt:text", "b/p.bmp", "b/q.bmp", "a/r.bmp:broken", "b/r.bmp", "out/"},
     {"a/p.txt", "b/p.bmp", "a/q.bmp", "b/q.bmp", "a/r.bmp", "b/r.bmp"},
     "out",
     {},
     ExistingTargets::Replace,
     false,
     {"a/p.txt: refused " + kOnlyBitmaps, "b/p.bmp -> p.jpg: converted", "a/q.bmp: refused " + kMissing,
      "b/q.bmp -> q.jpg: converted", "a/r.bmp: failed ﾌｧｲﾙが短すぎます。ﾋﾞｯﾄﾏｯﾌﾟのﾍｯﾀﾞｰが入っていません。",
      "b/r.bmp -> r.jpg: converted"},
     {"p.jpg", "q.jpg", "r.jpg"}},
    {"a source that an earlier entry's target would replace",
     {"in/scan.bmp.bmp", "in/scan.bmp.jpg"},
     {"in/scan.bmp.bmp", "in/scan.bmp.jpg"},
     "in",
     {},
     ExistingTargets::Replace,
     false,
     {"in/scan.bmp.bmp: failed ﾌｧｲﾙ in/scan.bmp.jpg は変換元と同じです",
      "in/scan.bmp.jpg: failed ﾌｧｲﾙ in/scan.bmp.jpg は変換元と同じです"},
     {"scan.bmp.bmp", "scan.bmp.jpg"}},
    {"a source that a later entry's target would replace",
     {"in/scan.bmp.bmp", "in/scan.bmp.jpg"},
     {"in/scan.bmp.jpg", "in/scan.bmp.bmp"},
     "in",
     {},
     ExistingTargets::Replace,
     false,
     {"in/scan.bmp.jpg: failed ﾌｧｲﾙ in/scan.bmp.jpg は変換元と同じです",
      "in/scan.bmp.bmp: failed ﾌｧｲﾙ in/scan.bmp.jpg は変換元と同じです"},
     {"scan.bmp.bmp", "scan.bmp.jpg"}},
    {"a folder named like a bitmap holding the other source",
     {"photos.bmp/x.bmp", "photos.bmp/x.jpg", "photos.bmp/y.bmp"},
     {"photos.bmp/x.bmp", "photos.bmp/y.bmp", "photos.bmp/x.jpg"},
     "photos.bmp",
     {},
     ExistingTargets::Replace,
     false,
     {"photos.bmp/x.bmp: failed ﾌｧｲﾙ photos.bmp/x.jpg は変換元と同じです", "photos.bmp/y.bmp -> y.jpg: converted",
      "photos.bmp/x.jpg: failed ﾌｧｲﾙ photos.bmp/x.jpg は変換元と同じです"},
     {"x.bmp", "x.jpg", "y.bmp", "y.jpg"}},
    {"the same file three times, once through ..",
     {"a/x.bmp", "out/"},
     {"a/x.bmp", "a/../a/x.bmp", "a/x.bmp"},
     "out",
     {},
     ExistingTargets::Replace,
     false,
     {"a/x.bmp -> x.jpg: converted", "a/../a/x.bmp: repeat", "a/x.bmp: repeat"},
     {"x.jpg"}},
    {"a rerun replaces the files of the first run and makes no new ones",
     {"a/photo_001.bmp", "b/photo_001.bmp", "out/"},
     {"a/photo_001.bmp", "b/photo_001.bmp"},
     "out",
     {ExistingTargets::Replace},
     ExistingTargets::Replace,
     false,
     {"a/photo_001.bmp -> photo_001.jpg: converted replaced",
      "b/photo_001.bmp -> photo_001 (2).jpg: converted renamed replaced"},
     {"photo_001 (2).jpg", "photo_001.jpg"}},
    {"a rerun that keeps existing files keeps both",
     {"a/photo_001.bmp", "b/photo_001.bmp", "out/"},
     {"a/photo_001.bmp", "b/photo_001.bmp"},
     "out",
     {ExistingTargets::Replace, ExistingTargets::Skip},
     ExistingTargets::Skip,
     false,
     {"a/photo_001.bmp -> photo_001.jpg: skipped", "b/photo_001.bmp -> photo_001 (2).jpg: skipped renamed"},
     {"photo_001 (2).jpg", "photo_001.jpg"}},
    {"a kept file keeps its name; the next file of that name is numbered",
     {"a/p.bmp", "b/p.bmp", "out/p.jpg:earlier"},
     {"a/p.bmp", "b/p.bmp"},
     "out",
     {},
     ExistingTargets::Skip,
     false,
     {"a/p.bmp -> p.jpg: skipped", "b/p.bmp -> p (2).jpg: converted renamed"},
     {"p (2).jpg", "p.jpg"}},
    {"numbered names the folder holds already are not passed over",
     {"a/p.bmp", "b/p.bmp", "out/p (2).jpg:earlier"},
     {"a/p.bmp", "b/p.bmp"},
     "out",
     {},
     ExistingTargets::Replace,
     false,
     {"a/p.bmp -> p.jpg: converted", "b/p.bmp -> p (2).jpg: converted renamed replaced"},
     {"p (2).jpg", "p.jpg"}},
    {"a listed file already has a numbered name",
     {"a/p.bmp", "b/p.bmp", "c/p (2).bmp", "out/"},
     {"a/p.bmp", "b/p.bmp", "c/p (2).bmp"},
     "out",
     {},
     ExistingTargets::Replace,
     false,
     {"a/p.bmp -> p.jpg: converted", "b/p.bmp -> p (2).jpg: converted renamed",
      "c/p (2).bmp -> p (2) (2).jpg: converted renamed"},
     {"p (2) (2).jpg", "p (2).jpg", "p.jpg"}},
    {"letter case on a folder that tells it apart",
     {"A/Photo.bmp", "B/PHOTO.bmp", "out/"},
     {"A/Photo.bmp", "B/PHOTO.bmp"},
     "out",
     {},
     ExistingTargets::Replace,
     false,
     {"A/Photo.bmp -> Photo.jpg: converted", "B/PHOTO.bmp -> PHOTO.jpg: converted"},
     {"PHOTO.jpg", "Photo.jpg"}},
    {"letter case on a folder that ignores it",
     {"A/Photo.bmp", "B/PHOTO.bmp", "out/"},
     {"A/Photo.bmp", "B/PHOTO.bmp"},
     "out",
     {},
     ExistingTargets::Replace,
     true,
     {"A/Photo.bmp -> Photo.jpg: converted", "B/PHOTO.bmp -> PHOTO (2).jpg: converted renamed"},
     {"PHOTO (2).jpg", "Photo.jpg"}},
};

TEST(FileAccount, EveryFileTakesTheNameItsWrittenPlaceGivesIt) {
    for (const Case& c : kCases) {
        for (unsigned workers : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            TempDir dir;
            std::vector<std::string> files;
            for (const std::string& item : c.files) {
                if (item.back() == '/')
                    fs::create_directories(dir.file(item));
                else
                    files.push_back(item);
            }
            MakeFiles(dir, files);
            const std::vector<std::string> bitmapsBefore = [&] {
                std::vector<std::string> heads;
                for (const std::string& source : c.sources)
                    heads.push_back(Head(dir.file(source), 2));
                return heads;
            }();
            for (ExistingTargets earlier : c.earlierRuns) {
                Recorder ignored;
                ConversionBatch(Request(dir, c.sources, c.destination, workers, earlier, c.ignoresCase), ignored).Run();
            }
            Recorder recorder;
            ConversionBatch batch(Request(dir, c.sources, c.destination, workers, c.existing, c.ignoresCase), recorder);
            batch.Run();
            std::vector<std::string> seen;
            for (const FileResult& result : recorder.results)
                seen.push_back(Describe(result, dir.str()));
            EXPECT_EQ(seen, c.expected);
            EXPECT_EQ(FolderEntries(dir.file(c.destination)), c.destinationAfter);
            // No listed source was replaced: each still begins as it did.
            for (std::size_t i = 0; i < c.sources.size(); ++i)
                EXPECT_EQ(Head(dir.file(c.sources[i]), 2), bitmapsBefore[i]) << c.sources[i];
            for (const std::string& item : c.files) {
                if (item.ends_with(":earlier") && c.existing == ExistingTargets::Skip) {
                    EXPECT_EQ(Head(dir.file(item.substr(0, item.size() - 8)), 100), "earlier") << item;
                }
            }
        }
    }
}

// The name is free when the batch looks, and taken by the time the file is done: with existing
// files kept, what appeared meanwhile stays as it is.
TEST(FileAccount, KeptFilesAreKeptAtTheMomentOfWriting) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        TempDir dir;
        MakeFiles(dir, {"a/first.bmp", "a/zz_last.bmp"});
        fs::create_directory(dir.file("out"));
        Recorder recorder;
        ConversionBatch batch(
            Request(dir, {"a/first.bmp", "a/zz_last.bmp"}, "out", workers, ExistingTargets::Skip, false), recorder,
            [&](JpegConverter& converter, const std::string& source, const FolderEntry& target, Quality quality) {
                ConversionResult written = converter.Write(source, target, quality);
                if (source.find("zz_last") != std::string::npos)
                    std::ofstream(dir.file("out/zz_last.jpg")) << "saved meanwhile";
                return written;
            });
        batch.Plan();
        EXPECT_EQ(batch.ExistingTargetCount(), 0u);
        const BatchSummary summary = batch.Run();
        ASSERT_EQ(recorder.results.size(), 2u);
        EXPECT_EQ(recorder.results[0].status, FileStatus::Converted);
        EXPECT_EQ(recorder.results[1].status, FileStatus::Skipped);
        EXPECT_EQ(summary.skipped, 1u);
        EXPECT_EQ(Head(dir.file("out/zz_last.jpg"), 100), "saved meanwhile");
        EXPECT_EQ(FolderEntries(dir.file("out")), (std::vector<std::string>{"first.jpg", "zz_last.jpg"}));
    }
}

// Two runs that keep existing files, into one folder at once: every file is written by one of
// them, and neither replaces or numbers the other's.
TEST(FileAccount, TwoKeepingRunsIntoOneFolderNeverReplaceEachOther) {
    TempDir dir;
    std::vector<std::string> files, sources;
    for (int i = 0; i < 40; ++i) {
        files.push_back("a/p" + std::to_string(i) + ".bmp");
        sources.push_back(files.back());
    }
    MakeFiles(dir, files);
    fs::create_directory(dir.file("out"));
    Recorder first, second;
    ConversionBatch one(Request(dir, sources, "out", 2, ExistingTargets::Skip, false), first);
    ConversionBatch two(Request(dir, sources, "out", 2, ExistingTargets::Skip, false), second);
    std::thread other([&] { two.Run(); });
    one.Run();
    other.join();
    ASSERT_EQ(first.results.size(), sources.size());
    ASSERT_EQ(second.results.size(), sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        const FileStatus a = first.results[i].status, b = second.results[i].status;
        // Exactly one wrote it.
        EXPECT_TRUE((a == FileStatus::Converted && b == FileStatus::Skipped) ||
                    (a == FileStatus::Skipped && b == FileStatus::Converted));
    }
    EXPECT_EQ(FolderEntries(dir.file("out")).size(), sources.size());
}

// The question's count is of the names the batch would write: a refused file's name and a
// repeat's are not among them, and a rerun's numbered names are.
TEST(FileAccount, TheExistingCountIsOfNamesTheBatchWouldWrite) {
    TempDir dir;
    MakeFiles(dir, {"a/p.bmp", "b/p.bmp", "c/p.txt:text", "out/p.jpg:earlier", "out/p (2).jpg:earlier",
                    "out/p (3).jpg:earlier"});
    Recorder recorder;
    ConversionBatch batch(Request(dir, {"a/p.bmp", "c/p.txt", "a/p.bmp", "b/p.bmp", "a/gone.bmp"}, "out", 1,
                                  ExistingTargets::Replace, false),
                          recorder);
    batch.Plan();
    EXPECT_EQ(batch.ExistingTargetCount(), 2u);
}

// A list fed while the batch runs: its files are looked at as they come, in order, with no more
// than a few in flight. Repeats are found all the same; a name read after an output was written
// over that very file is refused as the same file rather than read as a bitmap; the fed order is
// the list order, whatever the workers.
TEST(FileAccount, AFedListKeepsTheRulesOfAListGivenWhole) {
    for (unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        TempDir dir;
        // "d/q.bmp.bmp" writes "q.bmp.jpg", which is also a bitmap listed after it.
        std::vector<std::string> files = {"d/q.bmp.bmp", "out/q.bmp.jpg", "a/p.bmp", "b/p.bmp"};
        for (int i = 0; i < 30; ++i)
            files.push_back("e/n" + std::to_string(i) + ".bmp");
        MakeFiles(dir, files);
        std::vector<std::string> fed = {"out/q.bmp.jpg", "a/p.bmp", "a/p.bmp", "b/p.bmp", "a/gone.bmp"};
        for (int i = 0; i < 30; ++i)
            fed.push_back("e/n" + std::to_string(i) + ".bmp");
        BatchRequest request = Request(dir, {"d/q.bmp.bmp"}, "out", workers, ExistingTargets::Replace, false);
        struct CountingRecorder : Recorder {
            std::atomic<std::size_t> done{0};
            void FileDone(const FileResult& result) override {
                Recorder::FileDone(result);
                ++done;
            }
        } recorder;
        std::size_t next = 0, mostAhead = 0;
        request.moreSources = [&]() -> std::optional<std::string> {
            mostAhead = std::max(mostAhead, 1 + next - recorder.done.load());
            if (next == fed.size())
                return std::nullopt;
            return dir.file(fed[next++]);
        };
        ConversionBatch batch(std::move(request), recorder);
        const BatchSummary summary = batch.Run();
        ASSERT_EQ(recorder.results.size(), 36u);
        std::vector<std::string> described;
        for (std::size_t i = 0; i < 6; ++i)
            described.push_back(Describe(recorder.results[i], dir.str()));
        // Whether out/q.bmp.jpg was read before the first output was placed depends on the
        // workers: read before, it is a listed source and kept from being replaced; read after,
        // it holds that output and is refused as the same file. Either way nothing is read twice
        // and the report says what happened.
        const std::string same = "ﾌｧｲﾙ out/q.bmp.jpg は変換元と同じです";
        const std::vector<std::string> placedFirst = {"d/q.bmp.bmp -> q.bmp.jpg: converted replaced",
                                                      "out/q.bmp.jpg: refused " + same};
        const std::vector<std::string> readFirst = {"d/q.bmp.bmp: failed " + same, "out/q.bmp.jpg: failed " + same};
        const std::vector<std::string> firstTwo(described.begin(), described.begin() + 2);
        EXPECT_TRUE(firstTwo == placedFirst || firstTwo == readFirst) << testing::PrintToString(firstTwo);
        if (workers == 1) {
            EXPECT_EQ(firstTwo, placedFirst);  // one file at a time: each placed before the next is read
        }
        EXPECT_EQ(
            std::vector<std::string>(described.begin() + 2, described.end()),
            (std::vector<std::string>{"a/p.bmp -> p.jpg: converted", "a/p.bmp: repeat",
                                      "b/p.bmp -> p (2).jpg: converted renamed", "a/gone.bmp: refused " + kMissing}));
        EXPECT_EQ(summary.total, 36u);
        EXPECT_EQ(summary.converted, firstTwo == placedFirst ? 33u : 32u);
        EXPECT_FALSE(summary.cancelled);
        // Files in flight are bounded by the workers, not by the list.
        EXPECT_LE(mostAhead, 4u * workers + 1);
    }
}

}  // namespace

// Sources numbered by their own folder, as --keep-tree does: the whole list, the list reversed and
// every file on its own give each file the same name, and a numbered one is said to be renamed.
TEST(FileAccount, NamesNumberedByTheSourceFolderDoNotDependOnTheRestOfTheList) {
    TempDir dir;
    const std::vector<std::string> files = {"arch/2019/scan.bmp", "arch/2019/scan.BMP", "arch/x.bmp.d/noext",
                                            "arch/x.bmp.d/noext.bmp", "arch/2020/scan.bmp"};
    MakeFiles(dir, files);
    const auto run = [&](const std::vector<std::string>& sources, const std::string& destination) {
        fs::create_directories(dir.file(destination));
        BatchRequest request = Request(dir, sources, destination, 2, ExistingTargets::Replace, false);
        request.place = [root = dir.file("arch/")](const std::string& source) {
            return TargetPlace{fs::path(source.substr(root.size())).replace_extension(".jpg").string(), {}};
        };
        request.numberBySourceFolder = true;
        Recorder recorder;
        ConversionBatch(std::move(request), recorder).Run();
        return recorder.results;
    };
    const auto tree = [&](const std::string& destination) {
        std::map<std::string, std::string> written;
        for (const auto& entry : fs::recursive_directory_iterator(dir.file(destination)))
            if (entry.is_regular_file())
                written[fs::relative(entry.path(), dir.file(destination)).string()] = Head(entry.path(), 1 << 20);
        return written;
    };
    std::vector<std::string> seen;
    for (const FileResult& result : run(files, "whole"))
        seen.push_back(Describe(result, dir.str()));
    EXPECT_EQ(seen, (std::vector<std::string>{"arch/2019/scan.bmp -> scan (2).jpg: converted renamed",
                                              "arch/2019/scan.BMP -> scan.jpg: converted",
                                              "arch/x.bmp.d/noext -> noext.jpg: converted",
                                              "arch/x.bmp.d/noext.bmp -> noext (2).jpg: converted renamed",
                                              "arch/2020/scan.bmp -> scan.jpg: converted"}));
    const auto whole = tree("whole");
    EXPECT_EQ(whole.size(), files.size());
    run(std::vector<std::string>(files.rbegin(), files.rend()), "reversed");
    EXPECT_EQ(tree("reversed"), whole);
    for (const std::string& file : files)
        run({file}, "one-by-one");
    EXPECT_EQ(tree("one-by-one"), whole);
}
