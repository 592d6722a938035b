// pictovert-cli run as a process: usage errors, mixed batches, parallel runs, the progress line.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The runs speak English (RunCli sets LANG=C); CliLanguageTest has the Japanese ones.
const std::string kMissing = "The file does not exist; it is passed over and the others go on.";
const std::string kOnlyBitmaps = "Only the Bmp format is supported.";
const std::string kInvalidBitmap = "The bitmap image is not valid";
const std::string kIsFolder = "This is a folder, not a bitmap file.";

// The first entry of each quantisation table in a JPEG file (luminance, then chrominance).
std::vector<int> FirstQuantEntries(const std::vector<std::uint8_t>& file) {
    std::vector<int> entries;
    for (const jpeg::Segment& segment : jpeg::Segments(file))
        if (segment.marker == 0xDB)
            entries.push_back(jpeg::QuantTable(segment)[0]);
    return entries;
}

class CliRun : public CliFolder {};

// ---- usage errors ----

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "{bmp}" and "{out}" stand for a good bitmap and the folder
    std::string says;
};

TEST_F(CliRun, UsageErrorsExitTwoAndConvertNothing) {
    const std::string bmp = dir.file("a.bmp");
    bmp::WritePatternBitmap(bmp, 8, 8);
    const UsageCase cases[] = {
        {"quality 0", {"-q", "0", "-o", "{out}", "{bmp}"}, "not '0'"},
        {"quality 101", {"-q", "101", "-o", "{out}", "{bmp}"}, "not '101'"},
        {"quality not a number", {"-q", "abc", "-o", "{out}", "{bmp}"}, "not 'abc'"},
        {"quality with a sign", {"--quality=+80", "-o", "{out}", "{bmp}"}, "not '+80'"},
        {"quality too large for any integer", {"-q99999999999999999999", "-o", "{out}", "{bmp}"}, "from 1 to 100"},
        {"quality without its value", {"-o", "{out}", "{bmp}", "-q"}, "-q needs a value"},
        {"no -o", {"{bmp}"}, "Name the destination folder."},
        {"empty -o", {"-o", "", "{bmp}"}, "Name the destination folder."},
        {"no files", {"-o", "{out}"}, "Name the files to convert."},
        {"only options after --", {"-o", "{out}", "--"}, "Name the files to convert."},
        {"unknown option", {"--frobnicate", "-o", "{out}", "{bmp}"}, "unknown option '--frobnicate'"},
        {"jobs 0", {"-j", "0", "-o", "{out}", "{bmp}"}, "not '0'"},
        {"jobs not a number", {"-j", "two", "-o", "{out}", "{bmp}"}, "not 'two'"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg == "{bmp}" ? bmp : arg == "{out}" ? out : arg);
        CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("pictovert-cli: ")) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Usage: pictovert-cli"), std::string::npos) << run.err;
        EXPECT_TRUE(fs::is_empty(out));
    }
}

TEST_F(CliRun, HelpGoesToStandardOutputAndWinsOverWhatFollows) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h", "-q", "0"}}) {
        CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(
            run.out.starts_with("Usage: pictovert-cli [-q QUALITY] -o FOLDER [-p] [-j JOBS] [--quiet|--verbose]\n"))
            << run.out;
        // The limits are said where the options are.
        EXPECT_NE(run.out.find("1 to 1024"), std::string::npos);
        EXPECT_NE(run.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

// ---- quality ----

TEST_F(CliRun, QualityInEverySpellingReachesTheTables) {
    const std::string bmp = dir.file("q.bmp");
    bmp::WritePatternBitmap(bmp, 16, 16);
    struct Case {
        std::vector<std::string> qualityArgs;
        int luminance, chrominance;  // first entries: the Annex K tables scaled by the quality
    } cases[] = {
        {{}, 6, 7},  // default 80
        {{"-q", "100"}, 1, 1},
        {{"-q1"}, 255, 255},
        {{"--quality=50"}, 16, 17},
        {{"--quality", "80", "-q", "50"}, 16, 17},  // the last one given holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.qualityArgs));
        std::vector<std::string> args = c.qualityArgs;
        args.insert(args.end(), {"-o", out, bmp});
        CliResult run = RunCli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(FirstQuantEntries(bmp::ReadFile(out + "/q.jpg")), (std::vector<int>{c.luminance, c.chrominance}));
    }
}

// ---- batches ----

TEST_F(CliRun, RefusedAndFailingFilesAreReportedInOrderAndTheOthersConverted) {
    const std::string a = dir.file("a.bmp"), c = dir.file("c.BMP");
    const std::string sjis = dir.file("\x83\x5c\x83\x89.bmp");  // Shift-JIS bytes, not UTF-8
    const std::string missing = dir.file("missing.bmp"), notes = dir.file("notes.txt");
    const std::string broken = dir.file("broken.bmp"), folder = dir.file("folder.bmp");
    const bmp::Picture pictureA = bmp::WritePatternBitmap(a, 31, 17);
    const bmp::Picture pictureC = bmp::WritePatternBitmap(c, 20, 9);
    const bmp::Picture pictureSjis = bmp::WritePatternBitmap(sjis, 9, 20);
    std::ofstream(notes) << "not a picture";
    std::ofstream(broken) << std::string(200, 'x');
    fs::create_directory(folder);

    CliResult run = RunCli({"-j", "2", "-o", out, a, missing, notes, broken, folder, c, sjis});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, missing + ": " + kMissing + "\n" + notes + ": " + kOnlyBitmaps + "\n" + broken + ": " +
                           kInvalidBitmap + "\n" + folder + ": The folder holds no Bmp files.\n");

    // Every accepted bitmap after the failing one still converted, exactly as the engine does it,
    // and nothing else (no partial output, no temporary file) left in the folder.
    EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"a.jpg", "c.jpg", "\x83\x5c\x83\x89.jpg"}));
    EXPECT_EQ(bmp::ReadFile(out + "/a.jpg"), jpeg::Reference(pictureA, 80));
    EXPECT_EQ(bmp::ReadFile(out + "/c.jpg"), jpeg::Reference(pictureC, 80));
    EXPECT_EQ(bmp::ReadFile(out + "/\x83\x5c\x83\x89.jpg"), jpeg::Reference(pictureSjis, 80));
}

// A 54-byte file, headers only: its data ends before the first pixel, so it converts as any file
// cut short does, black throughout, beside a picture of the same kind with its data.
TEST_F(CliRun, AHeaderWithoutPixelDataConvertsAsCutShort) {
    bmp::Fields hollowFields;
    hollowFields.width = 300;
    hollowFields.height = 200;
    const std::vector<std::uint8_t> hollowBytes = bmp::Build(hollowFields);
    ASSERT_EQ(hollowBytes.size(), 54u);
    const std::string hollow = dir.file("hollow.bmp"), whole = dir.file("whole.bmp");
    bmp::WriteFile(hollow, hollowBytes);
    const bmp::Picture picture = bmp::WritePatternBitmap(whole, 5, 3);

    CliResult run = RunCli({"-o", out, hollow, whole});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, hollow + ": The bitmap's data ends early; the missing part was filled with black.\n");
    EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"hollow.jpg", "whole.jpg"}));
    EXPECT_EQ(bmp::ReadFile(out + "/hollow.jpg"), jpeg::Reference(bmp::Picture(300, 200), 80));
    EXPECT_EQ(bmp::ReadFile(out + "/whole.jpg"), jpeg::Reference(picture, 80));
}

TEST_F(CliRun, ADestinationThatCannotTakeTheFilesIsOneMessageAndNothingIsWritten) {
    const std::string a = dir.file("a.bmp"), b = dir.file("b.bmp");
    bmp::WritePatternBitmap(a, 8, 8);
    bmp::WritePatternBitmap(b, 8, 8);
    std::ofstream(dir.file("file.txt")) << "a file";
    fs::create_directory(dir.file("locked"));
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        std::string destination;
        std::string message;
    } cases[] = {
        // A missing one: the message says how to have it made.
        {dir.file("nowhere"),
         "The destination folder " + dir.file("nowhere") + " does not exist. Give -p (--parents) to have it made."},
        {dir.file("nowhere/deeper"), "The destination folder " + dir.file("nowhere/deeper") +
                                         " does not exist. Give -p (--parents) to have it made."},
        {dir.file("file.txt"), "The destination " + dir.file("file.txt") + " is not a folder."},
        {dir.file("a.bmp/x"), "The destination " + dir.file("a.bmp/x") + " is not a folder."},
        {dir.file("locked"), "The destination folder " + dir.file("locked") + " cannot be written to."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        // The superuser writes into a folder without write permission: that case is for others.
        if (c.destination == dir.file("locked") && ::geteuid() == 0)
            continue;
        CliResult run = RunCli({"-o", c.destination, a, b});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "pictovert-cli: " + c.message + "\n");
    }
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
    EXPECT_TRUE(fs::is_empty(dir.file("locked")));
}

TEST_F(CliRun, OneTwoAndAllCoresWriteIdenticalFiles) {
    // Sizes with odd widths (row padding) and odd heights (chroma halving at the edge).
    const std::uint32_t sizes[][2] = {{1, 1}, {37, 23}, {64, 48}, {255, 3}, {3, 101}, {160, 120}, {17, 17}, {2, 90}};
    std::vector<std::string> sources;
    std::vector<std::vector<std::uint8_t>> expected;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        sources.push_back(dir.file("p" + std::to_string(i) + ".bmp"));
        expected.push_back(jpeg::Reference(bmp::WritePatternBitmap(sources.back(), sizes[i][0], sizes[i][1]), 80));
    }

    for (const std::vector<std::string>& jobs : {std::vector<std::string>{"-j", "1"}, {"-j", "2"}, {"--jobs=8"}, {}}) {
        SCOPED_TRACE(testing::PrintToString(jobs));
        TempDir folder;
        std::vector<std::string> args = jobs;
        args.insert(args.end(), {"-o", folder.str()});
        args.insert(args.end(), sources.begin(), sources.end());
        CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FolderEntries(folder.str()).size(), sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i)
            EXPECT_EQ(bmp::ReadFile(folder.file("p" + std::to_string(i) + ".jpg")), expected[i]) << i;
    }
}

TEST_F(CliRun, SourcesOfOneNameGetNumberedOutputsWhateverTheJobs) {
    // Twelve pictures named a.bmp in folders of their own, one of them listed again, and an
    // "A.bmp" that this folder keeps apart from "a.jpg" by its case.
    std::vector<std::string> sources;
    std::vector<bmp::Picture> pictures;
    for (int i = 1; i <= 12; ++i) {
        fs::create_directory(dir.file("d" + std::to_string(i)));
        sources.push_back(dir.file("d" + std::to_string(i) + "/a.bmp"));
        pictures.push_back(bmp::WritePatternBitmap(sources.back(), 30 + i, 20));
    }
    sources.insert(sources.begin() + 3, sources[1]);
    fs::create_directory(dir.file("other"));
    const bmp::Picture other = bmp::WritePatternBitmap(dir.file("other/A.bmp"), 30, 20);
    sources.push_back(dir.file("other/A.bmp"));
    std::string expectedReport;
    for (std::size_t i = 0; i < sources.size() - 1; ++i) {
        const int folder = std::stoi(sources[i].substr(dir.str().size() + 2));
        if (i == 3)
            expectedReport += sources[i] + ": Not converted: the same file comes earlier in the list.\n";
        else if (folder > 1)
            expectedReport += sources[i] + ": Saved as a (" + std::to_string(folder) +
                              ").jpg, since a file of the same name came first.\n";
    }
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        TempDir folder;
        std::vector<std::string> args = {"--quiet", "-j", jobs, "-o", folder.str()};
        args.insert(args.end(), sources.begin(), sources.end());
        CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Every renamed file is named with its new name, and the repeat is said, even when quiet.
        EXPECT_EQ(run.err, expectedReport);
        std::set<std::string> expected = {"a.jpg", "A.jpg"};
        for (int n = 2; n <= 12; ++n)
            expected.insert("a (" + std::to_string(n) + ").jpg");
        EXPECT_EQ(FolderEntries(folder.str()), std::vector<std::string>(expected.begin(), expected.end()));
        EXPECT_EQ(bmp::ReadFile(folder.file("a (7).jpg")), jpeg::Reference(pictures[6], 80));
        EXPECT_EQ(bmp::ReadFile(folder.file("A.jpg")), jpeg::Reference(other, 80));
    }
}

// A memory card through FUSE, as many desktops mount exFAT: "a.bmp" and "A.bmp" would be one
// file there, so the second is numbered and neither JPEG replaces the other.
TEST_F(CliRun, NamesThatDifferOnlyInCaseBothLandOnAnExfatCard) {
    std::string whyNot;
    const auto card = TestMount::Make(TestFileSystem::ExfatFuse, whyNot);
    if (!card)
        GTEST_SKIP() << whyNot;
    const std::string a = dir.file("a.bmp"), upperA = dir.file("A.bmp");
    const bmp::Picture pictureA = bmp::WritePatternBitmap(a, 12, 8);
    const bmp::Picture pictureUpperA = bmp::WritePatternBitmap(upperA, 8, 12);
    CliResult run = RunCli({"-o", card->path(), a, upperA});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, upperA + ": Saved as A (2).jpg, since a file of the same name came first.\n");
    EXPECT_EQ(FolderEntries(card->path()), (std::vector<std::string>{"A (2).jpg", "a.jpg"}));
    EXPECT_EQ(bmp::ReadFile(card->path() + "/a.jpg"), jpeg::Reference(pictureA, 80));
    EXPECT_EQ(bmp::ReadFile(card->path() + "/A (2).jpg"), jpeg::Reference(pictureUpperA, 80));
}

TEST_F(CliRun, KeepTreeWritesEachFileUnderItsFoldersAndRefusesOnesOutsideTheRoot) {
    const std::string root = dir.file("arch");
    for (const char* folder : {"arch/2019", "arch/2020/deep", "arch2", "elsewhere"})
        fs::create_directories(dir.file(folder));
    const bmp::Picture y2020 = bmp::WritePatternBitmap(dir.file("arch/2020/scan.bmp"), 20, 9);
    const bmp::Picture deep = bmp::WritePatternBitmap(dir.file("arch/2020/deep/scan.bmp"), 21, 9);
    bmp::WritePatternBitmap(dir.file("arch/2019/scan.bmp"), 19, 9);
    bmp::WritePatternBitmap(dir.file("arch2/scan.bmp"), 22, 9);
    bmp::WritePatternBitmap(dir.file("elsewhere/scan.bmp"), 23, 9);
    fs::create_directories(out + "/2019");
    std::ofstream(out + "/2019/scan.jpg") << "earlier";
    const std::string outside = "not inside the --keep-tree folder '" + root + "'";
    // '..' is resolved in the text: the second name is 2020's file again, the last two lead out
    // of the root (a folder whose name only begins like the root's is no subfolder of it).
    const std::vector<std::string> sources = {
        dir.file("arch/2019/scan.bmp"),      dir.file("arch/2020/scan.bmp"), dir.file("arch/2019/../2020/scan.bmp"),
        dir.file("arch/2020/deep/scan.bmp"), dir.file("arch2/scan.bmp"),     dir.file("arch/../elsewhere/scan.bmp")};
    std::vector<std::string> args = {"-n", "-j", "3", "-o", out, "--keep-tree", root + "/"};
    args.insert(args.end(), sources.begin(), sources.end());
    CliResult run = RunCli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, sources[0] + ": Not converted: a file of the same name, scan.jpg, is in the destination.\n" +
                           sources[2] + ": Not converted: the same file comes earlier in the list.\n" + sources[4] +
                           ": " + outside + "\n" + sources[5] + ": " + outside + "\n");
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            written.insert(fs::relative(entry.path(), out).string());
    EXPECT_EQ(written, (std::set<std::string>{"2019/scan.jpg", "2020/scan.jpg", "2020/deep/scan.jpg"}));
    EXPECT_EQ(bmp::ReadFile(out + "/2020/scan.jpg"), jpeg::Reference(y2020, 80));
    EXPECT_EQ(bmp::ReadFile(out + "/2020/deep/scan.jpg"), jpeg::Reference(deep, 80));
    EXPECT_EQ(bmp::ReadFile(out + "/2019/scan.jpg"), (std::vector<std::uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
}

TEST_F(CliRun, KeepTreeSaysWhenAnOutputFolderCannotBeMade) {
    fs::create_directories(dir.file("arch/2019"));
    const std::string source = dir.file("arch/2019/scan.bmp");
    bmp::WritePatternBitmap(source, 8, 8);
    std::ofstream(out + "/2019") << "a file where the folder would go";
    CliResult run = RunCli({"-o", out, "--keep-tree", dir.file("arch"), source});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, source + ": The destination folder " + out + "/2019 cannot be created: Not a directory.\n");
}

TEST_F(CliRun, NoClobberKeepsWhatIsThereAndSaysSo) {
    const std::string a = dir.file("a.bmp"), b = dir.file("b.bmp");
    const bmp::Picture pictureA = bmp::WritePatternBitmap(a, 12, 8);
    bmp::WritePatternBitmap(b, 8, 12);
    std::ofstream(out + "/b.jpg") << "earlier";
    CliResult kept = RunCli({"-n", "-o", out, a, b});
    EXPECT_EQ(kept.exitCode, 0);
    EXPECT_EQ(kept.err, b + ": Not converted: a file of the same name, b.jpg, is in the destination.\n");
    EXPECT_EQ(bmp::ReadFile(out + "/a.jpg"), jpeg::Reference(pictureA, 80));
    const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    EXPECT_EQ(bmp::ReadFile(out + "/b.jpg"), earlier);
    // Without it, the file is replaced as ever.
    CliResult replaced = RunCli({"-o", out, "--", b});
    EXPECT_EQ(replaced.exitCode, 0);
    EXPECT_EQ(replaced.err, "");
    EXPECT_NE(bmp::ReadFile(out + "/b.jpg"), earlier);
}

TEST_F(CliRun, APictureCutShortIsConvertedAndNamed) {
    const std::string cut = dir.file("cut.bmp");
    std::vector<std::uint8_t> bytes = bmp::Build(bmp::Bitmap24(bmp::Pattern(40, 30)));
    bytes.resize(bytes.size() / 2);
    bmp::WriteFile(cut, bytes);
    CliResult run = RunCli({"-o", out, cut});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, cut + ": The bitmap's data ends early; the missing part was filled with black.\n");
    EXPECT_TRUE(fs::exists(out + "/cut.jpg"));
}

TEST_F(CliRun, FileNamesAfterDoubleDashMayLookLikeOptions) {
    const std::string odd = dir.file("-q.bmp");
    const bmp::Picture picture = bmp::WritePatternBitmap(odd, 8, 8);
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    CliResult run = RunCli({"-o", out, "--", "-q.bmp"});
    fs::current_path(cwd);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(bmp::ReadFile(out + "/-q.jpg"), jpeg::Reference(picture, 80));
}

// ---- the progress line ----

TEST_F(CliRun, ProgressLineOnlyOnATerminalAndNeverInsideAMessage) {
    const std::string a = dir.file("a.bmp"), b = dir.file("b.bmp"), missing = dir.file("missing.bmp");
    bmp::WritePatternBitmap(a, 40, 30);
    bmp::WritePatternBitmap(b, 40, 30);

    CliResult run = RunCliOnTerminal({"-o", out, a, missing, b});
    EXPECT_EQ(run.exitCode, 1);
    // The terminal turns "\n" into "\r\n". The message starts on a cleared line, the count reaches
    // the total, and the line is cleared again at the end so the shell prompt starts clean.
    const std::string erase = "\r\x1b[K";
    EXPECT_NE(run.err.find(erase + missing + ": " + kMissing + "\r\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("pictovert-cli: 3/3"), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(erase)) << run.err;

    // The same run into a pipe: the message alone, no progress.
    CliResult piped = RunCli({"-o", out, a, missing, b});
    EXPECT_EQ(piped.err, missing + ": " + kMissing + "\n");
}

}  // namespace
