// The destination check and the making of a missing destination.
#include "batch/DestinationCheck.h"

#include "batch/BatchMessages.h"
#include "platform/PathText.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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
    // Each folder on the way in turn, from the top; one that is there already is passed.
    for (std::size_t at = 1; at <= destination.size(); ++at) {
        if (at < destination.size() && destination[at] != '/')
            continue;
        const std::string part = destination.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return ::stat(destination.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
