// pictovert-cli's memory budget as a process sees it: jobs over pictures that claim more than the
// budget holds twice take turns instead of each taking its own share, a picture beyond the whole
// budget fails with its message while the others convert, and the files are those of one job.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr long kBudgetMiB = 32;

// A run under a budget of `mebibytes`, speaking English.
CliResult RunWithBudget(const std::vector<std::string>& args, const std::string& mebibytes) {
    return RunCliPrepared(args, [&] {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            ::unsetenv(name);
        return ::setenv("LANG", kTestsLang, 1) == 0 && ::setenv("PICTOVERT_MEMORY", mebibytes.c_str(), 1) == 0;
    });
}

// A 54-byte bitmap header claiming `side` x `side` pixels and holding none.
std::string WriteClaim(const TempDir& dir, const std::string& name, std::int32_t side) {
    bmp::Fields claim;
    claim.width = claim.height = side;
    const std::string path = dir.file(name);
    bmp::WriteFile(path, bmp::Build(claim));
    return path;
}

class CliMemory : public CliFolder {};

// Each 2800 x 2800 progressive picture holds about 24 MB of coefficients: one fits in the 32 MiB
// budget, two do not, so four jobs convert them one at a time. Without a shared budget the four
// would hold 100 MB at once.
TEST_F(CliMemory, FourJobsOverHugeClaimsStayWithinOneBudget) {
    std::vector<std::string> sources;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        sources.push_back(WriteClaim(dir, name, 2800));
    // 3600 x 3600 needs 39 MB: more than the whole budget, so it could never be converted.
    const std::string beyond = WriteClaim(dir, "beyond.bmp", 3600);
    std::vector<std::string> args = {"--progressive", "-j",       "4",    "-o",       out,
                                     sources[0],      sources[1], beyond, sources[2], sources[3]};

    const CliResult four = RunWithBudget(args, std::to_string(kBudgetMiB));
    const std::string cutShort = ": The bitmap's data ends early; the missing part was filled with black.\n";
    EXPECT_EQ(four.exitCode, 1);
    EXPECT_EQ(four.err, sources[0] + cutShort + sources[1] + cutShort + beyond +
                            ": Not enough memory within the run's budget (32 MiB) for this picture\n" + sources[2] +
                            cutShort + sources[3] + cutShort);
#if !defined(__SANITIZE_ADDRESS__)
    // The program itself and its libraries take a few MiB besides the budget. (Under the address
    // sanitizer freed memory waits in its quarantine and every byte has shadow besides, so the
    // process's peak says nothing about what the conversions held at once: only the plain build
    // measures it.)
    const long peakMiB = four.peakKiB / 1024;
    EXPECT_LT(peakMiB, kBudgetMiB + 12) << "peak " << peakMiB << " MiB";
    EXPECT_GT(peakMiB, 20) << "the pictures were not held whole at all";
#endif

    std::vector<std::vector<std::uint8_t>> fromFour;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        fromFour.push_back(bmp::ReadFile(out + "/" + name));
    EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));

    // One job writes the same files, byte for byte.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    args[2] = "1";
    const CliResult one = RunWithBudget(args, std::to_string(kBudgetMiB));
    EXPECT_EQ(one.err, four.err);
    std::size_t i = 0;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        EXPECT_EQ(bmp::ReadFile(out + "/" + name), fromFour[i++]) << name;
}

TEST_F(CliMemory, ABudgetThatIsNoSizeIsRefusedBeforeAnythingIsConverted) {
    const std::string a = WriteClaim(dir, "a.bmp", 8);
    for (const std::string value : {"0", "-1", "12M", "lots", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        const CliResult run = RunWithBudget({"-o", out, a}, value);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err,
                  "pictovert-cli: the environment variable PICTOVERT_MEMORY is a memory limit in whole MiB "
                  "from 1, not '" +
                      value + "'\n");
        EXPECT_TRUE(FolderEntries(out).empty());
    }
}

}  // namespace
