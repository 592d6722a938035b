// Whole numbers in the profile store and the rule that reads them.
#include "platform/settings/ProfileNumbers.h"

#include "platform/settings/IniFile.h"

#include <optional>
#include <string_view>

namespace {

// Turns profile text into a 32-bit number, and a number back into such text. WholeNumberFromText
// picks the base from the prefix, takes off a decimal sign and hands the rest to Digits, which
// asks DigitValue about each character. A failure in either travels up as an empty optional and
// ends as the caller's default, so no part of a bad text counts.
std::optional<unsigned> DigitValue(char c, unsigned base) {
    unsigned value;
    if (c >= '0' && c <= '9')
        value = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = unsigned(c - 'A' + 10);
    else
        return std::nullopt;
    if (value >= base)
        return std::nullopt;
    return value;
}

// One or more digits filling all of `digits`, as long as the value stays within `limit`.
std::optional<std::uint64_t> Digits(std::string_view digits, unsigned base, std::uint64_t limit) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const std::optional<unsigned> digit = DigitValue(c, base);
        if (!digit)
            return std::nullopt;
        // `value` is within `limit` before this step and the limits passed fit 32 bits, so
        // checking after each digit keeps the 64-bit product from overflowing, however long the
        // text.
        value = value * base + *digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

}  // namespace

std::int32_t WholeNumberFromText(const std::string& original, std::int32_t defaultValue) {
    std::string text = original;
    // Comes before the blanks are skipped: "0x10" gives 16, but " 0x10" keeps its "x" and gives
    // the default.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");

    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);

    if (!rest.empty() && rest.front() == '$') {
        // Hexadecimal fills all 32 bits: the top bit set reads as a negative number.
        const std::optional<std::uint64_t> value = Digits(rest.substr(1), 16, 0xFFFFFFFFu);
        return value ? std::int32_t(std::uint32_t(*value)) : defaultValue;
    }

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // The negative side reaches one further: "-2147483648" is taken, "2147483648" gives the
    // default.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    const std::optional<std::uint64_t> value = Digits(rest, 10, limit);
    if (!value)
        return defaultValue;
    // Negated in 64 bits, since 2147483648 does not fit std::int32_t.
    return negative ? std::int32_t(-std::int64_t(*value)) : std::int32_t(*value);
}

std::int32_t ReadWholeNumber(const IniFile& ini, const std::string& section, const std::string& key,
                             std::int32_t defaultValue) {
    return WholeNumberFromText(ini.ReadString(section, key, ""), defaultValue);
}

void WriteWholeNumber(IniFile& ini, const std::string& section, const std::string& key, std::int32_t value) {
    ini.WriteString(section, key, std::to_string(value));
}
