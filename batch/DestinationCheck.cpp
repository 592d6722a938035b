// The destination check and the making of a missing destination.
#include "batch/DestinationCheck.h"

#include "batch/BatchMessages.h"
#include "platform/PathText.h"
#include "platform/files/HeldFolder.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

DestinationState CheckDestination(const std::string& destination) {
    struct stat info {};
    if (::stat(destination.c_str(), &info) != 0)
        return errno == ENOENT ? DestinationState::Missing : DestinationState::NotFolder;
    if (!S_ISDIR(info.st_mode))
        return DestinationState::NotFolder;
    // Write to add names, search to reach them; the superuser is stopped by a read-only mount.
    if (::access(destination.c_str(), W_OK | X_OK) != 0)
        return DestinationState::NotWritable;
    return DestinationState::Ready;
}

std::string DestinationMessage(DestinationState state, const std::string& destination, Language language) {
    switch (state) {
    case DestinationState::Missing: return WithPath(kTextDestinationMissing.In(language), destination);
    case DestinationState::NotFolder: return WithPath(kTextDestinationNotFolder.In(language), destination);
    case DestinationState::NotWritable: return WithPath(kTextDestinationNotWritable.In(language), destination);
    case DestinationState::Ready: break;
    }
    return {};
}

bool CreateDestination(const std::string& destination) {
    // The folders named, one component each; "a//b/" names a and b.
    const std::vector<std::string> parts = PathComponents(destination);
    const std::string start = !destination.empty() && destination.front() == '/' ? "/" : ".";
    const auto prefix = [&](std::size_t count) {
        std::string path = start == "/" ? "" : ".";
        for (std::size_t i = 0; i < count; ++i)
            path += "/" + parts[i];
        return count == 0 ? start : path;
    };
    // The nearest entry on the way that is there, as it is named: the folders below it are made
    // from its descriptor, each entered without following a link, so that a link planted on the
    // way (or one found where a folder is to be made) leads nothing outside the path named.
    std::size_t existing = parts.size();
    struct stat info {};
    while (existing > 0 && ::lstat(prefix(existing).c_str(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        --existing;
    }
    if (existing == 0 && ::lstat(start.c_str(), &info) != 0)
        return false;
    if (existing == parts.size())
        return ::stat(destination.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (S_ISLNK(info.st_mode)) {
        errno = ELOOP;
        return false;
    }
    std::shared_ptr<const HeldFolder> folder = HeldFolder::Open(prefix(existing));
    struct stat held {};
    if (!folder || ::fstat(folder->fd(), &held) != 0)
        return false;
    if (held.st_dev != info.st_dev || held.st_ino != info.st_ino) {
        errno = ELOOP;  // replaced by a link between the look and the open
        return false;
    }
    for (std::size_t i = existing; i < parts.size(); ++i) {
        folder = folder->Enter(parts[i], true);
        if (!folder)
            return false;
    }
    return true;
}
