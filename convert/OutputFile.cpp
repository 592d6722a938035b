// The JPEG file under a temporary name until it is complete.
#include "convert/OutputFile.h"

#include "convert/ConvertMessages.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void CannotCreate(const std::string& target) {
    throw EFCreateError(WithPath(kMessageCannotCreate, target));
}

// Whether a file may be put at `target`. An existing entry must be a file the user may write and
// that is not read-only: the replacement is a rename, for which the folder's permission alone would
// do, so a read-only file is refused here (also for the superuser, whom permissions never stop). A
// name that is too long or runs through a non-folder fails here too, before any work is done. The
// file is only looked at, never opened, so nothing watching it sees a change.
bool CanReplace(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(target.c_str(), W_OK) == 0;
}

// A short hidden name beside the target, random so that threads and processes writing into one
// folder do not meet; O_EXCL settles the rare clash all the same.
std::string TemporaryName(const std::string& folder, int attempt) {
    std::uint64_t nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce))
        nonce = (static_cast<std::uint64_t>(::getpid()) << 32 ^ reinterpret_cast<std::uintptr_t>(&nonce)) + attempt;
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(nonce));
    return folder + ".pictovert-" + suffix + ".tmp";
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (!CanReplace(target_))
        CannotCreate(target_);
    const std::string folder = ExtractFilePath(target_);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = TemporaryName(folder, attempt);
        // 0666 leaves the final permissions to the user's umask, as for any new file.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        CannotCreate(target_);
}

OutputFile::~OutputFile() {
    if (committed_)
        return;
    if (fd_ >= 0)
        ::close(fd_);
    ::unlink(temporary_.c_str());
}

void OutputFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw EWriteError(WithPath(kMessageCannotWrite, target_));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        CannotCreate(target_);
    committed_ = true;
}
