// The JPEG file under a temporary name until it is complete.
#include "convert/OutputFile.h"

#include "convert/ConvertMessages.h"
#include "convert/TemporaryNames.h"
#include "platform/Exceptions.h"
#include "platform/InFlightTemporaries.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void CannotCreate(const std::string& target) {
    throw EFCreateError(WithPath(kMessageCannotCreate, target));
}

// Whether a file may be put in the place of `existing`. It must be a file the user may write and
// that is not read-only: the replacement is a rename, for which the folder's permission alone
// would do, so a read-only file is refused here (also for the superuser, whom permissions never
// stop). The file is only looked at, never opened, so nothing watching it sees a change.
bool CanReplace(const std::string& target, const struct stat& existing) {
    return S_ISREG(existing.st_mode) && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(target.c_str(), W_OK) == 0;
}

}  // namespace

OutputFile::OutputFile(std::string target, const FileIdentity& source, TargetCheck check)
    : target_(std::move(target)), source_(source) {
    if (check == TargetCheck::Later) {
        RemoveStaleTemporariesNowAndThen(ExtractFilePath(target_));
        OpenTemporary();
        return;
    }
    struct stat existing {};
    const bool replacing = ::stat(target_.c_str(), &existing) == 0;
    replacing_ = replacing;
    // A name that is too long or runs through a non-folder fails here too, before any work.
    if (!replacing && errno != ENOENT)
        CannotCreate(target_);
    if (replacing && FileIdentity{existing.st_dev, existing.st_ino} == source)
        throw EFCreateError(WithPath(kMessageSameAsSource, target_));
    if (replacing && !CanReplace(target_, existing))
        CannotCreate(target_);

    RemoveStaleTemporariesNowAndThen(ExtractFilePath(target_));
    OpenTemporary();
    if (replacing)
        TakeOverPermissions(existing);
}

void OutputFile::OpenTemporary() {
    const std::string folder = ExtractFilePath(target_);
    // Registered before any termination signal can end the program, or the file would stay behind.
    TemporaryCreation creation;
    if (!creation.permitted())
        CannotCreate(target_);  // the program is ending by a signal
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = NewTemporaryPath(folder);
        // 0666 leaves a new file's permissions to the user's umask, as for any new file.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
        // Held until this object goes, after the rename: a sweep never takes a file in flight.
        if (fd_ >= 0 && lock_.Place(fd_) == TemporaryLock::Placed::Swept) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0)
        CannotCreate(target_);
    creation.Remember(temporary_.c_str());
}

void OutputFile::TakeOverPermissions(const struct stat&) {
    // From the entry that is replaced, never through a link: a link in the destination is replaced
    // by a new file with a new file's owner and mode, whatever it points at (anyone who may write
    // in the folder could plant one to a file of another user, or to a set-user-ID program).
    struct stat replaced {};
    if (::lstat(target_.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode))
        return;
    struct stat made {};
    if (::fstat(fd_, &made) != 0)
        return;
    // Only the superuser may give the file to another user; anyone may give it one of their own
    // groups. What cannot be kept is not kept: the file is still replaced, as it would be by hand.
    if (made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid) {
        if (::fchown(fd_, replaced.st_uid, replaced.st_gid) != 0 && made.st_gid != replaced.st_gid)
            (void)::fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid);
    }
    // After the owner. A picture is no program and no shared folder: set-user-ID, set-group-ID and
    // sticky bits are never passed on.
    (void)::fchmod(fd_, replaced.st_mode & 0777);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
    if (committed_)
        return;
    committed_ = true;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Removed before it is unregistered: a signal in between removes it again, which is harmless.
    ::unlink(temporary_.c_str());
    ForgetTemporary(temporary_.c_str());
}

void OutputFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    // The data of a replacement reaches the disk before the name does: otherwise a power cut soon
    // after the rename can leave the target empty, the earlier file gone and the new one never
    // written. A new name loses nothing that was there; its sync is the batch's, once, at the end.
    const bool synced = !replacing_ || ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced)
        throw EWriteError(WithPath(kMessageCannotWrite, target_));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        CannotCreate(target_);
    committed_ = true;
    // Only now: a termination signal before this still finds the name (already gone, which harms
    // nothing) rather than missing a file that is still there.
    ForgetTemporary(temporary_.c_str());
}

void OutputFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw EWriteError(WithPath(kMessageCannotWrite, target_));
}

PlacementResult OutputFile::Place(const std::string& target, const PlacementRules& rules) noexcept {
    const auto refuse = [&](const char* format) {
        Discard();
        return PlacementResult{Placement::Refused, WithPath(format, target)};
    };
    if (committed_ || fd_ >= 0)
        return refuse(kMessageCannotCreate);  // placed already, or not closed
    // From now on the file is the one of this name (the replaced file's metadata is read from it).
    target_ = target;
    try {
        // Nothing there is replaced: the rename alone decides, at the moment it happens, so a name
        // taken since anyone looked (another run into the folder, a file saved meanwhile) is kept.
        if (rules.keepExisting)
            return Rename(target, false, true);
        struct stat existing {};
        const bool replacing = ::stat(target.c_str(), &existing) == 0;
        if (!replacing && errno != ENOENT)
            return refuse(kMessageCannotCreate);
        if (replacing) {
            const FileIdentity there{existing.st_dev, existing.st_ino};
            if (there == source_ || (rules.isProtected && rules.isProtected(there)))
                return refuse(kMessageSameAsSource);
            if (!CanReplace(target, existing))
                return refuse(kMessageCannotCreate);
            // The replaced file's owner and mode pass on, and the data reaches the disk before the
            // name does (see Commit).
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
            if (fd_ < 0)
                return refuse(kMessageCannotWrite);
            TakeOverPermissions(existing);
            const bool synced = ::fsync(fd_) == 0;
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0 || !synced)
                return refuse(kMessageCannotWrite);
        }
        return Rename(target, replacing, rules.keepExisting);
    } catch (...) {
        return refuse(kMessageCannotCreate);
    }
}

PlacementResult OutputFile::Rename(const std::string& target, bool replacing, bool keepExisting) {
    const char* from = temporary_.c_str();
    if (keepExisting) {
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) {
                Discard();
                return {Placement::KeptExisting, {}};
            }
            // File systems without that kind of rename: a new link never replaces a name.
            if (errno != EINVAL && errno != ENOSYS) {
                Discard();
                return {Placement::Refused, WithPath(kMessageCannotCreate, target)};
            }
            if (::link(from, target.c_str()) != 0) {
                const bool taken = errno == EEXIST;
                Discard();
                if (taken)
                    return {Placement::KeptExisting, {}};
                return {Placement::Refused, WithPath(kMessageCannotCreate, target)};
            }
            ::unlink(from);
        }
    } else if (::rename(from, target.c_str()) != 0) {
        Discard();
        return {Placement::Refused, WithPath(kMessageCannotCreate, target)};
    }
    committed_ = true;
    ForgetTemporary(from);
    return {replacing ? Placement::Replaced : Placement::New, {}};
}
