// A second real user on the machine, made for a test and removed after it: the other local user
// of a shared folder, who owns folders root's run writes into and acts on them while it runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class OtherUser {
public:
    // Makes the user `name` (a system account with a group of its own, no home, no login). Nothing,
    // with the reason in `whyNot`, when the test does not run as root or useradd refuses. A user of
    // that name left by an interrupted run is removed first.
    static std::unique_ptr<OtherUser> Make(const std::string& name, std::string& whyNot);
    // Removes the user and its group.
    ~OtherUser();
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // Runs `body` as this user in a child process and returns its exit code (as RunInChildAs).
    int Run(const std::function<int()>& body) const;

private:
    OtherUser() = default;
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};
