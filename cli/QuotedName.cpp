// The $'...' quoting of names with control characters.
#include "cli/QuotedName.h"

#include <cstdint>

namespace {

// The length of the control character at `at` (1, or 2 for a C1 control in UTF-8), or 0.
std::size_t ControlAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte < 0x20 || byte == 0x7F)
        return 1;
    if (byte == 0xC2 && at + 1 < text.size()) {
        const auto next = static_cast<std::uint8_t>(text[at + 1]);
        if (next >= 0x80 && next <= 0x9F)
            return 2;
    }
    return 0;
}

void AppendHex(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

void AppendEscaped(std::string& out, std::string_view text, std::size_t at, std::size_t length) {
    if (length == 2) {
        AppendHex(out, static_cast<std::uint8_t>(text[at]));
        AppendHex(out, static_cast<std::uint8_t>(text[at + 1]));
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

bool HasControl(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at)
        if (ControlAt(text, at) != 0)
            return true;
    return false;
}

}  // namespace

std::string QuotedName(std::string_view name) {
    if (!HasControl(name) && !name.starts_with("$'"))
        return std::string(name);
    std::string out = "$'";
    for (std::size_t at = 0; at < name.size();) {
        if (const std::size_t length = ControlAt(name, at)) {
            AppendEscaped(out, name, at, length);
            at += length;
            continue;
        }
        if (name[at] == '\\' || name[at] == '\'')
            out += '\\';
        out += name[at++];
    }
    out += '\'';
    return out;
}

std::string OneLineText(std::string_view text) {
    if (!HasControl(text))
        return std::string(text);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = ControlAt(text, at)) {
            AppendEscaped(out, text, at, length);
            at += length;
        } else {
            out += text[at++];
        }
    }
    return out;
}
