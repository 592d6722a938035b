// Path names as byte strings with '/' as the separator.
#include "platform/files/Paths.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

// Index where the last component begins.
std::string::size_type NameStart(const std::string& path) {
    const auto slash = path.rfind('/');
    // For "a/b" the slash is at 1 and the name starts at 2. For "a/" the result equals the length,
    // which substr accepts and turns into an empty name.
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string ExtractFileName(const std::string& path) {
    return path.substr(NameStart(path));
}

std::string ExtractFilePath(const std::string& path) {
    return path.substr(0, NameStart(path));
}

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    const auto start = NameStart(path);
    const auto dot = path.rfind('.');
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so the extension is appended.
    if (dot == std::string::npos || dot < start)
        return path + extension;
    return path.substr(0, dot) + extension;
}

std::string AsciiLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = AsciiLower(c);
    return lowered;
}

bool HoldsBitmapExtension(std::string_view text) {
    return AsciiLower(text).find(".bmp") != std::string::npos;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a dangling link counts as absent.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> PathComponents(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < path.size();) {
        // min turns npos into the length, so the last step ends the loop; npos + 1 would wrap to 0
        // and start over.
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}
