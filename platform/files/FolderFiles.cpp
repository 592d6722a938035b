// Listing one folder's files with openat/fdopendir/fstatat.
#include "platform/files/FolderFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the folder open at `fd`, which it closes.
std::optional<std::vector<std::string>> ListFiles(int fd, bool followLinks,
                                                  const std::function<bool(std::string_view name)>& wanted) {
    // A failed open in either caller arrives here as a negative descriptor, so neither checks it
    // itself.
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);  // owns fd from here on
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It
    // must be 0 before each call, since wanted or a failed fstatat may have set it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || entry->d_type == DT_DIR || !wanted(name)) {
            errno = 0;
            continue;
        }
        bool isFile = entry->d_type == DT_REG;
        // With followLinks false, a DT_LNK entry skips this and stays refused. DT_UNKNOWN is
        // looked at either way.
        if (entry->d_type == DT_UNKNOWN || (entry->d_type == DT_LNK && followLinks)) {
            struct stat info {};
            // A failed look, as on a dangling link, drops this one name and not the listing.
            isFile = ::fstatat(fd, entry->d_name, &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISREG(info.st_mode);
        }
        if (isFile)
            names.emplace_back(name);
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    const bool readToEnd = errno == 0;
    ::closedir(dir);
    if (!readToEnd)
        return std::nullopt;
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> FolderFiles(const std::string& folder,
                                                    const std::function<bool(std::string_view name)>& wanted) {
    return ListFiles(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true, wanted);
}

std::optional<std::vector<std::string>> FolderFilesNoLinks(int folderFd,
                                                           const std::function<bool(std::string_view name)>& wanted) {
    // Opening "." anew gives a descriptor with its own read position, so closedir leaves folderFd
    // open and unmoved.
    return ListFiles(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), false, wanted);
}
