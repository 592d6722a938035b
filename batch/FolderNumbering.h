// Names decided by a source's own folder, for runs that keep the sources' folders (--keep-tree):
// the files of one folder whose JPEG names meet ("scan.bmp" and "scan.BMP", "noext" and
// "noext.bmp" in a folder named like a bitmap) are numbered in the byte order of their names,
// counting every file of that folder that would be accepted as a bitmap, listed or not. So a
// source's output name never depends on which other sources share its run: a list cut into any
// chunks, and every rerun, give each file the same name.
#pragma once

#include "batch/TargetNamer.h"
#include "platform/files/SourceOpening.h"

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct FolderName {
    std::string name;       // "NAME.jpg", or "NAME (k).jpg" for the k-th of its folder
    bool numbered = false;  // the folder gave it a number
    // Another file of its folder has this file's own name, or the folder's listing did not hold
    // it: the name may still meet another source's within one run.
    bool mayMeet = false;
};

class FolderNumbering {
public:
    // `ignoresCase` as for TargetNamer: whether names that differ only in case meet.
    explicit FolderNumbering(bool ignoresCase) : keys_(ignoresCase), ignoresCase_(ignoresCase) {}

    // The JPEG name of `source` (a path as listed) in its folder: a source of a tree is counted in
    // its folder as reached from the tree's root, where links count as nothing.
    FolderName NameOf(const SourceName& source);

private:
    // What is kept of a folder once listed: only the files whose names meet another's.
    struct Folder {
        std::string path;                                     // as the sources spell it
        std::unordered_map<std::string, FolderName> meeting;  // by file name
        std::unordered_set<std::string> meetingKeys;          // own JPEG names (as keys) that meet
    };
    Folder List(const SourceName& source) const;

    TargetNamer keys_;  // only for its keys
    bool ignoresCase_;
    // The last few folders: a list made by a folder walk brings each folder's files together, so a
    // folder is listed about once however many of its files are converted.
    std::deque<Folder> recent_;
};
