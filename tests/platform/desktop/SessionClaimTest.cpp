// SessionClaim and the hand-over on it: one holder per name among a user's processes, released by
// the system when the holder ends; addresses that always fit; the display scope of a name; the
// hand-over message read in pieces and within bounds; the caller's side against holders that
// answer, refuse, break off or never answer.
#include "platform/desktop/DisplayScope.h"
#include "platform/desktop/HandOver.h"
#include "platform/desktop/SessionClaim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <poll.h>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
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

    // Kept, it outlives its object.
    const int kept = again->KeepUntilExit();
    again.reset();
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::HeldElsewhere);
    close(kept);
    EXPECT_EQ(SessionClaim::Claim(name).outcome(), Outcome::Claimed);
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

// Names of any length and bytes get an address that fits, and different names never share one;
// a name long enough to need its stand-in still claims.
TEST(SessionClaim, EveryNameHasAnAddressThatFits) {
    const std::string uid = std::to_string(geteuid());
    const std::string longDisplay = "Ident9775@wayland-" + std::string(300, 'w');
    const std::vector<std::string> names = {"Ident9775",    "a/b",       "a%2Fb",          std::string("a\0b", 3),
                                            "\xE8\xAD\x98", longDisplay, longDisplay + "x"};
    std::vector<std::string> addresses;
    for (const std::string& name : names) {
        const std::string address = SessionClaim::Address(name);
        EXPECT_LE(address.size(), sizeof(sockaddr_un{}.sun_path) - 1) << name;
        EXPECT_EQ(address.rfind("pictovert/" + uid + "/", 0), 0u) << address;
        for (const std::string& other : addresses)
            EXPECT_NE(address, other);
        addresses.push_back(address);
    }
    EXPECT_EQ(SessionClaim::Address("Ident9775@x11-:0"), "pictovert/" + uid + "/Ident9775@x11-:0");
    SessionClaim claim = SessionClaim::Claim(Unique(longDisplay));
    EXPECT_EQ(claim.outcome(), Outcome::Claimed);
    EXPECT_EQ(SessionClaim::Claim(Unique(longDisplay)).outcome(), Outcome::HeldElsewhere);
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
