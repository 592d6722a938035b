// A finished file given its name only when the batch decides it: what an existing file of that
// name, a listed source, or a name that appears at the last moment come to.
#include "convert/JImage.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_dev, info.st_ino};
}

struct Placing : ::testing::Test {
    TempDir dir;
    JpegConverter converter;
    std::string source = dir.file("p.bmp");
    void SetUp() override { bmp::WritePatternBitmap(source, 6, 5); }

    // The file written, not yet named: only its temporary is in the folder.
    WrittenJpeg Written() {
        WrittenJpeg written = converter.Write(source, dir.file("p.jpg"), 80);
        EXPECT_EQ(written.outcome, ConversionOutcome::Converted);
        EXPECT_TRUE(written.output);
        EXPECT_FALSE(fs::exists(dir.file("p.jpg")));
        return written;
    }
};

TEST_F(Placing, TheNameIsCheckedWhenItIsGiven) {
    fs::create_directory(dir.file("folder.jpg"));
    bmp::WriteFile(dir.file("readonly.jpg"), kEarlier);
    fs::permissions(dir.file("readonly.jpg"), fs::perms::owner_read);
    bmp::WriteFile(dir.file("other.bmp.jpg"), kEarlier);
    bmp::WriteFile(dir.file("earlier.jpg"), kEarlier);
    fs::permissions(dir.file("earlier.jpg"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const FileIdentity listed = IdentityOf(dir.file("other.bmp.jpg"));
    PlacementRules rules;
    rules.isProtected = [&](const FileIdentity& id) { return id == listed; };

    const struct {
        const char* name;
        Placement placement;
        std::string message;
    } cases[] = {
        {"new.jpg", Placement::New, ""},
        {"earlier.jpg", Placement::Replaced, ""},
        {"folder.jpg", Placement::Refused, "ﾌｧｲﾙ " + dir.file("folder.jpg") + " を作成できません"},
        {"readonly.jpg", Placement::Refused, "ﾌｧｲﾙ " + dir.file("readonly.jpg") + " を作成できません"},
        {"other.bmp.jpg", Placement::Refused, "ﾌｧｲﾙ " + dir.file("other.bmp.jpg") + " は変換元と同じです"},
        {"p.bmp", Placement::Refused, "ﾌｧｲﾙ " + dir.file("p.bmp") + " は変換元と同じです"},
        {"no/such.jpg", Placement::Refused, "ﾌｧｲﾙ " + dir.file("no/such.jpg") + " を作成できません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WrittenJpeg written = Written();
        const PlacementResult placed = written.output->Place(dir.file(c.name), rules);
        EXPECT_EQ(placed.placement, c.placement);
        EXPECT_EQ(placed.message, c.message);
        written.output.reset();
        // Nothing of the file is left under its temporary name, whatever the outcome.
        for (const std::string& name : FolderEntries(dir.str()))
            EXPECT_FALSE(name.starts_with(".pictovert-")) << name;
    }
    EXPECT_EQ(bmp::ReadFile(dir.file("other.bmp.jpg")), kEarlier);
    EXPECT_EQ(bmp::ReadFile(dir.file("readonly.jpg")), kEarlier);
    EXPECT_EQ(bmp::ReadFile(dir.file("new.jpg"))[0], 0xFF);
    // A replaced file's mode passes on to its replacement.
    EXPECT_EQ(fs::status(dir.file("earlier.jpg")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(bmp::ReadFile(dir.file("earlier.jpg"))[0], 0xFF);
}

// With existing files kept, nothing is looked at beforehand: the rename itself refuses to replace
// a name, so one taken at any moment before it (another program saving, a second run into the
// same folder) stays as it is. A folder of that name is kept in the same way.
TEST_F(Placing, KeepingLeavesEveryTakenNameAlone) {
    PlacementRules keep;
    keep.keepExisting = true;
    WrittenJpeg first = Written();
    bmp::WriteFile(dir.file("taken.jpg"), kEarlier);
    EXPECT_EQ(first.output->Place(dir.file("taken.jpg"), keep).placement, Placement::KeptExisting);
    WrittenJpeg second = Written();
    fs::create_directory(dir.file("folder.jpg"));
    EXPECT_EQ(second.output->Place(dir.file("folder.jpg"), keep).placement, Placement::KeptExisting);
    WrittenJpeg third = Written();
    EXPECT_EQ(third.output->Place(dir.file("free.jpg"), keep).placement, Placement::New);
    WrittenJpeg fourth = Written();
    const PlacementResult nowhere = fourth.output->Place(dir.file("no/such.jpg"), keep);
    EXPECT_EQ(nowhere.placement, Placement::Refused);
    EXPECT_EQ(nowhere.message, "ﾌｧｲﾙ " + dir.file("no/such.jpg") + " を作成できません");

    EXPECT_EQ(bmp::ReadFile(dir.file("taken.jpg")), kEarlier);
    EXPECT_EQ(bmp::ReadFile(dir.file("free.jpg"))[0], 0xFF);
    first.output.reset();
    second.output.reset();
    fourth.output.reset();
    EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string>{"folder.jpg", "free.jpg", "p.bmp", "taken.jpg"}));
}

}  // namespace
