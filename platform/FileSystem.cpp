// File tests on byte-string paths.
#include "platform/FileSystem.h"

#include <sys/stat.h>

bool FileExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a dangling one gives false, while a pipe or device gives true.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    // False may also mean that stat failed, for example on a denied parent folder.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
