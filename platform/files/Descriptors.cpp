// Closed standard descriptors are filled with /dev/null; whole writes; the descriptor limit.
#include "platform/files/Descriptors.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

void OpenNullOnClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open returns the lowest free number, which is this one: the lower ones are open by now.
        const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void RaiseDescriptorLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::size_t FreeDescriptors() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // Counted in /proc, which lists exactly the open ones; the reading's own descriptor is one of
    // them, and is free again afterwards.
    std::size_t open = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir))
            open += entry->d_name[0] != '.';
        ::closedir(dir);
        open -= open > 0;
    } else {
        // No /proc: every number up to the highest is taken as open, which errs on the safe side.
        for (int fd = 0; fd < 65536 && rlim_t(fd) < limit.rlim_cur; ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                open = std::size_t(fd) + 1;
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return std::size_t(1) << 20;
    return limit.rlim_cur > open ? std::size_t(limit.rlim_cur - open) : 0;
}
