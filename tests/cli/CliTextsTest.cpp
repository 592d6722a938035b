// pictovert-cli's own texts: values put into their places, and a help that reads on a terminal of
// 80 columns in both languages and names the same options in both.
#include "cli/CliTexts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Columns a line takes on a terminal: two for a wide (CJK) character, one for any other.
std::size_t Columns(const std::string& line) {
    std::size_t columns = 0;
    for (const char32_t code : CodePoints(line)) {
        // Half-width katakana (U+FF61 to U+FF9F) take one column, like ASCII.
        const bool wide = (code >= 0x1100 && code < 0xFF61) || (code >= 0xFFA0 && code < 0x10000) || code >= 0x20000;
        columns += wide ? 2 : 1;
    }
    return columns;
}

// The options a help text names ("-q", "--quality", ...).
std::set<std::string> OptionsNamed(const std::string& help) {
    std::set<std::string> options;
    const std::regex option("(^|[ \\[,'])(--?[a-z0-9][a-z-]*)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

TEST(CliTexts, ValuesGoToTheirNumberedPlacesOnce) {
    EXPECT_EQ(Filled("%2 は %1 です", {"a", "b"}), "b は a です");
    // A value holding a placeholder is put in as it stands; a number with no value stays.
    EXPECT_EQ(Filled("%1: %2 %3", {"%2", "x"}), "%2: x %3");
    EXPECT_EQ(Filled("100% of %1", {"files"}), "100% of files");
}

TEST(CliTexts, BothHelpTextsFitEightyColumnsAndNameTheSameOptions) {
    for (Language language : {Language::Japanese, Language::English}) {
        std::istringstream lines(kTextHelp.In(language));
        std::string line;
        std::size_t count = 0;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_LE(Columns(line), 80u) << line;
        }
        EXPECT_GT(count, 20u);
    }
    const std::set<std::string> english = OptionsNamed(kTextHelp.english);
    EXPECT_EQ(OptionsNamed(kTextHelp.japanese), english);
    for (const char* option :
         {"-q", "--quality", "-o", "--output", "-j", "--jobs", "-n", "--no-clobber", "--keep-tree", "--files-from",
          "-0", "--null", "--quiet", "--verbose", "-h", "--help", "--version", "-p", "--parents"})
        EXPECT_TRUE(english.contains(option)) << option;
}

// The synopsis shown after every usage error: it names every option the help describes (by one of
// its names), in both languages, on lines a terminal of 80 columns shows whole.
TEST(CliTexts, TheSynopsisNamesEveryOption) {
    const std::map<std::string, std::string> otherName = {{"--quality", "-q"},    {"--output", "-o"}, {"--jobs", "-j"},
                                                          {"--no-clobber", "-n"}, {"--null", "-0"},   {"-h", "--help"},
                                                          {"--parents", "-p"}};
    const auto names = [](const std::string& usage, const std::string& option) {
        return std::regex_search(usage, std::regex("(^|[^a-z0-9-])" + option + "($|[^a-z0-9-])"));
    };
    for (Language language : {Language::Japanese, Language::English}) {
        const std::string usage = kTextUsage.In(language);
        std::istringstream lines(usage);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(Columns(line), 80u) << line;
        for (const std::string& option : OptionsNamed(kTextHelp.english)) {
            if (option == "--" || option == "-print")  // the end of options; find's -print0
                continue;
            const auto other = otherName.find(option);
            EXPECT_TRUE(names(usage, option) || (other != otherName.end() && names(usage, other->second)))
                << option << " in\n"
                << usage;
        }
    }
}

// One run reads as one program: the command line's own Japanese writes katakana half-width, as the
// texts it shares with the window do (ﾌｧｲﾙ, ﾌｫﾙﾀﾞ, ﾋﾞｯﾄﾏｯﾌﾟ), never full-width.
TEST(CliTexts, JapaneseTextsWriteKatakanaHalfWidth) {
    for (const Text& text : {kTextUsage, kTextHelp, kTextTryHelp, kTextFolderUnreadable, kTextDestinationParentsHint,
                             kTextVerboseEnd, kTextListEndedEarly, kTextOutsideTree, kTextVerboseStart}) {
        for (const char32_t code : CodePoints(text.japanese))
            EXPECT_FALSE(code >= 0x30A1 && code <= 0x30FC) << text.japanese;
    }
}

// Sets LC_ALL for the lifetime of this object, and restores what was there.
class ScopedLcAll {
public:
    explicit ScopedLcAll(const char* value) {
        if (const char* old = std::getenv("LC_ALL"))
            old_ = old;
        ::setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (old_)
            ::setenv("LC_ALL", old_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> old_;
};

TEST(CliTexts, SystemErrorsAreInTheLanguageOfTheRun) {
    const std::string english = std::strerror(ENOENT);
    ScopedLcAll japanese("ja_JP.UTF-8");
    EXPECT_EQ(SystemErrorText(ENOENT, Language::English), english);
    locale_t installed = ::newlocale(LC_MESSAGES_MASK, "ja_JP.UTF-8", locale_t(0));
    if (!installed)
        GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed (scripts/install-deps.sh --tests makes it)";
    ::freelocale(installed);
    const std::string translated = SystemErrorText(ENOENT, Language::Japanese);
    if (translated == english)
        GTEST_SKIP() << "the C library's Japanese messages are not installed (Debian package libc-l10n)";
    // Japanese, in UTF-8 whatever the locale's own character set: "ファイル" ("file") is in it.
    EXPECT_NE(translated.find("ファイル"), std::string::npos) << translated;
}

}  // namespace
