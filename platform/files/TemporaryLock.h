// Locks that tell a temporary file still being written from one that a dead writer left behind.
// A writer holds an open-file-description lock on its temporary for the temporary's whole life;
// the kernel drops it when the writer ends, however it ends, and a lock is seen across pid
// namespaces (containers) and, on file systems that pass locks on, across hosts. A writer's
// process id proves nothing there, so it is never asked.
#pragma once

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

// Removes the entry `name` of the folder open at `folderFd` when it is a regular file that no
// process holds a lock on; true when it was removed. Links, folders and devices are never opened.
bool RemoveIfUnlocked(int folderFd, const char* name);
