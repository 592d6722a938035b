// pictovert-cli fed from a list (--files-from, -0), and the options a pipeline relies on:
// --version, --quiet and --verbose.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Runs the real program through the fixture's folder and checks what a caller sees: the exit code,
// both output streams and the files left in `out`. Bitmap writes a source and keeps its picture,
// and ExpectConverted later compares the finished JPEG with a reference made from that picture, so
// Bitmap has to come first. The cases below expect exit code 0 when no file fails, 1 when a file
// fails while others go on, and 2 when the run cannot start. Messages are mostly compared whole,
// so a stray line on the error stream fails a test too.
const std::string kMissing = "The file does not exist; it is passed over and the others go on.";
const std::string kNoFiles = "Name the files to convert.";

class CliFileList : public CliFolder {
protected:
    // A small bitmap at `name` in the test's folder; returns its path and keeps its picture.
    std::string Bitmap(const std::string& name, std::uint32_t width = 8, std::uint32_t height = 6) {
        const std::string path = dir.file(name);
        // Kept under the bare name, not the path, since ExpectConverted looks the picture up that
        // way. A second bitmap of the same name replaces the first.
        pictures[name] = bmp::WritePatternBitmap(path, width, height);
        return path;
    }
    std::string WriteList(const std::string& content) {
        // The path is the same on each call, so a test can work with one list at a time.
        const std::string path = dir.file("list");
        WriteFile(path, content);
        return path;
    }
    void ExpectConverted(const std::string& bitmapName, const std::string& jpegName) {
        // Compares whole files byte for byte, against a reference at quality 80: a run at another
        // quality cannot be checked with this. A name never passed to Bitmap makes at() throw.
        EXPECT_EQ(bmp::ReadFile(out + "/" + jpegName), jpeg::Reference(pictures.at(bitmapName), 80)) << jpegName;
    }
    std::map<std::string, bmp::Picture> pictures;
};

TEST_F(CliFileList, NamesFromAListFileFollowTheArgumentsInOrder) {
    // The widths 9, 10 and 11 differ so that a picture written under another's name does not match
    // its reference.
    const std::string first = Bitmap("first.bmp", 9, 7);
    const std::string spaced = Bitmap("with  two spaces.bmp", 10, 7);
    const std::string last = Bitmap("last.bmp", 11, 7);
    const std::string missing = dir.file("missing.bmp");
    // Empty lines are skipped; the last name needs no newline; blanks are part of a name.
    const std::string list = WriteList(spaced + "\n\n" + missing + "\n" + last);

    // The argument `first` stands after --files-from and before -q, so names and options may mix.
    // The missing name sits in the middle of the list: last.jpg shows that the run went on past
    // it, while the exit code still turns to 1.
    CliResult run = RunCli({"-o", out, "--files-from", list, first, "-q", "80"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, missing + ": " + kMissing + "\n");
    ExpectConverted("first.bmp", "first.jpg");
    ExpectConverted("with  two spaces.bmp", "with  two spaces.jpg");
    ExpectConverted("last.bmp", "last.jpg");
    // Exactly three entries: neither the empty line nor the missing name left anything behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

TEST_F(CliFileList, NulSeparatedNamesFromStandardInputMayHoldNewlines) {
    // Read line by line, this one name would fall apart into two.
    const std::string odd = Bitmap("line\nbreak.bmp", 12, 5);
    const std::string plain = Bitmap("plain.bmp", 13, 5);
    for (const std::vector<std::string>& spelling :
         {std::vector<std::string>{"-0", "--files-from", "-"}, {"--null", "--files-from=-"}}) {
        SCOPED_TRACE(testing::PrintToString(spelling));
        // Starts each spelling with an empty folder; otherwise the second could pass on the files
        // the first one wrote.
        fs::remove_all(out);
        fs::create_directory(out);
        std::vector<std::string> args = {"-o", out};
        args.insert(args.end(), spelling.begin(), spelling.end());
        // The NUL is built as a one-character string because appending the literal "\0" would add
        // nothing: it ends at its own NUL. Both names carry the ending, the last one included.
        CliResult run = RunCli(args, odd + std::string(1, '\0') + plain + std::string(1, '\0'));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ExpectConverted("line\nbreak.bmp", "line\nbreak.jpg");
        ExpectConverted("plain.bmp", "plain.jpg");
    }
}

TEST_F(CliFileList, ANulListReadAsLinesIsTakenAsOneName) {
    // Read with -0, a list of lines is one name that does not exist: refused like any such name,
    // and reported on one line, its line breaks quoted.
    const std::string a = Bitmap("a.bmp");
    const std::string b = Bitmap("b.bmp");
    CliResult run = RunCli({"-o", out, "-0", "--files-from", "-"}, a + "\n" + b + "\n");
    EXPECT_EQ(run.exitCode, 1);
    // The line break after the second name belongs to the single name as well, so it shows up as a
    // backslash and an n before the closing quote.
    EXPECT_EQ(run.err, "$'" + a + "\\n" + b + "\\n': " + kMissing + "\n");
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(CliFileList, ListsThatCannotBeUsedExitTwoAndOnlyAWrongCommandLineShowsTheUsage) {
    const std::string bmp = Bitmap("a.bmp");
    // Can be read without trouble but names nothing, unlike the list that does not exist.
    const std::string empty = WriteList("\n\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        // A fragment looked for anywhere in the error output, so the text around it may vary.
        std::string says;
        bool commandLineWrong = false;  // the usage block follows, as for every wrong command line
    } cases[] = {
        {"list that does not exist",
         {"-o", out, "--files-from", dir.file("nowhere")},
         "",
         "--files-from: cannot read '" + dir.file("nowhere") + "': No such file or directory"},
        {"list that is a folder", {"-o", out, "--files-from", dir.str()}, "", "Is a directory"},
        {"list of empty lines", {"-o", out, "--files-from", empty}, "", kNoFiles},
        {"empty standard input", {"-o", out, "--files-from", "-"}, "", kNoFiles},
        {"-0 without a list", {"-o", out, "-0", bmp}, "", "-0 describes a list read with --files-from", true},
        // Without -0 the line would reach the system cut at its NUL, naming only a.bmp.
        {"NUL-ended names without -0",
         {"-o", out, "--files-from", "-"},
         bmp + std::string(1, '\0') + bmp,
         "holds NUL characters; names ended by NUL need -0"},
        {"--files-from without its value", {"-o", out, bmp, "--files-from"}, "", "--files-from needs a value", true},
        {"--files-from with an empty value", {"-o", out, "--files-from=", bmp}, "", "needs the name of a list", true},
        {"--files-from twice", {"-o", out, "--files-from", empty, "--files-from=-"}, bmp + "\n", "is given once", true},
        {"no destination, list never read", {"--files-from", "-"}, bmp + "\n", "Name the destination folder.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult run = RunCli(c.args, c.input);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // A list that cannot be used is said in one line; the command line was right.
        EXPECT_EQ(run.err.find("Usage: pictovert-cli") != std::string::npos, c.commandLineWrong) << run.err;
        if (!c.commandLineWrong) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        // Holds also for the cases that name a good bitmap beside the mistake: nothing is
        // converted before the command line is accepted.
        EXPECT_TRUE(fs::is_empty(out));
    }
}

TEST_F(CliFileList, VersionNamesTheProjectVersionAndWinsOverWhatFollows) {
    // Quality 0 is refused on its own; here --version comes first and the run still ends with 0.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"--version", "-q", "0"}}) {
        CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, std::string("pictovert-cli (Pictovert) ") + PICTOVERT_VERSION + "\n");
        // Checks the shape of the version itself, which the comparison above takes as it is: 1.2
        // and 1.2.3 pass, a bare 1 or 1.2-rc does not.
        EXPECT_TRUE(
            std::regex_match(run.out, std::regex("pictovert-cli \\(Pictovert\\) [0-9]+\\.[0-9]+(\\.[0-9]+)*\n")));
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CliFileList, QuietDrawsNoProgressButStillReportsFailures) {
    const std::string a = Bitmap("a.bmp", 40, 30), missing = dir.file("missing.bmp");
    CliResult run = RunCliOnTerminal({"--quiet", "-o", out, a, missing});
    EXPECT_EQ(run.exitCode, 1);
    // On the terminal "\n" arrives as "\r\n"; nothing else reaches it.
    EXPECT_EQ(run.err, missing + ": " + kMissing + "\r\n");
    // No -q was given, so this also rests on the default quality being 80.
    ExpectConverted("a.bmp", "a.jpg");
}

TEST_F(CliFileList, VerboseSaysWhatTheRunDoesAndHowItEnded) {
    const std::string a = Bitmap("a.bmp"), b = Bitmap("b.bmp"), missing = dir.file("missing.bmp");
    CliResult run = RunCli({"--verbose", "-q", "90", "-j", "2", "-o", out, a, b});
    EXPECT_EQ(run.exitCode, 0);
    // The counts add up to the files named, here 2 converted out of 2. With `out` still empty,
    // none goes over an earlier file.
    EXPECT_EQ(run.err, "pictovert-cli: converting 2 file(s) into '" + out +
                           "' at quality 90, jobs: 2\n"
                           "pictovert-cli: 2 file(s): 2 converted (0 under a numbered name, 0 over a file that was "
                           "there), 0 kept, 0 refused or failed\n");
    // Writes into the same folder as the run above. Its a.jpg is still there, hence the "1 over a
    // file that was there" expected below; without the first run that count would be 0.
    run = RunCli({"--quiet", "--verbose", "-o", out, a, missing});  // the last of the two holds
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "pictovert-cli: converting 2 file(s) into '" + out + "' at quality 80, jobs: one per core\n" +
                           missing + ": " + kMissing + "\n" +
                           "pictovert-cli: 2 file(s): 1 converted (0 under a numbered name, 1 over a file that was "
                           "there), 0 kept, 1 refused or failed\n");
    // Even the verbose lines go to the error stream and leave standard output empty.
    EXPECT_EQ(run.out, "");
    // A file kept by -n is counted as kept, not as converted; its line names the file kept.
    run = RunCli({"-n", "--verbose", "-o", out, a, a});
    // Neither a kept file nor a repeat is a failure, so the code stays 0.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "pictovert-cli: converting 2 file(s) into '" + out + "' at quality 80, jobs: one per core\n" +
                           a + ": Not converted: a file of the same name, a.jpg, is in the destination.\n" + a +
                           ": Not converted: the same file comes earlier in the list.\n"
                           "pictovert-cli: 2 file(s): 0 converted (0 under a numbered name, 0 over a file that was "
                           "there), 1 kept, 0 refused or failed, 1 repeat(s)\n");
}

}  // namespace
