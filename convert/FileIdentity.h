// Which file an open file or a name stands for, however it was reached (a link, another spelling
// of the folder): two names are one file when the device and the inode are the same.
#pragma once

#include <sys/types.h>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
