// The probe of a folder's letter case: a folder here tells case apart (the test folder's file
// system does), and the probe leaves nothing behind.
#include "batch/FolderCase.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FolderCase, AFolderThatTellsCaseApartIsSaidToAndKeepsNoTrace) {
    TempDir dir;
    EXPECT_FALSE(FolderIgnoresCase(dir.str()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // A folder that cannot be asked is taken to tell case apart.
    EXPECT_FALSE(FolderIgnoresCase(dir.file("missing")));
}

}  // namespace
