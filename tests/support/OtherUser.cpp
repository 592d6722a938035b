// A user made with useradd for one test and removed with userdel after it.
#include "tests/support/OtherUser.h"

#include "tests/support/Unprivileged.h"

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

void RemoveUser(const std::string& name) {
    const std::string command = "userdel " + name + " >/dev/null 2>&1";
    (void)std::system(command.c_str());
}

}  // namespace

std::unique_ptr<OtherUser> OtherUser::Make(const std::string& name, std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "making a user needs root";
        return nullptr;
    }
    if (::getpwnam(name.c_str()) != nullptr)
        RemoveUser(name);
    const std::string command =
        "useradd --system --no-create-home --user-group --shell /usr/sbin/nologin " + name + " >/dev/null 2>&1";
    const passwd* entry = nullptr;
    if (std::system(command.c_str()) != 0 || (entry = ::getpwnam(name.c_str())) == nullptr) {
        whyNot = "useradd cannot make the user " + name + " here";
        return nullptr;
    }
    std::unique_ptr<OtherUser> user(new OtherUser);
    user->name_ = name;
    user->uid_ = entry->pw_uid;
    user->gid_ = entry->pw_gid;
    return user;
}

OtherUser::~OtherUser() {
    RemoveUser(name_);
}

int OtherUser::Run(const std::function<int()>& body) const {
    return RunInChildAs(
        [this] {
            // The group first: once the user id is changed, the group can no longer be.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0 || ::geteuid() != uid_)
                return false;
            ::prctl(PR_SET_DUMPABLE, 1);  // as DropRootPrivileges: the test process has nothing to hide
            return true;
        },
        body);
}
