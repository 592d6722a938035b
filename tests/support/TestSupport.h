// Fixture code shared by the tests: temporary folders, files and their names.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it at scope end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes `content` to `path` as it stands, replacing the file there; throws when it cannot.
void WriteFile(const std::string& path, const std::string& content);
// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// "テスト.bmp" in Shift-JIS: a file name that is no valid UTF-8.
inline const std::string kShiftJisName = "\x83\x65\x83X\x83g.bmp";

// The Unicode characters of the UTF-8 `text`, for checks on what a line shows (its language, its
// width); a sequence cut off at the end is taken as far as it goes.
std::u32string CodePoints(const std::string& text);

// The names of the entries of `folder`, sorted byte by byte.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// The names of the program's temporaries in `folder` (hidden, ".pictovert-..."), sorted.
std::vector<std::string> ProgramTemporaries(const std::filesystem::path& folder);

// What a file that was there before a run holds: an output that replaced it shows at once.
inline const std::vector<std::uint8_t> kEarlierFile = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// The id of a process that has ended (a child started and waited for): a holder that is gone.
pid_t EndedProcessId();

// An absolute path as long as the system takes (PATH_MAX - 1 bytes), of folders with Japanese
// names: a path no limit of the program's own may cut.
std::string LongestPath();

// Sets the modification time of the entry at `path` (never through a link) to `age` ago: a
// temporary left behind that long, as after a crash hours before.
void MakeOld(const std::string& path, std::chrono::seconds age = std::chrono::hours(7));

// A file's access and modification times, to the nanosecond.
struct FileTimes {
    timespec accessed{}, modified{};
    friend bool operator==(const FileTimes& a, const FileTimes& b) {
        return a.accessed.tv_sec == b.accessed.tv_sec && a.accessed.tv_nsec == b.accessed.tv_nsec &&
               a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
    }
};
std::string ToString(const FileTimes& times);  // "accessed S.NNNNNNNNN, modified S.NNNNNNNNN"

// The times of the file at `path` (not through a link), and setting them; both throw when they cannot.
FileTimes TimesOf(const std::string& path);
void SetTimes(const std::string& path, const FileTimes& times);
