// The file names a drop from a file manager carries: a text/uri-list, read as bytes so that names
// that are not UTF-8 arrive exactly as they are stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One name for each address in `uriList`, in the list's order: the percent-decoded path of a
// "file:" address on this machine (no host, "localhost" or `localHost`), and an empty name for
// anything else (another scheme or host, a relative or malformed address, a path that would hold a
// NUL byte), which names no file. Lines are ended by CR LF or LF alone; empty lines and comment
// lines ('#' first) are no addresses.
std::vector<std::string> DroppedFileNames(std::string_view uriList, std::string_view localHost);

// This machine's host name, as file managers may write it into a "file:" address.
std::string LocalHostName();
