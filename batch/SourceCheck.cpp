// The acceptance test of a source path.
#include "batch/SourceCheck.h"

#include "batch/BatchMessages.h"
#include "platform/files/Paths.h"

SourceCheck CheckSourcePath(const std::string& path) {
    if (!FileExists(path))
        return SourceCheck::Missing;
    // The whole path is read, folders too: "/scans.bmp/notes.txt" passes.
    return HoldsBitmapExtension(path) ? SourceCheck::Accepted : SourceCheck::NotBitmap;
}

Message SourceCheckMessage(SourceCheck result, AfterRefusal after) {
    switch (result) {
    case SourceCheck::Missing: return after == AfterRefusal::Stops ? kTextFileMissing : kTextFileMissingPassedOver;
    case SourceCheck::NotBitmap: return kTextOnlyBitmaps;
    case SourceCheck::Accepted: break;
    }
    return {};
}
