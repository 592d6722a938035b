// UTF-16 text (settings files saved by Windows editors) to and from the UTF-8 the program works in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The length (1 to 4) of the well-formed UTF-8 character that starts at `at` in `text`, its code
// point in `code`; 0 where the bytes there are no character (a stray or cut-off byte, an overlong
// form, a surrogate, more than U+10FFFF).
std::size_t Utf8CharacterAt(std::string_view text, std::size_t at, std::uint32_t& code);

// Whether `code` is a bidirectional control: the marks U+200E, U+200F and U+061C, the embeddings and
// overrides U+202A to U+202E, the isolates U+2066 to U+2069. Invisible, they reorder the text
// around them, so that a file name can read as another one ("photo<U+202E>gpj.exe" as
// "photoexe.jpg").
bool IsBidiControl(std::uint32_t code);

// Whether `text` is well-formed UTF-8 (no surrogates, no overlong forms, nothing above U+10FFFF).
bool IsUtf8(std::string_view text);

// UTF-16 code units (little-endian unless `bigEndian`) as UTF-8. A surrogate without its partner is
// kept as the three bytes its number would take, so that Utf8ToUtf16 gives back the same units.
// Nothing for an odd number of bytes.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// The reverse of Utf16ToUtf8, for text it produced or that is well-formed UTF-8.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);
