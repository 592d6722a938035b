// Dropped names from a text/uri-list: local addresses decoded to their exact bytes, everything
// else an empty name, the list's lines and comments.
#include "platform/desktop/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

struct UriCase {
    const char* what;
    std::string list;
    // One entry for each address line, in list order; an address that gives no local file still
    // holds its place as an empty string, while comment and blank lines add nothing. So a.bmp, a
    // web address and b.bmp give three entries, the middle one empty.
    Names names;
};

TEST(DroppedFileNames, Table) {
    const UriCase cases[] = {
        {"plain local file", "file:///home/u/a.bmp\r\n", {"/home/u/a.bmp"}},
        {"order kept, LF alone ends a line too",
         "file:///a.bmp\r\nfile:///c.bmp\nfile:///b.bmp",
         {"/a.bmp", "/c.bmp", "/b.bmp"}},
        {"blank and escapes", "file:///pics/Summer%20trip.bmp", {"/pics/Summer trip.bmp"}},
        {"bytes that are not UTF-8", "file:///pics/%83%65%83X%83g.bmp", {"/pics/\x83\x65\x83X\x83g.bmp"}},
        {"escaped '%', '#' and '?'", "file:///a%25b%23c%3F.bmp", {"/a%b#c?.bmp"}},
        {"'%' without two hex digits stands for itself", "file:///a%2.bmp\nfile:///b%zz%4", {"/a%2.bmp", "/b%zz%4"}},
        {"localhost and upper-case scheme", "FILE://LocalHost/a.bmp", {"/a.bmp"}},
        {"this machine by name", "file://pictohost/a.bmp", {"/a.bmp"}},
        {"single-slash form", "file:/a.bmp", {"/a.bmp"}},
        {"another machine", "file://elsewhere/a.bmp", {""}},
        {"web address", "http://example.com/a.bmp", {""}},
        {"relative or malformed", "file:a.bmp\nfile://\nfile:\nfil", {"", "", "", ""}},
        {"query and fragment are no part of the name", "file:///a.bmp?x=1\nfile:///b.bmp#top", {"/a.bmp", "/b.bmp"}},
        {"a NUL byte would name another file", "file:///a.bmp%00.txt", {""}},
        {"comments and empty lines", "# from a file manager\r\n\r\nfile:///a.bmp\r\n\r\n", {"/a.bmp"}},
        {"nothing at all", "", {}},
        {"non-local between local ones", "file:///a.bmp\r\nhttps://x/y\r\nfile:///b.bmp", {"/a.bmp", "", "/b.bmp"}},
    };
    // The machine name is passed in as a fixed "pictohost", so the rows with a host in the address
    // give the same result on whatever machine runs the test.
    for (const UriCase& c : cases)
        EXPECT_EQ(DroppedFileNames(c.list, "pictohost"), c.names) << c.what;
}

TEST(DroppedFileNames, LongNameTakenWhole) {
    std::string path;
    for (int i = 0; i < 40; ++i)
        path += "/folder" + std::to_string(i);
    path += "/picture.bmp";
    // Ten folders of 8 bytes, thirty of 9 and the 12 of the file name make 362 bytes; the check
    // keeps the path beyond 255 if the loop is changed.
    ASSERT_GT(path.size(), 255u);
    // The path begins with a slash, so the address has three and its host part is empty.
    EXPECT_EQ(DroppedFileNames("file://" + path + "\r\n", ""), Names{path});
}

TEST(LocalHostName, IsThisMachinesName) {
    // The name the system gives; a file manager writes exactly this into an address.
    const std::string name = LocalHostName();
    char expected[256] = {};
    // One byte less than the array is offered, so the last zero stays and ends the string even if
    // the name is cut short.
    ASSERT_EQ(::gethostname(expected, sizeof expected - 1), 0);
    EXPECT_EQ(name, expected);
    EXPECT_EQ(DroppedFileNames("file://" + name + "/a.bmp", name), Names{"/a.bmp"});
}

}  // namespace
