// Whether a file's modification time was kept as it was set: some file systems hold a narrower span
// of dates than the system (FAT and exFAT: 1980 to 2107) and store the nearest one they can hold.
#pragma once

#include <ctime>

// Whether the file open at `fd`, whose times were just set to `wanted` (futimens' pair: access,
// modification), holds the modification time it was given, to within the two seconds FAT rounds to
// (the access time, which FAT keeps as a day only, is not looked at). The time read back from the
// descriptor tells for the file systems the kernel keeps; a file system in user space (FUSE) may
// show the time as given while it stores another, so there a date outside FAT's span counts as
// not held.
bool ModificationTimeHeld(int fd, const timespec wanted[2]);
