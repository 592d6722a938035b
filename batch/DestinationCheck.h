// The destination folder, looked at once before a batch: a folder that is missing or that takes
// no files is said once, not file by file.
#pragma once

#include "platform/Language.h"

#include <string>

enum class DestinationState {
    Ready,        // a folder the batch may write into
    Missing,      // nothing there (or a folder on the way is missing): it can be made
    NotFolder,    // something there that is no folder
    NotWritable,  // a folder that takes no new files
};

DestinationState CheckDestination(const std::string& destination);

// The message for a state other than Ready, naming the destination as given, in `language`.
std::string DestinationMessage(DestinationState state, const std::string& destination,
                               Language language = Language::Japanese);

// Makes the destination with every missing folder on the way (0777 less the umask, as mkdir -p
// makes them): from the nearest folder on the way that is there, each made and entered by
// descriptor, never through a link; a link where the path goes on into missing folders is
// refused (ELOOP). False, with errno set, when it cannot be made.
bool CreateDestination(const std::string& destination);
