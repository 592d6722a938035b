// Running the built pictovert-cli as a child process and collecting what it wrote.
#pragma once

#include <string>
#include <vector>

struct CliResult {
    int exitCode = -1;   // -1 when the process did not exit normally
    std::string out;     // standard output
    std::string err;     // standard error (on a terminal: everything the terminal received)
};

// Runs pictovert-cli with `args`; standard output and standard error are captured as bytes.
CliResult RunCli(const std::vector<std::string>& args);

// The same, with `standardInput` as the bytes the program reads on its standard input.
CliResult RunCli(const std::vector<std::string>& args, const std::string& standardInput);

// The same, with standard error on a fresh pseudo-terminal, as in an interactive shell.
CliResult RunCliOnTerminal(const std::vector<std::string>& args);
