// The long form of a file name given on the command line: its absolute path, with each component
// as the directory search reports it.
#pragma once

#include <string>

// For an existing `path`: a relative path is first taken against the current folder, and empty
// and "." components are dropped (".." stays: across a linked folder it may lead elsewhere than
// the folder before it). Then, from the last component up, each component is replaced by the name
// the directory search reports for it, until the search reports nothing for a leading piece,
// which stays as it is, less a trailing '/'. A name without any '/' (the current folder could not
// be read) is its own leading piece.
std::string GetLongFileName(const std::string& path);
