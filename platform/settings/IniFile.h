// The profile (INI) store: the settings file read once into memory, edited there with the rules of the
// classic profile functions, and written back whole in one atomic replacement.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

// The file format is lines of "[section]" headers and "key=value" pairs. Rules, as the profile
// functions have them:
//  - section and key names match without regard to the case of ASCII letters; blanks around a name, and
//    around a value, do not count; the first section and the first key of a name are the ones used;
//  - a value enclosed in a matching pair of double or single quotation marks is read without them;
//  - a value is read cut to its first kMaxValueLength bytes, a byte or three less where the cut would
//    split a UTF-8 character (the bound is the longest path the system takes, so any path fits);
//  - lines that are neither a header nor a key (blank lines, comments, stray text) are kept as they are,
//    and an edit touches nothing but the lines it sets;
//  - reading never fails: a missing file, section or key gives the default.
//
// A value that would not read back as itself (blanks at either end, or enclosed in a pair of quotation
// marks) is written enclosed in double quotation marks, which the reader takes off again, so every
// value that can be written reads back byte for byte. Line breaks and NUL bytes cannot be written
// (a line of the file cannot carry them), nor, in a UTF-16 file, bytes that are not UTF-8.
//
// The file's own form is kept: a UTF-8 byte order mark, UTF-16 (either byte order, with its mark),
// and its line ends ("\n", "\r\n" or a lone "\r"; new lines take the first line's end).
//
// The file is read once, when the object is made: opened without waiting (a FIFO or a device never
// blocks), taken only when it is a regular file of at most kMaxFileSize bytes. Anything else that
// exists there is "unreadable": it reads as empty and is never replaced. The edits change the copy in
// memory only; UpdateFile writes it back.
class IniFile {
public:
    static constexpr std::size_t kMaxValueLength = PATH_MAX;
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    // What a symbolic link at the file's path is.
    enum class Links {
        // Something that exists there and is not the file: unreadable, never replaced. Where anyone
        // else may have put the link, the file it names is not the user's settings.
        Refuse,
        // The way to the file: it is read through the link, and the file it names is replaced (a
        // settings file the user keeps in a folder of dotfiles stays there).
        Follow,
    };

    // Reads `fileName`, once.
    explicit IniFile(std::string fileName, Links links = Links::Refuse);

    const std::string& FileName() const { return fileName_; }

    // Something is at the path that could not be taken in (not a regular file, too large, not readable,
    // UTF-16 with an odd number of bytes): it reads as empty and UpdateFile refuses to replace it.
    bool Unreadable() const { return state_ == State::Unreadable; }

    // The value of `key` in `section`; `defaultValue` without its trailing blanks when the file, the
    // section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

    // The names of the keys of `section` (its first occurrence), in file order, each once.
    std::vector<std::string> KeyNames(const std::string& section) const;

    // Whether `text` can be written as a value, or as a section or key name, of this file.
    bool CanHold(const std::string& text) const;

    // Sets `key` in `section` to `value`, creating the section and the key as needed. A new key goes
    // to the end of its section; a new section to where a section of that name was erased in this
    // edit, else to the end of the file. Raises EWriteError ("<path> に書き込めません") for a name or
    // value the file cannot hold, and then changes nothing.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    // Removes `key` from `section`; nothing happens when it is not there.
    void DeleteKey(const std::string& section, const std::string& key);

    // Removes every section of that name with all its lines. The place of the first one is kept for a
    // section of that name written later in this edit.
    void EraseSection(const std::string& section);

    // Whether an edit has been made since the file was read.
    bool Changed() const { return changed_; }

    // Replaces the file with the profile as it now stands, in one step: the new content goes to a
    // temporary file beside it (named with this process's id), is synced, and renamed over the file;
    // then the folder is synced. Temporaries that killed processes left beside the file are removed
    // first; those of live processes, which hold a lock on them, are never touched. Under
    // Links::Follow a file kept as a link stays a link (the file it names is replaced); under
    // Links::Refuse the new file is always made in the path's own folder. The replaced file's permissions (less
    // set-id and sticky bits) and owner (where the process may set it) are kept. Raises EWriteError when the file was
    // unreadable, is read-only (for root too), or cannot be replaced; the old file is then left as it was.
    void UpdateFile();

    // One line of the file; the terminator is kept apart so that untouched lines are written back byte
    // for byte. A section erased in this edit leaves a mark line that writes nothing, so that the
    // section can come back at its place, with the blank lines it ended with.
    struct Line {
        std::string text;
        std::string end;  // "\n", "\r\n", "\r", or empty for a last line without one
        std::string erasedSection;
        std::vector<Line> erasedTail;
    };

private:
    enum class State { Missing, Read, Unreadable };
    enum class Encoding { Utf8, Utf8WithMark, Utf16LE, Utf16BE };

    void Read();
    std::string Content() const;

    std::string fileName_;
    Links links_;
    State state_ = State::Missing;
    Encoding encoding_ = Encoding::Utf8;
    std::string lineEnd_ = "\n";
    std::vector<Line> lines_;
    bool changed_ = false;
};

// Whether UpdateFile can write a settings file at `path` now: a file that exists is a regular file
// that this user may read and write (for root too, the mode must allow writing), and the folder that
// holds it (the linked file's folder, for a link under Links::Follow) lets this user create and
// rename files in it. A link under Links::Refuse cannot be written. Asks, and changes nothing.
bool IniFileReplaceable(const std::string& path, IniFile::Links links = IniFile::Links::Refuse);

// The refusal of a settings file that could not be written whole: "<path> に書き込めません", the one
// text for the store and for its owners that find a value it could not hold.
std::string SettingsNotWrittenMessage(const std::string& path);
