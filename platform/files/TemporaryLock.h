// Locks that tell a temporary file still being written from one that a dead writer left behind.
// A writer holds an open-file-description lock on its temporary for the temporary's whole life;
// the kernel drops it when the writer ends, however it ends, and a lock is seen across pid
// namespaces (containers) and, on file systems that pass locks on, across hosts. A writer's
// process id proves nothing there, so it is never asked.
#pragma once

#include <chrono>
#include <optional>

class TemporaryLock {
public:
    enum class Placed {
        Held,        // the lock is held
        Unlockable,  // the file system takes no locks: nothing is held, and no sweep can remove it
        Swept,       // the file was removed before the lock was placed: make another one
    };

    TemporaryLock() = default;
    // Locks the file open for writing at `fd`. The lock is kept on a descriptor of its own, so it
    // lasts until this object goes, whether `fd` is closed before (the rename of a finished file
    // comes after its close) or not.
    Placed Place(int fd);

    TemporaryLock(TemporaryLock&& other) noexcept;
    TemporaryLock& operator=(TemporaryLock&& other) noexcept;
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
    ~TemporaryLock();

private:
    int held_ = -1;
};

// A temporary nobody wrote to for this long is no live writer's. Locks alone cannot say it where
// writers on different hosts do not see each other's (NFS with local locks, CIFS with nobrl, sshfs
// from two hosts): a live writer's file is written to, and so touched, as the conversion goes.
inline constexpr std::chrono::hours kStaleTemporaryAge{6};

// Removes the entry `name` of the folder open at `folderFd` when it is stale: a regular file that
// no process holds a lock on, last modified at least kStaleTemporaryAge ago (by its own clock's
// reckoning against this host's). True when it was removed. Links, folders and devices are never
// opened.
bool RemoveIfStale(int folderFd, const char* name);
