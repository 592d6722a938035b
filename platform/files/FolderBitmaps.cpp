// Walks a folder tree for bitmaps with opendir/readdir; the entry type that readdir reports spares
// a stat for every plain file, which keeps tens of thousands of files quick.
#include "platform/files/FolderBitmaps.h"

#include "platform/files/Paths.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace {

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator<(const FolderIdentity& other) const {
        return std::tie(device, inode) < std::tie(other.device, other.inode);
    }
};

class Walk {
public:
    explicit Walk(FolderLinks links) : links_(links) {}

    FolderBitmaps result;

    void Folder(const std::string& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            // A folder that vanished meanwhile is passed over; one that is there but cannot be
            // reached by its name (nested deeper than the longest path the system takes) is said.
            if (errno != ENOENT)
                result.unreadable.push_back(path);
            return;
        }
        if (!S_ISDIR(info.st_mode))
            return;
        if (!entered_.insert({info.st_dev, info.st_ino}).second)
            return;
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            result.unreadable.push_back(path);
            return;
        }
        const std::string prefix = path.empty() || path.back() != '/' ? path + "/" : path;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.empty() || name.front() == '.')
                continue;
            switch (Kind(prefix + name, entry->d_type)) {
            case EntryKind::File:
                if (HasBitmapName(name))
                    files.push_back(name);
                break;
            case EntryKind::Folder: folders.push_back(name); break;
            case EntryKind::Other: break;
            }
        }
        ::closedir(dir);

        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        for (const std::string& name : files)
            result.files.push_back(prefix + name);
        for (const std::string& name : folders)
            Folder(prefix + name);
    }

private:
    enum class EntryKind { File, Folder, Other };

    // What an entry is, a link taken as what it leads to; a dangling link, a device or a pipe is
    // none of ours, and neither is a link to a folder when such links are not followed.
    EntryKind Kind(const std::string& path, unsigned char type) const {
        if (type == DT_REG)
            return EntryKind::File;
        if (type == DT_DIR)
            return EntryKind::Folder;
        if (type != DT_LNK && type != DT_UNKNOWN)
            return EntryKind::Other;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return EntryKind::Other;
        const bool link = S_ISLNK(info.st_mode);
        if (link && ::stat(path.c_str(), &info) != 0)
            return EntryKind::Other;
        if (S_ISDIR(info.st_mode))
            return link && links_ == FolderLinks::NotFollowed ? EntryKind::Other : EntryKind::Folder;
        return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
    }

    FolderLinks links_;
    std::set<FolderIdentity> entered_;
};

}  // namespace

bool HasBitmapName(const std::string& path) {
    return HoldsBitmapExtension(ExtractFileName(path));
}

FolderBitmaps FindFolderBitmaps(const std::string& folder, FolderLinks links) {
    Walk walk(links);
    walk.Folder(folder);
    return std::move(walk.result);
}
