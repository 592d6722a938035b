// The profile store: what it reads from hand-written files (and what it refuses to read), what an edit
// written back leaves in the file, and how it fails without losing the old file.
#include "platform/Exceptions.h"
#include "platform/files/TemporaryLock.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <csignal>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 0 when the write raised EWriteError with the program's message for `path`.
int ExpectWriteError(const std::function<void()>& write, const std::string& path) {
    // Returns 1 when nothing was raised and 2 when the message differs, so that a child process
    // can hand the result on as its exit code. An exception of another type is not caught here.
    try {
        write();
        return 1;
    } catch (const EWriteError& error) {
        return std::string(error.what()) == path + " に書き込めません" ? 0 : 2;
    }
}

// One lookup: content becomes the file, and ReadString with section, key and defaultValue must
// give expected. Where a test wants the default back, the expected text is the default itself.
struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* defaultValue;
    std::string expected;
};

// A case reads as its name in the test list.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class IniRead : public testing::TestWithParam<ReadCase> {};

// Each case gets its own folder and a fresh object, so nothing carries over from one to the next.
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

// The less obvious rules: only the first section of a name is searched, so in
// "first_section_of_a_name" j, which stands in the second one, gives the default. A key with an
// empty value is found and gives "", not the default. Quotes are stripped only as a matching pair.
// Case is ignored for ASCII letters only, so the bytes C3 A9 and C3 89 stay different names. The
// default loses its trailing blanks as well: "80", two blanks and a tab give "80".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    testing::Values(ReadCase{"plain", "[S]\nk=v\n", "S", "k", "d", "v"},
                    ReadCase{"missing_section", "[S]\nk=v\n", "T", "k", "d", "d"},
                    ReadCase{"missing_key", "[S]\nk=v\n", "S", "j", "d", "d"},
                    ReadCase{"default_loses_trailing_blanks", "", "S", "k", "80  \t", "80"},
                    ReadCase{"names_ignore_ascii_case", "[HistoryCombo]\nHistoryFile[0]=a\n", "historycombo",
                             "HISTORYFILE[0]", "", "a"},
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
                    ReadCase{"last_line_without_newline", "[S]\nk=v", "S", "k", "", "v"},
                    ReadCase{"utf8_byte_order_mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "", "v"},
                    ReadCase{"cr_only_lines", "[S]\rk=v\rj=w\r", "S", "j", "", "w"},
                    ReadCase{"mixed_line_ends", "[T]\r\nx=1\r[S]\nk=v", "S", "k", "", "v"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Builds the expected file bytes: the byte order mark, then each 16-bit unit split in two. "A"
// (0x0041) becomes 00 41 in big-endian and 41 00 in little-endian. Units are not checked or
// paired, so a lone surrogate passes through as it is.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A file a Windows editor saved as "Unicode": read as the UTF-8 it stands for, and an edit written
// back in the same form, the untouched lines (a lone surrogate among them) unit for unit.
TEST(IniUtf16, ReadAndWrittenBackInItsOwnForm) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        // The emoji takes a surrogate pair, which must be read as one character, while the D800 in
        // the comment line has no partner and no UTF-8 form. It can only survive if untouched
        // lines are kept as they were.
        WriteFile(path, Utf16(u"[HISTORY]\r\nACTIVE=/出力\U0001F600\r\n; \xD800 kept\r\n", bigEndian));
        IniFile ini(path);
        EXPECT_FALSE(ini.Unreadable());
        EXPECT_EQ(ini.ReadString("HISTORY", "ACTIVE", ""), "/出力\U0001F600");
        EXPECT_FALSE(ini.CanHold("/data/\x83\x65"));  // Shift-JIS bytes have no place in UTF-16 text
        // The section has no TRACKBAR yet, so the line is added at its end, after the comment,
        // with the CRLF ends of the file and in its byte order.
        ini.WriteString("HISTORY", "TRACKBAR", "75");
        ini.UpdateFile();
        EXPECT_EQ(ReadFile(path),
                  Utf16(u"[HISTORY]\r\nACTIVE=/出力\U0001F600\r\n; \xD800 kept\r\nTRACKBAR=75\r\n", bigEndian));
    }
}

TEST(IniReadLimits, AnyPathRoundTripsAndLongerValuesAreCutWithoutSplittingACharacter) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    const std::string longest = LongestPath();
    // 50 bytes over the limit, of which exactly the first kMaxValueLength must come back.
    const std::string tooLong(IniFile::kMaxValueLength + 50, 'y');
    // The run of "a" leaves one byte of room, but the next character takes three. Cutting at the
    // limit would keep a third of it, so the cut has to fall before it.
    const std::string straddling = std::string(IniFile::kMaxValueLength - 1, 'a') + "\xE3\x81\x82" + "tail";
    {
        // The writing object is gone before the values are read, so they come back by way of the
        // file and not from memory.
        IniFile ini(path);
        ini.WriteString("S", "longest", longest);
        ini.WriteString("S", "tooLong", tooLong);
        ini.WriteString("S", "straddling", straddling);
        ini.UpdateFile();
    }
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "longest", ""), longest);
    EXPECT_EQ(ini.ReadString("S", "tooLong", ""), std::string(IniFile::kMaxValueLength, 'y'));
    // One byte short of the limit: the character that did not fit is dropped whole.
    EXPECT_EQ(ini.ReadString("S", "straddling", ""), std::string(IniFile::kMaxValueLength - 1, 'a'));
}

TEST(IniReadLimits, MissingFileGivesTheDefault) {
    TempDir dir;
    EXPECT_EQ(IniFile(dir.file("none.ini")).ReadString("S", "k", "d"), "d");
    // A missing file is not an unreadable one. The difference matters on saving, where a missing
    // file is created and an unreadable one is refused.
    EXPECT_FALSE(IniFile(dir.file("none.ini")).Unreadable());
    // Here the folder is missing as well, and below the path is empty; both count as having no
    // file.
    EXPECT_EQ(IniFile(dir.file("none/deeper.ini")).ReadString("S", "k", "d"), "d");
    EXPECT_EQ(IniFile("").ReadString("S", "k", "d"), "d");
}

// The file is read when the object is made, and only then.
TEST(IniReadLimits, ReadOnce) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[S]\nk=1\n");
    IniFile ini(path);
    // Changed behind the object's back: the value read must still be the one from the time it was
    // made.
    WriteFile(path, "[S]\nk=2\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

// make puts something at the given path that the store must refuse to take in. It is a function
// because some of the cases are not regular files.
struct UnreadableCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

class IniUnreadable : public testing::TestWithParam<UnreadableCase> {};

// Something at the settings path that is not a settings file the store can take in: reading gives the
// defaults at once (never waiting, never eating memory), and the thing is never replaced.
TEST_P(IniUnreadable, ReadsAsEmptyAndIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    GetParam().make(path);
    struct stat before {};
    // lstat looks at the entry itself and does not follow links, so for the link to /dev/zero the
    // link's own inode is compared later.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // Runs in a child because the alarm and the memory limit apply to a whole process. The exit
    // code tells which step failed: 1 not reported as unreadable, 2 not the default, 3 no proper
    // write error.
    const int code = RunInChild(
        [&] {
            ::alarm(20);  // a store that waits on a FIFO fails the test instead of hanging it
            // 256 MiB of address space. A store that read /dev/zero to its end would run out of it
            // here, not use up the machine's memory.
            rlimit memory{256u << 20, 256u << 20};
            ::setrlimit(RLIMIT_AS, &memory);
            IniFile ini(path);
            if (!ini.Unreadable())
                return 1;
            if (ini.ReadString("HISTORY", "TRACKBAR", "80") != "80")
                return 2;
            // The edit itself is accepted in memory; it is UpdateFile that has to refuse.
            ini.WriteString("HISTORY", "TRACKBAR", "75");
            return ExpectWriteError([&] { ini.UpdateFile(); }, path) == 0 ? 0 : 3;
        },
        false);
    EXPECT_EQ(code, 0);
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // The same inode means that nothing was renamed over the entry, and the folder listing below
    // shows that no temporary was left beside it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"settings.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniUnreadable,
    testing::Values(UnreadableCase{"fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }},
                    UnreadableCase{"link_to_dev_zero",
                                   [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
                    UnreadableCase{"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
                    UnreadableCase{"over_the_size_bound",
                                   [](const std::string& path) {
                                       // Valid lines followed by a full kMaxFileSize of filler, so
                                       // the file is over the bound by the 22 bytes of those
                                       // lines. The child must read "80" and not the 20 written
                                       // here: a file that is too big is ignored whole, not read
                                       // in part.
                                       WriteFile(path,
                                                 "[HISTORY]\nTRACKBAR=20\n" + std::string(IniFile::kMaxFileSize, ';'));
                                   }},
                    UnreadableCase{"utf16_with_an_odd_byte",
                                   [](const std::string& path) { WriteFile(path, "\xFF\xFE[\0S\0]"); }}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// One edit: before is the file's content, section, key and value go to WriteString, and after is
// the whole file expected, byte for byte.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class IniWrite : public testing::TestWithParam<WriteCase> {};

// Checks the bytes of the file and then the value read back by a new object. The default
// "<missing>" of that second read is a text no case writes, so an empty value that was stored can
// be told from a key that was lost.
TEST_P(IniWrite, ChangesOnlyTheLineItSets) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    // An empty before means that there is no file at all, and UpdateFile has to create it.
    if (!c.before.empty())
        WriteFile(path, c.before);
    IniFile ini(path);
    ini.WriteString(c.section, c.key, c.value);
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path), c.after);
    // A fresh object reads back what was written.
    EXPECT_EQ(IniFile(path).ReadString(c.section, c.key, "<missing>"), c.value);
}

// A replaced line keeps the key's spelling but not its blanks: " Key = old " set to new becomes
// "Key=new". A new key goes after the last line of its section that is not blank, and a new
// section is parted from the text before it by one blank line. A missing final line end is
// supplied first. Line ends follow the file, so the CR-only file gains "\r[S]\rc=3\r".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    testing::Values(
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
                  "[S]\nHistoryFile[0]=/mnt/\x83\x5c\x83\x74\x83\x67\n"},
        // Values the reader would take back otherwise are put in quotation marks, which it strips.
        WriteCase{"blanks_at_the_ends_quoted", "", "S", "a", " /tmp/x ", "[S]\na=\" /tmp/x \"\n"},
        WriteCase{"value_in_quotes_quoted", "", "S", "a", "'x'", "[S]\na=\"'x'\"\n"},
        WriteCase{"lone_quote_as_it_is", "", "S", "a", "\"x", "[S]\na=\"x\n"},
        WriteCase{"byte_order_mark_kept", "\xEF\xBB\xBF[S]\na=1\n", "S", "a", "2", "\xEF\xBB\xBF[S]\na=2\n"},
        WriteCase{"cr_only_file_keeps_cr", "[T]\rb=2\r", "S", "c", "3", "[T]\rb=2\r\r[S]\rc=3\r"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(IniErase, RemovesEverySectionOfTheNameAndKeepsTheRest) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[HistoryCombo]\nHistoryFile[0]=/a\n\n[HISTORY]\nACTIVE=/b\nTRACKBAR=75\n\n[history]\nx=1\n");
    IniFile ini(path);
    // The name is compared whole and without regard to case: "History" takes out [HISTORY] and
    // [history] but leaves [HistoryCombo].
    ini.EraseSection("History");
    ini.UpdateFile();
    // The blank line stays, since it stands before the erased section and so belongs to the one
    // above.
    EXPECT_EQ(ReadFile(path), "[HistoryCombo]\nHistoryFile[0]=/a\n\n");
    // Reads on the same object see the edit, with no need to load the file again.
    EXPECT_EQ(ini.ReadString("HISTORY", "ACTIVE", "gone"), "gone");
    EXPECT_EQ(ini.ReadString("HistoryCombo", "HistoryFile[0]", ""), "/a");
}

// Only the file before and after differ between these cases; the edit is the same for all and is
// written in the test.
struct RewriteCase {
    const char* name;
    std::string before;
    std::string after;
};

void PrintTo(const RewriteCase& c, std::ostream* out) {
    *out << c.name;
}

class IniRewriteSection : public testing::TestWithParam<RewriteCase> {};

// The exit's edit: "HISTORY" erased and written anew comes back where it stood, in the file's line
// ends, with the blank lines that parted it from the next section.
TEST_P(IniRewriteSection, KeepsItsPlaceAndTheFilesForm) {
    const RewriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, c.before);
    IniFile ini(path);
    // The order matters: the erase removes the old keys, and the writes that follow must find the
    // place the section had. Without that memory the section would move to the end of the file.
    ini.EraseSection("HISTORY");
    ini.WriteString("HISTORY", "ACTIVE", "/new");
    ini.WriteString("HISTORY", "TRACKBAR", "75");
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path), c.after);
}

// In "duplicates_folded_into_the_first" both old sections and the STALE key go, and one section
// comes back where the first one stood, with the name spelled as in the call: [history] turns into
// [HISTORY]. A section that was absent has no place to return to and goes to the end, after a
// supplied line end and a blank line.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRewriteSection,
    testing::Values(
        RewriteCase{"first_of_two", "[HISTORY]\nACTIVE=/old\nTRACKBAR=1\n\n[HistoryCombo]\nHistoryFile[0]=/a\n",
                    "[HISTORY]\nACTIVE=/new\nTRACKBAR=75\n\n[HistoryCombo]\nHistoryFile[0]=/a\n"},
        RewriteCase{"duplicates_folded_into_the_first", "[history]\nSTALE=1\n[Other]\nk=v\n[HISTORY]\nACTIVE=/x\n",
                    "[HISTORY]\nACTIVE=/new\nTRACKBAR=75\n[Other]\nk=v\n"},
        RewriteCase{"crlf_file_with_only_this_section", "[HISTORY]\r\nACTIVE=/old\r\nTRACKBAR=1\r\n",
                    "[HISTORY]\r\nACTIVE=/new\r\nTRACKBAR=75\r\n"},
        RewriteCase{"cr_only_file", "[HISTORY]\rACTIVE=/old\r", "[HISTORY]\rACTIVE=/new\rTRACKBAR=75\r"},
        RewriteCase{"byte_order_mark", "\xEF\xBB\xBF[HISTORY]\nACTIVE=/old\n[A]\nk=v\n",
                    "\xEF\xBB\xBF[HISTORY]\nACTIVE=/new\nTRACKBAR=75\n[A]\nk=v\n"},
        RewriteCase{"absent_section_goes_to_the_end", "[A]\nk=v", "[A]\nk=v\n\n[HISTORY]\nACTIVE=/new\nTRACKBAR=75\n"}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(IniErase, AbsentSectionOrFileIsLeftUntouched) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    // Neither the erase nor the end of the object's life writes anything, so no file may appear.
    IniFile(path).EraseSection("HISTORY");
    EXPECT_FALSE(std::filesystem::exists(path));

    WriteFile(path, "[S]\na=1\n");
    IniFile ini(path);
    ini.EraseSection("HISTORY");
    // An explicit save after an erase that found nothing must leave the content as it was.
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path), "[S]\na=1\n");
}

TEST(IniKeys, ListedOnceInFileOrderAndDeleted) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[S]\nb=1\n; note\na=2\nB=3\n[T]\nc=4");
    IniFile ini(path);
    // "b" and "B" are one name, listed once in the spelling that comes first, and the comment line
    // is no key.
    EXPECT_EQ(ini.KeyNames("s"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(ini.KeyNames("none"), std::vector<std::string>{});
    ini.DeleteKey("S", "A");
    // Deleting a key that is not there does nothing and raises nothing.
    ini.DeleteKey("S", "missing");
    ini.DeleteKey("T", "c");
    ini.UpdateFile();
    // The comment stays though the key below it is gone. The file had no line end after its last
    // line, and after the deletion "[T]" has none either.
    EXPECT_EQ(ReadFile(path), "[S]\nb=1\n; note\nB=3\n[T]");
}

TEST(IniAtomicWrite, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[S]\na=1\n");
    // The permissions stay; set-id and sticky bits do not.
    ::chmod(path.c_str(), 07640);
    // Taken before the save, for the inode that the replacement must not share.
    struct stat before {};
    ::stat(path.c_str(), &before);
    // Held open so that the old file's inode number cannot be handed to one of the new files.
    std::ifstream oldFile(path);

    IniFile ini(path);
    ini.WriteString("S", "a", "2");
    // A section made and erased within one edit must not reach the file. Only the blank line that
    // was put in to part it from [S] remains, which is why the expected text ends in two line
    // feeds.
    ini.WriteString("T", "b", "3");
    ini.EraseSection("T");
    ini.UpdateFile();

    struct stat after {};
    ::stat(path.c_str(), &after);
    // A new inode shows that a complete new file took the old one's place, so a reader finds
    // either the old content or the new, never half of one.
    EXPECT_NE(before.st_ino, after.st_ino) << "the file was rewritten in place, not replaced";
    // Mode 07640 going in must come out as 0640: the mask 07777 covers the set-id and sticky bits
    // too, so a bit carried over would fail here.
    EXPECT_EQ(after.st_mode & 07777, 0640u) << "the replacement lost the file's permissions";
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(ReadFile(path), "[S]\na=2\n\n");
}

TEST(IniAtomicWrite, WritesThroughALinkToTheFileItNames) {
    TempDir dir;
    const std::string target = dir.file("real.ini");
    const std::string link = dir.file("settings.ini");
    WriteFile(target, "[S]\na=1\n");
    std::filesystem::create_symlink(target, link);
    // Following links has to be asked for; the test after this one shows that the default refuses
    // them.
    IniFile ini(link, IniFile::Links::Follow);
    EXPECT_EQ(ini.ReadString("S", "a", ""), "1");
    ini.WriteString("S", "a", "2");
    ini.UpdateFile();
    // Renaming a new file over the link would have replaced the link itself, so the save has to
    // work at the place the link points to.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "[S]\na=2\n");
}

// A link where links are refused leads nowhere: what it names is neither read nor written, the link
// stays as it is, and the save says it could not write the file.
TEST(IniAtomicWrite, ARefusedLinkIsNeitherReadNorWrittenThrough) {
    TempDir dir;
    const std::string target = dir.file("important.conf");
    const std::string link = dir.file("settings.ini");
    WriteFile(target, "[HISTORY]\nACTIVE=/planted\n");
    std::filesystem::create_symlink(target, link);
    struct stat before {};
    // stat follows the link's target path, so it is the real file whose inode is compared after
    // the refused save.
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    IniFile ini(link);
    EXPECT_TRUE(ini.Unreadable());
    // Empty and not "/planted": the target's content must not come through, even for reading.
    EXPECT_EQ(ini.ReadString("HISTORY", "ACTIVE", ""), "");
    // The same answer is to be had from the path alone, before an edit is begun.
    EXPECT_FALSE(IniFileReplaceable(link));
    ini.WriteString("HISTORY", "ACTIVE", "/mine");
    // The edit above was taken in memory, and the refusal comes at the save.
    EXPECT_THROW(ini.UpdateFile(), EWriteError);

    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(target), "[HISTORY]\nACTIVE=/planted\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"important.conf", "settings.ini"}));
}

TEST(IniAtomicWrite, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    const std::string old = "[S]\na=1\n";
    WriteFile(path, old);
    // A file size limit makes the write of the new content fail half way, as a full disk would.
    int code = RunInChild(
        [&] {
            // By default this signal ends the process. Ignored, it lets the write past the limit
            // return an error that the store can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // In bytes. The old content is 8 long and fits, while the new one is 107 ("[S]" with
            // its line end, "a=", 100 letters and a line end), so the write stops part of the way.
            rlimit limit{16, 16};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            IniFile ini(path);
            ini.WriteString("S", "a", std::string(100, 'z'));
            return ExpectWriteError([&] { ini.UpdateFile(); }, path);
        },
        false);
    EXPECT_EQ(code, 0);
    // The old file survives because the new content is written beside it first, and the listing
    // below shows that the unfinished temporary was removed again.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"settings.ini"});
}

// The fields are std::string, not char pointers, so that a case can carry a NUL byte within its
// value.
struct RefusedCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class IniRefused : public testing::TestWithParam<RefusedCase> {};

// What a line cannot carry is refused before anything changes: the edit goes on without it.
TEST_P(IniRefused, RaisesAndChangesNothing) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[S]\na=1\n");
    IniFile ini(path);
    // CanHold gives the answer beforehand; at least one of the three parts must be refused.
    EXPECT_FALSE(ini.CanHold(c.section) && ini.CanHold(c.key) && ini.CanHold(c.value));
    // WriteString raises here, long before a save, and with the same message about the file as a
    // failed save.
    EXPECT_EQ(ExpectWriteError([&] { ini.WriteString(c.section, c.key, c.value); }, path), 0);
    // The object must still be usable after the refusal: this edit is saved, and a=1 stands as
    // before.
    ini.WriteString("S", "b", "2");
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path), "[S]\na=1\nb=2\n");
}

// "forged_section_in_value" shows why line breaks are refused: written as it is, the value would
// end its line and go on as a [HISTORY] section with a TRACKBAR of its own. The NUL case passes
// its length, 7, because the text would otherwise end at the NUL after 5 characters.
INSTANTIATE_TEST_SUITE_P(Cases, IniRefused,
                         testing::Values(RefusedCase{"line_feed_in_value", "S", "a", "/tmp/x\n"},
                                         RefusedCase{"forged_section_in_value", "S", "a", "/x\n[HISTORY]\nTRACKBAR=1"},
                                         RefusedCase{"carriage_return_in_value", "S", "a", "/tmp/x\r"},
                                         RefusedCase{"nul_in_value", "S", "a", std::string("/tmp/\0x", 7)},
                                         RefusedCase{"line_break_in_key", "S", "a\r", "1"},
                                         RefusedCase{"line_break_in_section", "S\nT", "a", "1"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A save killed between its temporary and the rename leaves the temporary; the next save removes it
// once no process holds it, whatever process id its name carries, and never touches one that a
// save in progress holds, nor other names.
TEST(IniAtomicWrite, NextSaveRemovesTemporariesNobodyHolds) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    WriteFile(path, "[S]\na=1\n");
    // The id of a process that has already ended, so the names built from it look like those left
    // by a save that was killed.
    const pid_t dead = EndedProcessId();
    // A temporary is named after the file, then ".tmp", a process id, a dash and a number. Both of
    // these have that form and are held by nobody, so both must go.
    const std::vector<std::string> swept{"settings.ini.tmp" + std::to_string(dead) + "-3",
                                         // a live process's id, but no save holds it
                                         "settings.ini.tmp" + std::to_string(::getppid()) + "-0"};
    const std::string held = "settings.ini.tmp" + std::to_string(dead) + "-9";
    // Each is spared for its own reason: the first belongs to another file, the second has no
    // process id, the third has a letter in its place, and the last is held by a lock.
    const std::vector<std::string> kept{"other.ini.tmp" + std::to_string(dead) + "-0", "settings.ini.tmp-1",
                                        "settings.ini.tmpx1-0", held};
    for (const std::string& name : swept)
        WriteFile(dir.file(name), "[S]\na=half");
    for (const std::string& name : kept)
        WriteFile(dir.file(name), "");
    // Left hours ago; one written to lately could be a live save on a host whose locks are not seen.
    for (const auto* names : {&swept, &kept})
        for (const std::string& name : *names)
            MakeOld(dir.file(name));
    const int writer = ::open(dir.file(held).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Must outlive the save below. The descriptor is closed right after the lock is placed, so
    // from then on only this object keeps the temporary held.
    TemporaryLock lock;
    ASSERT_EQ(lock.Place(writer), TemporaryLock::Placed::Held);
    ::close(writer);

    IniFile ini(path);
    ini.WriteString("S", "a", "2");
    ini.UpdateFile();
    std::vector<std::string> expected = kept;
    expected.push_back("settings.ini");
    // The listing is compared in sorted order, and "settings.ini" was added at the end.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.path()), expected);
    EXPECT_EQ(ReadFile(path), "[S]\na=2\n");
}

// The modes are given to the folder and to the file in it, and unprivileged says whether the child
// gives up root's rights before it tries to save.
struct DeniedCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool unprivileged;
};

void PrintTo(const DeniedCase& c, std::ostream* out) {
    *out << c.name;
}

class IniDenied : public testing::TestWithParam<DeniedCase> {};

TEST_P(IniDenied, RaisesTheWriteErrorAndKeepsTheFile) {
    const DeniedCase& c = GetParam();
    TempDir dir;
    ::chmod(dir.str().c_str(), 0755);
    // A folder of its own takes the mode under test, while the temporary folder around it stays
    // open enough for the unprivileged child to reach the path.
    const std::string folder = dir.file("conf");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/settings.ini";
    const std::string old = "[HISTORY]\nACTIVE=/a\n";
    WriteFile(path, old);
    ::chmod(path.c_str(), c.fileMode);
    ::chmod(folder.c_str(), c.folderMode);

    int code = RunInChild(
        [&] {
            IniFile ini(path);
            // The edit removes and rewrites the only section, so a save that wrongly went through
            // would show in the content.
            ini.EraseSection("HISTORY");
            ini.WriteString("HISTORY", "ACTIVE", "/b");
            return ExpectWriteError([&] { ini.UpdateFile(); }, path);
        },
        c.unprivileged);
    // This code from the child means that it could not change its privileges, so nothing was
    // tested and the case is skipped, not failed.
    if (code == 77)
        GTEST_SKIP() << "cannot drop root's privileges here";
    EXPECT_EQ(code, 0);
    ::chmod(folder.c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    // Read only after the modes are restored, since a file of mode 0222 could not be read back by
    // an ordinary user.
    EXPECT_EQ(ReadFile(path), old);
    // One entry, the settings file itself: the refused save left no temporary in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// In a 0777 folder a rename would succeed whatever the file's own mode, so "read_only_file" passes
// only if the store looks at that mode itself. In the 0555 folder no temporary can be created. The
// file of mode 0222 may be written but not read, so the store does not know what it would be
// replacing.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniDenied,
    testing::Values(DeniedCase{"read_only_file", 0777, 0444, true},
                    // Root may write anywhere, but a file made read-only is the user's word that it stays as it is.
                    DeniedCase{"read_only_file_as_root", 0777, 0444, false},
                    DeniedCase{"read_only_folder", 0555, 0666, true},
                    // A file that cannot be read must not be replaced by one holding only the new key.
                    DeniedCase{"unreadable_file", 0777, 0222, true}),
    [](const testing::TestParamInfo<DeniedCase>& info) { return std::string(info.param.name); });

}  // namespace
