// A folder held by its descriptor, and the names in it. Where another user or a mount can change
// what a path leads to (a shared, group-writable output tree), a path's text names a different
// folder from one moment to the next; a descriptor keeps naming the folder that was opened, and a
// sub-folder entered from it is never reached through a link.
#pragma once

#include <memory>
#include <string>

// The path of the entry `name` of the folder `folder`, as messages name it: the folder as given,
// '/', the name ("dest//name" when the folder ends in '/', which reads as one).
inline std::string PathInFolder(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

class HeldFolder {
public:
    // Opens the folder `path` names (links on the way followed: the user named it). Null, with
    // errno set, when that is no folder that can be opened.
    static std::shared_ptr<const HeldFolder> Open(const std::string& path);

    // The folder `name` (one component, neither "." nor "..") in this one, made first when it is
    // missing (0777 less the umask, as any new folder). Never through a link: a link, or anything
    // else that is no folder, gives null with errno ELOOP or ENOTDIR.
    std::shared_ptr<const HeldFolder> Enter(const std::string& name, bool create) const;

    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    int fd() const { return fd_; }
    // The path it was reached by, as text: what messages name.
    const std::string& path() const { return path_; }
    // The path of the entry `name` in it, as messages name it.
    std::string PathOf(const std::string& name) const { return PathInFolder(path_, name); }

private:
    HeldFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

// A name in a held folder: where a file is to be written. The folder stays open as long as the
// entry lives.
struct FolderEntry {
    std::shared_ptr<const HeldFolder> folder;
    std::string name;  // one component

    int folderFd() const { return folder->fd(); }
    std::string Path() const { return folder->PathOf(name); }
};
