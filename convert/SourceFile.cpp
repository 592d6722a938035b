// The source bitmap file with bounded reads.
#include "convert/SourceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SourceFile::SourceFile(const SourceName& source, AccessTime accessTime) noexcept {
    try {
        const OpenedSource opened =
            source.Open(accessTime == AccessTime::Keep ? SourceAccessTime::Keep : SourceAccessTime::Update);
        fd_ = opened.fd;
        kind_ = opened.kind;
        status_ = opened.info;
    } catch (...) {
        return;  // no memory for the walk through a tree's folders: not opened
    }
    if (fd_ < 0)
        return;
    size_ = static_cast<std::uint64_t>(status_.st_size);
    identity_ = {status_.st_dev, status_.st_ino};
    times_[0] = status_.st_atim;
    times_[1] = status_.st_mtim;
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
