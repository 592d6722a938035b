// The permission bits of an output against its source's.
#include "platform/files/AccessLimit.h"

#include <unistd.h>

namespace {

constexpr mode_t kOwnerBits = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupBits = S_IRGRP | S_IWGRP;
constexpr mode_t kOtherBits = S_IROTH | S_IWOTH;

}  // namespace

mode_t NewFileMode(mode_t made, const struct stat& source) {
    return (made & ((source.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) | S_IWUSR)) | S_IRUSR | S_IWUSR;
}

bool OwnerMayRead(uid_t owner, const struct stat& source) {
    // The writer has just read it; the superuser reads anything.
    return owner == 0 || owner == ::geteuid() || (source.st_mode & S_IROTH) ||
           (owner == source.st_uid && (source.st_mode & S_IRUSR));
}

mode_t NarrowedMode(mode_t kept, uid_t owner, gid_t group, const struct stat& source) {
    mode_t mode = kept & 0777;
    if (!OwnerMayRead(owner, source))
        mode &= ~kOwnerBits;
    const bool groupMayRead = (source.st_mode & S_IROTH) || (group == source.st_gid && (source.st_mode & S_IRGRP));
    if (!groupMayRead)
        mode &= ~kGroupBits;
    if (!(source.st_mode & S_IROTH))
        mode &= ~kOtherBits;
    return mode;
}

bool LimitAccess(int fd, const struct stat& source, bool replacing) {
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return false;
    if (!replacing)
        return ::fchmod(fd, NewFileMode(made.st_mode & 0777, source)) == 0;
    // A replaced file given to an owner who may not read the source stays the writer's, as a new
    // file would be: keeping it would hand the picture to that owner whatever the mode says.
    const uid_t writer = ::geteuid();
    if (!OwnerMayRead(made.st_uid, source) && ::fchown(fd, writer, static_cast<gid_t>(-1)) == 0)
        made.st_uid = writer;
    return ::fchmod(fd, NarrowedMode(made.st_mode, made.st_uid, made.st_gid, source)) == 0;
}
