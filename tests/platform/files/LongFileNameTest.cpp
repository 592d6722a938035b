// The long form of command-line names: absolute against the current folder, components as the
// directory search reports them, names with wildcards, links and bytes that are not UTF-8.
#include "platform/files/LongFileName.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <climits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the test in `folder` and returns to where it was afterwards.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

std::string Cwd() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

void Touch(const fs::path& path) {
    std::ofstream(path) << "BM";
}

class LongFileName : public ::testing::Test {
protected:
    LongFileName() {
        fs::create_directories(dir.path() / "pics" / "sub");
        Touch(dir.path() / "pics" / "Summer trip.bmp");
        Touch(dir.path() / "pics" / "sub" / "deep.bmp");
        // Several names the pattern "a*b.bmp" matches besides the one that holds the star.
        for (const char* name : {"aAb.bmp", "aBb.bmp", "a*b.bmp", "aCb.bmp", "aDb.bmp"})
            Touch(dir.path() / "pics" / name);
        Touch(dir.path() / "\x83\x65\x83X\x83g.bmp");
        fs::create_directory_symlink("pics", dir.path() / "link");
    }

    TempDir dir;
};

TEST_F(LongFileName, Table) {
    InFolder here(dir.path());
    // The current folder as the system reports it: the temporary folder may lie behind a link.
    const std::string root = Cwd();
    ASSERT_FALSE(root.empty());
    struct Case {
        std::string given;
        std::string expected;
    };
    const Case cases[] = {
        {"pics/Summer trip.bmp", root + "/pics/Summer trip.bmp"},
        {root + "/pics/Summer trip.bmp", root + "/pics/Summer trip.bmp"},
        {"./pics//./Summer trip.bmp", root + "/pics/Summer trip.bmp"},
        {"pics/sub/../Summer trip.bmp", root + "/pics/sub/../Summer trip.bmp"},
        {"link/sub/deep.bmp", root + "/link/sub/deep.bmp"},
        {"pics/a*b.bmp", root + "/pics/a*b.bmp"},
        {"pics/aCb.bmp", root + "/pics/aCb.bmp"},
        {"\x83\x65\x83X\x83g.bmp", root + "/\x83\x65\x83X\x83g.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLongFileName(c.given), c.expected) << c.given;
}

TEST_F(LongFileName, RelativeNameFromAnotherFolder) {
    InFolder here(dir.path() / "pics" / "sub");
    const std::string sub = Cwd();
    EXPECT_EQ(GetLongFileName("deep.bmp"), sub + "/deep.bmp");
    EXPECT_EQ(GetLongFileName("../Summer trip.bmp"), sub + "/../Summer trip.bmp");
}

TEST_F(LongFileName, LongPathTakenWhole) {
    fs::path folder = dir.path();
    for (int i = 0; i < 30; ++i)
        folder /= "folder" + std::to_string(i);
    fs::create_directories(folder);
    Touch(folder / "picture.bmp");
    const std::string path = (folder / "picture.bmp").string();
    ASSERT_GT(path.size(), 256u);
    InFolder here(dir.path());
    EXPECT_EQ(GetLongFileName(path), Cwd() + path.substr(dir.str().size()));
}

}  // namespace
