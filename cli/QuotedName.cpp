// The $'...' quoting of names with control characters.
#include "cli/QuotedName.h"

#include "platform/settings/TextEncoding.h"

#include <cstdint>

namespace {

// The byte or character at `at` and whether it must be escaped.
struct Unit {
    std::size_t length;
    bool escaped;
};

Unit UnitAt(std::string_view text, std::size_t at) {
    std::uint32_t code = 0;
    const std::size_t length = Utf8CharacterAt(text, at, code);
    // A byte that is no part of a character (8-bit CSI 0x9B, Shift-JIS, a surrogate's bytes) is
    // shown by no terminal as it is stored, and some take it for a control.
    if (length == 0)
        return {1, true};
    const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
    return {length, control || IsBidiControl(code)};
}

void AppendHex(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

void AppendEscaped(std::string& out, std::string_view text, std::size_t at, std::size_t length) {
    if (length > 1) {
        for (std::size_t i = 0; i < length; ++i)
            AppendHex(out, static_cast<std::uint8_t>(text[at + i]));
        return;
    }
    switch (text[at]) {
    case '\n': out += "\\n"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\a': out += "\\a"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\v': out += "\\v"; break;
    case '\x1b': out += "\\e"; break;
    default: AppendHex(out, static_cast<std::uint8_t>(text[at])); break;
    }
}

bool NeedsEscapes(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Unit unit = UnitAt(text, at);
        if (unit.escaped)
            return true;
        at += unit.length;
    }
    return false;
}

// `text` with its units that must be escaped escaped, the others passed to `plain`.
template <typename Plain>
void AppendUnits(std::string& out, std::string_view text, Plain plain) {
    for (std::size_t at = 0; at < text.size();) {
        const Unit unit = UnitAt(text, at);
        if (unit.escaped)
            AppendEscaped(out, text, at, unit.length);
        else
            plain(text.substr(at, unit.length));
        at += unit.length;
    }
}

}  // namespace

std::string QuotedName(std::string_view name) {
    if (!NeedsEscapes(name) && !name.starts_with("$'"))
        return std::string(name);
    std::string out = "$'";
    AppendUnits(out, name, [&out](std::string_view unit) {
        if (unit == "\\" || unit == "'")
            out += '\\';
        out += unit;
    });
    out += '\'';
    return out;
}

std::string OneLineText(std::string_view text) {
    if (!NeedsEscapes(text))
        return std::string(text);
    std::string out;
    AppendUnits(out, text, [&out](std::string_view unit) { out += unit; });
    return out;
}
