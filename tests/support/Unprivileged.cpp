// Giving up root's privileges for permission tests.
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool DropRootPrivileges() {
    if (::geteuid() != 0)
        return true;
    // The group first: once the user id is dropped, the group can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0 ||
        ::geteuid() == 0)
        return false;
    // A change of user makes the process undumpable, which keeps a leak checker from inspecting it
    // at exit; the test process has nothing to hide.
    ::prctl(PR_SET_DUMPABLE, 1);
    return true;
}

int RunInChild(const std::function<int()>& body, bool unprivileged) {
    return RunInChildAs([unprivileged] { return !unprivileged || DropRootPrivileges(); }, body);
}

int RunInChildAs(const std::function<bool()>& become, const std::function<int()>& body) {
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
