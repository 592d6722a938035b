// The acceptance test of a source path.
#include "batch/SourceCheck.h"

#include "batch/BatchMessages.h"
#include "convert/ConvertMessages.h"
#include "platform/files/Paths.h"

namespace {

// Turns what the look found into a verdict; a regular file is only provisionally Accepted, since
// CheckSource still tests its name.
SourceCheck CheckOf(SourceKind kind) {
    switch (kind) {
    case SourceKind::File: return SourceCheck::Accepted;
    case SourceKind::Missing: return SourceCheck::Missing;
    case SourceKind::Folder: return SourceCheck::Folder;
    case SourceKind::Pipe: return SourceCheck::Pipe;
    case SourceKind::Device: return SourceCheck::Device;
    case SourceKind::Special: return SourceCheck::Special;
    case SourceKind::Link: return SourceCheck::Link;
    }
    // Reached only by a value outside the enumerators, which is thus refused rather than accepted.
    return SourceCheck::Missing;
}

// The way back from CheckOf for the five kinds that are neither a regular file nor missing.
SourceKind RefusedKind(SourceCheck check) {
    switch (check) {
    case SourceCheck::Folder: return SourceKind::Folder;
    case SourceCheck::Pipe: return SourceKind::Pipe;
    case SourceCheck::Device: return SourceKind::Device;
    case SourceCheck::Special: return SourceKind::Special;
    case SourceCheck::Link: return SourceKind::Link;
    case SourceCheck::Accepted:
    case SourceCheck::Missing:
    case SourceCheck::NotBitmap: break;
    }
    // SourceCheckMessage never gets here: it passes on just the five results mapped above.
    return SourceKind::File;
}

}  // namespace

// The kind outranks the name: a folder "a.bmp" gives Folder, and a missing "a.txt" gives Missing,
// not NotBitmap.
SourceCheck CheckSource(const SourceName& source, LookedSource* looked) {
    const LookedSource look = source.Look();
    // Filled before any verdict, so the caller has the look for a refused source too.
    if (looked)
        *looked = look;
    const SourceCheck kind = CheckOf(look.kind);
    if (kind != SourceCheck::Accepted)
        return kind;
    // The whole path is read, folders too: "/scans.bmp/notes.txt" passes.
    return HoldsBitmapExtension(source.path) ? SourceCheck::Accepted : SourceCheck::NotBitmap;
}

SourceCheck CheckSourcePath(const std::string& path) {
    return CheckSource(SourceName(path));
}

// `after` changes the wording for Missing alone.
Message SourceCheckMessage(SourceCheck result, AfterRefusal after) {
    switch (result) {
    case SourceCheck::Missing: return after == AfterRefusal::Stops ? kTextFileMissing : kTextFileMissingPassedOver;
    case SourceCheck::NotBitmap: return kTextOnlyBitmaps;
    case SourceCheck::Folder:
    case SourceCheck::Pipe:
    case SourceCheck::Device:
    case SourceCheck::Special:
    case SourceCheck::Link: return SourceKindRefusal(RefusedKind(result));
    case SourceCheck::Accepted: break;
    }
    return {};
}
