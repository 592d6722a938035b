// The acceptance test of a source path, shared by the window's CheckFile and pictovert-cli.
#pragma once

#include "platform/PathText.h"
#include "platform/files/SourceOpening.h"

#include <string>
#include <sys/stat.h>

enum class SourceCheck {
    Accepted,
    Missing,    // no file there
    NotBitmap,  // the lower-cased path holds no ".bmp" anywhere
    // Something that is no regular file, refused for what it is, never opened (SourceKind).
    Folder,
    Pipe,
    Device,
    Special,
    Link,  // inside a tree whose links are not followed
};

// The test itself, without any message: what the name leads to first (looked at, never opened),
// then the name. `looked`, when given, receives what the look found.
SourceCheck CheckSource(const SourceName& source, LookedSource* looked = nullptr);
// The same for a path, links followed.
SourceCheck CheckSourcePath(const std::string& path);

// What comes after a refused file: nothing more (the last of the names being taken), or the rest
// (a batch goes on with the other files, an intake with the other names).
enum class AfterRefusal { Stops, GoesOn };

// The message the program shows for a refusal (empty for Accepted): a missing file's says whether
// the processing stops with it or goes on without it.
Message SourceCheckMessage(SourceCheck result, AfterRefusal after);
