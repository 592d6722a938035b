// Where each file of a batch writes, worked out for the whole list before anything is converted,
// so that no two files of one batch write the same JPEG file whatever order they finish in.
#pragma once

#include <string>
#include <vector>

struct TargetName {
    std::string path;      // destination + "/" + name
    bool renamed = false;  // another file earlier in the list had this file's own name
};

// The target of every source, in list order: the destination folder and the source's name with
// ".jpg" for its extension. When that name is already taken by a file earlier in the list, the
// file gets "NAME (2).jpg", "NAME (3).jpg", ...: the first of these that no earlier file takes
// and that is not already in the folder. Names that differ only in the case of their letters
// count as the same name, as they are on the file systems of memory cards and USB disks.
std::vector<TargetName> TargetNames(const std::vector<std::string>& sources, const std::string& destination);
