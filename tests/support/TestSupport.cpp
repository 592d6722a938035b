// Fixture code shared by the tests.
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictovert-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests make files read-only on purpose; give the owner write access back so removal works.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // The error_code form leaves behind what cannot be removed instead of throwing out of a
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the list with a fixed
    // one.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ProgramTemporaries(const std::filesystem::path& folder) {
    std::vector<std::string> names = FolderEntries(folder);
    std::erase_if(names, [](const std::string& name) { return !name.starts_with(".pictovert-"); });
    return names;
}

// The child leaves through _exit, so it runs none of the test process's exit handlers and does not
// flush its copied output buffers. Waiting for it matters: an unreaped child would still count as
// an existing process.
pid_t EndedProcessId() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Each round adds 10 bytes, three characters of 3 bytes and a slash. With a PATH_MAX of 4096 the
// loop stops at 4091 bytes and four x's bring it to 4095, leaving one byte for the terminating
// null. The loop stays below the target, so resize only pads and never cuts a character.
std::string LongestPath() {
    std::string longest = "/";
    while (longest.size() + 10 < PATH_MAX - 1)
        longest += "出力先/";
    longest.resize(PATH_MAX - 1, 'x');
    return longest;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, with no exception.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u32string CodePoints(const std::string& text) {
    std::u32string codes;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length, and the mask keeps its payload bits. For E5 87
        // BA the length is 3 and the mask 0x0F: 5, then 0x147, then 0x51FA.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second bound keeps a sequence cut off at the end of the text from being read past
        // it.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        codes.push_back(code);
        i += length;
    }
    return codes;
}

void MakeOld(const std::string& path, std::chrono::seconds age) {
    struct timespec times[2]{};
    // UTIME_OMIT leaves the access time as it was; only the modification time moves back.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ::time(nullptr) - static_cast<time_t>(age.count());
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot age " + path);
}

std::string ToString(const FileTimes& times) {
    // Nanoseconds are padded to nine digits, so 5 prints as .000000005 and not as .5.
    char text[96];
    std::snprintf(text, sizeof text, "accessed %lld.%09ld, modified %lld.%09ld",
                  static_cast<long long>(times.accessed.tv_sec), times.accessed.tv_nsec,
                  static_cast<long long>(times.modified.tv_sec), times.modified.tv_nsec);
    return text;
}

FileTimes TimesOf(const std::string& path) {
    struct stat info {};
    // lstat looks at a symbolic link itself, matching SetTimes, which does not follow links
    // either.
    if (::lstat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    return {info.st_atim, info.st_mtim};
}

void SetTimes(const std::string& path, const FileTimes& times) {
    const timespec both[2] = {times.accessed, times.modified};
    if (::utimensat(AT_FDCWD, path.c_str(), both, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the times of " + path);
}
