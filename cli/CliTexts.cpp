// Filling in the numbered placeholders of pictovert-cli's texts; the system's error texts.
#include "cli/CliTexts.h"

#include <clocale>
#include <cstring>
#include <locale.h>

std::string Filled(const char* format, std::initializer_list<std::string_view> values) {
    const std::string_view text = format;
    std::string filled;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') {
            const std::size_t which = static_cast<std::size_t>(text[at + 1] - '1');
            if (which < values.size()) {
                filled += values.begin()[which];
                ++at;
                continue;
            }
        }
        filled += text[at];
    }
    return filled;
}

std::string SystemErrorText(int error, Language language) {
    // The program never sets its locale (its texts are its own, its names bytes): only here, for
    // this one text, the locale of the messages is asked for, its characters in UTF-8 as all the
    // program's texts are.
    if (language == Language::Japanese) {
        if (locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {
            if (locale_t messages = ::newlocale(LC_MESSAGES_MASK, MessagesLocale().c_str(), utf8)) {
                std::string text = ::strerror_l(error, messages);
                ::freelocale(messages);
                return text;
            }
            ::freelocale(utf8);
        }
    }
    return std::strerror(error);
}
