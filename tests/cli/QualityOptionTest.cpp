// -q and --quality as the parser takes them: checked there once, refused with the program's
// message outside 1 to 100 or when not a plain whole number, the default without either.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Puts the quality options under test in front of a destination and a file name, which completes
// the command line, so that a refusal can be laid to the quality alone. The test hands the result
// straight to ParseCommandLine, without starting the program. A taken value is read back from the
// parsed options; a refused one has to arrive as EUsageError.
std::vector<std::string> Args(std::vector<std::string> quality) {
    quality.insert(quality.end(), {"-o", "/tmp", "a.bmp"});
    return quality;
}

TEST(QualityOption, TakenInRangeRefusedOutside) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::optional<int> quality;  // none: refused
    } cases[] = {
        {"none given", {}, kDefaultQuality},
        {"lowest", {"-q", "1"}, 1},
        {"highest", {"-q", "100"}, 100},
        {"long form", {"--quality=50"}, 50},
        {"attached", {"-q7"}, 7},
        {"the last one holds", {"--quality", "80", "-q", "50"}, 50},
        {"leading zeros", {"-q", "007"}, 7},
        {"zero", {"-q", "0"}, std::nullopt},
        {"above", {"-q", "101"}, std::nullopt},
        {"a byte's wrap to 80", {"-q", "336"}, std::nullopt},
        {"negative", {"-q", "-5"}, std::nullopt},
        {"with a sign", {"-q", "+80"}, std::nullopt},
        {"letters", {"-q", "abc"}, std::nullopt},
        {"digits then letters", {"-q", "8a"}, std::nullopt},
        {"blank after", {"-q", "80 "}, std::nullopt},
        {"empty", {"--quality="}, std::nullopt},
        {"beyond any integer", {"-q", "99999999999999999999"}, std::nullopt},
    };
    // Two refusals guard against narrowing before the range check: 336 - 256 = 80 would look valid
    // in a byte, and the twenty nines exceed even 64 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.quality) {
            EXPECT_EQ(ParseCommandLine(Args(c.args), Language::English).quality.Value(), *c.quality);
            continue;
        }
        try {
            ParseCommandLine(Args(c.args), Language::English);
            // Reached only when the parser did not throw; without it a wrongly accepted value
            // would pass unnoticed.
            ADD_FAILURE() << "taken";
        } catch (const EUsageError& error) {
            // Stops at the opening quote, because the text after it differs with each case.
            EXPECT_NE(std::string(error.what()).find("the quality is a whole number from 1 to 100, not '"),
                      std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
