// The probe of a folder's letter case, on the file systems pictures are kept on: each mounted here
// where the machine allows it, asked, and left as it was found.
#include "batch/FolderCase.h"

#include "tests/support/TestMounts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// The entries of `folder` but what a fresh file system holds of its own.
std::vector<std::string> Left(const std::string& folder) {
    std::vector<std::string> left;
    for (const std::string& name : FolderEntries(folder))
        if (name != "lost+found")
            left.push_back(name);
    return left;
}

TEST(FolderCase, AFolderThatCannotBeAskedIsTakenToTellCaseApart) {
    TempDir dir;
    EXPECT_FALSE(FolderIgnoresCase(dir.file("missing")));
}

struct FileSystemCase {
    TestFileSystem kind;
    bool ignoresCase;
};

// What CTest's name of a case shows after it: what the probe should say, and none of the bytes
// that pad the case in memory (GoogleTest's default), which differ from one build to the next.
void PrintTo(const FileSystemCase& c, std::ostream* out) {
    *out << (c.ignoresCase ? "ignores-case" : "tells-case-apart");
}

class FolderCaseOn : public testing::TestWithParam<FileSystemCase> {};

TEST_P(FolderCaseOn, TheProbeSaysWhatTheFileSystemDoesAndLeavesNothing) {
    std::string whyNot;
    const auto mount = TestMount::Make(GetParam().kind, whyNot);
    if (!mount)
        GTEST_SKIP() << whyNot;
    // Asked in the mount's root and in a folder below it, with a file of its own there already.
    const std::string below = mount->path() + "/Scans";
    fs::create_directory(below);
    WriteFile(below + "/photo.jpg", "earlier");
    for (const std::string& folder : {mount->path(), below}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(FolderIgnoresCase(folder), GetParam().ignoresCase);
    }
    EXPECT_EQ(Left(mount->path()), std::vector<std::string>{"Scans"});
    EXPECT_EQ(Left(below), std::vector<std::string>{"photo.jpg"});
    // The answer is the file system's: a file made in one case is there in the other exactly then.
    EXPECT_EQ(fs::exists(below + "/PHOTO.JPG"), GetParam().ignoresCase);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FolderCaseOn,
                         testing::Values(FileSystemCase{TestFileSystem::Tmpfs, false},
                                         FileSystemCase{TestFileSystem::Ext4, false},
                                         FileSystemCase{TestFileSystem::ExfatFuse, true},
                                         FileSystemCase{TestFileSystem::FatFuse, true},
                                         FileSystemCase{TestFileSystem::VfatKernel, true},
                                         FileSystemCase{TestFileSystem::SshfsOnExt4, false},
                                         FileSystemCase{TestFileSystem::SshfsOnExfat, true}),
                         [](const testing::TestParamInfo<FileSystemCase>& info) {
                             switch (info.param.kind) {
                             case TestFileSystem::Tmpfs: return "Tmpfs";
                             case TestFileSystem::Ext4: return "Ext4";
                             case TestFileSystem::ExfatFuse: return "ExfatFuse";
                             case TestFileSystem::FatFuse: return "FatFuse";
                             case TestFileSystem::VfatKernel: return "VfatKernel";
                             case TestFileSystem::SshfsOnExt4: return "SshfsOnExt4";
                             case TestFileSystem::SshfsOnExfat: return "SshfsOnExfat";
                             }
                             return "Unknown";
                         });

}  // namespace
