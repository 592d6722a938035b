// Who may read a file made from another: never anyone the other does not let read it. A root run
// over someone's private pictures must not publish them in JPEG form.
#pragma once

#include <sys/stat.h>

// The permission bits of a new file made from `source`, given the bits `made` it was created with
// (0666 less the umask, or what a folder's default ACL gave): the source's read bits, as cp gives
// a copy, less what creation took away; its owner may always write it, so a later run can replace
// it.
mode_t NewFileMode(mode_t made, const struct stat& source);

// The mode `kept` of a replaced file, whose owner and group are `owner` and `group`, narrowed to
// the readers of `source`: each class (owner, group, others) that could not read the source loses
// its read and write bits. Classes are judged by the source's bits and its owner and group only:
// the kept owner reads the source when it is the source's owner and the source lets its owner
// read, or the source lets everyone read (the superuser, and the writer who has just read it, read
// anything); the kept group likewise with the source's group.
mode_t NarrowedMode(mode_t kept, uid_t owner, gid_t group, const struct stat& source);

// Whether `owner` may read `source` by the rule above.
bool OwnerMayRead(uid_t owner, const struct stat& source);

// Applies the rules to the open file `fd`: NewFileMode when `replacing` is false; otherwise the
// file keeps the owner it took over only when that owner may read the source (else it goes back
// to the writer, as a new file's owner), then NarrowedMode. False when the mode could not be set.
bool LimitAccess(int fd, const struct stat& source, bool replacing);
