// Running the built pictovert-cli as a child process and collecting what it wrote.
#pragma once

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The tests' fixture: a folder of the test's own with an empty destination folder `out` in it.
class CliFolder : public ::testing::Test {
protected:
    TempDir dir;
    std::string out = dir.file("out");
    void SetUp() override { std::filesystem::create_directory(out); }
};

struct CliResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error (on a terminal: everything the terminal received)
    long peakKiB = 0;   // the child's peak resident memory (RunCliPrepared only)
};

// The locale every run below has, unless one is given: the tests expect English texts.
inline constexpr const char* kTestsLang = "C";

// Runs pictovert-cli with `args`; standard output and standard error are captured as bytes.
CliResult RunCli(const std::vector<std::string>& args);

// The same, with `standardInput` as the bytes the program reads on its standard input.
CliResult RunCli(const std::vector<std::string>& args, const std::string& standardInput);

// The same, with `prepare` run in the child just before the program starts (limits, a user of its
// own); a child whose `prepare` returns false ends with status 97 without starting the program.
// The result holds the child's peak memory.
CliResult RunCliPrepared(const std::vector<std::string>& args, const std::function<bool()>& prepare);

// The same under the locale LANG=`lang` (LC_ALL, LC_MESSAGES and LANGUAGE unset).
CliResult RunCliUnder(const std::string& lang, const std::vector<std::string>& args,
                      const std::string& standardInput = "");

// The same, with standard error on a fresh pseudo-terminal, as in an interactive shell.
CliResult RunCliOnTerminal(const std::vector<std::string>& args);

// How a started child's three standard descriptors are set up.
struct CliDescriptors {
    bool closeInput = false, closeOutput = false, closeError = false;  // otherwise /dev/null
    int errorTo = -1;  // when not -1 and standard error is not closed: this descriptor
};

// Starts pictovert-cli with `args` and returns at once, for tests that act on the running
// process (signals, its open descriptors). Wait for it with WaitForCli.
pid_t StartCli(const std::vector<std::string>& args, const CliDescriptors& descriptors = {});

// Waits for a child started by StartCli and returns its raw wait status.
int WaitForCli(pid_t pid);
