// Names decided by a source's folder: which files of a folder meet, the numbers they get, and that
// the answer does not depend on which files are asked about or in what order.
#include "batch/FolderNumbering.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Expected {
    std::string file;  // under the case's folder
    std::string name;
    bool numbered;
    bool mayMeet;
};

struct Case {
    const char* what;
    std::string folder;                // the folder the files are in
    std::vector<std::string> entries;  // files of that folder; a name ending in '/' is a folder
    bool ignoresCase;
    std::vector<Expected> expected;
};

const Case kCases[] = {
    {"case variants of the extension: the byte order decides",
     "archive/2019",
     {"scan.bmp", "scan.BMP", "other.bmp", "notes.txt"},
     false,
     {{"scan.bmp", "scan (2).jpg", true, true},
      {"scan.BMP", "scan.jpg", false, true},
      {"other.bmp", "other.jpg", false, false}}},
    {"a name with and without the extension, in a folder named like a bitmap",
     "x.bmp.d",
     {"noext", "noext.bmp", "inner/"},
     false,
     {{"noext.bmp", "noext (2).jpg", true, true}, {"noext", "noext.jpg", false, true}}},
    {"a file that already has the numbered name keeps it; the number after it is given",
     "scans",
     {"scan.bmp", "scan.BMP", "scan (2).bmp"},
     false,
     {{"scan (2).bmp", "scan (2).jpg", false, false},
      {"scan.BMP", "scan.jpg", false, true},
      {"scan.bmp", "scan (3).jpg", true, true}}},
    {"names that differ in case meet only where the destination ignores it",
     "cards",
     {"Photo.bmp", "photo.bmp"},
     true,
     {{"photo.bmp", "photo (2).jpg", true, true}, {"Photo.bmp", "Photo.jpg", false, true}}},
    {"... and not where it tells case apart",
     "cards",
     {"Photo.bmp", "photo.bmp"},
     false,
     {{"photo.bmp", "photo.jpg", false, false}, {"Photo.bmp", "Photo.jpg", false, false}}},
    {"a folder of the same name counts for nothing",
     "mixed",
     {"scan.bmp/", "scan.BMP"},
     false,
     {{"scan.BMP", "scan.jpg", false, false}}},
};

TEST(FolderNumbering, EveryFileOfAFolderGetsTheNameItsFolderGivesItInAnyOrder) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.file(c.folder);
        fs::create_directories(folder);
        for (const std::string& entry : c.entries) {
            if (entry.back() == '/')
                fs::create_directory(folder + "/" + entry);
            else
                WriteFile(folder + "/" + entry, "BM");
        }
        // Asked in the order of the table and in the reverse order, each time afresh.
        for (bool reversed : {false, true}) {
            std::vector<Expected> asked = c.expected;
            if (reversed)
                std::reverse(asked.begin(), asked.end());
            FolderNumbering numbering(c.ignoresCase);
            for (const Expected& e : asked) {
                SCOPED_TRACE(e.file);
                const FolderName got = numbering.NameOf(folder + "/" + e.file);
                EXPECT_EQ(got.name, e.name);
                EXPECT_EQ(got.numbered, e.numbered);
                EXPECT_EQ(got.mayMeet, e.mayMeet);
            }
        }
    }
}

// A file made after its folder was listed is not numbered by the folder, but the batch is told
// that its name may meet another's; one whose name meets nobody's is left alone.
TEST(FolderNumbering, AFileMadeAfterTheListingIsLeftToTheBatchWhenItsNameMeetsAnother) {
    TempDir dir;
    WriteFile(dir.file("scan.bmp"), "BM");
    WriteFile(dir.file("scan.BMP"), "BM");
    FolderNumbering numbering(false);
    EXPECT_EQ(numbering.NameOf(dir.file("scan.bmp")).name, "scan (2).jpg");
    WriteFile(dir.file("scan.Bmp"), "BM");
    WriteFile(dir.file("late.bmp"), "BM");
    const FolderName meeting = numbering.NameOf(dir.file("scan.Bmp"));
    EXPECT_EQ(meeting.name, "scan.jpg");
    EXPECT_TRUE(meeting.mayMeet);
    EXPECT_FALSE(numbering.NameOf(dir.file("late.bmp")).mayMeet);
}

}  // namespace
