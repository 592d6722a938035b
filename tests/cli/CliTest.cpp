// pictovert-cli run as a process: usage errors, mixed batches, parallel runs, the progress line.
#include "tests/cli/CliProcess.h"

#include "convert/JImage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kMissing = "ﾌｧｲﾙが存在しません。処理を中断します。";
const std::string kOnlyBitmaps = "Bmp形式しか、サポートしていません。";
const std::string kInvalidBitmap = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";

void Put16(std::string& out, std::uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A bottom-up 24-bit bitmap of a smooth gradient with some noise, different for every `seed`,
// so that outputs of different files never coincide by accident.
void WriteBitmap(const std::string& path, int width, int height, std::uint32_t seed) {
    const std::uint32_t rowSize = (std::uint32_t(width) * 3 + 3) / 4 * 4;
    std::string bytes = "BM";
    Put32(bytes, 54 + rowSize * height);
    Put32(bytes, 0);
    Put32(bytes, 54);
    Put32(bytes, 40);
    Put32(bytes, std::uint32_t(width));
    Put32(bytes, std::uint32_t(height));
    Put16(bytes, 1);
    Put16(bytes, 24);
    for (int i = 0; i < 6; ++i)
        Put32(bytes, 0);
    std::uint32_t noise = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            bytes += char((x * 255 / width + (noise & 15)) & 0xFF);
            bytes += char((y * 255 / height + seed * 40) & 0xFF);
            bytes += char(((x + y) * 3 + (noise >> 8 & 31)) & 0xFF);
        }
        bytes.append(rowSize - std::uint32_t(width) * 3, '\0');
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> FileNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// What the engine itself writes for `source` at `quality`, made in-process for comparison.
std::string ReferenceJpeg(const std::string& source, std::uint8_t quality = 80) {
    TempDir folder;
    ConvertBmpToJpeg(source, folder.str(), quality);
    std::set<std::string> names = FileNames(folder.str());
    if (names.size() != 1)
        return {};
    return ReadFile(folder.file(*names.begin()));
}

// The first entry of each quantisation table in a JPEG stream (luminance, then chrominance).
std::vector<int> FirstQuantEntries(const std::string& jpeg) {
    std::vector<int> entries;
    for (std::size_t at = 2; at + 4 < jpeg.size();) {
        if (std::uint8_t(jpeg[at]) != 0xFF)
            break;
        std::uint8_t marker = std::uint8_t(jpeg[at + 1]);
        std::size_t length = std::uint8_t(jpeg[at + 2]) << 8 | std::uint8_t(jpeg[at + 3]);
        if (marker == 0xDB && at + 5 < jpeg.size())
            entries.push_back(std::uint8_t(jpeg[at + 5]));
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return entries;
}

class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string out = dir.file("out");
    void SetUp() override { fs::create_directory(out); }
};

// ---- usage errors ----

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "{bmp}" and "{out}" stand for a good bitmap and the folder
    std::string says;
};

TEST_F(CliTest, UsageErrorsExitTwoAndConvertNothing) {
    const std::string bmp = dir.file("a.bmp");
    WriteBitmap(bmp, 8, 8, 1);
    const UsageCase cases[] = {
        {"quality 0", {"-q", "0", "-o", "{out}", "{bmp}"}, "not '0'"},
        {"quality 101", {"-q", "101", "-o", "{out}", "{bmp}"}, "not '101'"},
        {"quality not a number", {"-q", "abc", "-o", "{out}", "{bmp}"}, "not 'abc'"},
        {"quality with a sign", {"--quality=+80", "-o", "{out}", "{bmp}"}, "not '+80'"},
        {"quality too large for any integer", {"-q99999999999999999999", "-o", "{out}", "{bmp}"}, "from 1 to 100"},
        {"quality without its value", {"-o", "{out}", "{bmp}", "-q"}, "-q needs a value"},
        {"no -o", {"{bmp}"}, "保存先を指定して下さい。"},
        {"empty -o", {"-o", "", "{bmp}"}, "保存先を指定して下さい。"},
        {"no files", {"-o", "{out}"}, "変換するﾌｧｲﾙを指定して下さい。"},
        {"only options after --", {"-o", "{out}", "--"}, "変換するﾌｧｲﾙを指定して下さい。"},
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

TEST_F(CliTest, HelpGoesToStandardOutputAndWinsOverWhatFollows) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h", "-q", "0"}}) {
        CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.starts_with("Usage: pictovert-cli [-q QUALITY] -o FOLDER [-j JOBS] FILE...\n"));
        EXPECT_NE(run.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

// ---- quality ----

TEST_F(CliTest, QualityInEverySpellingReachesTheTables) {
    const std::string bmp = dir.file("q.bmp");
    WriteBitmap(bmp, 16, 16, 2);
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
        EXPECT_EQ(FirstQuantEntries(ReadFile(out + "/q.jpg")), (std::vector<int>{c.luminance, c.chrominance}));
    }
}

// ---- batches ----

TEST_F(CliTest, RefusedAndFailingFilesAreReportedInOrderAndTheOthersConverted) {
    const std::string a = dir.file("a.bmp"), c = dir.file("c.BMP");
    const std::string sjis = dir.file("\x83\x5c\x83\x89.bmp");  // Shift-JIS bytes, not UTF-8
    const std::string missing = dir.file("missing.bmp"), notes = dir.file("notes.txt");
    const std::string broken = dir.file("broken.bmp"), folder = dir.file("folder.bmp");
    WriteBitmap(a, 31, 17, 3);
    WriteBitmap(c, 20, 9, 4);
    WriteBitmap(sjis, 9, 20, 5);
    std::ofstream(notes) << "not a picture";
    std::ofstream(broken) << std::string(200, 'x');
    fs::create_directory(folder);

    CliResult run = RunCli({"-j", "2", "-o", out, a, missing, notes, broken, folder, c, sjis});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, missing + ": " + kMissing + "\n" +
                       notes + ": " + kOnlyBitmaps + "\n" +
                       broken + ": " + kInvalidBitmap + "\n" +
                       folder + ": " + kMissing + "\n");

    // Every accepted bitmap after the failing one still converted, exactly as the engine does it,
    // and nothing else (no partial output, no temporary file) left in the folder.
    EXPECT_EQ(FileNames(out), (std::set<std::string>{"a.jpg", "c.jpg", "\x83\x5c\x83\x89.jpg"}));
    EXPECT_EQ(ReadFile(out + "/a.jpg"), ReferenceJpeg(a));
    EXPECT_EQ(ReadFile(out + "/c.jpg"), ReferenceJpeg(c));
    EXPECT_EQ(ReadFile(out + "/\x83\x5c\x83\x89.jpg"), ReferenceJpeg(sjis));
}

TEST_F(CliTest, AFolderThatDoesNotExistFailsEachFileWithItsOutputPath) {
    const std::string a = dir.file("a.bmp"), b = dir.file("b.bmp");
    WriteBitmap(a, 8, 8, 6);
    WriteBitmap(b, 8, 8, 7);
    const std::string nowhere = dir.file("nowhere");
    CliResult run = RunCli({"-o", nowhere, a, b});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, a + ": ﾌｧｲﾙ " + nowhere + "/a.jpg を作成できません\n" +
                       b + ": ﾌｧｲﾙ " + nowhere + "/b.jpg を作成できません\n");
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(CliTest, OneTwoAndAllCoresWriteIdenticalFiles) {
    // Sizes with odd widths (row padding) and odd heights (chroma halving at the edge).
    const int sizes[][2] = {{1, 1}, {37, 23}, {64, 48}, {255, 3}, {3, 101}, {160, 120}, {17, 17}, {2, 90}};
    std::vector<std::string> sources;
    for (std::uint32_t i = 0; i < std::size(sizes); ++i) {
        sources.push_back(dir.file("p" + std::to_string(i) + ".bmp"));
        WriteBitmap(sources.back(), sizes[i][0], sizes[i][1], 10 + i);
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
        EXPECT_EQ(FileNames(folder.str()).size(), sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i)
            EXPECT_EQ(ReadFile(folder.file("p" + std::to_string(i) + ".jpg")), ReferenceJpeg(sources[i])) << i;
    }
}

TEST_F(CliTest, OneFileGivenManyTimesStillEndsAsOneWholeJpeg) {
    const std::string a = dir.file("a.bmp");
    WriteBitmap(a, 300, 200, 20);
    std::vector<std::string> args = {"-j", "2", "-o", out};
    args.insert(args.end(), 24, a);
    CliResult run = RunCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FileNames(out), (std::set<std::string>{"a.jpg"}));
    EXPECT_EQ(ReadFile(out + "/a.jpg"), ReferenceJpeg(a));
}

TEST_F(CliTest, FileNamesAfterDoubleDashMayLookLikeOptions) {
    const std::string odd = dir.file("-q.bmp");
    WriteBitmap(odd, 8, 8, 21);
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    CliResult run = RunCli({"-o", out, "--", "-q.bmp"});
    fs::current_path(cwd);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(out + "/-q.jpg"), ReferenceJpeg(odd));
}

// ---- the progress line ----

TEST_F(CliTest, ProgressLineOnlyOnATerminalAndNeverInsideAMessage) {
    const std::string a = dir.file("a.bmp"), b = dir.file("b.bmp"), missing = dir.file("missing.bmp");
    WriteBitmap(a, 40, 30, 30);
    WriteBitmap(b, 40, 30, 31);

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
