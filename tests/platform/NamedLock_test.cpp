// NamedLock: one holder per name, across processes, released by the system when the holder ends.
#include "platform/DisplayScope.h"
#include "platform/NamedLock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = NamedLock::Outcome;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A child process that claims `name` in `folder`, reports the outcome through a pipe and then
// holds on until it is killed. With a `go` pipe it waits for that pipe's end of file first.
struct Claimant {
    pid_t pid = -1;
    int reportFd = -1;  // the child writes its outcome here

    static Claimant Start(const std::string& folder, const std::string& name, const int* go = nullptr) {
        int report[2];
        if (pipe(report) != 0)
            std::abort();
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            char byte;
            if (go) {
                close(go[1]);  // else this child's own copy would keep the pipe from ever ending
                if (read(go[0], &byte, 1) < 0)
                    _exit(2);
            }
            NamedLock lock = NamedLock::ClaimIn(folder, name);
            const char outcome = char('0' + int(lock.outcome()));
            if (write(report[1], &outcome, 1) != 1)
                _exit(2);
            for (;;)
                pause();
        }
        close(report[1]);
        return Claimant{pid, report[0]};
    }

    Outcome Reported() const {
        char outcome = 0;
        EXPECT_EQ(read(reportFd, &outcome, 1), 1);
        return Outcome(outcome - '0');
    }

    void Kill() const {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(reportFd);
    }
};

TEST(NamedLockFileName, EveryNameMapsToOnePlainFileOfItsOwn) {
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"Ident9775", "Ident9775.lock"},
        {"a-b_c", "a-b_c.lock"},
        {"../etc", "%2E%2E%2Fetc.lock"},
        {"a%2F", "a%252F.lock"},  // '%' itself is escaped, so "a/" and "a%2F" stay apart
        {"a/", "a%2F.lock"},
        {"\xE8\xAD\x98", "%E8%AD%98.lock"},  // the bytes of a UTF-8 character
        {std::string("a\0b", 3), "a%00b.lock"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamedLock::FileName(c.name), c.file) << c.name;
}

TEST(NamedLock, OneHolderAtATimeWithinTheProcess) {
    TempDir dir;
    std::optional<NamedLock> first = NamedLock::ClaimIn(dir.str(), "Ident9775");
    EXPECT_EQ(first->outcome(), Outcome::Claimed);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Ident9775.lock")));

    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "Ident9775").outcome(), Outcome::HeldElsewhere);
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "Ident9776").outcome(), Outcome::Claimed);

    first.reset();
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "Ident9775").outcome(), Outcome::Claimed);
}

TEST(NamedLock, KeptClaimOutlivesItsObject) {
    TempDir dir;
    {
        NamedLock lock = NamedLock::ClaimIn(dir.str(), "kept");
        ASSERT_TRUE(lock.claimed());
        lock.KeepUntilExit();
    }
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "kept").outcome(), Outcome::HeldElsewhere);
}

TEST(NamedLock, MovedClaimStaysHeldUntilTheNewOwnerEnds) {
    TempDir dir;
    std::optional<NamedLock> holder;
    {
        NamedLock lock = NamedLock::ClaimIn(dir.str(), "moved");
        holder.emplace(std::move(lock));
    }
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "moved").outcome(), Outcome::HeldElsewhere);
    holder.reset();
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "moved").outcome(), Outcome::Claimed);
}

TEST(NamedLock, EmptyNameIsAPrivateClaimThatBindsNoOne) {
    TempDir dir;
    NamedLock first = NamedLock::ClaimIn(dir.str(), "");
    NamedLock second = NamedLock::Claim("");
    EXPECT_TRUE(first.claimed());
    EXPECT_TRUE(second.claimed());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(NamedLock, MissingFolderClaimsNothing) {
    TempDir dir;
    EXPECT_EQ(NamedLock::ClaimIn(dir.file("absent"), "Ident9775").outcome(), Outcome::Unavailable);
}

TEST(NamedLock, AnotherProcessHoldsTheNameUntilItIsKilled) {
    TempDir dir;
    const Claimant other = Claimant::Start(dir.str(), "Ident9775");
    ASSERT_EQ(other.Reported(), Outcome::Claimed);
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "Ident9775").outcome(), Outcome::HeldElsewhere);

    other.Kill();  // SIGKILL: no chance to clean up; the kernel drops the lock
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "Ident9775").outcome(), Outcome::Claimed);
}

TEST(NamedLock, ProcessesStartingTogetherLeaveExactlyOneHolder) {
    TempDir dir;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<Claimant> claimants;
    for (int i = 0; i < 8; ++i)
        claimants.push_back(Claimant::Start(dir.str(), "race", go));
    close(go[0]);
    close(go[1]);  // every child's read returns now: all claim at about the same moment

    int claimed = 0, refused = 0;
    for (const Claimant& c : claimants) {
        const Outcome outcome = c.Reported();
        claimed += outcome == Outcome::Claimed;
        refused += outcome == Outcome::HeldElsewhere;
    }
    for (const Claimant& c : claimants)
        c.Kill();
    EXPECT_EQ(claimed, 1);
    EXPECT_EQ(refused, 7);
}

TEST(NamedLock, ProgramsStartedByTheHolderDoNotInheritTheClaim) {
    TempDir dir;
    std::optional<NamedLock> lock = NamedLock::ClaimIn(dir.str(), "inherit");
    ASSERT_TRUE(lock->claimed());
    // The child's end of this pipe closes on exec: end of file here means the child runs sleep.
    int execed[2];
    ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(execed[1]);
    char byte;
    ASSERT_EQ(read(execed[0], &byte, 1), 0);
    close(execed[0]);
    lock.reset();
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), "inherit").outcome(), Outcome::Claimed);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(NamedLockDefaultFolder, PrivateFolderInTheRuntimeFolder) {
    TempDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.str().c_str());
    const std::string folder = NamedLock::DefaultFolder();
    EXPECT_EQ(folder, runtime.file("pictovert-locks"));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    NamedLock lock = NamedLock::Claim("Ident9775");
    EXPECT_TRUE(lock.claimed());
    EXPECT_TRUE(std::filesystem::exists(folder + "/Ident9775.lock"));
}

TEST(NamedLockDefaultFolder, PerUserFolderInTheTemporaryFolderWithoutARuntimeFolder) {
    TempDir temp;
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", temp.str().c_str());
    EXPECT_EQ(NamedLock::DefaultFolder(), temp.file("pictovert-locks-" + std::to_string(geteuid())));
}

// The place others could have taken first is refused; a private folder of the program's own in the
// user's cache folder takes its place, and the claim works there. Only when that too is unsafe does
// the program run unguarded.
TEST(NamedLockDefaultFolder, FolderOthersCouldTamperWithGivesWayToAPrivateCacheFolder) {
    enum class Tampering { OpenToAll, LinkElsewhere };
    for (bool withRuntimeFolder : {true, false}) {
        for (Tampering tampering : {Tampering::OpenToAll, Tampering::LinkElsewhere}) {
            SCOPED_TRACE(std::string(withRuntimeFolder ? "runtime folder" : "temporary folder") +
                         (tampering == Tampering::OpenToAll ? ", open to all" : ", a link"));
            TempDir runtime, temp, cache, elsewhere;
            ScopedEnv xdg("XDG_RUNTIME_DIR", withRuntimeFolder ? runtime.str().c_str() : nullptr);
            ScopedEnv tmp("TMPDIR", temp.str().c_str());
            ScopedEnv cacheHome("XDG_CACHE_HOME", cache.str().c_str());
            const std::string usual = withRuntimeFolder ? runtime.file("pictovert-locks")
                                                        : temp.file("pictovert-locks-" + std::to_string(geteuid()));
            if (tampering == Tampering::OpenToAll) {
                ASSERT_EQ(mkdir(usual.c_str(), 0777), 0);
                ASSERT_EQ(chmod(usual.c_str(), 0777), 0);  // the umask may have narrowed it
            } else {
                ASSERT_EQ(symlink(elsewhere.str().c_str(), usual.c_str()), 0);
            }

            const std::string folder = NamedLock::DefaultFolder();
            ASSERT_EQ(folder.rfind(cache.file("pictovert/locks-"), 0), 0u) << folder;
            struct stat info {};
            ASSERT_EQ(lstat(folder.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(NamedLock::DefaultFolder(), folder) << "two copies must meet in the same folder";
            NamedLock lock = NamedLock::Claim("Ident9775");
            EXPECT_TRUE(lock.claimed());
            EXPECT_EQ(lock.folder(), folder);
            EXPECT_TRUE(std::filesystem::exists(folder + "/Ident9775.lock"));
            EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "a lock file went through the link";
        }
    }
}

TEST(NamedLockDefaultFolder, NoSafePlaceAtAllRunsUnguarded) {
    TempDir runtime, cache;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.str().c_str());
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache.str().c_str());
    for (const std::string& folder : {runtime.file("pictovert-locks"), cache.file("pictovert")}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    }
    // Then the program's place in the cache folder is opened to all as well.
    const std::string fallback = NamedLock::DefaultFolder();
    ASSERT_FALSE(fallback.empty());
    ASSERT_EQ(chmod(fallback.c_str(), 0777), 0);
    EXPECT_EQ(NamedLock::DefaultFolder(), "");
    EXPECT_EQ(NamedLock::Claim("Ident9775").outcome(), Outcome::Unavailable);
    ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_EQ(NamedLock::DefaultFolder(), "");
}

TEST(DisplayScope, EachDisplayHasAKeyOfItsOwn) {
    struct Case {
        const char* platform;
        const char* wayland;
        const char* x11;
        const char* key;
    };
    const Case cases[] = {
        {nullptr, nullptr, ":0", "x11-:0"},
        {nullptr, nullptr, ":0.1", "x11-:0"},            // a screen of the same display
        {nullptr, nullptr, "unix:0.0", "x11-:0"},        // the same display, named the long way
        {nullptr, nullptr, "localhost:10.0", "x11-localhost:10"},  // a remote session
        {nullptr, "wayland-0", ":0", "wayland-wayland-0"},
        {"xcb", "wayland-0", ":1", "x11-:1"},              // Qt told to use X11 in a Wayland session
        {"wayland", "wayland-1", ":1", "wayland-wayland-1"},
        {"offscreen", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv x11("DISPLAY", c.x11);
        EXPECT_EQ(DisplayKey(), c.key) << (c.x11 ? c.x11 : "") << " " << (c.wayland ? c.wayland : "");
        EXPECT_EQ(DisplayScopedName("Ident9775"), *c.key ? std::string("Ident9775@") + c.key : "Ident9775");
    }
}

// Copies on two displays claim different names, so both run as first copies; two on one display
// still meet.
TEST(DisplayScope, ClaimsOnTwoDisplaysDoNotMeet) {
    TempDir dir;
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    std::optional<ScopedEnv> display;
    display.emplace("DISPLAY", ":5");
    NamedLock first = NamedLock::ClaimIn(dir.str(), DisplayScopedName("Ident9775"));
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), DisplayScopedName("Ident9775")).outcome(), Outcome::HeldElsewhere);
    display.reset();
    ScopedEnv other("DISPLAY", ":6");
    EXPECT_EQ(NamedLock::ClaimIn(dir.str(), DisplayScopedName("Ident9775")).outcome(), Outcome::Claimed);
}

}  // namespace
