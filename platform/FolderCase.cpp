// The case probe: one hidden file, looked up in the other case, then removed.
#include "platform/FolderCase.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool FolderIgnoresCase(const std::string& folder) {
    // The file system type alone does not say it: an ext4 folder may fold case, and a share's
    // server decides for itself.
    const std::string prefix = folder + "/";
    std::string name = prefix + ".pictovert-case-probe-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    std::string other = name;
    bool changed = false;
    for (std::size_t i = prefix.size(); i < other.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(other[i]);
        if (std::islower(c) && c < 0x80) {
            other[i] = static_cast<char>(std::toupper(c));
            changed = true;
        } else if (std::isupper(c) && c < 0x80) {
            other[i] = static_cast<char>(std::tolower(c));
            changed = true;
        }
    }
    struct stat made {}, found {};
    const bool ignores = changed && ::stat(name.c_str(), &made) == 0 && ::stat(other.c_str(), &found) == 0 &&
                         made.st_dev == found.st_dev && made.st_ino == found.st_ino;
    ::unlink(name.c_str());
    return ignores;
}
