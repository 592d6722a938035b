// File names and messages made safe for a report that is read one line per file: a name holding a
// line break could otherwise forge a line about another file, an escape character could rewrite
// what the terminal shows, and a right-to-left override could make a name read as another.
#pragma once

#include <string>
#include <string_view>

// `name` unchanged when it holds no control character (bytes 0x01 to 0x1F and 0x7F, and the C1
// controls U+0080 to U+009F as UTF-8), no bidirectional control (the marks U+200E, U+200F and
// U+061C, the embeddings and overrides U+202A to U+202E, the isolates U+2066 to U+2069), no byte
// that is not part of well-formed UTF-8 (a raw 0x9B is an 8-bit CSI to some terminals), and does
// not begin with "$'"; otherwise the whole name in the shell's $'...' form, as coreutils' ls shows
// such names on a terminal: \n \t \r \a \b \f \v \e for those, \xHH for each byte of the other
// controls and of the stray bytes, \\ and \' for backslash and quote, every other byte as it is.
// Pasted into bash or zsh, the quoted form is the name again.
std::string QuotedName(std::string_view name);

// A message with each control character, bidirectional control and stray byte written as in QuotedName's $'...' form,
// but without the quotes: the text of a message is for reading, and stays on one line.
std::string OneLineText(std::string_view text);
