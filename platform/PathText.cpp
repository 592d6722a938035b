// A path put into a text, and a text kept with its value.
#include "platform/PathText.h"

#include <cstring>
#include <locale.h>
#include <string.h>

std::string WithValue(const std::string& format, std::string_view placeholder, const std::string& value) {
    const auto at = format.find(placeholder);
    if (at == std::string::npos)
        return format;
    // Built by appending: GCC 12 warns falsely on string::replace here.
    std::string text;
    text.reserve(format.size() + value.size());
    text.append(format, 0, at).append(value).append(format, at + placeholder.size());
    return text;
}

std::string WithPath(const std::string& format, const std::string& path) {
    return WithValue(format, "%s", path);
}

std::string WithCode(const std::string& format, int code) {
    return WithValue(format, "%d", std::to_string(code));
}

std::string SystemReason(int error, Language language) {
    // Made once and kept: a locale of its own for each language, so that both front-end languages
    // can be shown in one process without touching the global one. The character set comes with
    // the messages so that the translation is not converted to the "C" locale's ASCII.
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    static const locale_t japanese = [] {
        const locale_t made = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ja_JP.UTF-8", locale_t(0));
        return made ? made : english;  // the locale is not installed: the C library's own words
    }();
    const locale_t locale = language == Language::Japanese ? japanese : english;
    return locale ? ::strerror_l(error, locale) : std::strerror(error);
}

Message Message::Noting(const Text& note) const {
    Message noted = *this;
    noted.note_ = &note;
    return noted;
}

Message Message::Because(int error) const {
    Message explained = *this;
    explained.reason_ = error;
    return explained;
}

bool Message::Is(const Text& text) const {
    if (empty() || text.japanese == nullptr)
        return empty() && text.japanese == nullptr;
    return std::strcmp(text_.japanese, text.japanese) == 0;
}

std::string Message::In(Language language) const {
    if (empty())
        return {};
    // The placeholder is the same in both languages ("%s", "%d"); a text without one is itself.
    const std::string format = text_.In(language);
    const std::size_t at = format.find('%');
    std::string text =
        at == std::string::npos ? format : WithValue(format, std::string_view(format).substr(at, 2), value_);
    if (!note_ && !reason_)
        return text;
    // What follows goes inside the sentence: before its full stop, which then ends it.
    std::string stop;
    for (const std::string_view end : {std::string_view("."), std::string_view("。")}) {
        if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
            stop = end;
            text.resize(text.size() - end.size());
            break;
        }
    }
    if (note_)
        text.append(": ").append(note_->In(language));
    if (reason_)
        text.append(": ").append(SystemReason(reason_, language));
    return text + stop;
}
