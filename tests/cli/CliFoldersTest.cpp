// Folders given to pictovert-cli: the bitmaps under them, taken as the window takes a dropped
// folder (the same walk, the same order, the same names), on the command line and in a list; and
// the destination folder that -p makes.
#include "tests/support/gtest/CliProcess.h"

#include "platform/files/FolderBitmaps.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kRepeat = "Not converted: the same file comes earlier in the list.";
const std::string kUnreadable = "The folder cannot be read; no file in it was converted.";
const std::string kNoBitmaps = "The folder holds no Bmp files.";

// A run as an ordinary user where the tests run as root, who reads every folder.
CliResult RunUnprivileged(const std::vector<std::string>& args) {
    return RunCliPrepared(args, [] { return DropRootPrivileges(); });
}

// scans/                      every bitmap is called scan.bmp, each of its own size, so that the
//   scan.bmp  notes.txt       order they are taken in shows in the numbers of their outputs
//   .hidden/scan.bmp          (a hidden folder, passed over)
//   2019/scan.bmp  2019/deep/scan.bmp  2020/scan.bmp
//   zlink -> ../elsewhere     (a link to a folder, with elsewhere/scan.bmp)
//   locked/scan.bmp           (mode 0 when `locked`)
// empty/
struct ScanTree {
    TempDir dir;
    std::string scans = dir.file("scans"), empty = dir.file("empty"), out = dir.file("out");
    std::map<std::string, bmp::Picture> pictures;

    explicit ScanTree(bool locked) {
        for (const char* folder :
             {"scans/.hidden", "scans/2019/deep", "scans/2020", "scans/locked", "elsewhere", "empty"})
            fs::create_directories(dir.file(folder));
        std::uint32_t width = 5;
        for (const char* name :
             {"scans/scan.bmp", "scans/.hidden/scan.bmp", "scans/2019/scan.bmp", "scans/2019/deep/scan.bmp",
              "scans/2020/scan.bmp", "scans/locked/scan.bmp", "elsewhere/scan.bmp"})
            pictures[dir.file(name)] = bmp::WritePatternBitmap(dir.file(name), width++, 6);
        std::ofstream(scans + "/notes.txt") << "not a bitmap";
        fs::create_symlink("../elsewhere", scans + "/zlink");
        // The ordinary user writes the outputs and the list, and reads the rest.
        fs::create_directory(out);
        ::chmod(dir.str().c_str(), 0755);
        ::chmod(out.c_str(), 0777);
        if (locked)
            ::chmod((scans + "/locked").c_str(), 0);
    }
    ~ScanTree() { ::chmod((scans + "/locked").c_str(), 0755); }
};

// The window's walk of `folder`, as the ordinary user the runs below are.
FolderBitmaps WindowWalk(const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // Each path ends with a NUL; the unreadable folders come after an empty name.
    const int status = RunInChild(
        [&] {
            std::string bytes;
            const FolderBitmaps found = FindFolderBitmaps(folder);
            for (const std::string& file : found.files)
                bytes += file + '\0';
            bytes += '\0';
            for (const std::string& unreadable : found.unreadable)
                bytes += unreadable + '\0';
            return ::write(fds[1], bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? 0 : 1;
        },
        true);
    ::close(fds[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, std::size_t(got));
    ::close(fds[0]);
    FolderBitmaps found;
    if (status != 0 && status != 77)
        return found;
    bool files = true;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        const std::string name = bytes.substr(at, end - at);
        if (name.empty())
            files = false;
        else
            (files ? found.files : found.unreadable).push_back(name);
        at = end + 1;
    }
    return found;
}

TEST(CliFolders, AFolderIsItsBitmapsInTheWindowsOrderOnTheCommandLineAndInAList) {
    struct Case {
        const char* name;
        bool locked;
        bool listed;                     // the names go through --files-from, not the command line
        std::vector<std::string> names;  // "scans", "empty" and "scans/..." stand for the tree's paths
        int exitCode;
    } cases[] = {
        {"nested folders", false, false, {"scans"}, 0},
        {"nested folders in a list", false, true, {"scans"}, 0},
        {"an unreadable folder", true, false, {"scans"}, 1},
        {"an unreadable folder in a list", true, true, {"scans"}, 1},
        {"an empty folder", false, false, {"empty", "scans/2020"}, 1},
        {"an empty folder in a list", false, true, {"empty", "scans/2020"}, 1},
        {"a folder, then one of its files", false, false, {"scans", "scans/2019/scan.bmp"}, 0},
        {"a file, then its folder, in a list", false, true, {"scans/2019/scan.bmp", "scans"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanTree tree(c.locked);
        std::vector<std::string> names;
        for (const std::string& name : c.names)
            names.push_back(tree.dir.file(name));

        // What the window's intake makes of the same names: a folder's bitmaps by its walk, the
        // folders it could not read, a folder with none; the command line leaves out what lies
        // behind a link to a folder (the window would take elsewhere/scan.bmp through zlink).
        std::vector<std::string> entries;
        std::vector<std::string> lines;
        std::map<std::string, int> seen;
        for (const std::string& name : names) {
            if (!fs::is_directory(name)) {
                entries.push_back(name);
                continue;
            }
            const FolderBitmaps window = WindowWalk(name);
            for (const std::string& file : window.files)
                if (file.find("/zlink/") == std::string::npos)
                    entries.push_back(file);
            for (const std::string& folder : window.unreadable)
                entries.push_back(folder);
            if (window.files.empty() && window.unreadable.empty())
                entries.push_back(name);
        }
        // Every file is scan.bmp: the first written takes scan.jpg, the next ones are numbered in
        // list order and said; a repeat takes no name.
        std::vector<std::string> outputs;
        for (const std::string& entry : entries) {
            std::string says;
            if (entry == tree.scans + "/locked")
                says = kUnreadable;
            else if (entry == tree.empty)
                says = kNoBitmaps;
            else if (seen[entry]++ > 0)
                says = kRepeat;
            else {
                outputs.push_back(entry);
                if (outputs.size() > 1)
                    says = "Saved as scan (" + std::to_string(outputs.size()) +
                           ").jpg, since a file of the same name came first.";
            }
            if (!says.empty())
                lines.push_back(entry + ": " + says + "\n");
        }

        std::vector<std::string> args = {"-o", tree.out};
        if (c.listed) {
            std::ofstream list(tree.dir.file("list"));
            for (const std::string& name : names)
                list << name << "\n";
            args.insert(args.end(), {"--files-from", tree.dir.file("list")});
        } else {
            args.insert(args.end(), names.begin(), names.end());
        }
        const CliResult run = RunUnprivileged(args);
        if (run.exitCode == 97)
            GTEST_SKIP() << "root's privileges could not be given up";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::string expectedReport;
        for (const std::string& line : lines)
            expectedReport += line;
        EXPECT_EQ(run.err, expectedReport);
        std::vector<std::string> written;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const std::string name = i == 0 ? "scan.jpg" : "scan (" + std::to_string(i + 1) + ").jpg";
            written.push_back(name);
            EXPECT_EQ(bmp::ReadFile(tree.out + "/" + name), jpeg::Reference(tree.pictures.at(outputs[i]), 80))
                << name << " from " << outputs[i];
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(FolderEntries(tree.out), written);
    }
}

// --keep-tree keeps each bitmap's place below the folder it was found in.
TEST(CliFolders, KeepTreeKeepsTheirPlacesBelowTheRoot) {
    ScanTree tree(false);
    const CliResult run = RunCli({"-o", tree.out, "--keep-tree", tree.scans, tree.scans});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* place : {"scan", "2019/scan", "2019/deep/scan", "2020/scan", "locked/scan"})
        EXPECT_EQ(bmp::ReadFile(tree.out + "/" + place + ".jpg"),
                  jpeg::Reference(tree.pictures.at(tree.scans + "/" + place + ".bmp"), 80))
            << place;
    EXPECT_FALSE(fs::exists(tree.out + "/zlink"));
}

// -p makes a missing destination, and the folders on the way, as mkdir -p does, but only from the
// nearest folder that is there and never through a link.
TEST(CliFolders, ParentsMakeAMissingDestination) {
    struct Case {
        const char* name;
        const char* destination;  // under the test's folder
        int exitCode;
        const char* says;               // after "pictovert-cli: <destination>"; empty when the run converts
        std::vector<std::string> made;  // folders that must be there afterwards
    } cases[] = {
        {"missing folder", "new", 0, "", {"new"}},
        {"missing parents", "a/b/c", 0, "", {"a", "a/b", "a/b/c"}},
        {"with slashes to spare", "d//e/", 0, "", {"d", "d/e"}},
        {"there already", "there", 0, "", {"there"}},
        {"a file in the way", "file.txt/sub", 2, " is not a folder.", {}},
        {"a file where it should be", "file.txt", 2, " is not a folder.", {}},
        {"a folder link in the path", "link/new", 2, " cannot be created.", {}},
        {"a dangling link in the path", "dangling/new", 2, " cannot be created.", {}},
        {"no permission", "locked/new", 2, " cannot be created.", {}},
    };
    const mode_t umask = ::umask(022);
    ::umask(umask);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.str().c_str(), 0777);
        const std::string bitmap = dir.file("in/a.bmp");
        fs::create_directories(dir.file("in"));
        fs::create_directories(dir.file("there"));
        fs::create_directories(dir.file("elsewhere"));
        fs::create_directories(dir.file("locked"));
        ::chmod(dir.file("locked").c_str(), 0555);
        ::chmod(dir.file("there").c_str(), 0777);
        std::ofstream(dir.file("file.txt")) << "a file";
        fs::create_symlink("elsewhere", dir.file("link"));
        fs::create_symlink("nothere", dir.file("dangling"));
        const bmp::Picture picture = bmp::WritePatternBitmap(bitmap, 7, 5);

        const std::string destination = dir.file(c.destination);
        const CliResult run = RunUnprivileged({"-p", "-o", destination, bitmap});
        if (run.exitCode == 97)
            GTEST_SKIP() << "root's privileges could not be given up";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (*c.says) {
            const std::string kind =
                std::string(c.says) == " is not a folder." ? "destination " : "destination folder ";
            EXPECT_EQ(run.err, "pictovert-cli: The " + kind + destination + c.says + "\n");
        } else {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(bmp::ReadFile(destination + "/a.jpg"), jpeg::Reference(picture, 80));
        }
        for (const std::string& folder : c.made) {
            struct stat info {};
            ASSERT_EQ(::lstat(dir.file(folder).c_str(), &info), 0) << folder;
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
            if (folder != "there") {
                EXPECT_EQ(info.st_mode & 07777, 0777 & ~umask) << folder;
            }
        }
        // Nothing was made through a link, nor anywhere else.
        EXPECT_EQ(FolderEntries(dir.file("elsewhere")), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(dir.file("nothere")));
        EXPECT_EQ(FolderEntries(dir.file("locked")), std::vector<std::string>{});
        ::chmod(dir.file("locked").c_str(), 0755);
    }
}

}  // namespace
