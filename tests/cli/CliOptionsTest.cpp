// pictovert-cli's conversion options as a user gives them: --keep-dates through --keep-tree, over
// an earlier file and beside -n; all four together with -j and --files-from; what --help and
// --verbose say of them; a bitmap's colour profile carried, left out with its note, or stripped.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/IccProfiles.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

class CliConversionOptions : public CliFolder {};

// "x.jpg" for "x.bmp".
std::string JpegName(const std::string& bitmap) {
    return fs::path(bitmap).replace_extension(".jpg").string();
}

// A photograph-like bitmap at `path` with the resolution `pixelsPerMetre` and the times `times`.
void WriteScan(const std::string& path, std::uint32_t pixelsPerMetre, const FileTimes& times, std::uint32_t seed) {
    fs::create_directories(fs::path(path).parent_path());
    bmp::Fields f = bmp::Bitmap24(bmp::PhotoLike(64, 48, seed));
    f.xPixelsPerMetre = f.yPixelsPerMetre = pixelsPerMetre;
    bmp::WriteFile(path, bmp::Build(f));
    SetTimes(path, times);
}

TEST_F(CliConversionOptions, KeepDatesThroughKeepTreeOverAnEarlierFileAndNotOnAFileKeptByNoClobber) {
    const std::string root = dir.file("archive");
    const std::string a = root + "/2019/a.bmp", b = root + "/2020/b.bmp";
    const FileTimes timesA{{1560000000, 111111111}, {1550000000, 123456789}};
    const FileTimes timesB{{1600000000, 999999999}, {1590000000, 1}};
    WriteScan(a, 11811, timesA, 1);
    WriteScan(b, 11811, timesB, 2);
    // An earlier a.jpg is replaced; its date must not survive, nor the run's own.
    fs::create_directories(out + "/2019");
    WriteFile(out + "/2019/a.jpg", "earlier");

    CliResult run = RunCli({"--keep-dates", "-j", "2", "--keep-tree", root, "-o", out, a, b});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(TimesOf(out + "/2019/a.jpg"), timesA) << ToString(TimesOf(out + "/2019/a.jpg"));
    EXPECT_EQ(TimesOf(out + "/2020/b.jpg"), timesB) << ToString(TimesOf(out + "/2020/b.jpg"));
    EXPECT_EQ(jpeg::Decode(bmp::ReadFile(out + "/2019/a.jpg")).width, 64u);
    // The sources' own dates are as they were.
    EXPECT_EQ(TimesOf(a), timesA);
    EXPECT_EQ(TimesOf(b), timesB);

    // -n: b.jpg, there already, keeps its content and its date; a newer a.bmp is not written either.
    const std::string before = ReadFile(out + "/2020/b.jpg");  // a read: before its times are set
    const FileTimes kept{{1700000000, 222222222}, {1700000000, 333333333}};
    SetTimes(out + "/2020/b.jpg", kept);
    WriteScan(b, 11811, {{1710000000, 5}, {1710000000, 7}}, 3);
    run = RunCli({"--keep-dates", "-n", "--keep-tree", root, "-o", out, b});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("b.bmp"), std::string::npos) << run.err;  // reported as kept
    EXPECT_EQ(TimesOf(out + "/2020/b.jpg"), kept) << ToString(TimesOf(out + "/2020/b.jpg"));
    EXPECT_EQ(ReadFile(out + "/2020/b.jpg"), before);
    EXPECT_EQ(FolderEntries(out + "/2020"), (std::vector<std::string>{"b.jpg"}));
}

// A date the destination cannot hold (exFAT and FAT hold 1980 to 2107) is stored as near as it can
// be, and the file's line says so; a date it holds, or any date on a file system that holds it, is
// kept without a word. The kernel's FAT shows the date it stored (1980's first day); the exFAT
// driver in user space shows the date as given while it stores 1980's, so there only the line tells.
TEST_F(CliConversionOptions, KeepDatesSaysSoWhereTheDestinationCannotHoldTheDate) {
    const FileTimes in1960{{-315619200, 0}, {-315619200, 0}};
    const FileTimes in2000{{946771200, 0}, {946771200, 0}};
    const std::string note = "The destination cannot hold the source's date";
    struct Case {
        const char* what;
        std::optional<TestFileSystem> card;  // none: the test's own folder
        FileTimes times;
        bool noted;
    };
    const Case cases[] = {
        {"1960 onto exFAT through FUSE", TestFileSystem::ExfatFuse, in1960, true},
        {"2000 onto exFAT through FUSE", TestFileSystem::ExfatFuse, in2000, false},
        {"1960 onto FAT through FUSE", TestFileSystem::FatFuse, in1960, true},
        {"1960 onto FAT in the kernel", TestFileSystem::VfatKernel, in1960, true},
        {"1960 onto the test's own folder", std::nullopt, in1960, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whyNot;
        std::unique_ptr<TestMount> card;
        if (c.card && !(card = TestMount::Make(*c.card, whyNot))) {
            std::cout << "-- not run: " << c.what << ": " << whyNot << "\n";
            continue;
        }
        const std::string target = card ? card->path() : out;
        const std::string source = dir.file("old.bmp");
        WriteScan(source, 2835, c.times, 4);
        const CliResult run = RunCli({"--keep-dates", "-o", target, source});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string report = run.out + run.err;
        const std::size_t line = report.find("old.bmp");
        EXPECT_EQ(line != std::string::npos && report.find(note, line) != std::string::npos, c.noted) << report;
        const FileTimes written = TimesOf(target + "/old.jpg");
        if (!c.noted) {
            EXPECT_EQ(written.modified.tv_sec, c.times.modified.tv_sec) << ToString(written);
        } else if (c.card == TestFileSystem::VfatKernel) {
            EXPECT_LT(std::abs(written.modified.tv_sec - 315532800), 86400 + 2) << ToString(written);
        }
        fs::remove(target + "/old.jpg");
    }
}

TEST_F(CliConversionOptions, AllFourTogetherWithJobsAndAListReachEveryFile) {
    const FileTimes times{{1500000000, 500000001}, {1400000000, 400000003}};
    const struct {
        const char* name;
        std::uint32_t pixelsPerMetre;
        jpeg::Density density;
    } scans[] = {
        {"s72.bmp", 2835, {1, 72, 72}},     {"s96.bmp", 3780, {1, 96, 96}}, {"s300.bmp", 11811, {1, 300, 300}},
        {"s600.bmp", 23622, {1, 600, 600}}, {"odd.bmp", 1000, {2, 10, 10}}, {"none.bmp", 0, {0, 1, 1}},
    };
    std::string list;
    for (const auto& scan : scans) {
        WriteScan(dir.file(scan.name), scan.pixelsPerMetre, times, scan.pixelsPerMetre);
        list += dir.file(scan.name) + '\n';
    }
    CliResult plain = RunCli({"-o", out, "--files-from", "-"}, list);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    std::vector<std::vector<std::uint8_t>> plainFiles;
    for (const auto& scan : scans)
        plainFiles.push_back(bmp::ReadFile(out + "/" + JpegName(scan.name)));
    // That run read the sources as any program does, which moved their access times on: the dates
    // kept are the ones the sources have when they are converted.
    for (const auto& scan : scans)
        SetTimes(dir.file(scan.name), times);

    CliResult run = RunCli(
        {"--optimize", "--progressive", "--keep-density", "--keep-dates", "-j", "3", "-o", out, "--files-from", "-"},
        list);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (std::size_t i = 0; i < std::size(scans); ++i) {
        SCOPED_TRACE(scans[i].name);
        const std::string jpg = out + "/" + JpegName(scans[i].name);
        EXPECT_EQ(TimesOf(jpg), times) << ToString(TimesOf(jpg));  // before reading it moves them on
        const std::vector<std::uint8_t> file = bmp::ReadFile(jpg);
        const std::vector<int> markers = jpeg::Markers(file);
        EXPECT_NE(std::find(markers.begin(), markers.end(), 0xC2), markers.end()) << "not progressive";
        EXPECT_LT(file.size(), plainFiles[i].size());
        EXPECT_TRUE(jpeg::Decode(file).samples == jpeg::Decode(plainFiles[i]).samples);
        EXPECT_EQ(jpeg::DensityOf(file), scans[i].density) << jpeg::ToString(jpeg::DensityOf(file));
    }
}

TEST_F(CliConversionOptions, HelpAndVerboseNameTheOptions) {
    const CliResult help = RunCli({"--help"});
    for (const char* option : {"--optimize", "--progressive", "--keep-density", "--keep-dates", "--strip-profile"})
        EXPECT_NE(help.out.find(std::string("      ") + option), std::string::npos) << option;

    const std::string source = dir.file("a.bmp");
    bmp::WritePatternBitmap(source, 8, 8);
    const CliResult run = RunCli({"--verbose", "--keep-dates", "--optimize", "-o", out, source});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("quality 80, jobs: one per core, with --optimize --keep-dates\n"), std::string::npos)
        << run.err;
}

TEST_F(CliConversionOptions, ColourProfilesAreCarriedOrLeftOutWithTheirNoteOrStrippedAsAsked) {
    const std::vector<std::uint8_t> profile = icc::MatrixProfile(icc::kAdobeLike);
    const bmp::Picture picture = bmp::Pattern(24, 16);
    bmp::Fields scan = bmp::Bitmap24(picture);
    scan.header = bmp::Header::V5;
    scan.colourSpace = bmp::kProfileEmbedded;
    scan.profile = profile;
    bmp::WriteFile(dir.file("scan.bmp"), bmp::Build(scan));
    bmp::Fields linked = scan;
    linked.colourSpace = bmp::kProfileLinked;
    const std::string name = dir.file("scanner.icc");
    bmp::WriteFile(name, profile);
    linked.profile.assign(name.begin(), name.end());
    linked.profile.push_back(0);
    bmp::WriteFile(dir.file("linked.bmp"), bmp::Build(linked));
    const std::vector<std::uint8_t> plain = jpeg::Reference(picture, 80);

    CliResult run = RunCli({"-o", out, dir.file("scan.bmp"), dir.file("linked.bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(jpeg::IccProfile(bmp::ReadFile(out + "/scan.jpg")) == profile);
    EXPECT_TRUE(bmp::ReadFile(out + "/linked.jpg") == plain);
    EXPECT_EQ(run.err, dir.file("linked.bmp") +
                           ": The colour profile was left out: the bitmap names another file for it, which is "
                           "never opened.\n");

    run = RunCli({"--verbose", "-o", out, dir.file("scan.bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(dir.file("scan.bmp") + ": The bitmap's colour profile was carried into the JPEG.\n"),
              std::string::npos)
        << run.err;

    run = RunCli({"--verbose", "--strip-profile", "-o", out, dir.file("scan.bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(bmp::ReadFile(out + "/scan.jpg") == plain);
    EXPECT_NE(run.err.find(dir.file("scan.bmp") + ": The colour profile was left out, as asked.\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("with --strip-profile\n"), std::string::npos) << run.err;
}

}  // namespace
