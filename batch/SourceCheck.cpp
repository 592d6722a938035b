// The acceptance test of a source path.
#include "batch/SourceCheck.h"

#include "platform/FileSystem.h"

#include <algorithm>

SourceCheck CheckSourcePath(const std::string& path) {
    if (!FileExists(path))
        return SourceCheck::Missing;
    // Only ASCII letters are lowered: no other character's lower case can spell ".bmp", and the
    // bytes of a name that is not UTF-8 must stay as they are.
    std::string lowered = path;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
    return lowered.find(".bmp") != std::string::npos ? SourceCheck::Accepted : SourceCheck::NotBitmap;
}

const char* SourceCheckMessage(SourceCheck result) {
    switch (result) {
    case SourceCheck::Missing: return kMessageFileMissing;
    case SourceCheck::NotBitmap: return kMessageOnlyBitmaps;
    case SourceCheck::Accepted: break;
    }
    return "";
}
