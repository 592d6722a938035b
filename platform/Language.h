// The two languages the program speaks, a text written in both side by side, and which of them
// the user's locale asks for.
#pragma once

#include <string>

enum class Language { Japanese, English };

// One text in both languages. The Japanese is the program's own wording; the English says the
// same. Placeholders ("%s", "%d", "%1") are the same in both.
struct Text {
    const char* japanese;
    const char* english;

    constexpr const char* In(Language language) const { return language == Language::Japanese ? japanese : english; }
};

// The locale of the messages, read as the C library reads it: LC_ALL when set and not empty, else
// LC_MESSAGES, else LANG; empty when none is. Each argument may be null.
std::string MessagesLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The same, for this process's environment.
std::string MessagesLocale();

// Japanese when `locale` is a Japanese one ("ja", "ja_JP.UTF-8"), English for every other one, "C"
// and none included.
Language LanguageOfLocale(const std::string& locale);

// The language of this process's environment's messages locale.
Language LanguageOfLocale();
