// The compact identity set: every identity put in is found again, across its merges, on several
// devices, and nothing else is.
#include "batch/FileIdentities.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace {

TEST(FileIdentities, FindsEveryIdentityPutInAndNoOtherAcrossMerges) {
    FileIdentities set;
    std::set<std::pair<dev_t, ino_t>> truth;
    std::mt19937_64 random(7);
    // Enough for many merges on both devices, in no order, with repeats; the inode numbers of the
    // two devices overlap.
    for (int i = 0; i < 80000; ++i) {
        const FileIdentity id{static_cast<dev_t>(i % 3 == 0 ? 64769 : 2049), static_cast<ino_t>(random() % 100000)};
        const bool fresh = truth.insert({id.device, id.inode}).second;
        ASSERT_EQ(set.Insert(id), fresh) << i;
    }
    for (const auto& [device, inode] : truth)
        ASSERT_TRUE(set.Contains({device, inode}));
    // Identities never put in are not found: other inodes, and a device never seen.
    for (ino_t inode = 0; inode < 100000; ++inode) {
        for (dev_t device : {dev_t(2049), dev_t(64769), dev_t(7)})
            ASSERT_EQ(set.Contains({device, inode}), truth.count({device, inode}) != 0) << device << ":" << inode;
    }
}

}  // namespace
