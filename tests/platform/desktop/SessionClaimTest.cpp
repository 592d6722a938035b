// SessionClaim and the hand-over on it: one holder per name among a user's processes, released by
// the system when the holder ends; addresses that always fit; the display scope of a name; the
// hand-over message read in pieces and within bounds; the caller's side against holders that
// answer, refuse, break off or never answer.
#include "platform/desktop/DisplayScope.h"
#include "platform/desktop/HandOver.h"
#include "platform/desktop/SessionClaim.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = SessionClaim::Outcome;
using namespace std::chrono_literals;

// Names of this test process only: other test runs on the machine use the same namespace.
std::string Unique(const std::string& name) {
    return name + "-test-" + std::to_string(::getpid());
}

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

// A child process that claims `name`, reports the outcome through a pipe and then holds on until
// it is killed. With a `go` pipe it waits for that pipe's end of file first.
struct Claimant {
    pid_t pid = -1;
    int reportFd = -1;

    static Claimant Start(const std::string& name, const int* go = nullptr) {
        int report[2];
        if (pipe(report) != 0)
            std::abort();
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            char byte;
            if (go) {
                close(go[1]);
                if (read(go[0], &byte, 1) < 0)
                    _exit(2);
            }
            SessionClaim claim = SessionClaim::Claim(name);
            const char outcome = char('0' + int(claim.outcome()));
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

TEST(SessionClaim, OneHolderAtATimeUntilItLetsGo) {
    const std::string name = Unique("one");
    std::optional<SessionClaim> first = SessionClaim::Claim(name);
    ASSERT_EQ(first->outcome(), Outcome::Claimed);
    EXPECT_GE(first->listeningSocket(), 0);
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::HeldElsewhere);
    EXPECT_EQ(SessionClaim::Claim(name + "x").outcome(), Outcome::Claimed);

    // Moved, the claim stays held by the new owner.
    std::optional<SessionClaim> moved = std::move(*first);
    first.reset();
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::HeldElsewhere);
    moved.reset();
    std::optional<SessionClaim> again = SessionClaim::Claim(name);
    EXPECT_EQ(again->outcome(), Outcome::Claimed);

    // Kept, it outlives its object (until this process ends), and is still listened on.
    const int kept = again->KeepUntilExit();
    again.reset();
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::HeldElsewhere);
    EXPECT_TRUE(ClaimHolderAnswers(name, 0ms));
    close(kept);
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::HeldElsewhere);
}

TEST(SessionClaim, AnotherProcessHoldsTheNameUntilItIsKilled) {
    const std::string name = Unique("killed");
    const Claimant other = Claimant::Start(name);
    ASSERT_EQ(other.Reported(), Outcome::Claimed);
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::HeldElsewhere);
    other.Kill();  // SIGKILL: no chance to clean up; the kernel drops the socket
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::Claimed);
}

TEST(SessionClaim, ProcessesStartingTogetherLeaveExactlyOneHolder) {
    const std::string name = Unique("race");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<Claimant> claimants;
    for (int i = 0; i < 8; ++i)
        claimants.push_back(Claimant::Start(name, go));
    close(go[0]);
    close(go[1]);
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

TEST(SessionClaim, ProgramsStartedByTheHolderDoNotInheritTheClaim) {
    const std::string name = Unique("inherit");
    std::optional<SessionClaim> claim = SessionClaim::Claim(name);
    ASSERT_EQ(claim->outcome(), Outcome::Claimed);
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
    claim.reset();
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::Claimed);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Names of any length and bytes get file names of their own in the claims' folder, short enough for
// a socket's address; a name long enough to need its stand-in still claims.
TEST(SessionClaim, EveryNameHasFilesOfItsOwn) {
    const std::string longDisplay = "Ident9775@wayland-" + std::string(300, 'w');
    const std::vector<std::string> names = {
        "Ident9775", "a/b", "a%2Fb", std::string("a\0b", 3), "\xE8\xAD\x98", longDisplay, longDisplay + "x", "..", ""};
    std::vector<std::string> stems;
    for (const std::string& name : names) {
        const std::string stem = SessionClaim::FileStem(name);
        EXPECT_LE(stem.size(), 64u) << name;
        EXPECT_EQ(stem.find('/'), std::string::npos) << stem;
        for (const std::string& other : stems)
            EXPECT_NE(stem, other);
        stems.push_back(stem);
    }
    EXPECT_EQ(SessionClaim::FileStem("Ident9775@x11-:0"), "Ident9775@x11-:0");
    SessionClaim claim = SessionClaim::Claim(Unique(longDisplay));
    EXPECT_EQ(claim.outcome(), Outcome::Claimed);
    EXPECT_EQ(SessionClaim::Claim(Unique(longDisplay)).outcome(), Outcome::HeldElsewhere);
    EXPECT_TRUE(ClaimHolderAnswers(Unique(longDisplay), 0ms));
}

// The path an open folder stands for.
std::string FolderPath(int fd) {
    char path[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return length < 0 ? "" : std::string(path, std::size_t(length));
}

// The claims' folder: the runtime folder's "pictovert" when that folder is the user's alone, else
// "pictovert-<uid>" in the temporary folder, made 0700; never a folder reached through a link, one
// somebody else may enter, or one another user made first.
TEST(SessionClaim, ClaimsAreMadeInAFolderOfTheUsersAlone) {
    const std::string uid = std::to_string(geteuid());
    struct Case {
        const char* name;
        std::function<void(const std::string& runtime, const std::string& temporary)> prepare;
        const char* folder;  // under the case's folder; empty: none
        bool needsRoot;
    };
    const Case cases[] = {
        {"the runtime folder", [](const std::string& runtime, const std::string&) { mkdir(runtime.c_str(), 0700); },
         "runtime/pictovert", false},
        {"no runtime folder", [](const std::string&, const std::string&) {}, "tmp/pictovert-", false},
        {"a runtime folder others may enter",
         [](const std::string& runtime, const std::string&) { mkdir(runtime.c_str(), 0755); }, "tmp/pictovert-", false},
        {"a runtime folder reached through a link",
         [](const std::string& runtime, const std::string& temporary) {
             mkdir((temporary + "/real").c_str(), 0700);
             symlink((temporary + "/real").c_str(), runtime.c_str());
         },
         "tmp/pictovert-", false},
        {"a runtime folder of another user",
         [](const std::string& runtime, const std::string&) {
             mkdir(runtime.c_str(), 0700);
             if (chown(runtime.c_str(), 4242, 4242) != 0)
                 std::abort();
         },
         "tmp/pictovert-", true},
        {"the temporary one made by another user first",
         [&](const std::string&, const std::string& temporary) {
             const std::string taken = temporary + "/pictovert-" + uid;
             mkdir(taken.c_str(), 0700);
             if (chown(taken.c_str(), 4242, 4242) != 0)
                 std::abort();
         },
         "", true},
        {"the temporary one a link to a folder of the user's",
         [&](const std::string&, const std::string& temporary) {
             mkdir((temporary + "/mine").c_str(), 0700);
             symlink((temporary + "/mine").c_str(), (temporary + "/pictovert-" + uid).c_str());
         },
         "", false},
        {"the temporary one open to others",
         [&](const std::string&, const std::string& temporary) {
             mkdir((temporary + "/pictovert-" + uid).c_str(), 0755);
         },
         "", false},
    };
    bool leftOut = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            leftOut = true;
            continue;
        }
        char base[] = "/tmp/claims-test-XXXXXX";
        ASSERT_NE(mkdtemp(base), nullptr);
        const std::string runtime = std::string(base) + "/runtime", temporary = std::string(base) + "/tmp";
        mkdir(temporary.c_str(), 01777);
        chmod(temporary.c_str(), 01777);
        c.prepare(runtime, temporary);
        const int folder = SessionClaim::OpenFolder({runtime, temporary});
        std::string expected = *c.folder ? std::string(base) + "/" + c.folder : "";
        if (expected.ends_with("pictovert-"))
            expected += uid;
        EXPECT_EQ(folder >= 0 ? FolderPath(folder) : "", expected);
        if (folder >= 0) {
            struct stat info {};
            ASSERT_EQ(fstat(folder, &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, geteuid());
            close(folder);
        }
        std::filesystem::remove_all(base);
    }
    if (leftOut)
        GTEST_SKIP() << "the cases with another user's folders need root";
}

// Another user (a real one: this test drops root's privileges in a child) binds the abstract address
// the claim once was, and claims the same name: neither blocks this user's claim, and that user can
// neither reach this user's holder nor take its names.
TEST(SessionClaim, AnotherUserCanNeitherTakeTheNameNorListenIn) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run a child as another user";
    const std::string name = Unique("guarded");
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t other = fork();
    if (other == 0) {
        close(toChild[1]);
        close(fromChild[0]);
        if (!DropRootPrivileges())
            _exit(77);
        // The abstract address "pictovert/<uid>/<name>" of root's claim, taken first.
        const std::string abstract = "pictovert/0/" + SessionClaim::FileStem(name);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, abstract.data(), abstract.size());
        const int squat = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = bind(squat, reinterpret_cast<const sockaddr*>(&address),
                                socklen_t(offsetof(sockaddr_un, sun_path) + 1 + abstract.size())) == 0 &&
                           listen(squat, 4) == 0;
        SessionClaim own = SessionClaim::Claim(name);
        const char first[2] = {bound ? 'b' : '-', own.outcome() == Outcome::Claimed ? 'c' : '-'};
        if (write(fromChild[1], first, 2) != 2)
            _exit(2);
        // Root's holder is there now: try to reach it by its path.
        char path[4096] = {};
        const ssize_t length = read(toChild[0], path, sizeof path - 1);
        sockaddr_un holder{};
        holder.sun_family = AF_UNIX;
        // A path longer than a socket address holds cannot be reached anyway: it stays empty then.
        if (length > 0 && std::size_t(length) < sizeof holder.sun_path)
            std::memcpy(holder.sun_path, path, std::size_t(length));
        const int caller = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool reached =
            length > 0 && connect(caller, reinterpret_cast<const sockaddr*>(&holder), sizeof holder) == 0;
        const char second = reached ? 'r' : '-';
        if (write(fromChild[1], &second, 1) != 1)
            _exit(2);
        for (;;)
            pause();
    }
    close(toChild[0]);
    close(fromChild[1]);
    char first[2] = {};
    ASSERT_EQ(read(fromChild[0], first, 2), 2) << "the other user's child failed";
    EXPECT_EQ(std::string(first, 2), "bc") << "the other user could not squat the old address or claim its own";

    SessionClaim claim = SessionClaim::Claim(name);
    EXPECT_EQ(claim.outcome(), Outcome::Claimed);
    EXPECT_TRUE(ClaimHolderAnswers(name, 0ms));
    const int folder = SessionClaim::OpenFolder();
    ASSERT_GE(folder, 0);
    const std::string socketPath = FolderPath(folder) + "/" + SessionClaim::FileStem(name) + ".socket";
    close(folder);
    ASSERT_EQ(write(toChild[1], socketPath.data(), socketPath.size()), ssize_t(socketPath.size()));
    char second = 0;
    ASSERT_EQ(read(fromChild[0], &second, 1), 1);
    EXPECT_EQ(second, '-') << "the other user reached the holder at " << socketPath;
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    close(toChild[1]);
    close(fromChild[0]);
    // What the other user's claim left in its own folder.
    const std::string otherFolder = "/tmp/pictovert-" + std::to_string(kUnprivilegedId) + "/";
    unlink((otherFolder + SessionClaim::FileStem(name) + ".lock").c_str());
    unlink((otherFolder + SessionClaim::FileStem(name) + ".socket").c_str());
    rmdir(otherFolder.c_str());  // unless that user's claims are there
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
        {nullptr, nullptr, ":0.1", "x11-:0"},                      // a screen of the same display
        {nullptr, nullptr, "unix:0.0", "x11-:0"},                  // the same display, named the long way
        {nullptr, nullptr, "localhost:10.0", "x11-localhost:10"},  // a remote session
        {nullptr, "wayland-0", ":0", "wayland-wayland-0"},
        {"xcb", "wayland-0", ":1", "x11-:1"},  // Qt told to use X11 in a Wayland session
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

// ---- the hand-over message ----

TEST(HandOverDecoder, ReadsAMessageInPiecesOfAnySize) {
    const std::vector<std::string> names = {"/a b/c.bmp", "/x/\x83\x65.bmp", "", std::string(5000, 'n')};
    for (const std::string& token :
         std::vector<std::string>{"", "kwin-1d8e0c7a_TIME12345", std::string(kMaxActivationTokenBytes, 't')}) {
        const std::string message = EncodeHandOver(names, token);
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), message.size()}) {
            HandOverDecoder decoder;
            HandOverDecoder::State state = HandOverDecoder::State::Incomplete;
            for (std::size_t at = 0; at < message.size(); at += piece) {
                EXPECT_EQ(state, HandOverDecoder::State::Incomplete) << piece;
                state = decoder.Feed(std::string_view(message).substr(at, piece));
            }
            ASSERT_EQ(state, HandOverDecoder::State::Complete) << piece;
            EXPECT_EQ(decoder.ActivationToken(), token) << piece;
            EXPECT_EQ(decoder.TakeNames(), names);
        }
    }
    // No names: the message may still carry the token.
    HandOverDecoder none;
    EXPECT_EQ(none.Feed(EncodeHandOver({}, "token")), HandOverDecoder::State::Complete);
    EXPECT_EQ(none.ActivationToken(), "token");
    EXPECT_TRUE(none.TakeNames().empty());
}

TEST(HandOverDecoder, RefusesWhatIsNoMessageOrBreaksTheBounds) {
    auto number = [](std::uint32_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"another magic", "HELLO"},
        {"an older form", "PVF1" + number(0)},
        {"the form without a token", "PVF2" + number(0)},
        {"a token too long", "PVF3" + number(kMaxActivationTokenBytes + 1)},
        {"too many names", "PVF3" + number(0) + number(kMaxHandOverNames + 1)},
        {"a name too long", "PVF3" + number(0) + number(1) + number(kMaxHandOverNameBytes + 1)},
        {"bytes after the last name", "PVF3" + number(1) + "t" + number(1) + number(1) + "ab"},
    };
    for (const auto& c : cases) {
        HandOverDecoder decoder;
        EXPECT_EQ(decoder.Feed(c.bytes), HandOverDecoder::State::Refused) << c.what;
    }
    // A stream that never ends is cut off at the bound, however it is cut into pieces.
    HandOverDecoder endless;
    EXPECT_EQ(endless.Feed("PVF3" + number(0) + number(kMaxHandOverNames)), HandOverDecoder::State::Incomplete);
    const std::string chunk = number(kMaxHandOverNameBytes) + std::string(kMaxHandOverNameBytes, 'x');
    HandOverDecoder::State state = HandOverDecoder::State::Incomplete;
    std::size_t fed = 0;
    while (state == HandOverDecoder::State::Incomplete && fed <= 2 * kMaxHandOverBytes) {
        state = endless.Feed(chunk);
        fed += chunk.size();
    }
    EXPECT_EQ(state, HandOverDecoder::State::Refused);
    EXPECT_LE(fed, kMaxHandOverBytes + chunk.size());

    EXPECT_TRUE(EncodeHandOver({std::string(kMaxHandOverNameBytes + 1, 'x')}).empty());
    EXPECT_TRUE(EncodeHandOver({"/a.bmp"}, std::string(kMaxActivationTokenBytes + 1, 't')).empty());
}

// The launcher's token is passed on as it stands; one beyond the bound is not passed at all.
TEST(HandOver, TakesTheLaunchersActivationToken) {
    {
        ScopedEnv token("XDG_ACTIVATION_TOKEN", "launcher-token_1");
        EXPECT_EQ(LauncherActivationToken(), "launcher-token_1");
    }
    {
        ScopedEnv none("XDG_ACTIVATION_TOKEN", nullptr);
        EXPECT_EQ(LauncherActivationToken(), "");
    }
    const std::string tooLong(kMaxActivationTokenBytes + 1, 't');
    ScopedEnv huge("XDG_ACTIVATION_TOKEN", tooLong.c_str());
    EXPECT_EQ(LauncherActivationToken(), "");
}

// A holder run on a thread: it reads one caller's message whole, then does `answer` with it.
class TestHolder {
public:
    explicit TestHolder(std::function<void(int fd, const std::vector<std::string>&)> answer)
        : claim_(SessionClaim::Claim(name_)) {
        thread_ = std::thread([this, answer = std::move(answer)] {
            pollfd ready{claim_.listeningSocket(), POLLIN, 0};
            if (::poll(&ready, 1, 10000) != 1)
                return;
            const int fd = ::accept4(claim_.listeningSocket(), nullptr, nullptr, SOCK_CLOEXEC);
            HandOverDecoder decoder;
            char buffer[4096];
            while (decoder.state() == HandOverDecoder::State::Incomplete) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                decoder.Feed(std::string_view(buffer, std::size_t(got)));
            }
            token_ = decoder.ActivationToken();
            answer(fd, decoder.TakeNames());
            ::close(fd);
        });
    }
    ~TestHolder() {
        if (thread_.joinable())
            thread_.join();
    }
    const std::string& name() const { return name_; }
    // The token of the message read; read it once the holder is done.
    std::string token() {
        thread_.join();
        thread_ = {};
        return token_;
    }

private:
    std::string token_;
    std::string name_ = Unique("holder");
    SessionClaim claim_;
    std::thread thread_;
};

TEST(HandFilesOver, TheHoldersAnswerDecides) {
    const std::vector<std::string> names = {"/a.bmp", "/b c/d.bmp"};
    std::vector<std::string> received;
    {
        TestHolder holder([&](int fd, const std::vector<std::string>& got) {
            received = got;
            ::send(fd, &kHandOverTaken, 1, MSG_NOSIGNAL);
        });
        EXPECT_EQ(HandFilesOver(holder.name(), names, "the-token", 5s), HandOverAnswer::Taken);
        EXPECT_EQ(holder.token(), "the-token");
    }
    EXPECT_EQ(received, names);
    {
        TestHolder closing(
            [](int fd, const std::vector<std::string>&) { ::send(fd, &kHandOverRefused, 1, MSG_NOSIGNAL); });
        EXPECT_EQ(HandFilesOver(closing.name(), names, "", 5s), HandOverAnswer::Refused);
    }
    {
        TestHolder brokenOff([](int, const std::vector<std::string>&) {});
        EXPECT_EQ(HandFilesOver(brokenOff.name(), names, "", 5s), HandOverAnswer::Unreachable);
    }
    {
        // A holder that takes too long: the caller gives up at its deadline and keeps the names;
        // the late answer cannot reach it.
        bool lateAnswerArrived = true;
        TestHolder slow([&](int fd, const std::vector<std::string>&) {
            std::this_thread::sleep_for(1500ms);
            lateAnswerArrived = ::send(fd, &kHandOverTaken, 1, MSG_NOSIGNAL) == 1;
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HandFilesOver(slow.name(), names, "", 500ms), HandOverAnswer::Unreachable);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
        std::this_thread::sleep_for(1500ms);
        EXPECT_FALSE(lateAnswerArrived);
    }
    EXPECT_EQ(HandFilesOver(Unique("nobody"), names, "", 2s), HandOverAnswer::Unreachable);
}

}  // namespace
