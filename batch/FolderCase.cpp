// The case probe: one hidden file, looked up in the other case, then removed.
#include "batch/FolderCase.h"

#include "platform/files/FileReplacement.h"

#include <cctype>
#include <sys/stat.h>

namespace {

// The name with the case of every ASCII letter after `from` turned over.
std::string OtherCase(std::string name, std::size_t from) {
    for (std::size_t i = from; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80 && std::islower(c))
            name[i] = static_cast<char>(std::toupper(c));
        else if (c < 0x80 && std::isupper(c))
            name[i] = static_cast<char>(std::tolower(c));
    }
    return name;
}

}  // namespace

bool FolderIgnoresCase(const std::string& folder) {
    // The file system type alone does not say it: an ext4 folder may fold case, and a share's
    // server decides for itself. The probe is a temporary like the conversion's, so that an
    // interrupted program removes it and a killed one's is swept by the next run.
    const std::string prefix = folder + "/";
    ReplacementFile probe;
    if (!probe.Create(prefix, TemporaryNaming::Hidden()))
        return false;
    const std::string& name = probe.path();
    const std::string other = OtherCase(name, prefix.size());
    struct stat made {
    }, found{};
    const bool ignores = other != name && ::stat(name.c_str(), &made) == 0 && ::stat(other.c_str(), &found) == 0 &&
                         made.st_dev == found.st_dev && made.st_ino == found.st_ino;
    probe.Discard();
    return ignores;
}
