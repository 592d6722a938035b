// Reading a --files-from list name by name.
#include "cli/FileList.h"

#include "cli/CliTexts.h"
#include "cli/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReadSize = 65536;

}  // namespace

FileList::FileList(const std::string& list, bool nullSeparated, int standardInput, Language language)
    : list_(list), language_(language), separator_(nullSeparated ? '\0' : '\n') {
    if (list == "-") {
        fd_ = standardInput;
        return;
    }
    fd_ = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw EUsageError(Filled(kTextListUnreadable.In(language), {list, SystemErrorText(errno, language)}));
    ownsFd_ = true;
    // A folder opens, and fails only at the first read: said now, as for a list that is not there.
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd_);
        throw EUsageError(Filled(kTextListUnreadable.In(language), {list, SystemErrorText(EISDIR, language)}));
    }
}

FileList::~FileList() {
    if (ownsFd_)
        ::close(fd_);
}

std::optional<std::string> FileList::Stop(const Text& fault, const std::string& detail) {
    fault_ = Filled(fault.In(language_), {list_, detail});
    stopped_ = true;
    buffer_.clear();
    taken_ = 0;
    return std::nullopt;
}

// Reads the next piece of the list; false at its end or at a read error (fault_ set).
bool FileList::Fill() {
    buffer_.erase(0, taken_);
    taken_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kReadSize);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + had, kReadSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            buffer_.resize(had);
            Stop(kTextListUnreadable, SystemErrorText(error, language_));
            return false;
        }
        buffer_.resize(had + std::size_t(got));
        // No file name holds a NUL: in a list of lines one means the list was written for -0, and
        // taken as it stands the system would read each such line as only its part before it.
        if (separator_ != '\0' && std::memchr(buffer_.data() + had, '\0', std::size_t(got))) {
            Stop(kTextListHoldsNul);
            return false;
        }
        if (got == 0)
            ended_ = true;
        return got > 0;
    }
}

std::optional<std::string> FileList::Next() {
    for (;;) {
        if (stopped_)
            return std::nullopt;
        const std::size_t end = buffer_.find(separator_, taken_);
        if (end == std::string::npos) {
            if (buffer_.size() - taken_ > kLongestListedName)
                return Stop(kTextListNameTooLong, std::to_string(kLongestListedName));
            if (!ended_ && Fill())
                continue;
            if (stopped_)
                return std::nullopt;
            // The end of the list: the last name need not be ended.
            if (taken_ == buffer_.size())
                return std::nullopt;
        }
        const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
        if (stop - taken_ > kLongestListedName)
            return Stop(kTextListNameTooLong, std::to_string(kLongestListedName));
        std::string name(buffer_, taken_, stop - taken_);
        taken_ = stop == buffer_.size() ? stop : stop + 1;
        if (name.empty()) {
            if (++emptyInARow_ >= kMostEmptyNamesInARow)
                return Stop(kTextListOnlyEmptyNames, std::to_string(kMostEmptyNamesInARow));
            continue;
        }
        emptyInARow_ = 0;
        ++namesRead_;
        return name;
    }
}

void DrainPipe(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return;
    std::string buffer(kReadSize, '\0');
    for (std::size_t drained = 0; drained < kMostDrained;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        drained += std::size_t(got);
    }
}
