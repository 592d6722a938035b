// Path names as byte strings with '/' as the separator: the last component and the extension.
#pragma once

#include <string>

// The part of `path` after its last '/' (the whole path when it has none).
std::string ExtractFileName(const std::string& path);

// The part of `path` up to and including its last '/' (empty when it has none).
std::string ExtractFilePath(const std::string& path);

// `path` with the extension of its last component replaced by `extension`: the last '.' of that
// component and everything after it give way; a component without '.' gets `extension` appended.
// Works on bytes: neither '/' nor '.' can be part of a multi-byte character in UTF-8 or Shift-JIS,
// so names in either encoding split correctly.
std::string ChangeFileExt(const std::string& path, const std::string& extension);
