// Target names of a batch: one output per listed file, clashes numbered in list order.
#include "batch/TargetNames.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Folds each target into one string, its path below the destination plus " *" if it was renamed,
// so a single vector comparison checks names, flags and order together.
std::vector<std::string> Names(const std::vector<TargetName>& targets, const std::string& destination) {
    std::vector<std::string> names;
    for (const TargetName& target : targets) {
        // Searching from position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(target.path.rfind(destination + "/", 0), 0u) << target.path;
        names.push_back(target.path.substr(destination.size() + 1) + (target.renamed ? " *" : ""));
    }
    return names;
}

TEST(TargetNames, ClashesAreNumberedInListOrder) {
    const struct {
        const char* name;
        // The test creates none of these. A repeated path still gets a name of its own: the second
        // /a/scan.bmp becomes scan (3).jpg.
        std::vector<std::string> sources;
        // Only numbering steps around these: with scan.jpg and scan (2).jpg present, the first
        // source still gets scan.jpg, the second scan (3).jpg.
        std::vector<std::string> existing;  // files already in the destination
        std::vector<std::string> expected;  // " *" marks a numbered name
    } cases[] = {
        {"distinct names", {"/a/x.bmp", "/a/y.bmp", "/b/z.BMP"}, {}, {"x.jpg", "y.jpg", "z.jpg"}},
        {"same name twice", {"/2003/scan.bmp", "/2004/scan.bmp"}, {}, {"scan.jpg", "scan (2).jpg *"}},
        {"three times, one path repeated",
         {"/a/scan.bmp", "/b/scan.bmp", "/a/scan.bmp"}, {}, {"scan.jpg", "scan (2).jpg *", "scan (3).jpg *"}},
        {"an existing numbered name is passed over",
         {"/a/scan.bmp", "/b/scan.bmp"}, {"scan.jpg", "scan (2).jpg"}, {"scan.jpg", "scan (3).jpg *"}},
        {"a listed file already has the numbered name",
         {"/a/p.bmp", "/b/p.bmp", "/c/p (2).bmp"}, {}, {"p.jpg", "p (2).jpg *", "p (2) (2).jpg *"}},
        {"letter case", {"/a/Photo.bmp", "/b/PHOTO.BMP"}, {}, {"Photo.jpg", "PHOTO (2).jpg *"}},
        {"extension differs, output the same", {"/a/x.bmp", "/a/x.bmp.bak", "/a/x"}, {},
         {"x.jpg", "x.bmp.jpg", "x (2).jpg *"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's existing files from shifting another's numbers.
        TempDir dir;
        for (const std::string& name : c.existing)
            std::ofstream(dir.file(name)) << "earlier";
        EXPECT_EQ(Names(TargetNames(c.sources, dir.str()), dir.str()), c.expected);
    }
}

}  // namespace
