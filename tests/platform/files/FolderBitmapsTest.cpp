// The bitmaps of a folder tree: name order folder by folder, what is passed over, unreadable
// folders, and links that would lead the walk round in circles.
#include "platform/files/FolderBitmaps.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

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
    "A.BMP",
    "b.bmp",
    "linked.bmp",  // the folder's own, byte order
    "sub1/x.bmp",
    "sub1/deeper/z.bmp",  // then each subfolder, the same way down
    "sub2/w.bmp",
    "sub2/\x83\x65.bmp",
    "sub2/pics.bmp/q.bmp",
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
    EXPECT_EQ(FindFolderBitmaps((tree.root / "up").string()).files, tree.Paths({"up/x.bmp", "up/deeper/z.bmp"}));
}

// The command line's walk: a link to a folder found inside is not entered (one to a file still
// counts as the file); the folder named is entered even through a link, as the user named it.
TEST(FolderBitmaps, LinksToFoldersInsideAreLeftWhenNotFollowed) {
    Tree tree;
    fs::create_directories(tree.dir.path() / "outside");
    Touch(tree.dir.path() / "outside" / "o.bmp");
    fs::create_symlink("../outside", tree.root / "zlink");
    std::vector<std::string> followed = tree.Paths(kTreeBitmaps);
    followed.push_back((tree.root / "zlink" / "o.bmp").string());
    EXPECT_EQ(FindFolderBitmaps(tree.root.string()).files, followed);
    const FolderBitmaps found = FindFolderBitmaps(tree.root.string(), FolderLinks::NotFollowed);
    EXPECT_EQ(found.files, tree.Paths(kTreeBitmaps));
    EXPECT_TRUE(found.unreadable.empty());
    EXPECT_EQ(FindFolderBitmaps((tree.root / "up").string(), FolderLinks::NotFollowed).files,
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
            const bool itselfRight =
                lockedItself.files.empty() && lockedItself.unreadable == tree.Paths({"sub1/locked"});
            return (filesRight ? 0 : 1) | (unreadableRight ? 0 : 2) | (itselfRight ? 0 : 4);
        },
        true);
    chmod((tree.root / "sub1" / "locked").c_str(), 0700);
    if (status == 77)
        GTEST_SKIP() << "root's privileges could not be given up";
    EXPECT_EQ(status, 0) << "1: files, 2: unreadable folders, 4: an unreadable folder itself";
}

// Folders nested deeper than the longest path the system takes cannot be entered by name: the
// walk says so, as for an unreadable folder, and keeps what it found above them.
TEST(FolderBitmaps, FoldersDeeperThanTheLongestPathAreSaid) {
    TempDir dir;
    std::ofstream(dir.file("top.bmp")) << "x";
    const std::string component(200, 'd');
    int depth = 0;
    int fd = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (std::size_t length = dir.str().size(); length <= PATH_MAX + 400; length += component.size() + 1) {
        ASSERT_EQ(::mkdirat(fd, component.c_str(), 0700), 0);
        const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(fd = next, 0);
        ++depth;
    }
    ::close(::openat(fd, "deep.bmp", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ::close(fd);

    const FolderBitmaps found = FindFolderBitmaps(dir.str());
    EXPECT_EQ(found.files, std::vector<std::string>{dir.file("top.bmp")});
    ASSERT_EQ(found.unreadable.size(), 1u);
    EXPECT_GT(found.unreadable.front().size(), std::size_t(PATH_MAX));
    EXPECT_EQ(found.unreadable.front().rfind(dir.str() + "/" + component + "/", 0), 0u);

    // Taken apart from the bottom up, one level at a time, as no full path reaches that far.
    for (; depth > 0; --depth) {
        int parent = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 1; level < depth; ++level) {
            const int next = ::openat(parent, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(parent);
            parent = next;
        }
        const int bottom = ::openat(parent, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::unlinkat(bottom, "deep.bmp", 0);
        ::close(bottom);
        EXPECT_EQ(::unlinkat(parent, component.c_str(), AT_REMOVEDIR), 0);
        ::close(parent);
    }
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
