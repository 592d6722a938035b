// The bitmaps of a folder tree: name order folder by folder, what is passed over, unreadable
// folders, and links that would lead the walk round in circles.
#include "platform/FolderBitmaps.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// tree/
//   A.BMP  b.bmp  notes.txt  .hidden.bmp  linked.bmp -> sub2/w.bmp  dangling.bmp -> nowhere
//   empty/
//   sub1/  x.bmp  y.txt  deeper/z.bmp
//   sub2/  w.bmp  loop -> ..  pics.bmp/q.bmp  "\x83e.bmp" (Shift-JIS)
//   up -> sub1 (a second way into a folder already walked)
struct Tree {
    TempDir dir;
    fs::path root = dir.path() / "tree";

    Tree() {
        fs::create_directories(root / "empty");
        fs::create_directories(root / "sub1" / "deeper");
        fs::create_directories(root / "sub2" / "pics.bmp");
        for (const char* name : {"A.BMP", "b.bmp", "notes.txt", ".hidden.bmp", "sub1/x.bmp", "sub1/y.txt",
                                 "sub1/deeper/z.bmp", "sub2/w.bmp", "sub2/pics.bmp/q.bmp", "sub2/\x83\x65.bmp"})
            Touch(root / name);
        fs::create_symlink("sub2/w.bmp", root / "linked.bmp");
        fs::create_symlink("nowhere", root / "dangling.bmp");
        fs::create_symlink("..", root / "sub2" / "loop");
        fs::create_symlink("sub1", root / "up");
    }

    std::vector<std::string> Paths(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back((root / name).string());
        return paths;
    }
};

const std::vector<std::string> kTreeBitmaps = {
    "A.BMP", "b.bmp", "linked.bmp",                     // the folder's own, byte order
    "sub1/x.bmp", "sub1/deeper/z.bmp",                  // then each subfolder, the same way down
    "sub2/w.bmp", "sub2/\x83\x65.bmp", "sub2/pics.bmp/q.bmp",
};

TEST(FolderBitmaps, EveryBitmapOnceInNameOrderFolderByFolder) {
    Tree tree;
    const FolderBitmaps found = FindFolderBitmaps(tree.root.string());
    EXPECT_EQ(found.files, tree.Paths(kTreeBitmaps));
    EXPECT_TRUE(found.unreadable.empty());
    // The same whether the folder is named with a trailing '/'.
    EXPECT_EQ(FindFolderBitmaps(tree.root.string() + "/").files, tree.Paths(kTreeBitmaps));
}

TEST(FolderBitmaps, FoldersWithoutBitmapsAndThingsThatAreNoFolder) {
    Tree tree;
    EXPECT_TRUE(FindFolderBitmaps((tree.root / "empty").string()).files.empty());
    EXPECT_TRUE(FindFolderBitmaps((tree.root / "empty").string()).unreadable.empty());
    EXPECT_TRUE(FindFolderBitmaps((tree.root / "b.bmp").string()).files.empty());
    EXPECT_TRUE(FindFolderBitmaps((tree.root / "gone").string()).files.empty());
    // A link to a folder is walked like the folder.
    EXPECT_EQ(FindFolderBitmaps((tree.root / "up").string()).files,
              tree.Paths({"up/x.bmp", "up/deeper/z.bmp"}));
}

// Root reads every folder, so the walk runs as an ordinary user.
TEST(FolderBitmaps, UnreadableFoldersAreListedAndTheWalkGoesOn) {
    Tree tree;
    fs::create_directories(tree.root / "sub1" / "locked" / "inner");
    Touch(tree.root / "sub1" / "locked" / "hidden-away.bmp");
    fs::permissions(tree.dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(chmod((tree.root / "sub1" / "locked").c_str(), 0), 0);

    const int status = RunInChild(
        [&] {
            const FolderBitmaps found = FindFolderBitmaps(tree.root.string());
            const bool filesRight = found.files == tree.Paths(kTreeBitmaps);
            const bool unreadableRight = found.unreadable == tree.Paths({"sub1/locked"});
            const FolderBitmaps lockedItself = FindFolderBitmaps((tree.root / "sub1" / "locked").string());
            const bool itselfRight = lockedItself.files.empty() &&
                                     lockedItself.unreadable == tree.Paths({"sub1/locked"});
            return (filesRight ? 0 : 1) | (unreadableRight ? 0 : 2) | (itselfRight ? 0 : 4);
        },
        true);
    chmod((tree.root / "sub1" / "locked").c_str(), 0700);
    if (status == 77)
        GTEST_SKIP() << "root's privileges could not be given up";
    EXPECT_EQ(status, 0) << "1: files, 2: unreadable folders, 4: an unreadable folder itself";
}

TEST(FolderBitmaps, BitmapNameIsReadAsTheAcceptanceCheckReadsIt) {
    EXPECT_TRUE(HasBitmapName("/a/scan.bmp"));
    EXPECT_TRUE(HasBitmapName("/a/SCAN.Bmp"));
    EXPECT_TRUE(HasBitmapName("/a/scan.bmp.bak"));  // ".bmp" anywhere in the name
    EXPECT_TRUE(HasBitmapName("\x83\x65.bmp"));
    EXPECT_FALSE(HasBitmapName("/a.bmp/scan.txt"));  // the folder's name does not count
    EXPECT_FALSE(HasBitmapName("/a/scanbmp"));
}

}  // namespace
