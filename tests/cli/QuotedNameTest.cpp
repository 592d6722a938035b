// Names in the report: unchanged unless they could break its lines, then in the shell's $'...'.
#include "cli/QuotedName.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// One row of the tables below: a label for the trace, the raw bytes of a name and the text
// expected in the report. Two functions are checked. QuotedName leaves a name alone or wraps the
// whole of it in $'...', while OneLineText escapes just the troublesome characters inside a
// message. The last test closes the circle by letting bash decode the quoted form.
struct QuoteCase {
    const char* what;
    std::string name;
    std::string shown;
};

TEST(QuotedName, OnlyNamesThatCouldBreakALineAreQuoted) {
    // A quote or backslash alone changes nothing, but once another character forces the quoting
    // both are escaped too, or the form would not read back. A name that itself starts like the
    // quoted form is quoted as well, so the two cannot be confused. Some literals are split in two
    // because a \x escape would swallow a following hex digit, such as the 2 of 2J.
    const QuoteCase cases[] = {
        {"plain", "in/photo 1.bmp", "in/photo 1.bmp"},
        {"quote, backslash and dollar alone", "it's a\\b$c.bmp", "it's a\\b$c.bmp"},
        {"UTF-8 text", "写真.bmp", "写真.bmp"},
        {"line break", "evil\nok.bmp: fine.bmp", "$'evil\\nok.bmp: fine.bmp'"},
        {"the usual escapes", "a\tb\rc\ad\be\ff\vg\x1bh", "$'a\\tb\\rc\\ad\\be\\ff\\vg\\eh'"},
        {"other controls in hex", std::string("a\x01z\x1f\x7f", 5), "$'a\\x01z\\x1F\\x7F'"},
        {"quote and backslash inside quotes", "it's\n\\", "$'it\\'s\\n\\\\'"},
        {"a C1 control as UTF-8",
         "a\xC2\x9B"
         "2J.bmp",
         "$'a\\xC2\\x9B2J.bmp'"},
        {"a name that looks quoted", "$'x'.bmp", "$'$\\'x\\'.bmp'"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuotedName(c.name), c.shown);
    }
}

TEST(QuotedName, MessagesKeepTheirWordsOnOneLine) {
    EXPECT_EQ(OneLineText("ﾌｧｲﾙ out/a.jpg を作成できません"), "ﾌｧｲﾙ out/a.jpg を作成できません");
    // No $'...' here: the quote and the backslash stay single, and only the line break becomes two
    // characters.
    EXPECT_EQ(OneLineText("ﾌｧｲﾙ out/it's\na\\b.jpg を作成できません"), "ﾌｧｲﾙ out/it's\\na\\b.jpg を作成できません");
}

// Bytes that are no text and characters that reorder the text around them: a terminal would show
// something other than the name's bytes, or the name as another one.
TEST(QuotedName, StrayBytesAndBidirectionalControlsAreQuoted) {
    // Escapes are per byte, so U+202E becomes the three bytes E2 80 AE. In the Shift-JIS name 83
    // 65 comes out as \x83e: 65 is a plain e, and bash takes at most two hex digits after \x.
    // U+200D stays while U+200F is quoted, so the choice is made by character, not by block.
    const QuoteCase cases[] = {
        {"8-bit CSI",
         "a\x9B"
         "2J.bmp",
         "$'a\\x9B2J.bmp'"},
        {"right-to-left override", "photo\u202Egpj.bmp", "$'photo\\xE2\\x80\\xAEgpj.bmp'"},
        {"left-to-right isolate", "a\u2066b.bmp", "$'a\\xE2\\x81\\xA6b.bmp'"},
        {"pop directional isolate", "a\u2069b", "$'a\\xE2\\x81\\xA9b'"},
        {"left-to-right embedding", "a\u202Ab", "$'a\\xE2\\x80\\xAAb'"},
        {"right-to-left mark", "a\u200Fb", "$'a\\xE2\\x80\\x8Fb'"},
        {"Arabic letter mark", "a\u061Cb", "$'a\\xD8\\x9Cb'"},
        {"a lone surrogate's bytes", "a\xED\xA0\x80.bmp", "$'a\\xED\\xA0\\x80.bmp'"},
        {"Shift-JIS bytes", "\x83\x65\x83\x58\x83\x67.bmp", "$'\\x83e\\x83X\\x83g.bmp'"},
        {"a lone C2 byte at the end", "a\xC2", "$'a\\xC2'"},
        {"an overlong slash", "a\xC0\xAF", "$'a\\xC0\\xAF'"},
        {"valid Japanese stays", "ﾌｫﾙﾀﾞ/写真 ２.bmp", "ﾌｫﾙﾀﾞ/写真 ２.bmp"},
        {"other format characters stay (zero-width joiner)", "a\u200Db", "a\u200Db"},
        {"a four-byte character stays", "\U0001F600.bmp", "\U0001F600.bmp"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuotedName(c.name), c.shown);
    }
    EXPECT_EQ(OneLineText("ﾌｧｲﾙ a\u202Eb\x9B を作成できません"), "ﾌｧｲﾙ a\\xE2\\x80\\xAEb\\x9B を作成できません");
}

// What the quoted form promises: bash reads it back as the very name.
TEST(QuotedName, BashReadsTheQuotedFormBackAsTheName) {
    if (std::system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no bash";
    // Mixes the kinds of bytes from both tables with $(x) and backquotes, which bash would run if
    // the quoting did not hold.
    const std::string name = "a'b\\c\n\t\x1b\x01\x7f\xC2\x85\x9B\xED\xA0\x80\u202E $(x) `y` \"z\" 写真.bmp";
    TempDir dir;
    // The name goes into the script without further quotes, as a user would paste it. The %s
    // prints it without reading its backslashes again or adding a newline, and the temporary
    // stream closes the script at the end of this statement, before bash opens it.
    std::ofstream(dir.file("script")) << "printf %s " << QuotedName(name) << " >\"$1\"\n";
    ASSERT_EQ(std::system(("bash '" + dir.file("script") + "' '" + dir.file("back") + "'").c_str()), 0);
    EXPECT_EQ(ReadFile(dir.file("back")), name);
}

}  // namespace
