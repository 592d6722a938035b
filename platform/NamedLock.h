// NamedLock: a claim on a name that one holder at a time can have among all of a user's processes,
// kept in a lock file; the system ends the claim when the holding process ends, also after a crash.
#pragma once

#include <string>
#include <string_view>
#include <utility>

class NamedLock {
public:
    enum class Outcome {
        Claimed,        // this object holds the name
        HeldElsewhere,  // another holder has it: another process, or another claim of this one
        Unavailable,    // no lock file could be made or locked; nothing is claimed
    };

    // Tests for the name and claims it in one step, so two processes that start at the same
    // moment cannot both come away holding it. The lock file lives in DefaultFolder().
    static NamedLock Claim(std::string_view name);
    // The same, with the lock file in `folder` (which must exist).
    static NamedLock ClaimIn(const std::string& folder, std::string_view name);

    // The per-user folder of the lock files: "pictovert-locks" in $XDG_RUNTIME_DIR, else
    // "pictovert-locks-<uid>" in the temporary folder. When that one cannot be made or is not a
    // private folder of this user (another user may have made it first, to hold our names), a
    // folder of the program's own in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache):
    // "pictovert/locks-<host>", made with mode 0700 (the host, because a home folder may be
    // shared between machines whose copies do not meet). Created when missing; empty only when no
    // such private folder can be had.
    static std::string DefaultFolder();

    // The lock file's name for `name`: letters, digits, '-' and '_' as they are, every other byte
    // as %XX, so any name maps to one plain file and different names never share one.
    static std::string FileName(std::string_view name);
    // The same escaping without the ".lock": the stem of other files that belong to the name.
    static std::string EscapedName(std::string_view name);

    NamedLock(NamedLock&& other) noexcept;
    NamedLock& operator=(NamedLock&& other) noexcept;
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    // Ends the claim, unless KeepUntilExit was called.
    ~NamedLock();

    Outcome outcome() const { return outcome_; }
    bool claimed() const { return outcome_ == Outcome::Claimed; }
    // The folder the lock file was looked for in (empty for an unnamed claim or when there was
    // none): files that go with the claim, such as a socket of its holder, belong there too.
    const std::string& folder() const { return folder_; }

    // Lets go of this object's hold without ending the claim: the name then stays claimed until
    // the process ends, whatever becomes of this object.
    void KeepUntilExit();

private:
    NamedLock(Outcome outcome, int fd, std::string folder = {})
        : outcome_(outcome), fd_(fd), folder_(std::move(folder)) {}

    Outcome outcome_;
    int fd_;  // the locked file while this object holds it, else -1
    std::string folder_;
};
