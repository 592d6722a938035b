// Reading a text/uri-list into file names.
#include "platform/desktop/UriList.h"

#include <algorithm>
#include <cctype>

#include <unistd.h>

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%XX" becomes the byte XX; a '%' not followed by two hex digits stands for itself.
std::string PercentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// The local path one address names, or empty.
std::string LocalPath(std::string_view address, std::string_view localHost) {
    constexpr std::string_view kScheme = "file:";
    if (address.size() < kScheme.size() || !EqualsIgnoringCase(address.substr(0, kScheme.size()), kScheme))
        return {};
    std::string_view rest = address.substr(kScheme.size());
    // A query or fragment is no part of the path; a file manager escapes '?' and '#' in names.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t pathStart = std::min(rest.find('/'), rest.size());
        const std::string_view host = rest.substr(0, pathStart);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost") && !EqualsIgnoringCase(host, localHost))
            return {};
        rest.remove_prefix(pathStart);
    }
    if (rest.empty() || rest.front() != '/')
        return {};
    std::string path = PercentDecoded(rest);
    // No file name holds a NUL byte; cut there, the name would stand for another file.
    if (path.find('\0') != std::string::npos)
        return {};
    return path;
}

}  // namespace

std::vector<std::string> DroppedFileNames(std::string_view uriList, std::string_view localHost) {
    std::vector<std::string> names;
    while (!uriList.empty()) {
        const std::size_t end = std::min(uriList.find('\n'), uriList.size());
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(std::min(end + 1, uriList.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        names.push_back(LocalPath(line, localHost));
    }
    return names;
}

std::string LocalHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
