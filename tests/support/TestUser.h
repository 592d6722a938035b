// A second real user made for a test (useradd) and removed with the object (userdel), to act as
// someone else on the same machine: plant links in a shared tree, own files a root run meets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class TestUser {
public:
    // Makes the system user `name` with a group of its own and no home. Nothing, with the reason in
    // `whyNot`, when the process is not root or useradd refuses.
    static std::unique_ptr<TestUser> Make(const std::string& name, std::string& whyNot);
    // Removes the user, also after a failed test.
    ~TestUser();
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // Runs `body` in a child process as this user (its own group only) and returns its exit code
    // (see RunInChildAs).
    int Run(const std::function<int()>& body) const;

private:
    TestUser(std::string name, uid_t uid, gid_t gid) : name_(std::move(name)), uid_(uid), gid_(gid) {}
    std::string name_;
    uid_t uid_;
    gid_t gid_;
};
