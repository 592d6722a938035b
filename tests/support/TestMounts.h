// File systems mounted for a test, where the machine lets a test mount them: memory-card file
// systems through FUSE, a kernel loop mount, tmpfs, sshfs, bindfs views of a folder. Each is made in a folder of its
// own and unmounted, with its image and loop device, when the object goes.
#pragma once

#include <memory>
#include <string>

enum class TestFileSystem {
    Tmpfs,        // the kernel's tmpfs
    Ext4,         // an ext4 image on a loop device, mounted by the kernel
    ExfatFuse,    // an exFAT image through mount.exfat-fuse (exfat-fuse)
    FatFuse,      // a FAT image through fusefat
    VfatKernel,   // a FAT image on a loop device, mounted by the kernel's vfat
    SshfsOnExt4,  // sshfs to a local sftp server serving a folder of the test's own disk
    SshfsOnExfat  // sshfs to a local sftp server serving an exFAT FUSE mount
};

const char* TestFileSystemName(TestFileSystem kind);

class TestMount {
public:
    // Mounts a fresh, empty file system of `kind`. Nothing, with the reason in `whyNot`, when the
    // tools are missing or the machine refuses the mount (no root, no /dev/fuse, no loop device,
    // a kernel without that file system).
    static std::unique_ptr<TestMount> Make(TestFileSystem kind, std::string& whyNot);
    // A bindfs view of the existing `folder`: two views of one folder are two writers whose locks
    // do not meet, as two hosts on a share without shared locks.
    static std::unique_ptr<TestMount> BindfsView(const std::string& folder, std::string& whyNot);
    ~TestMount();
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    // The mounted folder.
    const std::string& path() const { return path_; }

private:
    TestMount() = default;
    // Makes the mount's folder and runs `setup` there (`needs`: the tools it calls).
    static std::unique_ptr<TestMount> Mount(const char* what, const std::string& needs, const std::string& setup,
                                            const std::string& cleanup, std::string& whyNot);
    std::string work_;                  // the folder holding the image and the mount point
    std::string path_;                  // the mount point
    std::string cleanup_;               // the shell lines that take it all down again
    std::unique_ptr<TestMount> under_;  // a mount this one stands on (sshfs over exFAT)
};
