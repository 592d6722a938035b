// Giving up root's privileges for permission tests.
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes the process the user `uid` with the group `gid` alone.
bool BecomeUser(uid_t uid, gid_t gid) {
    // The group first: once the user id is dropped, the group can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() != uid)
        return false;
    // A change of user makes the process undumpable, which keeps a leak checker from inspecting it
    // at exit; the test process has nothing to hide.
    ::prctl(PR_SET_DUMPABLE, 1);
    return true;
}

int RunInChildBecoming(const std::function<int()>& body, const std::function<bool()>& become) {
    const pid_t child = ::fork();
    if (child < 0)
        return 98;
    if (child == 0) {
        if (!become())
            ::_exit(77);
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool DropRootPrivileges() {
    return ::geteuid() != 0 || BecomeUser(kUnprivilegedId, kUnprivilegedId);
}

int RunInChild(const std::function<int()>& body, bool unprivileged) {
    return RunInChildBecoming(body, [unprivileged] { return !unprivileged || DropRootPrivileges(); });
}

int RunInChildAs(const std::function<int()>& body, uid_t uid, gid_t gid) {
    return RunInChildBecoming(body, [uid, gid] { return BecomeUser(uid, gid); });
}
