// Directory search on byte-string paths: the entries of one folder whose names match a pattern with
// the wildcard '*', in the order the file system lists them.
#pragma once

#include <string>

#include <dirent.h>

struct DirEntry {
    std::string name;          // the entry's own name, bytes as stored on disk
    bool isDirectory = false;  // a link to a folder counts as a folder
    bool isHidden = false;     // the name starts with '.', as "." and ".." do
};

enum class HiddenEntries { Include, Skip };

// One search, open from construction to destruction. Entries come unsorted, as the folder yields
// them ("." and ".." included when the pattern matches them); a folder that cannot be read yields none.
class DirSearch {
public:
    // `pattern` is a folder part (up to the last '/', none meaning the current folder) followed by a
    // name pattern in which '*' matches any run of bytes, none included; every other byte matches
    // itself, case included. A name pattern without '*' looks up that one entry.
    DirSearch(const std::string& pattern, HiddenEntries hidden);
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    // The next matching entry; false when there is none left.
    bool Next(DirEntry& entry);

private:
    bool Accept(const std::string& name, bool knownDirectory, bool mayBeDirectory, DirEntry& entry) const;

    std::string folder_;
    std::string namePattern_;
    HiddenEntries hidden_;
    DIR* dir_ = nullptr;
    bool exactLookupDone_ = false;
};

// True when `name` matches `pattern` in the sense above.
bool MatchesWildcard(const std::string& name, const std::string& pattern);
