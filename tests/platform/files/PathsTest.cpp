// Path names as byte strings: last component, folder part, extension change.
#include "platform/files/Paths.h"

#include <gtest/gtest.h>

namespace {

// One path and what the three functions must give for it. In every row filePath and fileName join
// back to path byte for byte, separators included.
struct NameCase {
    const char* path;
    const char* fileName;
    const char* filePath;
    // Only the last dot after the last '/' starts the old extension: "x.bmp.bak" becomes
    // "x.bmp.jpg", while the dots in "/dir.with.dots/name" belong to the folder, so ".jpg" is
    // simply added. A leading dot counts too, which turns "dir/.hidden" into "dir/.jpg".
    const char* withJpg;
};

// Shift-JIS "ソ" is 0x83 0x5C: its trail byte is a backslash, which is no separator here.
const NameCase kCases[] = {
    {"a.b.bmp", "a.b.bmp", "", "a.b.jpg"},
    {"x.bmp.bak", "x.bmp.bak", "", "x.bmp.jpg"},
    {"noext", "noext", "", "noext.jpg"},
    {"/pics/photo.BMP", "photo.BMP", "/pics/", "/pics/photo.jpg"},
    {"/dir.with.dots/name", "name", "/dir.with.dots/", "/dir.with.dots/name.jpg"},
    {"dir/trailing.", "trailing.", "dir/", "dir/trailing.jpg"},
    {"dir/.hidden", ".hidden", "dir/", "dir/.jpg"},
    {"dir/", "", "dir/", "dir/.jpg"},
    {"", "", "", ".jpg"},
    {"a//b.bmp", "b.bmp", "a//", "a//b.jpg"},
    {"back\\slash.bmp", "back\\slash.bmp", "", "back\\slash.jpg"},
    {"/sjis/\x83\x5C\x83\x74\x83\x67.bmp", "\x83\x5C\x83\x74\x83\x67.bmp", "/sjis/",
     "/sjis/\x83\x5C\x83\x74\x83\x67.jpg"},
    {"/utf8/写真.bmp", "写真.bmp", "/utf8/", "/utf8/写真.jpg"},
    {"/bad\xff\xfe/\xff.x", "\xff.x", "/bad\xff\xfe/", "/bad\xff\xfe/\xff.jpg"},
};

TEST(Paths, SplitAndChangeExtensionOnBytes) {
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.fileName);
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ChangeFileExt(c.path, ".jpg"), c.withJpg);
    }
}

TEST(Paths, ChangeFileExtTakesAnyExtension) {
    EXPECT_EQ(ChangeFileExt("/opt/pictovert/pictovert", ".ini"), "/opt/pictovert/pictovert.ini");
    EXPECT_EQ(ChangeFileExt("/opt/pictovert/pictovert.exe", ".ini"), "/opt/pictovert/pictovert.ini");
    // An empty extension takes the old one off together with its dot; a dot left behind would give
    // "name." instead.
    EXPECT_EQ(ChangeFileExt("name.ext", ""), "name");
}

}  // namespace
