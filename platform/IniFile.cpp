// The profile (INI) store: parsing of the file's lines, the lookups, and the atomic replacement.
#include "platform/IniFile.h"

#include "platform/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of the file; the terminator is kept apart so that untouched lines are written back byte for byte.
struct Line {
    std::string text;
    std::string end;  // "\n", "\r\n", or empty for a last line without one
};

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t newline = content.find('\n', start);
        if (newline == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        std::size_t textEnd = newline;
        if (textEnd > start && content[textEnd - 1] == '\r')
            --textEnd;
        lines.push_back({content.substr(start, textEnd - start), content.substr(textEnd, newline + 1 - textEnd)});
        start = newline + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
    std::string content;
    for (const Line& line : lines)
        content += line.text + line.end;
    return content;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return TrimRight(text);
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names compare without regard to ASCII case only: bytes of other scripts must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The name of a "[section]" line; a header missing its closing bracket still opens a section.
std::optional<std::string_view> HeaderName(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    std::size_t close = text.find(']');
    if (close != std::string_view::npos)
        text = text.substr(0, close);
    return Trim(text);
}

struct KeyLine {
    std::string_view name;
    std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view text) {
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

// The lines [first, last) that belong to a section: from after its header up to the next header.
struct SectionRange {
    std::size_t header;
    std::size_t first;
    std::size_t last;
};

std::vector<SectionRange> FindSections(const std::vector<Line>& lines, std::string_view section) {
    std::vector<SectionRange> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string_view> name = HeaderName(lines[i].text);
        if (!name || !SameName(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !HeaderName(lines[end].text))
            ++end;
        found.push_back({i, i + 1, end});
        i = end - 1;
    }
    return found;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionRange& range, std::string_view key) {
    for (std::size_t i = range.first; i < range.last; ++i) {
        std::optional<KeyLine> parsed = ParseKeyLine(lines[i].text);
        if (parsed && SameName(parsed->name, key))
            return i;
    }
    return std::nullopt;
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Cuts to `limit` bytes, backing off so that a UTF-8 character is never split in two.
std::string_view CutToLimit(std::string_view value, std::size_t limit) {
    if (value.size() <= limit)
        return value;
    std::size_t cut = limit;
    auto isContinuation = [&](std::size_t at) { return (static_cast<unsigned char>(value[at]) & 0xC0) == 0x80; };
    std::size_t back = cut;
    while (back > 0 && limit - back < 3 && isContinuation(back))
        --back;
    if (back != cut && (static_cast<unsigned char>(value[back]) & 0xC0) == 0xC0)
        cut = back;
    return value.substr(0, cut);
}

// Whole file into `content`; false when it cannot be opened or read (a folder included).
bool ReadWholeFile(const std::string& path, std::string& content) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[16384];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

[[noreturn]] void RaiseWriteError(const std::string& path) {
    throw EWriteError(path + " に書き込めません");
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// A settings file kept as a link (to a dotfiles folder, say) stays a link: the file it points to is replaced.
std::string ReplacementTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return path;
}

// The new content goes to a fresh file beside the old one and is renamed over it only once it is
// complete on disk, so that a crash leaves either the old file or the new one, never half of one.
void ReplaceFile(const std::string& path, const std::string& content) {
    const std::string target = ReplacementTarget(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // Renaming would overwrite a file that the user made read-only; the profile functions refuse it.
    if (exists && (S_ISDIR(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        RaiseWriteError(path);

    static std::atomic<unsigned> serial{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        RaiseWriteError(path);

    bool ok = WriteAll(fd, content);
    if (ok && exists)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        RaiseWriteError(path);
    }
}

bool HoldsLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The current lines of the file for a write; a file that exists but cannot be read must not be
// replaced by one holding only the new key.
std::vector<Line> LinesForUpdate(const std::string& path) {
    std::string content;
    if (!ReadWholeFile(path, content)) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0)
            RaiseWriteError(path);
        content.clear();
    }
    return SplitLines(content);
}

// New lines follow the file's own line ends.
std::string LineEndOf(const std::vector<Line>& lines) {
    return (!lines.empty() && lines.front().end == "\r\n") ? "\r\n" : "\n";
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    std::string content;
    if (ReadWholeFile(fileName_, content)) {
        std::vector<Line> lines = SplitLines(content);
        std::vector<SectionRange> sections = FindSections(lines, Trim(section));
        if (!sections.empty()) {
            if (std::optional<std::size_t> at = FindKey(lines, sections.front(), Trim(key))) {
                std::string_view value = ParseKeyLine(lines[*at].text)->value;
                return std::string(CutToLimit(StripQuotes(value), kMaxValueLength));
            }
        }
    }
    return std::string(TrimRight(defaultValue));
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value))
        RaiseWriteError(fileName_);
    const std::string sectionName(Trim(section));
    const std::string keyName(Trim(key));

    std::vector<Line> lines = LinesForUpdate(fileName_);
    const std::string lineEnd = LineEndOf(lines);
    std::vector<SectionRange> sections = FindSections(lines, sectionName);
    if (sections.empty()) {
        if (!lines.empty()) {
            if (lines.back().end.empty())
                lines.back().end = lineEnd;
            if (!Trim(lines.back().text).empty())
                lines.push_back({"", lineEnd});
        }
        lines.push_back({"[" + sectionName + "]", lineEnd});
        lines.push_back({keyName + "=" + value, lineEnd});
    } else {
        const SectionRange& range = sections.front();
        if (std::optional<std::size_t> at = FindKey(lines, range, keyName)) {
            // The key keeps the spelling it has in the file.
            std::string stored(ParseKeyLine(lines[*at].text)->name);
            lines[*at].text = stored + "=" + value;
        } else {
            // After the section's last non-blank line, so that a blank line before the next section stays there.
            std::size_t insertAt = range.last;
            while (insertAt > range.first && Trim(lines[insertAt - 1].text).empty())
                --insertAt;
            if (lines[insertAt - 1].end.empty())
                lines[insertAt - 1].end = lineEnd;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{keyName + "=" + value, lineEnd});
        }
    }
    ReplaceFile(fileName_, JoinLines(lines));
}

void IniFile::EraseSection(const std::string& section) {
    if (HoldsLineBreak(section))
        RaiseWriteError(fileName_);
    std::vector<Line> lines = LinesForUpdate(fileName_);
    std::vector<SectionRange> sections = FindSections(lines, Trim(section));
    if (sections.empty())
        return;
    for (auto range = sections.rbegin(); range != sections.rend(); ++range)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                    lines.begin() + static_cast<std::ptrdiff_t>(range->last));
    ReplaceFile(fileName_, JoinLines(lines));
}
