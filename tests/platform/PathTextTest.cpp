// A path put into a text byte for byte, and a text kept with its value until it is said.
#include "platform/PathText.h"

#include <gtest/gtest.h>

namespace {

constexpr Text kNamed{"ﾌｧｲﾙ %s は開けません", "Cannot open the file %s"};
constexpr Text kCoded{"JPEG ｴﾗｰ #%d", "JPEG error #%d"};
constexpr Text kPlain{"ｽﾄﾘｰﾑからの読み込みｴﾗｰ", "Error reading from the stream"};

TEST(PathText, APathGoesInAsItsBytes) {
    // '%' of the path is no placeholder, and bytes that are no UTF-8 (a Shift-JIS name) stay.
    const std::string path = "/out/100%s/\x83\x5C\x83\x74\x83\x67.jpg";
    EXPECT_EQ(WithPath(kNamed.japanese, path), "ﾌｧｲﾙ " + path + " は開けません");
    EXPECT_EQ(WithPath(kPlain.japanese, path), kPlain.japanese);
    EXPECT_EQ(WithCode(kCoded.english, -7), "JPEG error #-7");
}

TEST(PathText, AMessageIsSaidInEitherLanguageWithItsValue) {
    const std::string path = "/in/a %d b/写真.bmp";
    const Message named(kNamed, path);
    EXPECT_EQ(named.In(Language::Japanese), "ﾌｧｲﾙ " + path + " は開けません");
    EXPECT_EQ(named.In(Language::English), "Cannot open the file " + path);
    EXPECT_EQ(std::string(named), named.In(Language::Japanese));
    EXPECT_EQ(Message(kCoded, "41").In(Language::English), "JPEG error #41");
    EXPECT_EQ(Message(kPlain).In(Language::English), kPlain.english);

    EXPECT_TRUE(named.Is(kNamed));
    EXPECT_FALSE(named.Is(kPlain));
    EXPECT_TRUE(named == Message(kNamed, path));
    EXPECT_FALSE(named == Message(kNamed, path + "x"));

    const Message none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(named.empty());
    EXPECT_EQ(none.In(Language::English), "");
    EXPECT_FALSE(none.Is(kPlain));
}

}  // namespace
