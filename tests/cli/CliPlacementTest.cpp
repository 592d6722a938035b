// Where pictovert-cli's files land, as a real child process on real file systems: a shared output
// tree in which another user planted links, exFAT through FUSE (no no-replace rename, no hard
// links), and one folder seen through two bindfs views whose locks do not meet.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A picture that takes seconds to encode but is small on disk: a header claiming a large picture,
// one row of pixel data, and black for the rest.
void WriteSlowBitmap(const std::string& path, std::int32_t width = 30000, std::int32_t height = 20000) {
    bmp::Fields f;
    f.width = width;
    f.height = height;
    f.bitCount = 24;
    f.pixels = std::vector<std::uint8_t>(bmp::RowStride(std::uint32_t(width), 24) + 64, 0x80);
    bmp::WriteFile(path, bmp::Build(f));
}

class CliPlacement : public CliFolder {};

// A shared, group-writable output tree in which another user planted links where root's
// --keep-tree run makes its folders: one to a folder of a third user, one to a folder elsewhere.
// Those files fail with the folder named, nothing is written through either link, the others land.
TEST_F(CliPlacement, LinksPlantedInASharedTreeLeadNowhere) {
    ::chmod(dir.str().c_str(), 0755);
    const std::string archive = dir.file("archive"), victim = dir.file("alice"), elsewhere = dir.file("elsewhere");
    for (const char* year : {"2019", "2020", "2021"}) {
        fs::create_directories(archive + "/" + year);
        bmp::WritePatternBitmap(archive + "/" + year + "/scan.bmp", 9, 7);
    }
    fs::create_directory(victim);
    fs::create_directory(elsewhere);
    bmp::WriteFile(victim + "/scan.jpg", kEarlierFile);
    ::chmod((victim + "/scan.jpg").c_str(), 0600);
    ::chmod(victim.c_str(), 0700);
    ::chmod(out.c_str(), 0777);
    const auto plant = [&] {
        return ::symlink(victim.c_str(), (out + "/2019").c_str()) == 0 &&
                       ::symlink(elsewhere.c_str(), (out + "/2020").c_str()) == 0
                   ? 0
                   : 1;
    };
    // Planted by another user where the test runs as root; by the test itself otherwise.
    const int planted = RunInChild(plant, true);
    if (planted == 77)
        ASSERT_EQ(plant(), 0);
    else
        ASSERT_EQ(planted, 0);

    const std::vector<std::string> sources = {archive + "/2019/scan.bmp", archive + "/2020/scan.bmp",
                                              archive + "/2021/scan.bmp"};
    const CliResult run = RunCli({"-o", out, "--keep-tree", archive, sources[0], sources[1], sources[2]});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, sources[0] + ": The destination folder " + out + "/2019 cannot be created: Not a directory.\n" +
                           sources[1] + ": The destination folder " + out +
                           "/2020 cannot be created: Not a directory.\n");
    EXPECT_EQ(bmp::ReadFile(victim + "/scan.jpg"), kEarlierFile);
    EXPECT_EQ(FolderEntries(victim), std::vector<std::string>{"scan.jpg"});
    EXPECT_EQ(FolderEntries(elsewhere), std::vector<std::string>{});
    EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(out + "/2021/scan.jpg")));
    EXPECT_TRUE(fs::is_symlink(out + "/2019"));
}

// exFAT through FUSE has neither the no-replace rename nor hard links: with -n, a name that is
// taken is still kept, and every free name is written.
TEST_F(CliPlacement, KeepingHoldsOnExfatThroughFuse) {
    std::string whyNot;
    const auto card = TestMount::Make(TestFileSystem::ExfatFuse, whyNot);
    if (!card)
        GTEST_SKIP() << whyNot;
    const std::string target = card->path() + "/out";
    fs::create_directory(target);
    std::vector<std::string> sources;
    for (const char* name : {"a", "b", "c", "d"}) {
        sources.push_back(dir.file(std::string(name) + ".bmp"));
        bmp::WritePatternBitmap(sources.back(), 10, 6);
    }
    bmp::WriteFile(target + "/b.jpg", kEarlierFile);
    std::vector<std::string> args = {"-n", "-j", "3", "-o", target};
    args.insert(args.end(), sources.begin(), sources.end());
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, sources[1] + ": Not converted: a file of the same name, b.jpg, is in the destination.\n");
    EXPECT_EQ(bmp::ReadFile(target + "/b.jpg"), kEarlierFile);
    for (const char* name : {"a", "c", "d"})
        EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(target + "/" + name + ".jpg"))) << name;
    EXPECT_EQ(FolderEntries(target), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));

    // A rerun writes the one name that was freed, and again replaces nothing.
    fs::remove(target + "/a.jpg");
    const CliResult again = RunCli(args);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(target + "/a.jpg")));
    EXPECT_EQ(bmp::ReadFile(target + "/b.jpg"), kEarlierFile);
    EXPECT_EQ(ProgramTemporaries(target), std::vector<std::string>{});
}

// The temporaries in `folder` that hold data: the conversion's, and never the case probe, which
// is made empty and removed at once.
std::vector<std::string> TemporariesWithData(const std::string& folder) {
    std::vector<std::string> names = ProgramTemporaries(folder);
    std::erase_if(names, [&](const std::string& name) {
        struct stat info {};
        return ::lstat((folder + "/" + name).c_str(), &info) != 0 || info.st_size == 0;
    });
    return names;
}

// Two views of one folder whose writers do not see each other's locks, as two hosts on a share
// without shared locks: a run through one view sweeps while a slow conversion through the other
// is still writing, and both outputs complete. The writer is stopped while the other run sweeps,
// so that a fast machine cannot finish it first.
TEST_F(CliPlacement, ASweepThroughAnotherViewLeavesALiveTemporary) {
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    std::string whyNot;
    const auto first = TestMount::BindfsView(shared, whyNot);
    if (!first)
        GTEST_SKIP() << whyNot;
    const auto second = TestMount::BindfsView(shared, whyNot);
    if (!second)
        GTEST_SKIP() << whyNot;
    const std::string slow = dir.file("slow.bmp"), quick = dir.file("quick.bmp");
    WriteSlowBitmap(slow);
    bmp::WritePatternBitmap(quick, 12, 9);

    const pid_t writer = StartCli({"-o", first->path(), slow});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TemporariesWithData(shared).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(::kill(writer, SIGSTOP), 0);
    const std::vector<std::string> writing = TemporariesWithData(shared);
    if (writing.size() != 1u) {
        ::kill(writer, SIGCONT);
        WaitForCli(writer);
        FAIL() << "the slow conversion never started writing";
    }
    const CliResult sweeper = RunCli({"-o", second->path(), quick});
    EXPECT_EQ(sweeper.exitCode, 0) << sweeper.err;
    EXPECT_EQ(ProgramTemporaries(shared), writing) << "the live temporary was swept";
    ASSERT_EQ(::kill(writer, SIGCONT), 0);
    const int status = WaitForCli(writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(shared + "/slow.jpg")));
    EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(shared + "/quick.jpg")));
    EXPECT_EQ(ProgramTemporaries(shared), std::vector<std::string>{});
}

// Waits up to `seconds` for the child `pid` (started by StartCli) to end: its wait status, or -1
// when it was still running then and was killed.
int WaitWithDeadline(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

// Root's run into a folder another local user may change, with a slow picture first: the one
// behind it is finished long before and waits for it under its temporary name. While it waits,
// the other user moves it away and puts a FIFO under its name. Where they own the folder (on ext4,
// 0755; or a 1777 folder of theirs), that file fails with the program's message, nothing is
// published under its name, nothing of theirs is removed, the rest of the list lands and the run
// ends (a run that opened the FIFO would wait for a writer for ever). In a shared 1777 folder that
// is root's, the sticky bit keeps them from moving root's temporary at all, and every file lands.
TEST_F(CliPlacement, ATemporaryTakenOverWhileItWaitsFailsAlone) {
    std::string whyNot;
    const auto user = OtherUser::Make("pv_temporaries_x", whyNot);
    if (!user)
        GTEST_SKIP() << whyNot;
    const auto ext4 = TestMount::Make(TestFileSystem::Ext4, whyNot);
    if (!ext4)
        GTEST_SKIP() << whyNot;
    // The other user reaches the folders: the test's own folder and the mount's are private.
    ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(fs::path(ext4->path()).parent_path().c_str(), 0755), 0);
    const std::string slow = dir.file("slow.bmp"), scan = dir.file("scan.bmp"), rest = dir.file("rest.bmp");
    WriteSlowBitmap(slow, 20000, 10000);
    bmp::WritePatternBitmap(scan, 40, 30);
    bmp::WritePatternBitmap(rest, 20, 10);
    // The size scan.jpg has once written: a temporary of that size is the finished one.
    ASSERT_EQ(RunCli({"-o", out, scan}).exitCode, 0);
    const std::uintmax_t scanSize = fs::file_size(out + "/scan.jpg");
    const std::string slowLine = slow + ": The bitmap's data ends early; the missing part was filled with black.\n";

    struct Case {
        const char* what;
        std::string folder;
        mode_t mode;
        bool theirs;   // the folder is the other user's
        bool earlier;  // a scan.jpg is there before the run (root's, 0644)
        bool keep;     // -n
    };
    const std::vector<Case> cases = {
        {"ext4, their folder, a new name", ext4->path() + "/new", 0755, true, false, false},
        {"ext4, their folder, replacing", ext4->path() + "/replacing", 0755, true, true, false},
        {"ext4, their folder, -n", ext4->path() + "/keep", 0755, true, false, true},
        {"their 1777 folder, replacing", dir.file("theirs"), 01777, true, true, false},
        {"root's 1777 folder, replacing", dir.file("shared"), 01777, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& folder = c.folder;
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        if (c.theirs) {
            ASSERT_EQ(::chown(folder.c_str(), user->uid(), user->gid()), 0);
        }
        if (c.earlier)
            bmp::WriteFile(folder + "/scan.jpg", kEarlierFile);
        const std::string errors = dir.file("errors.txt");
        const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(errorFd, 0);
        std::vector<std::string> args = {"-j", "2", "-o", folder, slow, scan, rest};
        if (c.keep)
            args.insert(args.begin(), "-n");
        CliDescriptors descriptors;
        descriptors.errorTo = errorFd;
        const pid_t run = StartCli(args, descriptors);
        ::close(errorFd);

        // Stopped once scan's temporary is whole, so the slow picture cannot overtake the swap.
        std::string waiting;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waiting.empty() && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : TemporariesWithData(folder)) {
                std::error_code error;
                if (fs::file_size(folder + "/" + name, error) == scanSize)
                    waiting = name;
            }
            if (waiting.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(::kill(run, SIGSTOP), 0);
        int stopped = 0;
        ASSERT_EQ(::waitpid(run, &stopped, WUNTRACED), run);
        if (waiting.empty() || fs::exists(folder + "/slow.jpg")) {
            ::kill(run, SIGKILL);
            ::waitpid(run, nullptr, 0);
            FAIL() << "scan.bmp's temporary was never seen waiting behind the slow picture";
        }
        const std::string temporary = folder + "/" + waiting, stolen = folder + "/stolen.jpg";
        const int swapped = user->Run([&] {
            return ::rename(temporary.c_str(), stolen.c_str()) == 0 && ::mkfifo(temporary.c_str(), 0666) == 0 ? 0 : 1;
        });
        ASSERT_EQ(::kill(run, SIGCONT), 0);
        const int status = WaitWithDeadline(run, 120);
        ASSERT_NE(status, -1) << "the run never ended";
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        const std::string shownScan = folder + "/scan.jpg";

        EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(folder + "/slow.jpg")));
        EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(folder + "/rest.jpg")));
        if (!c.theirs) {
            EXPECT_EQ(swapped, 1) << "the sticky bit let another user move root's file";
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(ReadFile(errors), slowLine);
            EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(shownScan)));
            EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"rest.jpg", "scan.jpg", "slow.jpg"}));
        } else {
            ASSERT_EQ(swapped, 0);
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_EQ(ReadFile(errors),
                      slowLine + scan + ": Cannot create the file " + shownScan + ": No such file or directory\n");
            struct stat there {};
            if (c.earlier) {
                EXPECT_EQ(bmp::ReadFile(shownScan), kEarlierFile);
            } else {
                EXPECT_NE(::lstat(shownScan.c_str(), &there), 0) << "something was published as scan.jpg";
            }
            // Theirs, as they left them: the FIFO under the temporary's name, the moved file whole.
            ASSERT_EQ(::lstat(temporary.c_str(), &there), 0);
            EXPECT_TRUE(S_ISFIFO(there.st_mode));
            EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(stolen)));
            std::vector<std::string> expected = {waiting, "rest.jpg", "slow.jpg", "stolen.jpg"};
            if (c.earlier)
                expected.insert(expected.begin() + 2, "scan.jpg");
            EXPECT_EQ(FolderEntries(folder), expected);
        }
    }
}

}  // namespace

// A file that cannot be written says why, as the system put it, in the user's language: the
// program's text alone reads the same for a full disk, a read-only one and a missing folder.
TEST_F(CliPlacement, AFailedFileSaysWhyInTheUsersLanguage) {
    std::string whyNot;
    const auto mount = TestMount::Make(TestFileSystem::Tmpfs, whyNot);
    if (!mount)
        GTEST_SKIP() << whyNot;
    const std::string source = dir.file("p.bmp");
    bmp::WritePatternBitmap(source, 300, 200);
    const std::string wide = dir.file("wide.bmp");
    bmp::WritePatternBitmap(wide, 65501, 1);
    const std::string target = mount->path() + "/p.jpg";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string file, destination, english, japanese;
        std::vector<std::string> options = {};
    };
    bool readOnlyMounted = false;
    struct Unmount {
        const bool& mounted;
        std::string at;
        ~Unmount() {
            if (mounted)
                (void)std::system(("umount " + at).c_str());
        }
    } unmount{readOnlyMounted, out + "/sub"};
    const Case cases[] = {
        {"Full",
         [&] {
             // Every block taken: the JPEG's data has nowhere to go.
             std::ofstream filler(mount->path() + "/filler", std::ios::binary);
             const std::string block(65536, 'x');
             while (filler.write(block.data(), block.size()))
                 ;
         },
         source, mount->path(), "Cannot write to the file " + target + ": No space left on device",
         "ﾌｧｲﾙ " + target + " に書き込めません: デバイスに空き領域がありません"},
        {"ReadOnly",
         [&] {
             // The destination can be written to; the folder the file goes into is a read-only
             // view of another.
             fs::create_directories(dir.file("tree/sub"));
             fs::copy_file(source, dir.file("tree/sub/p.bmp"));
             fs::create_directories(out + "/sub");
             fs::create_directory(dir.file("empty"));
             readOnlyMounted = std::system(("mount --bind " + dir.file("empty") + " " + out +
                                            "/sub && mount -o remount,bind,ro " + out + "/sub")
                                               .c_str()) == 0;
             ASSERT_TRUE(readOnlyMounted);
         },
         dir.file("tree/sub/p.bmp"),
         out,
         "Cannot create the file " + out + "/sub/p.jpg: Read-only file system",
         "ﾌｧｲﾙ " + out + "/sub/p.jpg を作成できません: 読み込み専用ファイルシステムです",
         {"--keep-tree", dir.file("tree")}},
        {"TooWideForJpeg", [] {}, wide, out,
         "JPEG error #41"
         ": the picture is too large for JPEG, which allows at most 65500 pixels a side",
         "JPEG ｴﾗｰ #41: 画像が大きすぎます。JPEG は一辺 65500 ﾋﾟｸｾﾙまでです"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", c.destination, c.file});
        const CliResult english = RunCli(args);
        EXPECT_EQ(english.exitCode, 1);
        EXPECT_EQ(english.err, c.file + ": " + c.english + "\n");
        const CliResult japanese = RunCliUnder("ja_JP.UTF-8", args, "");
        EXPECT_EQ(japanese.exitCode, 1);
        EXPECT_EQ(japanese.err, c.file + ": " + c.japanese + "\n");
    }
}
