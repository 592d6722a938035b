// The profile (INI) store: reading the file once, the lookups and edits on its lines, and the atomic
// replacement.
#include "platform/settings/IniFile.h"

#include "platform/Exceptions.h"
#include "platform/PlatformTexts.h"
#include "platform/files/Descriptors.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Paths.h"
#include "platform/settings/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Line = IniFile::Line;

namespace {

// Every line keeps its own end, so a file with mixed ends is written back as it was.
std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t stop = content.find_first_of("\r\n", start);
        if (stop == std::string_view::npos) {
            lines.push_back({std::string(content.substr(start)), "", {}, {}});
            break;
        }
        const std::size_t endLength =
            (content[stop] == '\r' && stop + 1 < content.size() && content[stop + 1] == '\n') ? 2 : 1;
        lines.push_back(
            {std::string(content.substr(start, stop - start)), std::string(content.substr(stop, endLength)), {}, {}});
        start = stop + endLength;
    }
    return lines;
}

void AppendLines(std::string& content, const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.erasedSection.empty())
            continue;  // an erased section that was not written again leaves nothing
        content += line.text;
        content += line.end;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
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

// Names compare without regard to ASCII case only: bytes of other scripts must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

bool IsMark(const Line& line) {
    return !line.erasedSection.empty();
}

// The name of a "[section]" line; a header missing its closing bracket still opens a section.
std::optional<std::string_view> HeaderName(const Line& line) {
    if (IsMark(line))
        return std::nullopt;
    std::string_view text = Trim(line.text);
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

std::optional<KeyLine> ParseKeyLine(const Line& line) {
    if (IsMark(line))
        return std::nullopt;
    std::string_view text = line.text;
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

bool IsBlankLine(const Line& line) {
    return !IsMark(line) && Trim(line.text).empty();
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
        std::optional<std::string_view> name = HeaderName(lines[i]);
        if (!name || !SameName(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !HeaderName(lines[end]))
            ++end;
        found.push_back({i, i + 1, end});
        i = end - 1;
    }
    return found;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionRange& range, std::string_view key) {
    for (std::size_t i = range.first; i < range.last; ++i) {
        std::optional<KeyLine> parsed = ParseKeyLine(lines[i]);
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

// The form of `value` in a line: as it is when the reader takes it back unchanged, else in quotation
// marks, which the reader strips (with the blanks inside them kept).
std::string StoredValue(const std::string& value) {
    if (Trim(value) == value && StripQuotes(value) == value)
        return value;
    return '"' + value + '"';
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

[[noreturn]] void RaiseWriteError(const std::string& path) {
    throw EWriteError(SettingsNotWrittenMessage(path));
}

enum class ReadOutcome { Read, Missing, Unreadable };

// At most `limit` bytes of a regular file. The open never waits (a FIFO without a writer would block
// a plain open forever), and nothing but a regular file is read: a device such as /dev/zero never ends.
// A link that is refused fails the open itself (ELOOP), so nothing it names is ever opened.
ReadOutcome ReadBoundedFile(const std::string& path, IniFile::Links links, std::size_t limit, std::string& content) {
    const int noFollow = links == IniFile::Links::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    struct stat info {};
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) > limit)
        outcome = ReadOutcome::Unreadable;
    content.clear();
    if (outcome == ReadOutcome::Read) {
        // Room for what fstat reported and one byte more, which tells a file that grew since; a file
        // that grew is read on up to one byte past the bound.
        content.resize(std::size_t(info.st_size) + 1);
        std::size_t got = 0;
        while (got < content.size()) {
            const ssize_t part = ::read(fd, content.data() + got, content.size() - got);
            if (part < 0 && errno == EINTR)
                continue;
            if (part < 0) {
                outcome = ReadOutcome::Unreadable;
                break;
            }
            if (part == 0)
                break;
            got += std::size_t(part);
            if (got == content.size() && got <= limit)
                content.resize(std::min(content.size() * 2, limit + 1));
        }
        content.resize(got);
        if (got > limit)
            outcome = ReadOutcome::Unreadable;
    }
    ::close(fd);
    if (outcome != ReadOutcome::Read)
        content.clear();
    return outcome;
}

// A settings file kept as a link (to a dotfiles folder, say) stays a link where links are followed:
// the file it points to is replaced. Otherwise the path itself is the target.
std::string ReplacementTarget(const std::string& path, IniFile::Links links) {
    struct stat info {};
    if (links == IniFile::Links::Follow && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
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
// Whether something is at `path`, and what: under Links::Refuse the entry itself, a link included.
bool LookAt(const std::string& path, IniFile::Links links, struct stat& info) {
    return (links == IniFile::Links::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0;
}

// A refused link is looked at as itself (lstat), which is no regular file and so is never replaced;
// the temporary is created anew (O_EXCL, never through a link) and renamed over the name itself.
void ReplaceFile(const std::string& path, IniFile::Links links, const std::string& content) {
    if (path.empty())
        RaiseWriteError(path);
    const std::string target = ReplacementTarget(path, links);
    struct stat old {};
    const bool exists = LookAt(target, links, old);
    if (exists && !MayBeReplaced(target, old))
        RaiseWriteError(path);

    const std::string folder = ExtractFilePath(target);
    const TemporaryNaming naming = TemporaryNaming::Beside(ExtractFileName(target));
    // A save killed between creating its temporary and the rename leaves the temporary behind.
    RemoveStaleTemporaries(folder, naming);

    ReplacementFile file;
    if (!file.Create(folder, naming))
        RaiseWriteError(path);
    bool ok = WriteAll(file.fd(), content);
    if (ok && exists)
        ok = file.TakeOverOwnerAndMode(target);
    // One file, saved now and then: its data and its name are on disk when the save returns.
    if (ok)
        ok = file.Sync();
    if (!file.Close())
        ok = false;
    if (!ok || file.RenameOver(target) != Renamed::Done)
        RaiseWriteError(path);
    SyncFolder(folder, FolderSync::Names);
}

bool HoldsForbiddenByte(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

const std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

IniFile::IniFile(std::string fileName, Links links) : fileName_(std::move(fileName)), links_(links) {
    Read();
}

void IniFile::Read() {
    std::string content;
    switch (ReadBoundedFile(fileName_, links_, kMaxFileSize, content)) {
    case ReadOutcome::Missing: state_ = State::Missing; return;
    case ReadOutcome::Unreadable: state_ = State::Unreadable; return;
    case ReadOutcome::Read: break;
    }
    state_ = State::Read;
    std::string_view text = content;
    std::string decoded;
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
        encoding_ = text[0] == '\xFF' ? Encoding::Utf16LE : Encoding::Utf16BE;
        std::optional<std::string> utf8 = Utf16ToUtf8(text.substr(2), encoding_ == Encoding::Utf16BE);
        if (!utf8) {
            state_ = State::Unreadable;
            return;
        }
        decoded = std::move(*utf8);
        text = decoded;
    } else if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        encoding_ = Encoding::Utf8WithMark;
        text.remove_prefix(kUtf8Mark.size());
    }
    lines_ = SplitLines(text);
    if (!lines_.empty() && !lines_.front().end.empty())
        lineEnd_ = lines_.front().end;
}

std::string IniFile::Content() const {
    std::string content;
    AppendLines(content, lines_);
    switch (encoding_) {
    case Encoding::Utf8: return content;
    case Encoding::Utf8WithMark: return std::string(kUtf8Mark) + content;
    case Encoding::Utf16LE: return "\xFF\xFE" + Utf8ToUtf16(content, false);
    case Encoding::Utf16BE: return "\xFE\xFF" + Utf8ToUtf16(content, true);
    }
    return content;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    std::vector<SectionRange> sections = FindSections(lines_, Trim(section));
    if (!sections.empty()) {
        if (std::optional<std::size_t> at = FindKey(lines_, sections.front(), Trim(key))) {
            std::string_view value = ParseKeyLine(lines_[*at])->value;
            return std::string(CutToLimit(StripQuotes(value), kMaxValueLength));
        }
    }
    return std::string(TrimRight(defaultValue));
}

std::vector<std::string> IniFile::KeyNames(const std::string& section) const {
    std::vector<std::string> names;
    std::vector<SectionRange> sections = FindSections(lines_, Trim(section));
    if (sections.empty())
        return names;
    for (std::size_t i = sections.front().first; i < sections.front().last; ++i) {
        std::optional<KeyLine> parsed = ParseKeyLine(lines_[i]);
        if (!parsed || parsed->name.empty())
            continue;
        bool seen = false;
        for (const std::string& name : names)
            seen = seen || SameName(name, parsed->name);
        if (!seen)
            names.emplace_back(parsed->name);
    }
    return names;
}

bool IniFile::CanHold(const std::string& text) const {
    if (HoldsForbiddenByte(text))
        return false;
    if (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE)
        return IsUtf8(text);
    return true;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string sectionName(Trim(section));
    const std::string keyName(Trim(key));
    // A name that reads back as something else would write one key and read another.
    if (!CanHold(section) || !CanHold(key) || !CanHold(value) || sectionName.empty() ||
        sectionName.find(']') != std::string::npos || keyName.empty() || keyName.find('=') != std::string::npos)
        RaiseWriteError(fileName_);
    const Line keyLine{keyName + "=" + StoredValue(value), lineEnd_, {}, {}};
    changed_ = true;

    std::vector<SectionRange> sections = FindSections(lines_, sectionName);
    if (sections.empty()) {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (IsMark(lines_[i]) && SameName(lines_[i].erasedSection, sectionName)) {
                // Back at its old place, with the blank lines that parted it from the next section.
                std::vector<Line> section{{"[" + sectionName + "]", lineEnd_, {}, {}}, keyLine};
                section.insert(section.end(), lines_[i].erasedTail.begin(), lines_[i].erasedTail.end());
                lines_.erase(lines_.begin() + std::ptrdiff_t(i));
                lines_.insert(lines_.begin() + std::ptrdiff_t(i), section.begin(), section.end());
                return;
            }
        }
        // The last line that writes anything must end before the new section starts.
        for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
            if (IsMark(*line))
                continue;
            if (line->end.empty())
                line->end = lineEnd_;
            if (!IsBlankLine(*line))
                lines_.push_back({"", lineEnd_, {}, {}});
            break;
        }
        lines_.push_back({"[" + sectionName + "]", lineEnd_, {}, {}});
        lines_.push_back(keyLine);
        return;
    }
    const SectionRange& range = sections.front();
    if (std::optional<std::size_t> at = FindKey(lines_, range, keyName)) {
        // The key keeps the spelling it has in the file, and its line its end.
        std::string stored(ParseKeyLine(lines_[*at])->name);
        lines_[*at].text = stored + "=" + StoredValue(value);
        return;
    }
    // After the section's last non-blank line, so that a blank line before the next section stays there.
    std::size_t insertAt = range.last;
    while (insertAt > range.first && (IsBlankLine(lines_[insertAt - 1]) || IsMark(lines_[insertAt - 1])))
        --insertAt;
    if (lines_[insertAt - 1].end.empty())
        lines_[insertAt - 1].end = lineEnd_;
    lines_.insert(lines_.begin() + std::ptrdiff_t(insertAt), keyLine);
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::vector<SectionRange> sections = FindSections(lines_, Trim(section));
    if (sections.empty())
        return;
    if (std::optional<std::size_t> at = FindKey(lines_, sections.front(), Trim(key))) {
        // A last line without an end passes that on to the line before it.
        if (lines_[*at].end.empty() && *at > 0 && *at + 1 == lines_.size())
            lines_[*at - 1].end.clear();
        lines_.erase(lines_.begin() + std::ptrdiff_t(*at));
        changed_ = true;
    }
}

void IniFile::EraseSection(const std::string& section) {
    const std::string sectionName(Trim(section));
    std::vector<SectionRange> sections = FindSections(lines_, sectionName);
    if (sections.empty())
        return;
    changed_ = true;
    for (auto range = sections.rbegin(); range != sections.rend(); ++range) {
        Line mark{"", "", sectionName, {}};
        if (range + 1 == sections.rend()) {
            std::size_t tail = range->last;
            while (tail > range->first && IsBlankLine(lines_[tail - 1]))
                --tail;
            mark.erasedTail.assign(lines_.begin() + std::ptrdiff_t(tail), lines_.begin() + std::ptrdiff_t(range->last));
        }
        lines_.erase(lines_.begin() + std::ptrdiff_t(range->header), lines_.begin() + std::ptrdiff_t(range->last));
        if (range + 1 == sections.rend())
            lines_.insert(lines_.begin() + std::ptrdiff_t(range->header), mark);
    }
}

void IniFile::UpdateFile() {
    // Whatever is there and could not be read is not the program's to overwrite.
    if (state_ == State::Unreadable)
        RaiseWriteError(fileName_);
    ReplaceFile(fileName_, links_, Content());
}

bool IniFileReplaceable(const std::string& path, IniFile::Links links) {
    if (path.empty())
        return false;
    const std::string target = ReplacementTarget(path, links);
    struct stat info {};
    if (LookAt(target, links, info) && (!MayBeReplaced(target, info) || ::access(target.c_str(), R_OK) != 0))
        return false;
    // The temporary is created in the folder and renamed there.
    const std::string folder = ExtractFilePath(target);
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string SettingsNotWrittenMessage(const std::string& path) {
    return path + kSettingsNotWrittenAfterPath;
}
