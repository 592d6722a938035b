// The modes an output takes against its source's: a new file the source's read bits less what its
// creation took away (the umask), its owner always able to write it; a replaced file's kept mode
// narrowed to the classes that could read the source.
#include "platform/files/AccessLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct stat Source(mode_t mode, uid_t owner, gid_t group) {
    struct stat info {};
    info.st_mode = S_IFREG | mode;
    info.st_uid = owner;
    info.st_gid = group;
    return info;
}

TEST(AccessLimit, NewFileTakesTheSourcesReadBitsLessTheUmask) {
    const struct {
        mode_t made, source, expected;
    } cases[] = {
        {0644, 0600, 0600},                      // a private bitmap: a private JPEG
        {0644, 0644, 0644}, {0644, 0666, 0644},  // the source's write bits are not read bits
        {0644, 0640, 0640}, {0600, 0644, 0600},  // umask 077: nothing more than it lets
        {0664, 0664, 0644},                      // umask 002: still the read bits only
        {0444, 0444, 0644},                      // umask 0222: the owner may always write, so a rerun can replace it
        {0644, 0044, 0644},  // a source its owner cannot read: the output's owner still reads and writes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "made " << c.made << " source " << c.source);
        EXPECT_EQ(NewFileMode(c.made, Source(c.source, 1000, 1000)), c.expected);
    }
}

TEST(AccessLimit, ReplacedFilesModeLosesTheClassesThatCouldNotReadTheSource) {
    const uid_t other = ::geteuid() + 4242;
    const gid_t group = 4242, elsewhere = 4343;
    const struct {
        const char* what;
        mode_t kept;
        uid_t owner;
        gid_t group;
        mode_t source;
        uid_t sourceOwner;  // the source's group is `group`
        mode_t expected;
    } cases[] = {
        {"open to all over a private source of the same owner", 0666, other, group, 0600, other, 0600},
        {"a private source of another owner: the kept owner loses it", 0644, other, group, 0600, other + 1, 0000},
        {"a group source, same group", 0664, other, group, 0640, other, 0660},
        {"a group source, another group", 0664, other, elsewhere, 0640, other, 0600},
        {"a source anyone reads keeps everything", 0666, other, elsewhere, 0644, other + 1, 0666},
        {"the writer's own file keeps its owner's bits", 0644, ::geteuid(), elsewhere, 0600, other, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NarrowedMode(c.kept, c.owner, c.group, Source(c.source, c.sourceOwner, group)), c.expected);
    }
}

}  // namespace
