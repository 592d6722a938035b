// The profile (INI) store: one settings file read and written a value at a time, with the rules of the
// classic profile functions, and every write replacing the file atomically.
#pragma once

#include <cstddef>
#include <string>

// The file format is lines of "[section]" headers and "key=value" pairs. Rules, as the profile
// functions have them:
//  - section and key names match without regard to the case of ASCII letters; blanks around a name, and
//    around a value, do not count; the first section and the first key of a name are the ones used;
//  - a value enclosed in a matching pair of double or single quotation marks is read without them;
//  - a value is read cut to its first kMaxValueLength bytes (the profile functions' 1024-byte buffer),
//    a byte or three less where the cut would split a UTF-8 character;
//  - lines that are neither a header nor a key (blank lines, comments, stray text) are kept as they are,
//    and a write touches nothing but the one line it sets;
//  - reading never fails: a missing file, section or key gives the default.
// Values are written as given, so one with blanks at either end or in quotation marks reads back
// without them, as with the profile functions. Line ends are "\n", or "\r\n" in a file that uses them.
// Every operation opens, reads and closes the file anew; the object holds nothing but the path.
class IniFile {
public:
    static constexpr std::size_t kMaxValueLength = 1023;

    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The value of `key` in `section`; `defaultValue` without its trailing blanks when the file, the
    // section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    // Sets `key` in `section` to `value`, creating the file, the section and the key as needed. A new
    // key goes to the end of its section, a new section to the end of the file. Raises EWriteError
    // ("<path> に書き込めません") when the file cannot be replaced (a read-only file or folder among
    // others), when it exists but cannot be read (its other lines would be lost), and for a name or
    // value holding a line break, which a line of the file cannot carry.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    // Removes every section of that name with all its lines; a file without it is left untouched.
    // Raises EWriteError as WriteString does, and for a file that exists but cannot be read.
    void EraseSection(const std::string& section);

private:
    std::string fileName_;
};
