// Conversions between UTF-16 and UTF-8.
#include "platform/settings/TextEncoding.h"

#include <cstdint>

namespace {

// Converts text between UTF-16 and UTF-8 one code point at a time, and checks UTF-8. DecodeUtf8 is
// the one decoder behind the checks and Utf8ToUtf16; the checks have it refuse surrogates, while
// Utf8ToUtf16 lets them through because Utf16ToUtf8 writes unpaired ones as three bytes. A length
// of 0 is its only sign of failure, so each loop must deal with that before it advances, or it
// would stand still.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void AppendUnit(std::string& out, std::uint32_t unit, bool bigEndian) {
    const char high = char(unit >> 8), low = char(unit & 0xFF);
    if (bigEndian) {
        out += high;
        out += low;
    } else {
        out += low;
        out += high;
    }
}

// The code point at `at` and its length in bytes; surrogates are let through when `surrogates`.
// Length 0 for a malformed sequence.
std::uint32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length, bool surrogates) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and spoil
    // the comparisons below.
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    // Read before any length check, so `at` must lie inside `text`.
    const std::uint8_t lead = byte(at);
    // Stays 0 on every failing return; the 0 returned with it could otherwise pass for a real
    // U+0000.
    length = 0;
    std::size_t count;
    std::uint32_t code, minimum;
    if (lead < 0x80)
        return length = 1, lead;
    if ((lead & 0xE0) == 0xC0)
        count = 2, code = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        count = 3, code = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        count = 4, code = lead & 0x07, minimum = 0x10000;
    else
        return 0;
    if (at + count > text.size())
        return 0;
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // The payload bits alone would let a longer form stand for a small number: C0 80 decodes to 0,
    // below the two-byte minimum 0x80. F4 90 80 80 gives 0x110000, past the last code point.
    if (code < minimum || code > 0x10FFFF || (!surrogates && code >= 0xD800 && code <= 0xDFFF))
        return 0;
    length = count;
    return code;
}

}  // namespace

std::size_t Utf8CharacterAt(std::string_view text, std::size_t at, std::uint32_t& code) {
    std::size_t length;
    code = DecodeUtf8(text, at, length, false);
    return length;
}

bool IsBidiControl(std::uint32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
           code == 0x200F || code == 0x061C;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length;
        DecodeUtf8(text, at, length, false);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const auto unit = [&](std::size_t i) {
        const std::uint32_t first = std::uint8_t(bytes[2 * i]), second = std::uint8_t(bytes[2 * i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    const std::size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t code = unit(i);
        // A high surrogate at the end or before anything but a low one falls to the else branch,
        // as does a low one on its own.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, code);
        }
    }
    return out;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length;
        std::uint32_t code = DecodeUtf8(text, at, length, true);
        if (length == 0) {
            // Not from Utf16ToUtf8 and not UTF-8: the byte stands for itself, as Latin-1 would have it.
            code = std::uint8_t(text[at]);
            // Only this byte is used up, so decoding resumes at the next one: E3 41 becomes the
            // units 00E3 and 0041.
            length = 1;
        }
        if (code >= 0x10000) {
            // Ten bits go into each half: U+1F600 leaves 0xF600, which splits into 0x3D and 0x200,
            // giving D83D DE00.
            AppendUnit(out, 0xD800 + ((code - 0x10000) >> 10), bigEndian);
            AppendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUnit(out, code, bigEndian);
        }
        at += length;
    }
    return out;
}
