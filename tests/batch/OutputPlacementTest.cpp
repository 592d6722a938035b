// The one owner of a batch's outputs: a finished file given its name only when the batch decides
// it (what an existing file of that name, a listed source, or a name that appears at the last
// moment come to), and the folders of a target made and entered from the held destination, never
// through a link.
#include "batch/OutputPlacement.h"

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

bool HoldsTemporaries(const std::string& folder) {
    for (const std::string& name : FolderEntries(folder))
        if (name.starts_with(".pictovert-"))
            return true;
    return false;
}

struct Placing : ::testing::Test {
    TempDir dir;
    JpegConverter converter;
    std::string source = dir.file("p.bmp");
    std::optional<OutputPlacement> placement;
    void SetUp() override {
        bmp::WritePatternBitmap(source, 6, 5);
        placement.emplace(dir.str());
    }

    // The file written for `name`, not yet named: only its temporary is in its folder.
    ConversionResult Written(const std::string& name = "p.jpg") {
        FolderEntry target;
        Message refusal;
        EXPECT_TRUE(placement->Prepare(name, target, refusal)) << refusal.In(Language::Japanese);
        ConversionResult written = converter.Write(source, target, Quality());
        EXPECT_EQ(written.outcome, ConversionOutcome::Converted);
        EXPECT_TRUE(written.output);
        EXPECT_FALSE(fs::exists(dir.file(name)));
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionResult written = Written();
        const PlacementResult placed = placement->Place(*written.output, c.name, rules);
        EXPECT_EQ(placed.placement, c.placement);
        EXPECT_EQ(placed.message.In(Language::Japanese), c.message);
        if (c.placement == Placement::New || c.placement == Placement::Replaced) {
            EXPECT_EQ(placed.placed, IdentityOf(dir.file(c.name)));
        }
        written.output.reset();
        // Nothing of the file is left under its temporary name, whatever the outcome.
        EXPECT_FALSE(HoldsTemporaries(dir.str()));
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
    ConversionResult first = Written();
    bmp::WriteFile(dir.file("taken.jpg"), kEarlier);
    EXPECT_EQ(placement->Place(*first.output, "taken.jpg", keep).placement, Placement::KeptExisting);
    ConversionResult second = Written();
    fs::create_directory(dir.file("folder.jpg"));
    EXPECT_EQ(placement->Place(*second.output, "folder.jpg", keep).placement, Placement::KeptExisting);
    ConversionResult third = Written();
    EXPECT_EQ(placement->Place(*third.output, "free.jpg", keep).placement, Placement::New);

    EXPECT_EQ(bmp::ReadFile(dir.file("taken.jpg")), kEarlier);
    EXPECT_EQ(bmp::ReadFile(dir.file("free.jpg"))[0], 0xFF);
    first.output.reset();
    second.output.reset();
    EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string>{"folder.jpg", "free.jpg", "p.bmp", "taken.jpg"}));
}

// A link, a file or anything else that is no folder where a target's folder must be: the target is
// refused with the folder's name, and nothing is made or written through the link.
TEST_F(Placing, NoFolderIsEnteredThroughALink) {
    TempDir elsewhere;
    fs::create_directories(dir.file("real/deep"));
    fs::create_directory_symlink(elsewhere.str(), dir.file("linked"));
    fs::create_directory_symlink(elsewhere.str(), dir.file("real/linked"));
    fs::create_directory_symlink("real", dir.file("relative"));
    std::ofstream(dir.file("file")) << "a file where a folder would go";
    const struct {
        const char* name;
        std::string refusedFolder;  // empty: accepted
    } cases[] = {
        {"linked/p.jpg", "linked"},     {"linked/new/p.jpg", "linked"}, {"real/linked/p.jpg", "real/linked"},
        {"relative/p.jpg", "relative"}, {"file/p.jpg", "file"},         {"real/deep/p.jpg", ""},
        {"made/here/p.jpg", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FolderEntry target;
        Message refusal;
        const bool prepared = placement->Prepare(c.name, target, refusal);
        EXPECT_EQ(prepared, c.refusedFolder.empty());
        if (!prepared) {
            // The program's text names the folder, and the system's reason follows it.
            const std::string said = refusal.In(Language::Japanese);
            const std::string text = "保存先のﾌｫﾙﾀﾞ " + dir.file(c.refusedFolder) + " を作成できません: ";
            EXPECT_TRUE(said.starts_with(text) && said.size() > text.size() + std::string("。").size() &&
                        said.ends_with("。"))
                << said;
        } else {
            EXPECT_EQ(target.Path(), dir.file(c.name));
        }
    }
    EXPECT_TRUE(FolderEntries(elsewhere.str()).empty());
    EXPECT_TRUE(fs::is_directory(dir.file("made/here")));
    EXPECT_FALSE(placement->Exists("linked/p.jpg"));
    EXPECT_FALSE(placement->Exists("made/here/p.jpg"));
    EXPECT_TRUE(placement->Exists("linked"));
}

// A folder swapped for a link after the batch entered it: the file goes on into the folder that
// was entered, wherever it is now, never to where the link leads.
TEST_F(Placing, AFolderSwappedForALinkMidwayIsNotFollowed) {
    TempDir elsewhere;
    const ConversionResult written = Written("sub/p.jpg");
    fs::rename(dir.file("sub"), dir.file("moved"));
    fs::create_directory_symlink(elsewhere.str(), dir.file("sub"));
    EXPECT_EQ(placement->Place(*written.output, "sub/p.jpg", {}).placement, Placement::New);
    EXPECT_EQ(bmp::ReadFile(dir.file("moved/p.jpg"))[0], 0xFF);
    EXPECT_TRUE(FolderEntries(elsewhere.str()).empty());
    // A later file looks again, and is refused.
    FolderEntry target;
    Message refusal;
    OutputPlacement later(dir.str());
    EXPECT_FALSE(later.Prepare("sub/q.jpg", target, refusal));
}

TEST(OutputPlacement, AMissingDestinationRefusesEveryTargetByItsPath) {
    TempDir dir;
    OutputPlacement placement(dir.file("none"));
    FolderEntry target;
    Message refusal;
    EXPECT_FALSE(placement.Prepare("a/p.jpg", target, refusal));
    EXPECT_EQ(refusal.In(Language::English),
              "Cannot create the file " + dir.file("none/a/p.jpg") + ": No such file or directory");
    EXPECT_FALSE(placement.Exists("p.jpg"));
}

}  // namespace
