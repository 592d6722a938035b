// The files of one folder, read through the folder's descriptor: the folder is opened once and
// every entry is looked at inside it, so each name is judged in the folder that was listed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names of the entries of `folder` that `wanted` accepts by name and that are regular files (a
// link counts as what it leads to), unsorted: what a batch would take as a source. Only entries
// whose kind the listing does not tell are looked at one by one, and only once their name was
// accepted. Nothing when the folder cannot be opened or read.
std::optional<std::vector<std::string>> FolderFiles(const std::string& folder,
                                                    const std::function<bool(std::string_view name)>& wanted);

// The same in the folder open at `folderFd` (left open), where a link counts as nothing: inside a
// tree whose links are not followed, a link is no source.
std::optional<std::vector<std::string>> FolderFilesNoLinks(int folderFd,
                                                           const std::function<bool(std::string_view name)>& wanted);
