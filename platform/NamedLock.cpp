// NamedLock: lock files held with flock, which the kernel releases when the holder's last
// descriptor closes, so a crashed or killed holder never leaves its name claimed.
#include "platform/NamedLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// An absolute folder from the environment, or empty.
std::string FolderFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/')
        return {};
    return value;
}

// Makes `folder` if needed and answers whether it is a real folder that only this user can use.
// Anything else (a link, someone else's folder, a folder others may write to) is refused: its
// owner could take our names or swap the lock files under us.
bool PrivateFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The user's cache folder, or empty when neither $XDG_CACHE_HOME nor $HOME names one.
std::string CacheFolder() {
    std::string folder = FolderFromEnvironment("XDG_CACHE_HOME");
    if (!folder.empty())
        return folder;
    folder = FolderFromEnvironment("HOME");
    return folder.empty() ? folder : folder + "/.cache";
}

// Makes every missing folder on the way to `folder`, each one private as it is made.
void MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0700);
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

bool KeptAsIs(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_';
}

}  // namespace

std::string NamedLock::DefaultFolder() {
    std::string folder = FolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!folder.empty()) {
        folder += "/pictovert-locks";
    } else {
        std::string temp = FolderFromEnvironment("TMPDIR");
        if (temp.empty())
            temp = "/tmp";
        folder = temp + "/pictovert-locks-" + std::to_string(geteuid());
    }
    if (PrivateFolder(folder))
        return folder;

    const std::string cache = CacheFolder();
    if (cache.empty())
        return {};
    folder = cache + "/pictovert/locks-" + EscapedName(HostName());
    MakeFolders(folder);
    return PrivateFolder(folder) ? folder : std::string();
}

std::string NamedLock::FileName(std::string_view name) { return EscapedName(name) + ".lock"; }

std::string NamedLock::EscapedName(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string file;
    for (unsigned char byte : name) {
        if (KeptAsIs(byte)) {
            file += char(byte);
        } else {
            file += '%';
            file += hex[byte >> 4];
            file += hex[byte & 15];
        }
    }
    return file;
}

NamedLock NamedLock::Claim(std::string_view name) {
    // Checked first so that an unnamed claim needs no folder at all.
    if (name.empty())
        return ClaimIn(std::string(), name);
    const std::string folder = DefaultFolder();
    if (folder.empty())
        return NamedLock(Outcome::Unavailable, -1);
    return ClaimIn(folder, name);
}

NamedLock NamedLock::ClaimIn(const std::string& folder, std::string_view name) {
    // A nameless claim is like an unnamed mutex: nobody else can ask for it, so it always succeeds
    // and binds no one.
    if (name.empty())
        return NamedLock(Outcome::Claimed, -1);

    const std::string path = folder + "/" + FileName(name);
    // Not inherited by programs we start: they must not keep our name claimed after we end.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return NamedLock(Outcome::Unavailable, -1, folder);
    // The test and the claim are this one call: of two processes racing here, exactly one wins.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        close(fd);
        return NamedLock(taken ? Outcome::HeldElsewhere : Outcome::Unavailable, -1, folder);
    }
    return NamedLock(Outcome::Claimed, fd, folder);
}

NamedLock::NamedLock(NamedLock&& other) noexcept
    : outcome_(other.outcome_), fd_(std::exchange(other.fd_, -1)), folder_(std::move(other.folder_)) {}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        outcome_ = other.outcome_;
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::move(other.folder_);
    }
    return *this;
}

NamedLock::~NamedLock() {
    // The lock file stays: removing it would let a newcomer lock a fresh file while a late
    // starter still holds the old one open, and both would run.
    if (fd_ >= 0)
        close(fd_);
}

void NamedLock::KeepUntilExit() {
    // The descriptor is deliberately never closed; process exit closes it and ends the claim.
    fd_ = -1;
}
