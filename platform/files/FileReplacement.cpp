// The replacement of a file on disk: temporaries, their names and sweep, the rename, the syncs.
#include "platform/files/FileReplacement.h"

#include "platform/files/AccessLimit.h"
#include "platform/files/InFlightTemporaries.h"
#include "platform/files/TemporaryLock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kHiddenPrefix = ".pictovert-";
constexpr std::string_view kHiddenSuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;
constexpr std::string_view kBesideInfix = ".tmp";

// A folder is swept again only after this long; a killed process's leftover waits at most this
// long for a writer in this process to notice it.
constexpr std::chrono::seconds kSweepInterval{10};

bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsHiddenName(std::string_view name) {
    if (!name.starts_with(kHiddenPrefix) || !name.ends_with(kHiddenSuffix))
        return false;
    name.remove_prefix(kHiddenPrefix.size());
    name.remove_suffix(kHiddenSuffix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || name.size() - dash - 1 != kRandomDigits)
        return false;
    if (!AllDigits(name.substr(0, dash)))
        return false;
    for (char c : name.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool IsBesideName(std::string_view name, std::string_view fileName) {
    if (!name.starts_with(fileName) || !name.substr(fileName.size()).starts_with(kBesideInfix))
        return false;
    name.remove_prefix(fileName.size() + kBesideInfix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9)
        return false;
    return AllDigits(name.substr(0, dash)) && AllDigits(name.substr(dash + 1));
}

std::uint64_t RandomNonce() {
    std::uint64_t nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce)) {
        // No entropy yet (early boot): the clock and an address still differ between calls, and
        // the creation's O_EXCL settles any clash.
        nonce = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                reinterpret_cast<std::uintptr_t>(&nonce);
    }
    return nonce;
}

struct SweptFolder {
    dev_t device;
    ino_t inode;
    std::string naming;
    std::chrono::steady_clock::time_point when;
};

// Whether the entry `name` of the folder open at `folderFd` is the file open at `fd`, looked at
// without following a link or opening anything: in a folder others may write in, a name can be
// taken over at any moment (the file renamed away, a FIFO or a link put in its place).
bool NameLeadsTo(int folderFd, const char* name, int fd) {
    struct stat made {};
    struct stat there {};
    return ::fstat(fd, &made) == 0 && ::fstatat(folderFd, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           there.st_dev == made.st_dev && there.st_ino == made.st_ino;
}

// Removes `name` when it still is the file open as `fd` (and not one made there since).
void RemoveIfStillThere(int folderFd, const std::string& name, int fd) {
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_nlink > 0 && NameLeadsTo(folderFd, name.c_str(), fd))
        ::unlinkat(folderFd, name.c_str(), 0);
}

}  // namespace

std::string TemporaryNaming::NewPath(const std::string& folder) const {
    char name[64];
    if (fileName_.empty()) {
        std::snprintf(name, sizeof name, ".pictovert-%ld-%016llx.tmp", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(RandomNonce()));
        return folder + name;
    }
    static std::atomic<unsigned> serial{0};
    std::snprintf(name, sizeof name, "%ld-%u", static_cast<long>(::getpid()), serial++);
    return folder + fileName_ + std::string(kBesideInfix) + name;
}

bool TemporaryNaming::Matches(std::string_view name) const {
    return fileName_.empty() ? IsHiddenName(name) : IsBesideName(name, fileName_);
}

void RemoveStaleTemporaries(int folderFd, const TemporaryNaming& naming) {
    // A descriptor of its own: closedir closes the one it reads through.
    const int readFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readFd < 0)
        return;
    DIR* dir = ::fdopendir(readFd);
    if (dir == nullptr) {
        ::close(readFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (naming.Matches(entry->d_name))
            RemoveIfStale(folderFd, entry->d_name);
    }
    ::closedir(dir);
}

void RemoveStaleTemporaries(const std::string& folder, const TemporaryNaming& naming) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    RemoveStaleTemporaries(fd, naming);
    ::close(fd);
}

void RemoveStaleTemporariesNowAndThen(int folderFd, const TemporaryNaming& naming) {
    static std::mutex mutex;
    static std::vector<SweptFolder> swept;

    struct stat info {};
    if (::fstat(folderFd, &info) != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        SweptFolder* known = nullptr;
        for (SweptFolder& s : swept)
            if (s.device == info.st_dev && s.inode == info.st_ino && s.naming == naming.fileName())
                known = &s;
        if (known && now - known->when < kSweepInterval)
            return;
        if (known)
            known->when = now;
        else
            swept.push_back({info.st_dev, info.st_ino, naming.fileName(), now});
    }
    RemoveStaleTemporaries(folderFd, naming);
}

bool MayBeReplaced(int folderFd, const std::string& name, const struct stat& existing) {
    return S_ISREG(existing.st_mode) && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::faccessat(folderFd, name.c_str(), W_OK, 0) == 0;
}

bool MayBeReplaced(const std::string& path, const struct stat& existing) {
    return MayBeReplaced(AT_FDCWD, path, existing);
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

bool ReplacementFile::Create(const std::string& folder, const TemporaryNaming& naming) {
    return Create(AT_FDCWD, folder, naming);
}

bool ReplacementFile::Create(int folderFd, const TemporaryNaming& naming) {
    return Create(folderFd, "", naming);
}

bool ReplacementFile::Create(int folderFd, const std::string& folder, const TemporaryNaming& naming) {
    Discard();
    // Registered before any termination signal can end the program, or the file would stay behind.
    TemporaryCreation creation;
    if (!creation.permitted())
        return false;
    folderFd_ = folderFd;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        name_ = naming.NewPath(folder);
        fd_ = ::openat(folderFd_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
        // Held until this object goes, after the rename: a sweep never takes a file in flight.
        if (fd_ >= 0 && lock_.Place(fd_) == TemporaryLock::Placed::Swept) {
            // A sweep had it locked for a moment: one that found it young has left it there, so
            // the file made here goes before another name is tried.
            RemoveIfStillThere(folderFd_, name_, fd_);
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0)
        return false;
    creation.Remember(folderFd_, name_.c_str(), fd_);
    finished_ = false;
    return true;
}

bool ReplacementFile::Reopen() {
    if (finished_ || fd_ >= 0 || kept_ < 0)
        return false;
    fd_ = ::fcntl(kept_, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

int ReplacementFile::Held() const {
    return fd_ >= 0 ? fd_ : kept_;
}

bool ReplacementFile::StillNamed() const {
    const int fd = Held();
    return fd >= 0 && NameLeadsTo(folderFd_, name_.c_str(), fd);
}

bool ReplacementFile::TakeOverOwnerAndMode(const std::string& target) {
    struct stat replaced {};
    if (::fstatat(folderFd_, target.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(replaced.st_mode))
        return true;
    struct stat made {};
    if (::fstat(fd_, &made) != 0)
        return false;
    // Only root may give a file away; a user may still give it the old file's group when that is
    // one of the user's groups.
    if ((made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid) &&
        ::fchown(fd_, replaced.st_uid, replaced.st_gid) != 0 && made.st_gid != replaced.st_gid &&
        ::fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // Neither was this user's to give: the file keeps the user's own group, as a copy would.
    }
    // After the owner, which a change of owner may clear the set-id bits of.
    tookOver_ = true;
    if (::fchmod(fd_, replaced.st_mode & 0777) != 0)
        return false;
    return !limited_ || LimitAccess(fd_, accessLimit_, true);
}

void ReplacementFile::LimitAccessTo(const struct stat& source) {
    limited_ = true;
    accessLimit_ = source;
    if (fd_ >= 0)
        (void)LimitAccess(fd_, accessLimit_, tookOver_);
}

bool ReplacementFile::Sync() {
    return ::fsync(fd_) == 0;
}

bool ReplacementFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd < 0)
        return true;
    if (!finished_ && kept_ < 0) {
        // The finished file stays open on a descriptor of its own until it is renamed or removed:
        // its name is only ever compared with it, never opened again. The close still reports a
        // write the file system lost (NFS flushes on every close).
        kept_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (kept_ < 0) {
            // No descriptor to spare: the file fails, and the one it has is kept for its removal.
            kept_ = fd;
            return false;
        }
    }
    return ::close(fd) == 0;
}

void ReplacementFile::CloseAll() {
    for (int* fd : {&fd_, &kept_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void ReplacementFile::Discard() {
    if (!finished_) {
        finished_ = true;
        // Removed before it is unregistered: a signal in between removes it again, which is
        // harmless. Only while the name still is the file made here: one someone else put under
        // it since is theirs, and stays.
        if (const int fd = Held(); fd >= 0)
            RemoveIfStillThere(folderFd_, name_, fd);
        ForgetTemporary(name_.c_str());
    }
    CloseAll();
}

void ReplacementFile::Placed() {
    finished_ = true;
    // Only now: a termination signal before this still finds the name (already gone, which harms
    // nothing) rather than missing a file that is still there.
    ForgetTemporary(name_.c_str());
    CloseAll();
}

Renamed ReplacementFile::Settle(const std::string& target, bool linked) {
    if (NameLeadsTo(folderFd_, target.c_str(), Held())) {
        if (linked)
            RemoveIfStillThere(folderFd_, name_, Held());
        Placed();
        return Renamed::Done;
    }
    // The temporary's name was taken over between the look and the rename: what was put under
    // `target` is someone else's and goes back to the name it had. A link made here is only
    // taken away again while both names still are one file, so no other file loses a name.
    const char* put = target.c_str();
    if (!linked) {
        (void)::renameat2(folderFd_, put, folderFd_, name_.c_str(), RENAME_NOREPLACE);
    } else {
        struct stat there {};
        struct stat from {};
        if (::fstatat(folderFd_, put, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstatat(folderFd_, name_.c_str(), &from, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == from.st_dev &&
            there.st_ino == from.st_ino)
            ::unlinkat(folderFd_, put, 0);
    }
    Discard();
    return Renamed::Failed;
}

Renamed ReplacementFile::RenameOver(const std::string& target) {
    if (finished_ || !StillNamed() || ::renameat(folderFd_, name_.c_str(), folderFd_, target.c_str()) != 0) {
        Discard();
        return Renamed::Failed;
    }
    return Settle(target, false);
}

Renamed ReplacementFile::RenameBeside(const std::string& target) {
    if (finished_ || !StillNamed()) {
        Discard();
        return Renamed::Failed;
    }
    const char* from = name_.c_str();
    if (::renameat2(folderFd_, from, folderFd_, target.c_str(), RENAME_NOREPLACE) == 0)
        return Settle(target, false);
    // File systems without that kind of rename (EINVAL; ENOSYS on old kernels): a new link never
    // replaces a name either.
    bool unsupported = errno == EINVAL || errno == ENOSYS;
    if (unsupported) {
        if (::linkat(folderFd_, from, folderFd_, target.c_str(), 0) == 0)
            return Settle(target, true);
        // No hard links there either (EPERM from FAT and exFAT, EOPNOTSUPP, ENOSYS).
        unsupported = errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
        if (unsupported)
            return RenameOverClaim(target);
    }
    const bool taken = errno == EEXIST;
    Discard();
    return taken ? Renamed::Taken : Renamed::Failed;
}

Renamed ReplacementFile::RenameOverClaim(const std::string& target) {
    int claim = -1;
    {
        // The claim is registered like a temporary while it is empty: an interrupted program
        // leaves no empty file under a picture's name (one interrupted right after the rename
        // below leaves the picture it had just placed, the name no longer being the claim).
        TemporaryCreation creation;
        if (creation.permitted())
            claim = ::openat(folderFd_, target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                             0666);
        if (claim >= 0)
            creation.Remember(folderFd_, target.c_str(), claim);
    }
    if (claim < 0) {
        const bool taken = errno == EEXIST;
        Discard();
        return taken ? Renamed::Taken : Renamed::Failed;
    }
    struct stat claimed {};
    const bool known = ::fstat(claim, &claimed) == 0;
    ::close(claim);
    if (known && StillNamed() && ::renameat(folderFd_, name_.c_str(), folderFd_, target.c_str()) == 0) {
        ForgetTemporary(target.c_str());
        return Settle(target, false);
    }
    // The claim goes again, if the name still is the empty file made here.
    struct stat there {};
    if (known && ::fstatat(folderFd_, target.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == claimed.st_dev && there.st_ino == claimed.st_ino && there.st_size == 0)
        ::unlinkat(folderFd_, target.c_str(), 0);
    ForgetTemporary(target.c_str());
    Discard();
    return Renamed::Failed;
}

void SyncFolder(int folderFd, FolderSync what) {
    if (what == FolderSync::NamesAndNewFiles)
        (void)::syncfs(folderFd);
    else
        (void)::fsync(folderFd);
}

void SyncFolder(const std::string& folder, FolderSync what) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    SyncFolder(fd, what);
    ::close(fd);
}
