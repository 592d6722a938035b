// A claim on a name among one user's processes on this machine, held by a listening socket in
// Linux's abstract socket namespace: binding the address is the test and the claim in one step,
// the kernel ends it when the holder's process ends (a crash or SIGKILL included), and the holder
// can be talked to through it. The address depends on the user and the name alone, never on the
// environment ($XDG_RUNTIME_DIR, $TMPDIR, $HOME), so every copy of one user finds the same one, and
// it always fits a socket address however long the name is.
#pragma once

#include <string>
#include <string_view>

class SessionClaim {
public:
    enum class Outcome {
        Claimed,        // this object holds the name
        HeldElsewhere,  // another process holds it (or another claim of this one)
        Unavailable,    // no socket could be made or bound; nothing is claimed
    };

    // Tests for `name` and claims it in one step: of two processes racing here, exactly one wins.
    static SessionClaim Claim(std::string_view name);

    // The abstract address for `name` of the user this process runs as, without its leading NUL:
    // "pictovert/<uid>/<name escaped>", or, when that would not fit a socket address,
    // "pictovert/<uid>/#<hash of the name>".
    static std::string Address(std::string_view name);

    SessionClaim(SessionClaim&& other) noexcept;
    SessionClaim& operator=(SessionClaim&& other) noexcept;
    SessionClaim(const SessionClaim&) = delete;
    SessionClaim& operator=(const SessionClaim&) = delete;
    // Ends the claim, unless KeepUntilExit was called.
    ~SessionClaim();

    Outcome outcome() const { return outcome_; }
    // The listening socket while this object holds the name (non-blocking), else -1.
    int listeningSocket() const { return fd_; }

    // Lets go of this object's hold without ending the claim: the socket stays open, and the name
    // claimed, until the process ends. Returns the socket.
    int KeepUntilExit();

private:
    SessionClaim(Outcome outcome, int fd) : outcome_(outcome), fd_(fd) {}

    Outcome outcome_;
    int fd_;
};

// A connection to the holder of `name` (non-blocking, close-on-exec), or -1 when nobody holds it or
// the holder is not this user (another user may have bound the address first to listen in).
int ConnectToClaimHolder(std::string_view name);

// Whether the process at the other end of the connected socket `fd` runs as this user.
bool PeerIsThisUser(int fd);
