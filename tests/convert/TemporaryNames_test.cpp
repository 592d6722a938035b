// Temporary names carry their writer's process id; leftovers of dead writers are swept, nothing
// else.
#include "convert/TemporaryNames.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process id that belonged to a process that has ended.
pid_t DeadProcess() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(TemporaryNames, AreHiddenRandomAndCarryTheProcessId) {
    const std::string first = NewTemporaryPath("out/"), second = NewTemporaryPath("out/");
    const std::regex form("out/\\.pictovert-" + std::to_string(::getpid()) + "-[0-9a-f]{16}\\.tmp");
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(NewTemporaryPath(""), std::regex("\\.pictovert-[0-9]+-[0-9a-f]{16}\\.tmp")));
}

TEST(TemporaryNames, OnlyLeftoversOfDeadProcessesAreSwept) {
    TempDir dir;
    const std::string dead = std::to_string(DeadProcess()), live = std::to_string(::getpid());
    const std::vector<std::string> swept = {
        ".pictovert-" + dead + "-0123456789abcdef.tmp",
        ".pictovert-" + dead + "-fedcba9876543210.tmp",
    };
    const std::vector<std::string> kept = {
        ".pictovert-" + live + "-0123456789abcdef.tmp",  // this process: alive
        ".pictovert-1-0123456789abcdef.tmp",             // init: alive
        ".pictovert-0123456789abcdef.tmp",               // no process id
        ".pictovert-" + dead + "-0123456789ABCDEF.tmp",  // not this program's digits
        ".pictovert-" + dead + "-0123456789abcde.tmp",   // one digit short
        ".pictovert-" + dead + "-0123456789abcdef.tmp~",
        ".pictovert--0123456789abcdef.tmp",
        ".pictovert-99999999999-0123456789abcdef.tmp",   // no such process id can exist
        "picture.tmp",
        "picture.jpg",
    };
    for (const auto* names : {&swept, &kept})
        for (const std::string& name : *names)
            bmp::WriteFile(dir.file(name), {'x'});

    RemoveStaleTemporaries(dir.str() + "/");

    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir.str()), expected);
}

}  // namespace
