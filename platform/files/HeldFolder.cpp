// Folders opened once and entered from their descriptors.
#include "platform/files/HeldFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

std::shared_ptr<const HeldFolder> HeldFolder::Open(const std::string& path) {
    const int fd = ::open(path.empty() ? "." : path.c_str(), kFolderFlags);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<const HeldFolder>(new HeldFolder(fd, path));
}

std::shared_ptr<const HeldFolder> HeldFolder::Enter(const std::string& name, bool create) const {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = ::openat(fd_, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // Another writer may make it at the same moment: either way it is there now, and it is
        // opened as any folder found there, never through a link.
        if (::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
            return nullptr;
        fd = ::openat(fd_, name.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<const HeldFolder>(new HeldFolder(fd, PathOf(name)));
}

HeldFolder::~HeldFolder() {
    ::close(fd_);
}
