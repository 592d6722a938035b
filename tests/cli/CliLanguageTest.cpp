// One language for everything a run of pictovert-cli says, its user's: every line of the help, a
// usage error, a missing file, a renamed file, a folder that is not there, a list that cannot be
// read and the closing summary is Japanese under a Japanese locale and English under any other.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Whether `text` holds a Japanese character: kana (full or half width), a CJK ideograph, or
// Japanese punctuation.
bool HoldsJapanese(const std::string& text) {
    for (const char32_t code : CodePoints(text))
        if ((code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
            (code >= 0xFF01 && code <= 0xFF9F))
            return true;
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

class CliLanguage : public CliFolder {};

TEST_F(CliLanguage, EveryLineOfARunIsInTheLocalesLanguage) {
    // ASCII names only: a line's language is then its words'.
    fs::create_directories(dir.file("more"));
    bmp::WritePatternBitmap(dir.file("a.bmp"), 8, 8);
    bmp::WritePatternBitmap(dir.file("more/a.bmp"), 9, 8);
    const std::string a = dir.file("a.bmp"), renamed = dir.file("more/a.bmp"), missing = dir.file("gone.bmp");

    struct Locale {
        const char* lang;
        bool japanese;
    } locales[] = {{"C", false}, {"en_US.UTF-8", false}, {"ja_JP.UTF-8", true}};
    struct Run {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::size_t lines;  // how many lines it says (stdout and stderr), so that none goes unread
    } runs[] = {
        {"--help", {"--help"}, 0, 40},
        {"a usage error", {"-q", "0", "-o", out, a}, 2, 4},
        {"a missing and a renamed file, and the summary", {"--verbose", "-o", out, a, missing, renamed}, 1, 4},
        {"a folder that is not there", {"-o", dir.file("nowhere"), a}, 2, 1},
        {"a list that cannot be read", {"-o", out, "--files-from", dir.file("no-list")}, 2, 1},
    };
    for (const Locale& locale : locales) {
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string("LANG=") + locale.lang + ", " + run.what);
            fs::remove_all(out);
            fs::create_directory(out);
            const CliResult result = RunCliUnder(locale.lang, run.args);
            EXPECT_EQ(result.exitCode, run.exitCode) << result.err;
            const std::vector<std::string> lines = Lines(result.out + result.err);
            EXPECT_GE(lines.size(), run.lines) << result.out << result.err;
            for (const std::string& line : lines)
                EXPECT_EQ(HoldsJapanese(line), locale.japanese) << line;
        }
    }
}

}  // namespace
