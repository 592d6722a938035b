// The files of one folder, read through the folder's descriptor: the folder is opened once and
// every entry is looked at inside it, so each name is judged in the folder that was listed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names of the entries of `folder` that `wanted` accepts by name and that exist and are no
// folder (a link counts as what it leads to, as for FileExists), unsorted. Only entries whose kind
// the listing does not tell are looked at one by one, and only once their name was accepted.
// Nothing when the folder cannot be opened or read.
std::optional<std::vector<std::string>> FolderFiles(const std::string& folder,
                                                    const std::function<bool(std::string_view name)>& wanted);
