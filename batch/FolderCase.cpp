// The case probe: one hidden file, looked up in the other case, then removed.
#include "batch/FolderCase.h"

#include "platform/files/FileReplacement.h"
#include "platform/files/Paths.h"

#include <sys/stat.h>

namespace {

// The name with the case of every ASCII letter after `from` turned over.
std::string OtherCase(std::string name, std::size_t from) {
    for (std::size_t i = from; i < name.size(); ++i) {
        const char c = name[i];
        const char lower = AsciiLower(c);
        if (lower != c)
            name[i] = lower;
        else if (c >= 'a' && c <= 'z')
            name[i] = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

}  // namespace

bool FolderIgnoresCase(const std::string& folder) {
    // The file system type alone does not say it: an ext4 folder may fold case, and a share's
    // server decides for itself. Nor do inode numbers: FUSE file systems (exFAT, sshfs) give each
    // name they are asked for a number of its own, so two spellings of one file look like two
    // files. What holds everywhere is the lookup itself: the probe's name is fresh and random, so
    // its other spelling can only lead somewhere when the folder took it for the probe.
    // The probe is a temporary like the conversion's, so that an interrupted program removes it
    // and a killed one's is swept by the next run.
    const std::string prefix = folder + "/";
    ReplacementFile probe;
    if (!probe.Create(prefix, TemporaryNaming::Hidden()))
        return false;
    const std::string other = OtherCase(probe.path(), prefix.size());
    struct stat found {};
    const bool ignores = other != probe.path() && ::lstat(other.c_str(), &found) == 0;
    probe.Discard();
    return ignores;
}
