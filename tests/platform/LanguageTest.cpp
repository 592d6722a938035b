// Which language the locale's settings ask for.
#include "platform/Language.h"

#include <gtest/gtest.h>

namespace {

// The order is LC_ALL, LC_MESSAGES, LANG, and the first one set decides even when it asks for no
// Japanese: "C" in LC_MESSAGES beats "ja_JP.UTF-8" in LANG and gives English. Territory and
// encoding do not matter, so "ja", "ja_JP" and "ja_JP.eucJP" are all Japanese.
TEST(Language, TheFirstSettingThatIsSetNamesTheLanguage) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, nullptr, "POSIX", Language::English},
        {nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, "ja_JP", Language::Japanese},
        {nullptr, nullptr, "ja", Language::Japanese},
        {nullptr, nullptr, "ja_JP.eucJP", Language::Japanese},
        {nullptr, nullptr, "jam_JM", Language::English},  // Jamaican Patois, no Japanese
        {nullptr, "ja_JP.UTF-8", "C", Language::Japanese},
        {nullptr, "C", "ja_JP.UTF-8", Language::English},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
        {"ja_JP.UTF-8", "C", "C", Language::Japanese},
        // An empty setting counts as not set, as the C library reads it.
        {"", "", "ja_JP.UTF-8", Language::Japanese},
        {"", "en_GB.UTF-8", "ja_JP.UTF-8", Language::English},
    };
    for (const Case& c : cases) {
        // A null pointer stands for a variable that is not set and is printed as such, which keeps
        // it apart from an empty one in a failure message.
        SCOPED_TRACE(testing::Message() << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
                                        << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "(unset)")
                                        << " LANG=" << (c.lang ? c.lang : "(unset)"));
        // Each row goes through both functions, the choice of the setting and the reading of its
        // language.
        EXPECT_EQ(LanguageOfLocale(MessagesLocale(c.lcAll, c.lcMessages, c.lang)), c.expected);
    }
}

}  // namespace
