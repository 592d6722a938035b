// pictovert-cli's command line read directly: every option in each of its spellings, the values
// refused, "--", and what a repeated option does.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// The one place that knows how the parsed quality is held: the tables state it as a number.
int QualityNumber(const CliOptions& options) {
    return options.quality.Value();
}

// What a command line was read as, in plain values, so that a table row states all of it. Every
// member has its initializer, so that a row names only the members it is about.
struct Parsed {
    int quality = 80;  // the default the help names
    std::string destination{};
    unsigned jobs = 0;
    bool noClobber = false;
    Args files{};
    std::string filesFrom{};
    bool nullSeparated = false;
    std::string keepTree{};
    Verbosity verbosity = Verbosity::Normal;
    bool optimize = false;
    bool progressive = false;
    bool keepDensity = false;
    bool keepDates = false;
    bool stripProfile = false;
    bool help = false;
    bool version = false;

    bool operator==(const Parsed&) const = default;
};

Parsed Read(const CliOptions& options) {
    return {QualityNumber(options),
            options.destination,
            options.jobs,
            options.noClobber,
            options.files,
            options.filesFrom,
            options.listNullSeparated,
            options.keepTree,
            options.verbosity,
            options.conversion.optimizeCoding,
            options.conversion.progressive,
            options.conversion.keepDensity,
            options.conversion.keepDates,
            options.conversion.stripProfile,
            options.help,
            options.version};
}

void PrintTo(const Parsed& p, std::ostream* out) {
    *out << "{quality " << p.quality << ", destination '" << p.destination << "', jobs " << p.jobs << ", noClobber "
         << p.noClobber << ", files " << testing::PrintToString(p.files) << ", filesFrom '" << p.filesFrom << "', null "
         << p.nullSeparated << ", keepTree '" << p.keepTree << "', verbosity " << static_cast<int>(p.verbosity)
         << ", optimize " << p.optimize << ", progressive " << p.progressive << ", keepDensity " << p.keepDensity
         << ", keepDates " << p.keepDates << ", stripProfile " << p.stripProfile << ", help " << p.help << ", version "
         << p.version << "}";
}

// The reason `args` are refused with, in `language`; "taken as {...}" when they are not refused.
std::string Refusal(const Args& args, Language language = Language::English) {
    try {
        return "taken as " + testing::PrintToString(Read(ParseCommandLine(args, language)));
    } catch (const EUsageError& error) {
        return error.what();
    }
}

struct AcceptedCase {
    const char* what;
    Args args;
    Parsed parsed;
};

TEST(CommandLine, EveryOptionInEachSpellingIsReadWithItsValue) {
    const Args file{"a.bmp"};
    const AcceptedCase cases[] = {
        {"the least: a folder and a file", {"-o", "out", "a.bmp"}, {.destination = "out", .files = file}},
        {"-q VALUE", {"-q", "50", "-o", "out", "a.bmp"}, {.quality = 50, .destination = "out", .files = file}},
        {"-qVALUE", {"-q50", "-o", "out", "a.bmp"}, {.quality = 50, .destination = "out", .files = file}},
        {"--quality VALUE",
         {"--quality", "1", "-o", "out", "a.bmp"},
         {.quality = 1, .destination = "out", .files = file}},
        {"--quality=VALUE",
         {"--quality=100", "-o", "out", "a.bmp"},
         {.quality = 100, .destination = "out", .files = file}},
        {"a leading zero", {"-q", "007", "-o", "out", "a.bmp"}, {.quality = 7, .destination = "out", .files = file}},
        {"-oFOLDER", {"-oout", "a.bmp"}, {.destination = "out", .files = file}},
        {"--output FOLDER", {"--output", "out", "a.bmp"}, {.destination = "out", .files = file}},
        {"--output=FOLDER", {"--output=out", "a.bmp"}, {.destination = "out", .files = file}},
        {"a folder of blanks", {"-o", " ", "a.bmp"}, {.destination = " ", .files = file}},
        {"a folder that looks like an option",
         {"-o", "--verbose", "a.bmp"},
         {.destination = "--verbose", .files = file}},
        {"-j VALUE", {"-j", "3", "-o", "out", "a.bmp"}, {.destination = "out", .jobs = 3, .files = file}},
        {"-jVALUE", {"-j1024", "-o", "out", "a.bmp"}, {.destination = "out", .jobs = 1024, .files = file}},
        {"--jobs VALUE", {"--jobs", "1", "-o", "out", "a.bmp"}, {.destination = "out", .jobs = 1, .files = file}},
        {"--jobs=VALUE", {"--jobs=8", "-o", "out", "a.bmp"}, {.destination = "out", .jobs = 8, .files = file}},
        {"-n", {"-n", "-o", "out", "a.bmp"}, {.destination = "out", .noClobber = true, .files = file}},
        {"--no-clobber",
         {"--no-clobber", "-o", "out", "a.bmp"},
         {.destination = "out", .noClobber = true, .files = file}},
        {"--files-from LIST alone", {"-o", "out", "--files-from", "list"}, {.destination = "out", .filesFrom = "list"}},
        {"--files-from=-", {"-o", "out", "--files-from=-"}, {.destination = "out", .filesFrom = "-"}},
        {"files and a list",
         {"-o", "out", "a.bmp", "--files-from", "-"},
         {.destination = "out", .files = file, .filesFrom = "-"}},
        {"-0 with a list",
         {"-0", "-o", "out", "--files-from", "list"},
         {.destination = "out", .filesFrom = "list", .nullSeparated = true}},
        {"--null with a list",
         {"--null", "-o", "out", "--files-from", "list"},
         {.destination = "out", .filesFrom = "list", .nullSeparated = true}},
        {"--keep-tree ROOT",
         {"--keep-tree", "in", "-o", "out", "a.bmp"},
         {.destination = "out", .files = file, .keepTree = "in"}},
        {"--keep-tree=ROOT",
         {"--keep-tree=in/", "-o", "out", "a.bmp"},
         {.destination = "out", .files = file, .keepTree = "in/"}},
        {"--quiet",
         {"--quiet", "-o", "out", "a.bmp"},
         {.destination = "out", .files = file, .verbosity = Verbosity::Quiet}},
        {"--verbose",
         {"--verbose", "-o", "out", "a.bmp"},
         {.destination = "out", .files = file, .verbosity = Verbosity::Verbose}},
        {"the four conversion options",
         {"--optimize", "--progressive", "--keep-density", "--keep-dates", "-o", "out", "a.bmp"},
         {.destination = "out",
          .files = file,
          .optimize = true,
          .progressive = true,
          .keepDensity = true,
          .keepDates = true}},
        {"the colour profile left out",
         {"--strip-profile", "-o", "out", "a.bmp"},
         {.destination = "out", .files = file, .stripProfile = true}},
        {"files before, between and after options, in their order",
         {"b.bmp", "-o", "out", "a.bmp", "-n", "c.bmp"},
         {.destination = "out", .noClobber = true, .files = {"b.bmp", "a.bmp", "c.bmp"}}},
        {"a lone '-' is a file", {"-o", "out", "-"}, {.destination = "out", .files = {"-"}}},
        {"-h", {"-h"}, {.help = true}},
        {"--help wins over what follows it", {"--help", "--frobnicate", "-q", "0"}, {.help = true}},
        {"--version wins over what follows it", {"--version", "-j", "0"}, {.version = true}},
        {"--help after options keeps what came before", {"-q", "50", "--help"}, {.quality = 50, .help = true}},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(Read(ParseCommandLine(c.args, Language::English)), c.parsed);
        } catch (const EUsageError& error) {
            ADD_FAILURE() << "refused: " << error.what();
        }
    }
}

TEST(CommandLine, AfterDoubleDashEveryArgumentIsAFile) {
    const Parsed parsed =
        Read(ParseCommandLine({"-o", "out", "--", "-q", "--help", "-o", "--", "-", "a.bmp"}, Language::English));
    EXPECT_EQ(parsed, (Parsed{.destination = "out", .files = {"-q", "--help", "-o", "--", "-", "a.bmp"}}));
    // The options before it are still read, and the folder may come only before it.
    EXPECT_EQ(Read(ParseCommandLine({"-o", "out", "-n", "--", "-n"}, Language::English)).files, Args{"-n"});
    EXPECT_EQ(Refusal({"--", "a.bmp", "-o", "out"}), "Name the destination folder.");
}

// Each option given twice: a value or a choice is the last one's; a second list is refused, since
// its files would be silently left out.
TEST(CommandLine, ARepeatedOptionTakesTheLastValueButASecondListIsRefused) {
    const AcceptedCase cases[] = {
        {"-q twice",
         {"-q", "50", "--quality=60", "-o", "out", "a.bmp"},
         {.quality = 60, .destination = "out", .files = {"a.bmp"}}},
        {"-o twice", {"-o", "first", "--output", "second", "a.bmp"}, {.destination = "second", .files = {"a.bmp"}}},
        {"-j twice", {"-j", "2", "-j4", "-o", "out", "a.bmp"}, {.destination = "out", .jobs = 4, .files = {"a.bmp"}}},
        {"--keep-tree twice",
         {"--keep-tree", "a", "--keep-tree", "b", "-o", "out", "a.bmp"},
         {.destination = "out", .files = {"a.bmp"}, .keepTree = "b"}},
        {"--quiet, then --verbose",
         {"--quiet", "--verbose", "-o", "out", "a.bmp"},
         {.destination = "out", .files = {"a.bmp"}, .verbosity = Verbosity::Verbose}},
        {"--verbose, then --quiet",
         {"--verbose", "--quiet", "-o", "out", "a.bmp"},
         {.destination = "out", .files = {"a.bmp"}, .verbosity = Verbosity::Quiet}},
        {"-n twice",
         {"-n", "--no-clobber", "-o", "out", "a.bmp"},
         {.destination = "out", .noClobber = true, .files = {"a.bmp"}}},
        {"the same file twice", {"-o", "out", "a.bmp", "a.bmp"}, {.destination = "out", .files = {"a.bmp", "a.bmp"}}},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(ParseCommandLine(c.args, Language::English)), c.parsed);
    }
    EXPECT_EQ(Refusal({"-o", "out", "--files-from", "one", "--files-from=two"}),
              "--files-from=two is given once; put the names of both lists into one");
}

struct RefusedCase {
    const char* what;
    Args args;
    std::string says;
};

TEST(CommandLine, WhatCannotBeRunIsRefusedWithItsReason) {
    const RefusedCase cases[] = {
        {"an unknown long option", {"--frobnicate", "-o", "out", "a.bmp"}, "unknown option '--frobnicate'"},
        {"an unknown short option", {"-x", "-o", "out", "a.bmp"}, "unknown option '-x'"},
        {"no abbreviations", {"--qual", "50", "-o", "out", "a.bmp"}, "unknown option '--qual'"},
        {"letter case counts", {"--Quality=50", "-o", "out", "a.bmp"}, "unknown option '--Quality=50'"},
        {"a long name with more after it",
         {"--quality-max=3", "-o", "out", "a.bmp"},
         "unknown option '--quality-max=3'"},
        {"flags are not bundled", {"-n0", "-o", "out", "a.bmp"}, "unknown option '-n0'"},
        {"a flag takes no value", {"--verbose=yes", "-o", "out", "a.bmp"}, "unknown option '--verbose=yes'"},
        {"-q at the end", {"-o", "out", "a.bmp", "-q"}, "-q needs a value"},
        {"--output at the end", {"a.bmp", "--output"}, "--output needs a value"},
        {"--files-from at the end", {"-o", "out", "--files-from"}, "--files-from needs a value"},
        {"quality 0", {"-q", "0", "-o", "out", "a.bmp"}, "-q: the quality is a whole number from 1 to 100, not '0'"},
        {"quality 101",
         {"--quality=101", "-o", "out", "a.bmp"},
         "--quality=101: the quality is a whole number from 1 to 100, not '101'"},
        {"quality with a sign",
         {"-q", "+80", "-o", "out", "a.bmp"},
         "-q: the quality is a whole number from 1 to 100, not '+80'"},
        {"quality with a blank",
         {"-q", " 80", "-o", "out", "a.bmp"},
         "-q: the quality is a whole number from 1 to 100, not ' 80'"},
        {"quality with a fraction",
         {"-q8.5", "-o", "out", "a.bmp"},
         "-q8.5: the quality is a whole number from 1 to 100, not '8.5'"},
        {"quality empty",
         {"--quality=", "-o", "out", "a.bmp"},
         "--quality=: the quality is a whole number from 1 to 100, not ''"},
        {"quality beyond any integer",
         {"-q", "99999999999999999999", "-o", "out", "a.bmp"},
         "-q: the quality is a whole number from 1 to 100, not '99999999999999999999'"},
        {"jobs 0",
         {"-j", "0", "-o", "out", "a.bmp"},
         "-j: the number of jobs is a whole number from 1 to 1024, not '0'"},
        {"jobs 1025",
         {"--jobs=1025", "-o", "out", "a.bmp"},
         "--jobs=1025: the number of jobs is a whole number from 1 to 1024, not '1025'"},
        {"jobs in words",
         {"-j", "two", "-o", "out", "a.bmp"},
         "-j: the number of jobs is a whole number from 1 to 1024, not 'two'"},
        {"a list without a name",
         {"-o", "out", "--files-from="},
         "--files-from= needs the name of a list, or '-' for standard input"},
        {"--keep-tree without a folder",
         {"--keep-tree", "", "-o", "out", "a.bmp"},
         "--keep-tree needs the folder whose subfolders the outputs keep"},
        {"-0 without a list",
         {"-0", "-o", "out", "a.bmp"},
         "-0 describes a list read with --files-from, and none was given"},
        {"no files", {"-o", "out"}, "Name the files to convert."},
        {"no files after --", {"-o", "out", "--"}, "Name the files to convert."},
        {"no folder", {"a.bmp"}, "Name the destination folder."},
        {"an empty folder", {"--output=", "a.bmp"}, "Name the destination folder."},
        {"the first fault in the line is the one said",
         {"-q", "0", "--frobnicate"},
         "-q: the quality is a whole number from 1 to 100, not '0'"},
        {"a fault before --help", {"--frobnicate", "--help"}, "unknown option '--frobnicate'"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Refusal(c.args), c.says);
    }
}

TEST(CommandLine, RefusalsAreSaidInTheLanguageAskedFor) {
    EXPECT_EQ(Refusal({"-q", "0", "-o", "out", "a.bmp"}, Language::Japanese),
              "-q: 画質は 1 から 100 までの整数です ('0' は使えません)");
    EXPECT_EQ(Refusal({"-o", "out"}, Language::Japanese), "変換するﾌｧｲﾙを指定して下さい。");
}

// Whether standard input is the list is read apart from the rest, also from a line that is refused.
TEST(CommandLine, StandardInputIsTheListOnlyWhenNamedSoBeforeDoubleDash) {
    const struct {
        Args args;
        bool standardInput;
    } cases[] = {
        {{"--files-from", "-"}, true},
        {{"--frobnicate", "--files-from=-"}, true},
        {{"--files-from", "list"}, false},
        {{"--files-from"}, false},
        {{"-"}, false},
        {{"--", "--files-from", "-"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(ListIsStandardInput(c.args), c.standardInput);
    }
}

}  // namespace
