// A user of the test's own, made and removed with the system's tools.
#include "tests/support/TestUser.h"

#include "tests/support/Unprivileged.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::unique_ptr<TestUser> TestUser::Make(const std::string& name, std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "needs root to make a second user";
        return nullptr;
    }
    // A user left by a run that was killed is taken down first.
    (void)std::system(("userdel " + name + " >/dev/null 2>&1").c_str());
    const std::string add =
        "useradd --system --no-create-home --user-group --shell /usr/sbin/nologin " + name + " >/dev/null 2>&1";
    if (std::system(add.c_str()) != 0) {
        whyNot = "useradd cannot make user " + name + " here";
        return nullptr;
    }
    const passwd* entry = ::getpwnam(name.c_str());
    if (!entry) {
        (void)std::system(("userdel " + name + " >/dev/null 2>&1").c_str());
        whyNot = "user " + name + " was made but cannot be found";
        return nullptr;
    }
    return std::unique_ptr<TestUser>(new TestUser(name, entry->pw_uid, entry->pw_gid));
}

TestUser::~TestUser() {
    (void)std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
}

int TestUser::Run(const std::function<int()>& body) const {
    return RunInChildAs(body, uid_, gid_);
}
