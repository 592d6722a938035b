// A path put into a text, and a text kept with its value.
#include "platform/PathText.h"

#include <cstring>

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
    return at == std::string::npos ? format : WithValue(format, std::string_view(format).substr(at, 2), value_);
}
