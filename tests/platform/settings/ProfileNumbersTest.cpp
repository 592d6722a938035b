// Whole numbers in the settings file: the reading rule with its hexadecimal forms and its default,
// and the decimal form written.
#include "platform/settings/ProfileNumbers.h"

#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct NumberCase {
    const char* text;
    std::int32_t value;
};

// Read with the default 80.
const NumberCase kNumbers[] = {
    {"50", 50},
    {"0x32", 50},
    {"0X32", 50},
    {"$32", 50},
    {"$3a", 58},
    {"$3A", 58},
    {"0x", 80},  // too short to be taken for "$": "0x" itself is no number
    {"0x5", 5},
    {"7a", 80},
    {"abc", 80},
    {"", 80},
    {"500", 500},
    {"-3", -3},
    {"+7", 7},
    {"  42", 42},   // leading blanks are skipped
    {"42 ", 80},    // trailing ones are not
    {" 0x32", 80},  // "0x" counts only at the very start
    {"-$5", 80},    // a sign goes with decimal digits only
    {"-0x5", 80},
    {"$", 80},
    {"-", 80},
    {"4 2", 80},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", 80},  // overflow
    {"99999999999999999999", 80},
    {"$7FFFFFFF", 2147483647},
    {"$FFFFFFFF", -1},  // hexadecimal fills all 32 bits
    {"0x80000000", -2147483647 - 1},
    {"$100000000", 80},
    {"$0000000032", 50},  // leading zeros never overflow
    {"0032", 32},
};

TEST(ProfileNumbers, ReadingRule) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(WholeNumberFromText(c.text, 80), c.value);
    }
}

TEST(ProfileNumbers, ReadThroughTheStoreAndWrittenAsDecimal) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    std::ofstream(path) << "[history]\ntrackbar=0x32\nbad=1e3\n";
    IniFile ini(path);
    EXPECT_EQ(ReadWholeNumber(ini, "HISTORY", "TRACKBAR", 80), 50);
    EXPECT_EQ(ReadWholeNumber(ini, "HISTORY", "BAD", 80), 80);
    EXPECT_EQ(ReadWholeNumber(ini, "HISTORY", "MISSING", 80), 80);
    EXPECT_EQ(ReadWholeNumber(IniFile(dir.file("none.ini")), "HISTORY", "TRACKBAR", 80), 80);

    for (std::int32_t value : {75, -3, 0, 2147483647, -2147483647 - 1}) {
        WriteWholeNumber(ini, "HISTORY", "TRACKBAR", value);
        EXPECT_EQ(ini.ReadString("HISTORY", "TRACKBAR", ""), std::to_string(value));
        EXPECT_EQ(ReadWholeNumber(ini, "HISTORY", "TRACKBAR", 80), value);
    }
}

}  // namespace
