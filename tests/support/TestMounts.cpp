// Test mounts made and removed with the system's own tools, through the shell.
#include "tests/support/TestMounts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `script` with bash; its exit status, and what it wrote to both outputs in `output`.
int Shell(const std::string& script, std::string& output) {
    // popen runs sh, so the script is passed to bash as one single-quoted word. The redirection
    // stands outside that word and so covers every command in the script.
    const std::string command = "bash -c '" + [&] {
        std::string quoted;
        for (char c : script)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted;
    }() + "' 2>&1";
    output.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    // An exit with code 3 gives 3; a bash ended by a signal gives -1, which callers comparing with
    // 0 treat as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasTool(const std::string& tool) {
    std::string ignored;
    return Shell("command -v " + tool, ignored) == 0;
}

}  // namespace

const char* TestFileSystemName(TestFileSystem kind) {
    switch (kind) {
    case TestFileSystem::Tmpfs: return "tmpfs";
    case TestFileSystem::Ext4: return "ext4 (kernel, loop)";
    case TestFileSystem::ExfatFuse: return "exFAT (FUSE)";
    case TestFileSystem::FatFuse: return "FAT (fusefat)";
    case TestFileSystem::VfatKernel: return "vfat (kernel, loop)";
    case TestFileSystem::SshfsOnExt4: return "sshfs, server folder on ext4";
    case TestFileSystem::SshfsOnExfat: return "sshfs, server folder on exFAT";
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new kind lacks a name.
    return "?";
}

// Each kind only chooses shell text here; Mount runs it inside a new folder, which is why image,
// mnt, device and server are relative names. Setup steps are joined with && so that the first
// failure stops the rest and becomes the reason in whyNot.
std::unique_ptr<TestMount> TestMount::Make(TestFileSystem kind, std::string& whyNot) {
    std::string setup;
    std::string needs;
    std::string cleanup;
    std::unique_ptr<TestMount> under;
    switch (kind) {
    case TestFileSystem::Tmpfs:
        setup = "mount -t tmpfs -o size=16m pictovert-test mnt";
        cleanup = "umount mnt";
        break;
    case TestFileSystem::Ext4:
        needs = "mkfs.ext4";
        setup = "truncate -s 32M image && mkfs.ext4 -q image && mount -o loop image mnt";
        cleanup = "umount mnt";
        break;
    case TestFileSystem::VfatKernel:
        needs = "mkfs.vfat";
        setup = "truncate -s 32M image && mkfs.vfat image >/dev/null && mount -t vfat -o loop image mnt";
        cleanup = "umount mnt";
        break;
    case TestFileSystem::ExfatFuse:
        // As root, exfat-fuse takes only block devices: the image goes on a loop device first.
        needs = "mkfs.exfat mount.exfat-fuse losetup";
        // The device name is saved in a file because cleanup runs later in another shell, where
        // $device no longer exists. Cleanup reads it back, waits up to 100 times 0.05 seconds
        // (about 5 seconds) for the mount process to end, and then detaches.
        setup =
            "truncate -s 32M image && mkfs.exfat image >/dev/null && device=$(losetup -f --show image) && "
            "echo \"$device\" >device && mount.exfat-fuse \"$device\" mnt >/dev/null";
        // The loop device goes once the file system's process has let it go (a detach before that
        // only marks it to go).
        cleanup =
            "umount mnt; for i in $(seq 100); do pgrep -f \"^mount.exfat-fuse $(cat device) \" >/dev/null || break; "
            "sleep 0.05; done; losetup -d \"$(cat device)\"";
        break;
    case TestFileSystem::FatFuse:
        needs = "mkfs.vfat fusefat";
        setup = "truncate -s 32M image && mkfs.vfat image >/dev/null && fusefat -o rw+ image mnt >/dev/null";
        cleanup = "umount mnt";
        break;
    case TestFileSystem::SshfsOnExt4:
    case TestFileSystem::SshfsOnExfat: {
        needs = "sshfs";
        // The sftp server run in place of ssh: the mount needs no network and no keys.
        std::string served = "$PWD/served";
        // The exFAT mount must exist before sshfs can serve it. If it fails, the inner call has
        // already filled whyNot; if sshfs fails later, the local pointer takes the exFAT mount
        // down on return.
        if (kind == TestFileSystem::SshfsOnExfat) {
            under = Make(TestFileSystem::ExfatFuse, whyNot);
            if (!under)
                return nullptr;
            served = under->path();
        }
        // sshfs starts the small server script where it would start ssh, and the script ignores
        // the arguments it is given. $PWD is expanded by the setup shell, so it names the mount's
        // own work folder.
        setup =
            "test -x /usr/lib/openssh/sftp-server || { echo 'openssh-sftp-server is not installed'; exit 1; }; "
            "mkdir -p \"" +
            served +
            "\" && printf '#!/bin/sh\\nexec /usr/lib/openssh/sftp-server\\n' >server && "
            "chmod +x server && sshfs -o ssh_command=\"$PWD/server\" \"localhost:" +
            served + "\" mnt";
        cleanup = "umount mnt";
        break;
    }
    }
    auto mount = Mount(TestFileSystemName(kind), needs, setup, cleanup, whyNot);
    // Ownership passes on only after success, so the lower mount lives exactly as long as the one
    // standing on it.
    if (mount)
        mount->under_ = std::move(under);
    return mount;
}

std::unique_ptr<TestMount> TestMount::BindfsView(const std::string& folder, std::string& whyNot) {
    std::string quoted;
    // This quoting is for the script itself; Shell adds a second layer around the whole script.
    // The folder should be an absolute path, because the script runs from the work folder and
    // would resolve a relative one there.
    for (char c : folder)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return Mount("bindfs", "bindfs", "bindfs '" + quoted + "' mnt", "umount mnt", whyNot);
}

std::unique_ptr<TestMount> TestMount::Mount(const char* what, const std::string& needs, const std::string& setup,
                                            const std::string& cleanup, std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "mounting needs root";
        return nullptr;
    }
    std::string output;
    for (const char* tool :
         {"mkfs.ext4", "mkfs.vfat", "mkfs.exfat", "mount.exfat-fuse", "losetup", "fusefat", "sshfs", "bindfs"}) {
        // `needs` is searched as plain text, and only for the tools in this array. A tool newly
        // named in `needs` must be added here too, or its absence shows up only as a failed setup.
        if (needs.find(tool) != std::string::npos && !HasTool(tool)) {
            whyNot = std::string(tool) + " is not installed (scripts/install-deps.sh --tests installs it)";
            return nullptr;
        }
    }
    // mkdtemp writes the real name over the six X characters, so it needs this writable string,
    // which afterwards holds the folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "pictovert-mount-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        whyNot = "no temporary folder";
        return nullptr;
    }
    std::unique_ptr<TestMount> mount(new TestMount);
    mount->work_ = pattern;
    mount->path_ = pattern + "/mnt";
    mount->cleanup_ = cleanup;
    // A successful setup is not taken as proof of a mount: mountpoint must confirm it as well.
    if (Shell("cd '" + pattern + "' && mkdir mnt && " + setup, output) != 0 ||
        Shell("mountpoint -q '" + mount->path_ + "'", output) != 0) {
        std::string ignored;
        // Setup may have stopped halfway, so cleanup runs with its errors ignored, and the folder
        // is deleted only if mnt is not a mount point. The text goes to `ignored` to keep the
        // setup's message in `output` for whyNot.
        Shell(
            "cd '" + pattern + "' && { " + cleanup + "; } ; mountpoint -q mnt || { cd / && rm -rf '" + pattern + "'; }",
            ignored);
        whyNot = std::string("the machine refused the ") + what + " mount: " + output;
        while (!whyNot.empty() && whyNot.back() == '\n')
            whyNot.pop_back();
        // With work_ empty the destructor returns at once, as the cleanup has already been run
        // here.
        mount->cleanup_.clear();
        mount->work_.clear();
        return nullptr;
    }
    return mount;
}

TestMount::~TestMount() {
    if (work_.empty())
        return;
    std::string ignored;
    // The folder is removed only once nothing is mounted on it, never through a mount.
    Shell("cd '" + work_ + "' && { " + cleanup_ + "; } ; mountpoint -q mnt || { cd / && rm -rf '" + work_ + "'; }",
          ignored);
    // The lower mount goes last: sshfs must be unmounted before the exFAT folder it serves
    // disappears.
    under_.reset();
}
