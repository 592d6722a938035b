// Whole numbers in the profile (INI) store: written as decimal digits, read back by the number rule
// of the classic profile object, which also takes hexadecimal and falls back to a default.
#pragma once

#include <cstdint>
#include <string>

class IniFile;

// `text` as a whole number, or `defaultValue` when it is none:
//  - a text longer than two characters that begins with "0x" or "0X" has those two replaced by "$";
//  - leading blanks are skipped; the rest must be "$" and one or more hexadecimal digits (either
//    case; up to 32 bits, so "$FFFFFFFF" is -1), or an optional sign and one or more decimal digits
//    within the signed 32-bit range;
//  - anything else (empty, other characters anywhere, too large) gives the default.
std::int32_t WholeNumberFromText(const std::string& text, std::int32_t defaultValue);

// The value of `key` in `section` by the rule above; the default also when the file, the section or
// the key is missing.
std::int32_t ReadWholeNumber(const IniFile& ini, const std::string& section, const std::string& key,
                             std::int32_t defaultValue);

// Sets `key` in `section` to the number's decimal digits. Raises what IniFile::WriteString raises.
void WriteWholeNumber(IniFile& ini, const std::string& section, const std::string& key, std::int32_t value);
