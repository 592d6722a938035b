// The directory search: wildcard matching, hidden entries, folders and exact names.
#include "platform/files/DirSearch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <unistd.h>

namespace {

struct WildcardCase {
    const char* name;
    const char* pattern;
    // The result expected when the whole of `name` is held against `pattern`; "photo.bmp.jpg"
    // against "*.bmp" is false because text is left over after the pattern ends.
    bool matches;
};

TEST(MatchesWildcard, Table) {
    // In the "abcabd" row a star that first takes nothing matches "ab" and then fails on 'c'
    // against 'd'; only when it has taken "abc" does "abd" fit the rest.
    const WildcardCase cases[] = {
        {"photo.bmp", "photo.bmp", true},
        {"photo.bmp", "pho*", true},
        {"photo.bmp", "*", true},
        {"", "*", true},
        {"photo.bmp", "*.bmp", true},
        {"photo.bmp.jpg", "*.bmp", false},
        {"photo.bmp", "p*o*p", true},
        {"abcabd", "*abd", true},      // the star must give back what it took
        {"photo.bmp", "Pho*", false},  // case counts on Linux
        {"ph", "pho*", false},
        {"a?c", "a?c", true},  // '?' is an ordinary byte here
        {"abc", "a?c", false},
        {".", "*", true},
        {"\x83\x5c.bmp", "\x83*", true},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every failing row by its name and
    // pattern.
    for (const WildcardCase& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
}

class DirSearchFolder : public testing::Test {
protected:
    // Runs before each test on a fixture of its own, so the exact sets below can count on these
    // six entries and nothing else.
    void SetUp() override {
        std::filesystem::create_directory(dir.path() / "album");
        std::filesystem::create_directory(dir.path() / ".cache");
        std::ofstream(dir.file("alpha.bmp")).put('x');
        std::ofstream(dir.file(".alpha-hidden")).put('x');
        std::filesystem::create_directory_symlink(dir.path() / "album", dir.path() / "alinked");
        // The target is never created: the link must still be found, and as a plain name without
        // "/", unlike "alinked", which leads to a folder.
        std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "adangling");
    }

    // Every entry the search yields, as "name/" for folders and "name" otherwise.
    std::set<std::string> Collect(const std::string& pattern, HiddenEntries hidden) {
        // A set, because the order in which a folder yields its entries is not fixed.
        std::set<std::string> names;
        DirSearch search(pattern, hidden);
        DirEntry entry;
        while (search.Next(entry)) {
            // "." and ".." count as hidden too, which is why Skip drops them along with the dot
            // files.
            EXPECT_EQ(entry.isHidden, entry.name.front() == '.');
            names.insert(entry.name + (entry.isDirectory ? "/" : ""));
        }
        return names;
    }

    TempDir dir;
};

TEST_F(DirSearchFolder, HiddenEntriesAreIncludedOrSkippedOnRequest) {
    const std::string folder = dir.str() + "/";
    EXPECT_EQ(Collect(folder + "*", HiddenEntries::Include),
              (std::set<std::string>{"./", "../", ".cache/", ".alpha-hidden", "album/", "alpha.bmp", "alinked/",
                                     "adangling"}));
    EXPECT_EQ(Collect(folder + "*", HiddenEntries::Skip),
              (std::set<std::string>{"album/", "alpha.bmp", "alinked/", "adangling"}));
    // "album" and "alinked" begin with "al" but do not end in ".bmp", so one name is left.
    EXPECT_EQ(Collect(folder + "al*.bmp", HiddenEntries::Include), (std::set<std::string>{"alpha.bmp"}));
    // Skip wins even when the pattern itself spells out the leading dot.
    EXPECT_EQ(Collect(folder + ".*", HiddenEntries::Skip), (std::set<std::string>{}));
}

TEST_F(DirSearchFolder, ExactNamesAreLookedUpWithoutListing) {
    const std::string folder = dir.str() + "/";
    EXPECT_EQ(Collect(folder + "album", HiddenEntries::Include), (std::set<std::string>{"album/"}));
    EXPECT_EQ(Collect(folder + "adangling", HiddenEntries::Include), (std::set<std::string>{"adangling"}));
    EXPECT_EQ(Collect(folder + "missing", HiddenEntries::Include), (std::set<std::string>{}));
    EXPECT_EQ(Collect(folder + ".cache", HiddenEntries::Skip), (std::set<std::string>{}));
    // Nothing follows the last '/', and an empty name finds nothing; it does not stand for the
    // folder or its contents.
    EXPECT_EQ(Collect(folder, HiddenEntries::Include), (std::set<std::string>{}));
}

TEST_F(DirSearchFolder, MissingFolderYieldsNothingAndRelativePatternsUseTheCurrentFolder) {
    EXPECT_EQ(Collect(dir.str() + "/nowhere/*", HiddenEntries::Include), (std::set<std::string>{}));
    // A regular file in the folder's place gives an empty result, just like a missing folder.
    EXPECT_EQ(Collect(dir.file("alpha.bmp") + "/*", HiddenEntries::Include), (std::set<std::string>{}));

    // The current folder belongs to the whole process, so both searches run before it is put back,
    // and the results are checked only afterwards.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::set<std::string> relative = Collect("alp*", HiddenEntries::Skip);
    const std::set<std::string> nested = Collect("album/*", HiddenEntries::Include);
    std::filesystem::current_path(previous);
    EXPECT_EQ(relative, (std::set<std::string>{"alpha.bmp"}));
    // "album" is empty, and the names come back without the "album/" of the pattern.
    EXPECT_EQ(nested, (std::set<std::string>{"./", "../"}));
}

}  // namespace
