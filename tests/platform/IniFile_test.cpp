// The profile store: what it reads from hand-written files, what its writes leave in the file, and
// how it fails without losing the old file.
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Binary mode keeps "\r\n" as two bytes, so comparisons see the file exactly as stored. A file
// that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller opens it with an IniFile.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> FolderNames(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // The order in which a directory is iterated is unspecified, so the names are sorted before
    // they are compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// 0 when the write raised EWriteError with the program's message for `path`.
int ExpectWriteError(const std::function<void()>& write, const std::string& path) {
    // The result is a number rather than a gtest assertion so that a callback run by RunInChild
    // can return it: 1 means nothing was thrown, 2 means the message was different. An exception
    // of another type passes through.
    try {
        write();
        return 1;
    } catch (const EWriteError& error) {
        return std::string(error.what()) == path + " に書き込めません" ? 0 : 2;
    }
}

// The name becomes the suffix of the gtest case, so it must be unique within the suite and hold
// only ASCII letters, digits and underscores.
struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* defaultValue;
    std::string expected;
};

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValueByTheProfileRules) {
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, c.content);
    EXPECT_EQ(IniFile(path).ReadString(c.section, c.key, c.defaultValue), c.expected);
}

const std::string kLong(1100, 'x');
// 1022 ASCII bytes, then a three-byte character straddling the 1023-byte limit.
const std::string kStraddling = std::string(1022, 'a') + "\xE3\x81\x82" + "tail";

// Where a row expects "d", the lookup must have fallen back to the default. In
// first_section_of_a_name the key j exists, but in a second section whose name differs only in
// case, and the search ends with the first one. In non_ascii_bytes_match_exactly the two keys are
// the small and capital form of one accented letter, which shows that case folding stops at ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, testing::Values(
    ReadCase{"plain", "[S]\nk=v\n", "S", "k", "d", "v"},
    ReadCase{"missing_section", "[S]\nk=v\n", "T", "k", "d", "d"},
    ReadCase{"missing_key", "[S]\nk=v\n", "S", "j", "d", "d"},
    ReadCase{"default_loses_trailing_blanks", "", "S", "k", "80  \t", "80"},
    ReadCase{"names_ignore_ascii_case", "[HistoryCombo]\nHistoryFile[0]=a\n", "historycombo", "HISTORYFILE[0]", "", "a"},
    ReadCase{"blanks_around_names_and_value", "  [ S ]  \n  k  =  v w  \r\n", "S", "k", "", "v w"},
    ReadCase{"crlf_lines", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "", "w"},
    ReadCase{"double_quotes_stripped", "[S]\nk=\" a b \"\n", "S", "k", "", " a b "},
    ReadCase{"single_quotes_stripped", "[S]\nk='x'\n", "S", "k", "", "x"},
    ReadCase{"unmatched_quotes_kept", "[S]\nk=\"x'\n", "S", "k", "", "\"x'"},
    ReadCase{"lone_quote_kept", "[S]\nk=\"\n", "S", "k", "", "\""},
    ReadCase{"equals_inside_value", "[S]\nk=a=b\n", "S", "k", "", "a=b"},
    ReadCase{"empty_value_is_not_missing", "[S]\nk=\n", "S", "k", "d", ""},
    ReadCase{"line_without_equals_is_no_key", "[S]\nk\n", "S", "k", "d", "d"},
    ReadCase{"key_before_any_section", "k=v\n[S]\n", "S", "k", "d", "d"},
    ReadCase{"key_of_next_section", "[S]\n[T]\nk=v\n", "S", "k", "d", "d"},
    ReadCase{"first_section_of_a_name", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "j", "d", "d"},
    ReadCase{"first_key_of_a_name", "[S]\nk=1\nK=2\n", "S", "k", "", "1"},
    ReadCase{"non_ascii_bytes_match_exactly", "[S]\n\xC3\xA9=1\n", "S", "\xC3\x89", "d", "d"},
    ReadCase{"last_line_without_newline", "[S]\nk=v", "S", "k", "", "v"}
), [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(IniReadLimits, LongValuesAreCutTo1023BytesWithoutSplittingACharacter) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    // The limit applies to the value alone, not to the key or the whole line. 1100 bytes of 'x'
    // are cut to 1023, while the straddling value would keep only the first byte of its three-byte
    // character there, so it is cut back to 1022.
    WriteFile(path, "[S]\nlong=" + kLong + "\nstraddling=" + kStraddling + "\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "long", ""), std::string(1023, 'x'));
    EXPECT_EQ(ini.ReadString("S", "straddling", ""), std::string(1022, 'a'));
}

// A path that cannot be read as a file is no error for a reader: the caller gets its default and
// nothing is thrown.
TEST(IniReadLimits, MissingFileOrFolderInItsPlaceGivesTheDefault) {
    TempDir dir;
    EXPECT_EQ(IniFile(dir.file("none.ini")).ReadString("S", "k", "d"), "d");
    EXPECT_EQ(IniFile(dir.str()).ReadString("S", "k", "d"), "d");
    EXPECT_EQ(IniFile("").ReadString("S", "k", "d"), "d");
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class IniWrite : public testing::TestWithParam<WriteCase> {};

// The whole file is compared byte for byte, so a change to any other line fails the case. The read
// back uses "<missing>" as its default, which tells a key stored with an empty value from a key
// that was not stored.
TEST_P(IniWrite, ChangesOnlyTheLineItSets) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    // An empty starting text means that no file exists yet, so creates_file tests creation and not
    // the filling of an empty file.
    if (!c.before.empty())
        WriteFile(path, c.before);
    IniFile(path).WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadFile(path), c.after);
    // A fresh object reads back what was written.
    EXPECT_EQ(IniFile(path).ReadString(c.section, c.key, "<missing>"), c.value);
}

// A replaced line keeps the key's spelling from the file but loses its blanks: " Key = old " set
// through "KEY" becomes "Key=new". A new key goes after the section's last entry, ahead of the
// blank line that parts it from the next section, and a new section gets a blank line before it.
INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, testing::Values(
    WriteCase{"creates_file", "", "HISTORY", "ACTIVE", "/home/u/out", "[HISTORY]\nACTIVE=/home/u/out\n"},
    WriteCase{"replaces_value_keeps_key_spelling", "; note\n[S]\n Key = old \nj=2\n", "s", "KEY", "new",
              "; note\n[S]\nKey=new\nj=2\n"},
    WriteCase{"new_key_at_section_end_before_blank_line", "[S]\na=1\n\n[T]\nb=2\n", "S", "c", "3",
              "[S]\na=1\nc=3\n\n[T]\nb=2\n"},
    WriteCase{"new_key_into_empty_section", "[S]\n[T]\nb=2\n", "S", "c", "3", "[S]\nc=3\n[T]\nb=2\n"},
    WriteCase{"new_section_after_blank_line", "[T]\nb=2\n", "S", "c", "3", "[T]\nb=2\n\n[S]\nc=3\n"},
    WriteCase{"file_without_final_newline", "[T]\nb=2", "T", "c", "3", "[T]\nb=2\nc=3\n"},
    WriteCase{"crlf_file_keeps_crlf", "[T]\r\nb=2\r\n", "T", "c", "3", "[T]\r\nb=2\r\nc=3\r\n"},
    WriteCase{"first_of_duplicate_sections", "[S]\na=1\n[s]\na=2\n", "S", "a", "9", "[S]\na=9\n[s]\na=2\n"},
    WriteCase{"empty_value", "[S]\na=1\n", "S", "a", "", "[S]\na=\n"},
    WriteCase{"bytes_kept_as_they_are", "[S]\n", "S", "HistoryFile[0]", "/mnt/\x83\x5c\x83\x74\x83\x67",
              "[S]\nHistoryFile[0]=/mnt/\x83\x5c\x83\x74\x83\x67\n"}
), [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(IniErase, RemovesEverySectionOfTheNameAndKeepsTheRest) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[HistoryCombo]\nHistoryFile[0]=/a\n\n[HISTORY]\nACTIVE=/b\nTRACKBAR=75\n\n[history]\nx=1\n");
    IniFile ini(path);
    // The name matches [HISTORY] and [history] without regard to case, but not [HistoryCombo], of
    // which it is only a prefix. The blank line above [HISTORY] belongs to the section before it
    // and stays, while the one after TRACKBAR goes with the erased section.
    ini.EraseSection("History");
    EXPECT_EQ(ReadFile(path), "[HistoryCombo]\nHistoryFile[0]=/a\n\n");
    EXPECT_EQ(ini.ReadString("HISTORY", "ACTIVE", "gone"), "gone");
    EXPECT_EQ(ini.ReadString("HistoryCombo", "HistoryFile[0]", ""), "/a");
}

TEST(IniErase, AbsentSectionOrFileIsLeftUntouched) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    IniFile(path).EraseSection("HISTORY");
    EXPECT_FALSE(std::filesystem::exists(path));

    WriteFile(path, "[S]\na=1\n");
    // IniDenied shows that writing to a read-only file raises the write error for an ordinary
    // user, so the absence of an exception here means that no write was tried.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_NO_THROW(IniFile(path).EraseSection("HISTORY"));
    EXPECT_EQ(ReadFile(path), "[S]\na=1\n");
}

TEST(IniAtomicWrite, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[S]\na=1\n");
    ::chmod(path.c_str(), 0640);
    struct stat before {};
    ::stat(path.c_str(), &before);
    // Held open so that the old file's inode number cannot be handed to one of the new files.
    std::ifstream oldFile(path);

    IniFile ini(path);
    ini.WriteString("S", "a", "2");
    ini.WriteString("T", "b", "3");
    ini.EraseSection("T");

    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << "the file was rewritten in place, not replaced";
    // The mask drops the file type bits and leaves the permission bits to compare.
    EXPECT_EQ(after.st_mode & 07777, 0640u) << "the replacement lost the file's permissions";
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"settings.ini"});
    // Adding [T] put a blank line after a=2. Erasing [T] removes its header and key but not that
    // line, hence the extra newline at the end.
    EXPECT_EQ(ReadFile(path), "[S]\na=2\n\n");
}

TEST(IniAtomicWrite, WritesThroughALinkToTheFileItNames) {
    TempDir dir;
    const std::string target = dir.file("real.ini");
    const std::string link = dir.file("settings.ini");
    WriteFile(target, "[S]\na=1\n");
    std::filesystem::create_symlink(target, link);
    IniFile(link).WriteString("S", "a", "2");
    // Replacing the path itself would turn the link into a plain file and leave real.ini with the
    // old value.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "[S]\na=2\n");
}

TEST(IniAtomicWrite, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    const std::string old = "[S]\na=1\n";
    WriteFile(path, old);
    // A file size limit makes the write of the new content fail half way, as a full disk would.
    int code = RunInChild([&] {
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the code under test can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The new content takes 107 bytes ("[S]", "a=", 100 times 'z' and two newlines), so it
        // cannot fit into 16. The limit lasts for the life of a process, which is why it is set in
        // the child.
        rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return ExpectWriteError([&] { IniFile(path).WriteString("S", "a", std::string(100, 'z')); }, path);
    }, false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"settings.ini"});
}

TEST(IniAtomicWrite, LineBreaksCannotBeWritten) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[S]\na=1\n");
    IniFile ini(path);
    // Written as it stands, this value would read back as a [HISTORY] section with a TRACKBAR key
    // of its own.
    EXPECT_EQ(ExpectWriteError([&] { ini.WriteString("S", "a", "/x\n[HISTORY]\nTRACKBAR=1"); }, path), 0);
    EXPECT_EQ(ExpectWriteError([&] { ini.WriteString("S", "a\r", "1"); }, path), 0);
    // An absent section is otherwise passed over in silence, so the line break has to be refused
    // before the section is looked up.
    EXPECT_EQ(ExpectWriteError([&] { ini.EraseSection("S\nT"); }, path), 0);
    EXPECT_EQ(ReadFile(path), "[S]\na=1\n");
}

struct DeniedCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
};

class IniDenied : public testing::TestWithParam<DeniedCase> {};

TEST_P(IniDenied, RaisesTheWriteErrorAndKeepsTheFile) {
    const DeniedCase& c = GetParam();
    TempDir dir;
    ::chmod(dir.str().c_str(), 0755);
    // The modes under test go on a folder of their own, and the 0755 on the folder above lets
    // another user reach it.
    const std::string folder = dir.file("conf");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/settings.ini";
    const std::string old = "[HISTORY]\nACTIVE=/a\n";
    WriteFile(path, old);
    ::chmod(path.c_str(), c.fileMode);
    ::chmod(folder.c_str(), c.folderMode);

    int code = RunInChild([&] {
        IniFile ini(path);
        int write = ExpectWriteError([&] { ini.WriteString("HISTORY", "ACTIVE", "/b"); }, path);
        int erase = ExpectWriteError([&] { ini.EraseSection("HISTORY"); }, path);
        // The tens digit names the failing call and the units digit is ExpectWriteError's result:
        // 12 is a write with the wrong message, 21 an erase that threw nothing.
        return write != 0 ? 10 + write : erase != 0 ? 20 + erase : 0;
    }, true);
    if (code == 77)
        GTEST_SKIP() << "cannot drop root's privileges here";
    // This check does not end the test on failure, so the modes are still restored below. Without
    // that, an ordinary user could not read back the file of mode 0222.
    EXPECT_EQ(code, 0);
    ::chmod(folder.c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(ReadFile(path), old);
    // One entry means that only settings.ini is there and no temporary file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// With read_only_file the open folder would allow a new file to be moved over the old one, yet the
// file's own mode must be respected. With read_only_folder the file itself is writable, but it
// must not be rewritten in place instead.
INSTANTIATE_TEST_SUITE_P(Cases, IniDenied, testing::Values(
    DeniedCase{"read_only_file", 0777, 0444},
    DeniedCase{"read_only_folder", 0555, 0666},
    // A file that cannot be read must not be replaced by one holding only the new key.
    DeniedCase{"unreadable_file", 0777, 0222}
), [](const testing::TestParamInfo<DeniedCase>& info) { return std::string(info.param.name); });

}  // namespace
