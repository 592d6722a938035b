// The namer's own table over many names: names spread over several blocks and table growths are
// all found again, numbers go on where they stopped, a copy goes its own way, and case folds only
// where the destination ignores it.
#include "batch/TargetNamer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string LongName(int i) {
    return "scan-of-the-family-archive-" + std::to_string(i) + ".jpg";
}

TEST(TargetNamer, ManyNamesAreAllRememberedAndNumberedOnward) {
    TargetNamer namer(false);
    // Some 8 MB of names: several blocks and many growths of the table.
    const int count = 200000;
    for (int i = 0; i < count; ++i) {
        const std::string own = LongName(i);
        ASSERT_EQ(namer.Candidate(own), own);
        namer.Take(own, own);
    }
    TargetNamer copy = namer;
    for (int i = 0; i < count; i += 997) {
        const std::string own = LongName(i);
        ASSERT_EQ(namer.Candidate(own), "scan-of-the-family-archive-" + std::to_string(i) + " (2).jpg");
        namer.Take(own, namer.Candidate(own));
        EXPECT_EQ(namer.Candidate(own), "scan-of-the-family-archive-" + std::to_string(i) + " (3).jpg");
    }
    // The copy has its own table: the names taken since are free there.
    EXPECT_EQ(copy.Candidate(LongName(997)), "scan-of-the-family-archive-997 (2).jpg");
    EXPECT_EQ(copy.Candidate("never.jpg"), "never.jpg");
}

TEST(TargetNamer, ANumberedNameTakenIsPassedOverAndCaseFoldsOnlyWhereIgnored) {
    for (bool ignoresCase : {false, true}) {
        SCOPED_TRACE(ignoresCase);
        TargetNamer namer(ignoresCase);
        namer.Take("p (2).jpg", "p (2).jpg");
        namer.Take("p.jpg", namer.Candidate("p.jpg"));
        EXPECT_EQ(namer.Candidate("p.jpg"), "p (3).jpg");
        EXPECT_EQ(namer.Candidate("p (2).jpg"), "p (2) (2).jpg");
        EXPECT_EQ(namer.Candidate("P.jpg"), ignoresCase ? "P (3).jpg" : "P.jpg");
    }
}

}  // namespace
