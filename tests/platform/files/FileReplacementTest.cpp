// The temporaries of a file replacement: hidden and random names (or the settings file's own), swept
// only when no writer holds their lock, whatever process id their name carries, also when the writer
// lives in another pid namespace; removed when a termination signal ends the program.
#include "platform/files/FileReplacement.h"

#include "platform/files/InFlightTemporaries.h"
#include "platform/files/TemporaryLock.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <regex>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FileReplacement, AreHiddenRandomAndCarryTheProcessId) {
    const std::string first = TemporaryNaming::Hidden().NewPath("out/"),
                      second = TemporaryNaming::Hidden().NewPath("out/");
    const std::regex form("out/\\.pictovert-" + std::to_string(::getpid()) + "-[0-9a-f]{16}\\.tmp");
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_NE(first, second);
    EXPECT_TRUE(
        std::regex_match(TemporaryNaming::Hidden().NewPath(""), std::regex("\\.pictovert-[0-9]+-[0-9a-f]{16}\\.tmp")));
}

// Stale means unlocked and old: nobody holds it, and nobody wrote to it for hours.
TEST(FileReplacement, OnlyTemporariesNoWriterHoldsAreSwept) {
    TempDir dir;
    const std::string dead = std::to_string(EndedProcessId()), live = std::to_string(::getpid());
    std::vector<std::string> swept = {
        ".pictovert-" + dead + "-0123456789abcdef.tmp",
        ".pictovert-" + live + "-fedcba9876543210.tmp",  // this process's id, but nobody holds it
        ".pictovert-1-0123456789abcdef.tmp",             // init's id: proves nothing either
    };
    const std::string held = ".pictovert-" + dead + "-00000000000000aa.tmp";
    std::vector<std::string> kept = {
        held,
        ".pictovert-0123456789abcdef.tmp",               // no process id
        ".pictovert-" + dead + "-0123456789ABCDEF.tmp",  // not this program's digits
        ".pictovert-" + dead + "-0123456789abcde.tmp",   // one digit short
        ".pictovert-" + dead + "-0123456789abcdef.tmp~",
        ".pictovert--0123456789abcdef.tmp",
        "picture.tmp",
        "picture.jpg",
    };
    for (const auto* names : {&swept, &kept})
        for (const std::string& name : *names) {
            bmp::WriteFile(dir.file(name), {'x'});
            MakeOld(dir.file(name));
        }
    // Nobody holds it, but it was written to lately: a writer on another host, whose locks this
    // host does not see, may be writing it still.
    const std::string recent = ".pictovert-" + dead + "-00000000000000cc.tmp";
    bmp::WriteFile(dir.file(recent), {'x'});
    MakeOld(dir.file(recent), std::chrono::hours(5));
    kept.push_back(recent);
    // A link of that form is not followed, nor is what it points at touched.
    TempDir elsewhere;
    bmp::WriteFile(elsewhere.file("precious"), {'p'});
    const std::string link = ".pictovert-" + dead + "-00000000000000bb.tmp";
    std::filesystem::create_symlink(elsewhere.file("precious"), dir.file(link));
    kept.push_back(link);

    const int writer = ::open(dir.file(held).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    TemporaryLock lock;
    ASSERT_EQ(lock.Place(writer), TemporaryLock::Placed::Held);
    ::close(writer);  // the lock lasts beyond the writer's descriptor, as through a rename

    RemoveStaleTemporaries(dir.str() + "/", TemporaryNaming::Hidden());

    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FolderEntries(dir.str()), kept);
    EXPECT_TRUE(std::filesystem::exists(elsewhere.file("precious")));

    // Once its writer lets go, it is a leftover like any other.
    lock = TemporaryLock();
    RemoveStaleTemporaries(dir.str() + "/", TemporaryNaming::Hidden());
    EXPECT_FALSE(std::filesystem::exists(dir.file(held)));
}

// A writer in a pid namespace of its own (a container) whose process id means nothing here, or names
// a process that has ended here: its temporary stays while it writes, and goes once it has ended.
TEST(FileReplacement, WriterInAnotherPidNamespaceKeepsItsTemporary) {
    TempDir dir;
    const std::string folder = dir.str() + "/";
    const pid_t deadHere = EndedProcessId();
    // Two pipes: the writer deep inside may be ready before the outer child has said who the
    // namespace's first process is, and the two reports must not mix in one pipe.
    int innerReport[2];
    int readyReport[2];
    ASSERT_EQ(::pipe(innerReport), 0);
    ASSERT_EQ(::pipe(readyReport), 0);
    const pid_t outer = ::fork();
    if (outer == 0) {
        ::close(innerReport[0]);
        ::close(readyReport[0]);
        if (::unshare(CLONE_NEWPID) != 0)
            ::_exit(3);
        const pid_t inner = ::fork();  // the first process of the new namespace: pid 1 there
        if (inner == 0) {
            // Another process inside, with a number that names a process that has ended out here.
            const int lastPid = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
            const std::string last = std::to_string(deadHere - 1);
            if (lastPid < 0 || ::write(lastPid, last.data(), last.size()) != ssize_t(last.size()))
                ::_exit(4);
            ::close(lastPid);
            const pid_t writer = ::fork();
            if (writer == 0) {
                ReplacementFile output;
                if (!output.Create(folder, TemporaryNaming::Hidden()))
                    ::_exit(5);
                const char ready = 'r';
                if (::write(readyReport[1], &ready, 1) != 1)
                    ::_exit(2);
                for (;;)
                    ::pause();
            }
            ::waitpid(writer, nullptr, 0);
            ::_exit(0);
        }
        ::write(innerReport[1], &inner, sizeof inner);
        ::waitpid(inner, nullptr, 0);
        ::_exit(0);
    }
    ::close(innerReport[1]);
    ::close(readyReport[1]);
    pid_t inner = 0;
    const ssize_t got = ::read(innerReport[0], &inner, sizeof inner);
    ::close(innerReport[0]);
    if (got != ssize_t(sizeof inner)) {
        ::close(readyReport[0]);
        ::waitpid(outer, nullptr, 0);
        GTEST_SKIP() << "no pid namespace can be made here (needs root)";
    }
    char ready = 0;
    const ssize_t readyGot = ::read(readyReport[0], &ready, 1);
    ::close(readyReport[0]);
    if (readyGot != 1)
        ::kill(inner, SIGKILL);  // the namespace goes with its first process
    ASSERT_EQ(readyGot, 1);

    std::vector<std::string> names = FolderEntries(dir.str());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.front().starts_with(".pictovert-" + std::to_string(deadHere) + "-")) << names.front();
    MakeOld(dir.file(names.front()));
    RemoveStaleTemporaries(folder, TemporaryNaming::Hidden());
    EXPECT_EQ(FolderEntries(dir.str()), names);

    // The namespace's first process takes every other one with it.
    ::kill(inner, SIGKILL);
    ::waitpid(outer, nullptr, 0);
    RemoveStaleTemporaries(folder, TemporaryNaming::Hidden());
    EXPECT_TRUE(FolderEntries(dir.str()).empty());
}

// The settings store and the JPEG output share one replacement: a temporary of either kind, caught
// half written by a termination signal, is removed before the program ends by that signal.
TEST(FileReplacement, ATerminationSignalRemovesATemporaryOfEitherKind) {
    for (const TemporaryNaming& naming : {TemporaryNaming::Hidden(), TemporaryNaming::Beside("pictovert.ini")}) {
        SCOPED_TRACE(naming.fileName().empty() ? "hidden" : naming.fileName());
        TempDir dir;
        const std::string folder = dir.str() + "/";
        bmp::WriteFile(dir.file("pictovert.ini"), {'o', 'l', 'd'});
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            RemoveTemporariesOnTermination();
            ReplacementFile file;
            if (!file.Create(folder, naming) || ::write(file.fd(), "[S]\n", 4) != 4)
                ::_exit(2);
            const char ready = 'r';
            if (::write(report[1], &ready, 1) != 1)
                ::_exit(3);
            for (;;)
                ::pause();
        }
        ::close(report[1]);
        char ready = 0;
        ASSERT_EQ(::read(report[0], &ready, 1), 1);
        ::close(report[0]);
        const std::vector<std::string> during = FolderEntries(dir.str());
        ASSERT_EQ(during.size(), 2u);
        EXPECT_TRUE(naming.Matches(during.front()) || naming.Matches(during.back()));

        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
        EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string>{"pictovert.ini"});
    }
}

// The ways a finished temporary can end: renamed over a name, renamed beside one (no-replace
// rename, hard link, or exclusive claim, as the file system allows), reopened to take over a mode
// first, or removed.
enum class Ending { Over, Beside, ReopenedThenOver, Discarded };

// Closes a fresh temporary holding "ours" in `folder`, then lets `takeOver` act on its name before
// the file is ended `ending`; what the rename said (Failed for a discard).
template <typename TakeOver>
Renamed EndTemporary(const std::string& folder, Ending ending, TakeOver takeOver) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Renamed renamed = Renamed::Failed;
    {
        ReplacementFile file;
        if (folderFd < 0 || !file.Create(folderFd, TemporaryNaming::Hidden()) || ::write(file.fd(), "ours", 4) != 4 ||
            !file.Close()) {
            ADD_FAILURE() << "no temporary in " << folder;
        } else {
            takeOver(file.path());
            switch (ending) {
            case Ending::Over: renamed = file.RenameOver("a.jpg"); break;
            case Ending::Beside: renamed = file.RenameBeside("a.jpg"); break;
            case Ending::ReopenedThenOver:
                // Never the name: a FIFO there would block this open for ever.
                EXPECT_TRUE(file.Reopen());
                EXPECT_TRUE(file.Sync());
                EXPECT_TRUE(file.Close());
                renamed = file.RenameOver("a.jpg");
                break;
            case Ending::Discarded: file.Discard(); break;
            }
        }
    }
    if (folderFd >= 0)
        ::close(folderFd);
    return renamed;
}

// In a folder another user may write in, a finished temporary's name can be taken over while the
// file waits: the file moved away and a FIFO (or, where there are none, a file of theirs) put under
// its name. Then nothing is renamed and nothing removed: the target stays free, the moved file and
// whatever took the name stay as they were. Untouched, the same endings place the file: its name is
// still known for its own on every file system the program writes to, FUSE ones included.
TEST(FileReplacement, ATemporaryWhoseNameWasTakenOverIsNeitherRenamedNorRemoved) {
    TempDir dir;
    std::vector<std::unique_ptr<TestMount>> mounts;
    std::vector<std::pair<std::string, std::string>> folders = {{"local", dir.str()}};
    for (TestFileSystem kind : {TestFileSystem::Ext4, TestFileSystem::Tmpfs, TestFileSystem::ExfatFuse}) {
        std::string whyNot;
        if (auto mount = TestMount::Make(kind, whyNot)) {
            folders.emplace_back(TestFileSystemName(kind), mount->path());
            mounts.push_back(std::move(mount));
        } else {
            std::cout << "not on " << TestFileSystemName(kind) << ": " << whyNot << "\n";
        }
    }
    std::string whyNot;
    if (auto view = TestMount::BindfsView(dir.str(), whyNot)) {
        std::filesystem::create_directory(dir.file("bound"));
        folders.emplace_back("bindfs", view->path() + "/bound");
        mounts.push_back(std::move(view));
    } else {
        std::cout << "not through bindfs: " << whyNot << "\n";
    }

    for (const auto& [kind, folder] : folders) {
        for (Ending ending : {Ending::Over, Ending::Beside, Ending::ReopenedThenOver, Ending::Discarded}) {
            SCOPED_TRACE(kind + ", ending " + std::to_string(int(ending)));
            const std::string work = folder + "/w";
            std::filesystem::create_directory(work);
            bool fifo = false;
            const Renamed renamed = EndTemporary(work, ending, [&](const std::string& name) {
                const std::string path = work + "/" + name;
                ASSERT_EQ(::rename(path.c_str(), (work + "/moved").c_str()), 0);
                fifo = ::mkfifo(path.c_str(), 0666) == 0;
                if (!fifo)
                    WriteFile(path, "theirs");
            });
            EXPECT_EQ(renamed, Renamed::Failed);
            std::vector<std::string> left = FolderEntries(work);
            ASSERT_EQ(left.size(), 2u) << "a.jpg published, or a file removed";
            EXPECT_EQ(left.back(), "moved");
            EXPECT_EQ(ReadFile(work + "/moved"), "ours");
            struct stat taken {};
            ASSERT_EQ(::lstat((work + "/" + left.front()).c_str(), &taken), 0);
            if (fifo)
                EXPECT_TRUE(S_ISFIFO(taken.st_mode));
            else
                EXPECT_EQ(ReadFile(work + "/" + left.front()), "theirs");
            std::filesystem::remove_all(work);

            std::filesystem::create_directory(work);
            const Renamed untouched = EndTemporary(work, ending, [](const std::string&) {});
            if (ending == Ending::Discarded) {
                EXPECT_EQ(FolderEntries(work), std::vector<std::string>{});
            } else {
                EXPECT_EQ(untouched, Renamed::Done);
                EXPECT_EQ(FolderEntries(work), std::vector<std::string>{"a.jpg"});
                EXPECT_EQ(ReadFile(work + "/a.jpg"), "ours");
            }
            std::filesystem::remove_all(work);
        }
    }
}

// The settings file's temporaries are named after it, and a sweep takes those of that file only.
TEST(FileReplacement, BesideNamesBelongToTheirFile) {
    const TemporaryNaming naming = TemporaryNaming::Beside("settings.ini");
    const std::string first = naming.NewPath("dir/"), second = naming.NewPath("dir/");
    const std::regex form("dir/settings\\.ini\\.tmp" + std::to_string(::getpid()) + "-[0-9]+");
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(naming.Matches(first.substr(4)));
    for (const char* other : {"other.ini.tmp1-0", "settings.ini.tmp-1", "settings.ini.tmpx1-0", "settings.ini.tmp1-",
                              "settings.ini", ".pictovert-1-0123456789abcdef.tmp"})
        EXPECT_FALSE(naming.Matches(other)) << other;
    EXPECT_FALSE(TemporaryNaming::Hidden().Matches(first.substr(4)));
}

}  // namespace
