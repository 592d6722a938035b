// The acceptance test of a source path, shared by the window's CheckFile and pictovert-cli.
#pragma once

#include <string>

enum class SourceCheck {
    Accepted,
    Missing,    // no file there (a folder does not count)
    NotBitmap,  // the lower-cased path holds no ".bmp" anywhere
};

// The test itself, without any message: existence first, then the name.
SourceCheck CheckSourcePath(const std::string& path);

// The message the program shows for a refusal (empty for Accepted).
const char* SourceCheckMessage(SourceCheck result);
