// File systems that tests mount for themselves (exFAT through FUSE on a loop device, bindfs views)
// and take down again, whatever the test's outcome. Where the machine refuses a mount (no
// /dev/fuse, no loop devices, not root, the tool missing), the mount says why, for the test's skip.
#pragma once

#include <string>

class TestMount {
public:
    // exFAT through FUSE: a fresh image of `megabytes` in `imageFolder`, on a loop device,
    // mounted by mount.exfat-fuse at `mountPoint` (made when missing).
    static TestMount ExfatFuse(const std::string& imageFolder, const std::string& mountPoint, int megabytes = 64);
    // A bindfs view of `folder` at `mountPoint` (made when missing).
    static TestMount Bindfs(const std::string& folder, const std::string& mountPoint);

    TestMount(TestMount&& other) noexcept;
    TestMount& operator=(TestMount&&) = delete;
    TestMount(const TestMount&) = delete;
    ~TestMount();

    bool mounted() const { return failure_.empty(); }
    // Why the mount was not made, for the test's skip.
    const std::string& failure() const { return failure_; }

private:
    TestMount() = default;
    std::string mountPoint_;
    std::string loopDevice_;
    std::string failure_;
};
