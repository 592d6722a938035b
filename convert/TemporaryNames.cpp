// Temporary names, and the sweep of the leftovers of writers that are gone.
#include "convert/TemporaryNames.h"

#include "platform/TemporaryLock.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <mutex>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kPrefix = ".pictovert-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;

// A folder is swept again only after this long; a killed process's leftover waits at most this
// long for a writer in this process to notice it.
constexpr std::chrono::seconds kSweepInterval{10};

// Whether `name` has the temporary form. The process id in it says which process wrote it, for
// the curious; it decides nothing, since the same number names another process in another pid
// namespace or on another host.
bool IsTemporaryName(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || name.size() - dash - 1 != kRandomDigits)
        return false;
    for (char c : name.substr(0, dash))
        if (c < '0' || c > '9')
            return false;
    for (char c : name.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

struct SweptFolder {
    dev_t device;
    ino_t inode;
    std::chrono::steady_clock::time_point when;
};

}  // namespace

std::string NewTemporaryPath(const std::string& folder) {
    std::uint64_t nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce)) {
        // No entropy yet (early boot): the clock and an address still differ between calls, and
        // the caller's O_EXCL settles any clash.
        nonce = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                reinterpret_cast<std::uintptr_t>(&nonce);
    }
    char name[64];
    std::snprintf(name, sizeof name, ".pictovert-%ld-%016llx.tmp", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(nonce));
    return folder + name;
}

void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryName(entry->d_name))
            RemoveIfUnlocked(dirFd, entry->d_name);
    }
    ::closedir(dir);
}

void RemoveStaleTemporariesNowAndThen(const std::string& folder) {
    static std::mutex mutex;
    static std::vector<SweptFolder> swept;

    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        SweptFolder* known = nullptr;
        for (SweptFolder& s : swept)
            if (s.device == info.st_dev && s.inode == info.st_ino)
                known = &s;
        if (known && now - known->when < kSweepInterval)
            return;
        if (known)
            known->when = now;
        else
            swept.push_back({info.st_dev, info.st_ino, now});
    }
    RemoveStaleTemporaries(folder);
}
