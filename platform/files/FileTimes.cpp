// The modification time read back after it was set.
#include "platform/files/FileTimes.h"

#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

// FUSE's magic number as fstatfs reports it (linux/magic.h).
constexpr long kFuseMagic = 0x65735546;
// FAT's and exFAT's span in local time, 1980-01-01 to 2107-12-31, with a day's margin for the
// time zone: the dates that every file system a FUSE driver brings holds.
constexpr time_t kFatFirst = 315532800 + 86400;
constexpr time_t kFatLast = 4354819199 - 86400;
// FAT keeps the modification time in steps of two seconds.
constexpr time_t kCoarsestStep = 2;

}  // namespace

bool ModificationTimeHeld(int fd, const timespec wanted[2]) {
    const timespec& modified = wanted[1];
    struct stat held {};
    if (::fstat(fd, &held) != 0)
        return true;  // nothing known against it
    const time_t difference = held.st_mtim.tv_sec > modified.tv_sec ? held.st_mtim.tv_sec - modified.tv_sec
                                                                    : modified.tv_sec - held.st_mtim.tv_sec;
    if (difference >= kCoarsestStep)
        return false;
    struct statfs system {};
    if (::fstatfs(fd, &system) == 0 && system.f_type == kFuseMagic)
        return modified.tv_sec >= kFatFirst && modified.tv_sec <= kFatLast;
    return true;
}
