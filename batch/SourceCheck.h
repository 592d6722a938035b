// The acceptance test of a source path, shared by the window's CheckFile and pictovert-cli.
#pragma once

#include "platform/PathText.h"

#include <string>

enum class SourceCheck {
    Accepted,
    Missing,    // no file there (a folder does not count)
    NotBitmap,  // the lower-cased path holds no ".bmp" anywhere
};

// The test itself, without any message: existence first, then the name.
SourceCheck CheckSourcePath(const std::string& path);

// What comes after a refused file: nothing more (the last of the names being taken), or the rest
// (a batch goes on with the other files, an intake with the other names).
enum class AfterRefusal { Stops, GoesOn };

// The message the program shows for a refusal (empty for Accepted): a missing file's says whether
// the processing stops with it or goes on without it.
Message SourceCheckMessage(SourceCheck result, AfterRefusal after);
