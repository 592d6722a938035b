// File tests on byte-string paths, as the program uses them everywhere.
#pragma once

#include <string>

// True when `path` names an existing entry that is not a folder (a link to a file counts).
bool FileExists(const std::string& path);

// True when `path` names an existing folder (a link to a folder counts).
bool DirectoryExists(const std::string& path);
