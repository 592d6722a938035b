// Mounts made by tests with the system's own tools, and their removal.
#include "tests/support/Mounts.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Runs `command` through the shell; its output, or nothing when it failed.
bool Run(const std::string& command, std::string* output = nullptr) {
    // popen's pipe carries standard output only, so 2>&1 is added to bring in the tool's error
    // messages, which the callers quote in failure_.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::string text;
    std::array<char, 256> chunk{};
    // The pipe is read to its end before pclose, so a talkative command is not cut off while still
    // writing. A line longer than 255 characters arrives in several pieces.
    while (std::fgets(chunk.data(), chunk.size(), pipe))
        text += chunk.data();
    const int status = ::pclose(pipe);
    // The text is handed over on failure too, since that is when the callers need it.
    if (output)
        *output = text;
    // pclose returns the wait status, which is 0 only for a normal exit with code 0.
    return status == 0;
}

// Inside single quotes the shell expands nothing, so only the quote itself needs care: it's
// becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A mount point is mounted when it is on a device of its own.
bool IsMountPoint(const std::string& path) {
    // The ".." of a mounted root leads to the folder above the mount point, so the two device
    // numbers differ only while something is mounted. A path that cannot be examined counts as not
    // mounted.
    struct stat here {};
    struct stat above {};
    return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

bool HaveTool(const std::string& tool) {
    return Run("command -v " + tool);
}

}  // namespace

TestMount TestMount::ExfatFuse(const std::string& imageFolder, const std::string& mountPoint, int megabytes) {
    TestMount mount;
    std::filesystem::create_directories(mountPoint);
    for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"})
        if (!HaveTool(tool)) {
            mount.failure_ = std::string(tool) + " is not installed (scripts/install-deps.sh --tests)";
            return mount;
        }
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
        mount.failure_ = "mounting an exFAT image needs root, /dev/fuse and a loop device";
        return mount;
    }
    const std::string image = imageFolder + "/exfat.img";
    std::string output;
    // The image stays in imageFolder after the test mount is gone; removing it is up to whoever
    // owns that folder.
    if (!Run("truncate -s " + std::to_string(megabytes) + "M " + Quoted(image) + " && mkfs.exfat " + Quoted(image),
             &output)) {
        mount.failure_ = "mkfs.exfat failed: " + output;
        return mount;
    }
    // exfat-fuse as root wants a block device: the image goes on a loop device first.
    if (!Run("losetup -f --show " + Quoted(image), &output)) {
        mount.failure_ = "no loop device for the image: " + output;
        return mount;
    }
    // losetup --show ends the device path with a newline, which would otherwise become part of the
    // quoted name.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    // Recorded before the mount is tried, so that the destructor detaches the device even when the
    // mount is refused.
    mount.loopDevice_ = output;
    if (!Run("mount.exfat-fuse " + Quoted(mount.loopDevice_) + " " + Quoted(mountPoint), &output) ||
        !IsMountPoint(mountPoint)) {
        mount.failure_ = "mount.exfat-fuse refused: " + output;
        return mount;
    }
    mount.mountPoint_ = mountPoint;
    return mount;
}

TestMount TestMount::Bindfs(const std::string& folder, const std::string& mountPoint) {
    TestMount mount;
    std::filesystem::create_directories(mountPoint);
    if (!HaveTool("bindfs")) {
        mount.failure_ = "bindfs is not installed (scripts/install-deps.sh --tests)";
        return mount;
    }
    std::string output;
    if (!Run("bindfs " + Quoted(folder) + " " + Quoted(mountPoint), &output) || !IsMountPoint(mountPoint)) {
        mount.failure_ = "bindfs refused: " + output;
        return mount;
    }
    mount.mountPoint_ = mountPoint;
    return mount;
}

// The exchange leaves both names empty in the source, so its destructor neither unmounts nor
// detaches what now belongs to this object.
TestMount::TestMount(TestMount&& other) noexcept
    : mountPoint_(std::exchange(other.mountPoint_, {})), loopDevice_(std::exchange(other.loopDevice_, {})),
      failure_(std::move(other.failure_)) {
}

TestMount::~TestMount() {
    if (!mountPoint_.empty()) {
        // A FUSE daemon may take a moment to let go; the lazy form never leaves the test hanging.
        if (!Run("fusermount3 -u " + Quoted(mountPoint_)) && !Run("umount " + Quoted(mountPoint_)))
            Run("umount -l " + Quoted(mountPoint_));
    }
    if (!loopDevice_.empty()) {
        // The device can stay busy until the file system's process has ended, so detaching is
        // tried up to 50 times, 0.1 seconds apart, for about 5 seconds of waiting.
        for (int attempt = 0; attempt < 50 && !Run("losetup -d " + Quoted(loopDevice_)); ++attempt)
            ::usleep(100 * 1000);
    }
}
