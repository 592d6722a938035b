// A claim on a name among one user's processes on this machine, made in a folder that only the user
// can enter, so that no other user can take the name first, listen in on it, or swap what it leads
// to. The claim is a lock (flock) on "<name>.lock" there: taking it is the test and the claim in one
// step, and the kernel ends it when the holder's process ends (a crash or SIGKILL included). The
// holder then listens on "<name>.socket" beside it, where later copies talk to it; both ends check
// that the other is this user (SO_PEERCRED).
//
// The folder depends on the user alone, never on the environment, so every copy of one user finds
// the same one however $XDG_RUNTIME_DIR, $TMPDIR or $HOME are set: "pictovert" in the user's
// runtime folder /run/user/<uid> when the system made one (the user's, nobody else may enter it);
// otherwise "pictovert-<uid>" in /tmp, created 0700. Either is opened without following a link and
// taken only when the user owns it and nobody else may enter it; the files in it are reached
// through that open folder, never through its path again. Where another user has taken that name
// in /tmp first, nothing can be claimed: the copy runs on its own (see Outcome::Unavailable).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class SessionClaim {
public:
    enum class Outcome {
        Claimed,        // this object holds the name
        HeldElsewhere,  // another process holds it (or another claim of this one)
        Unavailable,    // no folder of the user's own, or no socket could be made; nothing is claimed
    };

    // Tests for `name` and claims it in one step: of two processes racing here, exactly one wins.
    static SessionClaim Claim(std::string_view name);

    // The files' name for `name` in the claims' folder, without ".lock" or ".socket": the name with
    // every byte but letters, digits and "-_@:." written as "%XX", or, when that would be long,
    // "#<hash of the name>".
    static std::string FileStem(std::string_view name);

    // Where the claims' folder is looked for: the user's runtime folder, and the temporary folder
    // that holds a folder of the user's own where there is no runtime folder.
    struct Places {
        std::string runtime;
        std::string temporary;
    };
    // "/run/user/<uid>" and "/tmp", for the user this process runs as.
    static Places SystemPlaces();

    // The folder claims are made in (see above), opened (O_DIRECTORY, close-on-exec) after it was
    // found to be the user's alone; -1 when there is none. The caller closes it.
    static int OpenFolder(const Places& places = SystemPlaces());

    SessionClaim(SessionClaim&& other) noexcept;
    SessionClaim& operator=(SessionClaim&& other) noexcept;
    SessionClaim(const SessionClaim&) = delete;
    SessionClaim& operator=(const SessionClaim&) = delete;
    // Ends the claim, unless KeepUntilExit was called.
    ~SessionClaim();

    Outcome outcome() const { return outcome_; }
    // The listening socket while this object holds the name (non-blocking), else -1.
    int listeningSocket() const { return socket_; }

    // Lets go of this object's hold without ending the claim: the lock and the socket stay open, and
    // the name claimed, until the process ends. Returns the socket.
    int KeepUntilExit();

private:
    SessionClaim(Outcome outcome, int lock, int socket) : outcome_(outcome), lock_(lock), socket_(socket) {}
    void Release();

    Outcome outcome_;
    int lock_;
    int socket_;
};

// A connection to the holder of `name` (non-blocking, close-on-exec), or -1 when nobody holds it or
// the holder is not this user.
int ConnectToClaimHolder(std::string_view name);

// Whether the holder of `name` can be reached: a connection to it succeeds within `patience` (a
// holder that has just taken the lock needs a moment before it listens).
bool ClaimHolderAnswers(std::string_view name, std::chrono::milliseconds patience);

// Whether the process at the other end of the connected socket `fd` runs as this user.
bool PeerIsThisUser(int fd);
