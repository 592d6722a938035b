// The source bitmap file with bounded reads.
#include "convert/SourceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SourceFile::SourceFile(const std::string& path, AccessTime accessTime) noexcept {
    // O_NONBLOCK only keeps a pipe from stalling the open; it is refused right after.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    fd_ = -1;
    if (accessTime == AccessTime::Keep)
        fd_ = ::open(path.c_str(), kFlags | O_NOATIME);
    if (fd_ < 0 && (accessTime == AccessTime::Update || errno == EPERM))
        fd_ = ::open(path.c_str(), kFlags);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    identity_ = {info.st_dev, info.st_ino};
    times_[0] = info.st_atim;
    times_[1] = info.st_mtim;
}

SourceFile::~SourceFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

long long SourceFile::ReadAt(std::uint64_t offset, std::size_t count, std::uint8_t* into) const noexcept {
    if (offset >= size_)
        return 0;
    if (count > size_ - offset)
        count = static_cast<std::size_t>(size_ - offset);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;  // the file shrank under us: what is missing counts as cut short
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}
