// Which language the locale asks for.
#include "platform/Language.h"

#include <cstdlib>

std::string MessagesLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* setting : {lcAll, lcMessages, lang}) {
        if (setting && *setting)
            return setting;
    }
    return {};
}

std::string MessagesLocale() {
    return MessagesLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Language LanguageOfLocale(const std::string& locale) {
    // "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP.eucJP@..." all name Japanese; "jam" (Jamaican) does not.
    const bool japanese =
        locale.starts_with("ja") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    return japanese ? Language::Japanese : Language::English;
}

Language LanguageOfLocale() {
    return LanguageOfLocale(MessagesLocale());
}
