// Temporaries' locks: F_OFD_SETLK on the whole file. Held on the open file description, they do
// not end when another descriptor of the same process closes the file (as classic record locks
// would), and they conflict between descriptions even within one process.
#include "platform/files/TemporaryLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Tries to lock the whole file at `fd` without waiting: 0, or the error.
int TryLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Whether the file was last written kStaleTemporaryAge ago or longer. A time in the future (a
// clock ahead on the host that wrote it) counts as recent.
bool IsOld(const struct stat& info) {
    const auto written = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    return std::chrono::system_clock::now() - written >= kStaleTemporaryAge;
}

bool HeldByAnother(int error) {
    return error == EAGAIN || error == EACCES;
}

}  // namespace

TemporaryLock::Placed TemporaryLock::Place(int fd) {
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0)
        return Placed::Unlockable;
    const int error = TryLock(held, F_WRLCK);
    if (error != 0) {
        ::close(held);
        // A sweep has it locked right now: it is about to remove it.
        return HeldByAnother(error) ? Placed::Swept : Placed::Unlockable;
    }
    // A sweep that locked it between its creation and this lock has removed it by now.
    struct stat info {};
    if (::fstat(held, &info) != 0 || info.st_nlink == 0) {
        ::close(held);
        return Placed::Swept;
    }
    if (held_ >= 0)
        ::close(held_);
    held_ = held;
    return Placed::Held;
}

TemporaryLock::TemporaryLock(TemporaryLock&& other) noexcept : held_(std::exchange(other.held_, -1)) {
}

TemporaryLock& TemporaryLock::operator=(TemporaryLock&& other) noexcept {
    if (this != &other) {
        if (held_ >= 0)
            ::close(held_);
        held_ = std::exchange(other.held_, -1);
    }
    return *this;
}

TemporaryLock::~TemporaryLock() {
    if (held_ >= 0)
        ::close(held_);
}

bool RemoveIfStale(int folderFd, const char* name) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    short type = F_RDLCK;
    int fd = ::openat(folderFd, name, O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) {
        // A temporary that took over a write-only mode is still the user's to lock for writing.
        fd = ::openat(folderFd, name, O_WRONLY | flags);
        type = F_WRLCK;
    }
    if (fd < 0)
        return false;
    struct stat opened {};
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && TryLock(fd, type) == 0 && ::fstat(fd, &opened) == 0 &&
        IsOld(opened)) {
        // Removed while locked, so a writer that locks after us finds it gone, and only if the
        // name still is the file that was locked.
        struct stat named {};
        if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            removed = ::unlinkat(folderFd, name, 0) == 0;
    }
    ::close(fd);
    return removed;
}
