// Filling in the numbered placeholders of pictovert-cli's texts.
#include "cli/CliTexts.h"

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
