// The long form of a command-line file name.
#include "platform/files/LongFileName.h"

#include "platform/files/DirSearch.h"
#include "platform/files/Paths.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace {

// The current folder, as bytes; empty when it cannot be read (removed, or out of reach).
std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// `path` made absolute against the current folder, without empty or "." components.
std::string Absolute(const std::string& path) {
    std::string joined = path;
    if (path.empty() || path.front() != '/') {
        const std::string folder = CurrentFolder();
        if (folder.empty())
            return path;
        joined = folder + "/" + path;
    }
    std::string result;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string component = joined.substr(start, end - start);
        if (!component.empty() && component != ".")
            result += "/" + component;
        start = end + 1;
    }
    return result.empty() ? "/" : result;
}

// The folder part of `path`: everything before the last '/', or up to and including it when
// that '/' comes first or follows another '/'; empty when there is none.
std::string DirectoryPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash > 0 && path[slash - 1] != '/')
        return path.substr(0, slash);
    return path.substr(0, slash + 1);
}

// The name the directory search reports for the last component of `path`, if it reports one.
bool SearchEntry(const std::string& path, std::string& storedName) {
    // A name holding '*' is searched for as a pattern: the entry wanted is the one of exactly that
    // name, not the first whose name the pattern matches.
    const std::string wanted = ExtractFileName(path);
    DirSearch search(path, HiddenEntries::Include);
    DirEntry entry;
    while (search.Next(entry)) {
        if (entry.name == wanted) {
            storedName = entry.name;
            return true;
        }
    }
    return false;
}

std::string Expand(const std::string& path) {
    std::string storedName;
    if (SearchEntry(path, storedName)) {
        const std::string folder = DirectoryPart(path);
        if (folder.empty())
            return storedName;
        return Expand(folder) + "/" + storedName;
    }
    if (!path.empty() && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}

}  // namespace

std::string GetLongFileName(const std::string& path) {
    return Expand(Absolute(path));
}
