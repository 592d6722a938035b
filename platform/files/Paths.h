// Path names as byte strings with '/' as the separator: the last component and the extension, the
// ASCII case fold, the reading of a bitmap's name, and whether a path names a file or a folder. Names that are not
// UTF-8 (old archives written in Shift-JIS) keep their bytes through all of these.
#pragma once

#include <string>
#include <vector>
#include <string_view>

// `c` lowered when it is an ASCII capital; every other byte as it is.
constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with its ASCII letters lowered and every other byte kept: no other character's lower case
// can spell an ASCII name, and the bytes of a name that is not UTF-8 must stay as they are.
std::string AsciiLower(std::string_view text);

// Whether `text`, its ASCII letters lowered, holds ".bmp" anywhere: how a name is read as a bitmap's.
bool HoldsBitmapExtension(std::string_view text);

// The part of `path` after its last '/' (the whole path when it has none).
std::string ExtractFileName(const std::string& path);

// The part of `path` up to and including its last '/' (empty when it has none).
std::string ExtractFilePath(const std::string& path);

// `path` with the extension of its last component replaced by `extension`: the last '.' of that
// component and everything after it give way; a component without '.' gets `extension` appended.
// Works on bytes: neither '/' nor '.' can be part of a multi-byte character in UTF-8 or Shift-JIS,
// so names in either encoding split correctly.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// The names between the slashes of `path`, in order; empty ones ("a//b/", a leading or a trailing
// slash) are left out.
std::vector<std::string> PathComponents(const std::string& path);

// True when `path` names an existing entry that is not a folder (a link to a file counts).
bool FileExists(const std::string& path);

// True when `path` names an existing folder (a link to a folder counts).
bool DirectoryExists(const std::string& path);
