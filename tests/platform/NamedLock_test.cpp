// NamedLock: one holder per name, across processes, released by the system when the holder ends.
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

TEST(NamedLockDefaultFolder, FolderOthersCouldTamperWithIsRefused) {
    TempDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.str().c_str());
    const std::string folder = runtime.file("pictovert-locks");

    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);  // the umask may have narrowed it
    EXPECT_EQ(NamedLock::DefaultFolder(), "");
    EXPECT_EQ(NamedLock::Claim("Ident9775").outcome(), Outcome::Unavailable);

    ASSERT_EQ(rmdir(folder.c_str()), 0);
    TempDir elsewhere;
    ASSERT_EQ(symlink(elsewhere.str().c_str(), folder.c_str()), 0);
    EXPECT_EQ(NamedLock::DefaultFolder(), "");
}

}  // namespace
