// Sources looked at before they are opened, and opened by descriptor inside a tree.
#include "platform/files/SourceOpening.h"

#include "platform/files/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// O_NONBLOCK keeps an open from waiting on anything (a pipe swapped in after the look); it does
// nothing to the reads of a regular file. O_NOCTTY keeps a terminal from becoming the program's.
constexpr int kSourceFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// What stood in the way of entering the folder `name` of `parent`, known without opening it.
SourceKind WhyNotEntered(const HeldFolder& parent, const std::string& name) {
    struct stat info {};
    if (::fstatat(parent.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        return SourceKind::Link;
    return SourceKind::Missing;  // nothing there, a file on the way, or a folder that cannot be entered
}

// Opens the file `looked` found at `name` of the folder `folderFd` (AT_FDCWD for a path), and
// checks on the descriptor that it is still that very file and a regular one: between the look
// and the open, anyone who may write in its folder can put something else under the name.
OpenedSource OpenLooked(int folderFd, const char* name, int extraFlags, const LookedSource& looked,
                        SourceAccessTime accessTime) {
    OpenedSource opened;
    opened.kind = looked.kind;
    if (looked.kind != SourceKind::File)
        return opened;
    int fd = -1;
    if (accessTime == SourceAccessTime::Keep)
        fd = ::openat(folderFd, name, kSourceFlags | extraFlags | O_NOATIME);
    if (fd < 0 && (accessTime == SourceAccessTime::Update || errno == EPERM))
        fd = ::openat(folderFd, name, kSourceFlags | extraFlags);
    if (fd < 0) {
        if (errno == ENOENT)
            opened.kind = SourceKind::Missing;
        else if (errno == ELOOP && (extraFlags & O_NOFOLLOW))
            opened.kind = SourceKind::Link;
        return opened;  // a file all the same, that could not be opened
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode) || info.st_dev != looked.info.st_dev || info.st_ino != looked.info.st_ino) {
        ::close(fd);
        if (!S_ISREG(info.st_mode))
            opened.kind = KindOf(info);
        return opened;  // another file than the one looked at: not read
    }
    opened.fd = fd;
    opened.info = info;
    return opened;
}

// The entry `name` of the folder `folderFd` as it is, a link as a link.
LookedSource LookInFolder(int folderFd, const std::string& name) {
    LookedSource looked;
    if (::fstatat(folderFd, name.c_str(), &looked.info, AT_SYMLINK_NOFOLLOW) == 0)
        looked.kind = KindOf(looked.info);
    return looked;
}

}  // namespace

SourceKind KindOf(const struct stat& info) {
    if (S_ISREG(info.st_mode))
        return SourceKind::File;
    if (S_ISDIR(info.st_mode))
        return SourceKind::Folder;
    if (S_ISFIFO(info.st_mode))
        return SourceKind::Pipe;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return SourceKind::Device;
    if (S_ISLNK(info.st_mode))
        return SourceKind::Link;
    return SourceKind::Special;
}

LookedSource LookAtSource(const std::string& path) {
    LookedSource looked;
    if (::stat(path.c_str(), &looked.info) == 0)
        looked.kind = KindOf(looked.info);
    return looked;
}

OpenedSource OpenSource(const std::string& path, SourceAccessTime accessTime) {
    return OpenLooked(AT_FDCWD, path.c_str(), 0, LookAtSource(path), accessTime);
}

SourceTree::SourceTree(const std::string& root) : root_(HeldFolder::Open(root)) {
}

std::shared_ptr<const HeldFolder> SourceTree::Parent(const std::string& inTree, std::string& leaf,
                                                     SourceKind& kind) const {
    kind = SourceKind::Missing;
    std::vector<std::string> parts = PathComponents(inTree);
    if (!root_ || parts.empty())
        return nullptr;
    leaf = std::move(parts.back());
    parts.pop_back();
    std::shared_ptr<const HeldFolder> folder = root_;
    for (const std::string& part : parts) {
        std::shared_ptr<const HeldFolder> next = folder->Enter(part, false);
        if (!next) {
            kind = WhyNotEntered(*folder, part);
            return nullptr;
        }
        folder = std::move(next);
    }
    if (leaf == "." || leaf == "..")
        return nullptr;
    return folder;
}

LookedSource SourceTree::Look(const std::string& inTree) const {
    LookedSource looked;
    std::string leaf;
    const std::shared_ptr<const HeldFolder> parent = Parent(inTree, leaf, looked.kind);
    return parent ? LookInFolder(parent->fd(), leaf) : looked;
}

OpenedSource SourceTree::Open(const std::string& inTree, SourceAccessTime accessTime) const {
    OpenedSource opened;
    std::string leaf;
    const std::shared_ptr<const HeldFolder> parent = Parent(inTree, leaf, opened.kind);
    if (!parent)
        return opened;
    return OpenLooked(parent->fd(), leaf.c_str(), O_NOFOLLOW, LookInFolder(parent->fd(), leaf), accessTime);
}

std::shared_ptr<const HeldFolder> SourceTree::Folder(const std::string& inTree) const {
    std::shared_ptr<const HeldFolder> folder = root_;
    for (const std::string& part : PathComponents(inTree)) {
        if (!folder)
            break;
        folder = folder->Enter(part, false);
    }
    return folder;
}
