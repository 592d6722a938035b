// Temporary names with the writer's process id, and the sweep of dead writers' leftovers.
#include "convert/TemporaryNames.h"

#include <cerrno>
#include <chrono>
#include <csignal>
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

// The writer's process id in a name of the temporary form, or 0 for any other name.
pid_t WriterOf(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return 0;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || name.size() - dash - 1 != kRandomDigits)
        return 0;
    long long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : name.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

bool IsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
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
        const pid_t writer = WriterOf(entry->d_name);
        if (writer != 0 && IsGone(writer))
            ::unlinkat(dirFd, entry->d_name, 0);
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
