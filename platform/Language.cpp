// Which language the locale asks for.
#include "platform/Language.h"

#include <cstdlib>
#include <string_view>

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    std::string_view locale;
    for (const char* setting : {lcAll, lcMessages, lang}) {
        if (setting && *setting) {
            locale = setting;
            break;
        }
    }
    // "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP.eucJP@..." all name Japanese; "jam" (Jamaican) does not.
    const bool japanese =
        locale.starts_with("ja") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    return japanese ? Language::Japanese : Language::English;
}

Language LanguageOfLocale() {
    return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
