// Directory search on byte-string paths, over opendir/readdir.
#include "platform/files/DirSearch.h"

#include "platform/files/Paths.h"

#include <sys/stat.h>

// Finds the entries of one folder that fit a name pattern, handing out one per Next call. With a
// '*' in the pattern, the constructor opens the folder and Next reads on until a name passes both
// MatchesWildcard and Accept; without one, the folder is never opened and a single lstat decides.
// Both routes end in Accept, which drops hidden names if asked and fills the caller's entry.
bool MatchesWildcard(const std::string& name, const std::string& pattern) {
    // Greedy match with one backtracking point: the latest '*' absorbs one more byte on a mismatch.
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, or a '*' in the name would use up the pattern's
        // '*' as a plain byte.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            // For "aab" against "*ab", 'b' fails at the second 'a'; the star then takes one byte,
            // and matching "ab" from index 1 succeeds.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

DirSearch::DirSearch(const std::string& pattern, HiddenEntries hidden)
    : folder_(ExtractFilePath(pattern)), namePattern_(ExtractFileName(pattern)), hidden_(hidden) {
    if (namePattern_.find('*') != std::string::npos)
        dir_ = ::opendir(folder_.empty() ? "." : folder_.c_str());
}

DirSearch::~DirSearch() {
    if (dir_)
        ::closedir(dir_);
}

bool DirSearch::Accept(const std::string& name, bool knownDirectory, bool mayBeDirectory, DirEntry& entry) const {
    const bool isHidden = !name.empty() && name.front() == '.';
    if (isHidden && hidden_ == HiddenEntries::Skip)
        return false;
    bool isDirectory = knownDirectory;
    if (!isDirectory && mayBeDirectory) {
        struct stat info {};
        // stat follows links; a dangling one fails here and is still reported, as no directory.
        isDirectory = ::stat((folder_ + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    entry.name = name;
    entry.isDirectory = isDirectory;
    entry.isHidden = isHidden;
    return true;
}

bool DirSearch::Next(DirEntry& entry) {
    if (namePattern_.find('*') == std::string::npos) {
        // An exact name: the entry itself, a dangling link included, looked at without listing the folder.
        if (exactLookupDone_ || namePattern_.empty())
            return false;
        exactLookupDone_ = true;
        struct stat info {};
        if (::lstat((folder_ + namePattern_).c_str(), &info) != 0)
            return false;
        return Accept(namePattern_, S_ISDIR(info.st_mode), S_ISLNK(info.st_mode), entry);
    }
    if (!dir_)
        return false;
    while (const dirent* found = ::readdir(dir_)) {
        const std::string name = found->d_name;
        if (!MatchesWildcard(name, namePattern_))
            continue;
        // Only these types cost an extra stat.
        const bool unsure = found->d_type == DT_LNK || found->d_type == DT_UNKNOWN;
        if (Accept(name, found->d_type == DT_DIR, unsure, entry))
            return true;
    }
    return false;
}
