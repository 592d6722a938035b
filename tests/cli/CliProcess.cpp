// Child-process runs of pictovert-cli for the tests.
#include "tests/cli/CliProcess.h"

#include "tests/support/TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built command-line program as a child process and returns its exit code with what it
// wrote. Each way of running it fills a list of file actions for the child's descriptors 0, 1 and
// 2 and hands it to Spawn, which starts the program, destroys the list and waits. RunCli points
// all three at files in a temporary folder and reads the output after the exit; RunCliOnTerminal
// makes standard error a pseudo-terminal, which has to be drained while the child runs.
const char* const kCliPath = PICTOVERT_BINARY_DIR "/cli/pictovert-cli";

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Spawns the program with the given file actions and waits for it; `whileRunning` runs in between
// (it must not return before the child has closed what it reads from).
template <typename WhileRunning>
int Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions, WhileRunning whileRunning) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kCliPath));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // The array must end in a null pointer. The others borrow from `args`, which outlives the
    // spawn.
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Failure comes back as the return value, not in errno. Passing `environ` lets the child
    // inherit the test's environment, locale included.
    int error = posix_spawn(&pid, kCliPath, &actions, nullptr, argv.data(), environ);
    // Done before the error check, so a failed start releases the list too.
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start ") + kCliPath);
    whileRunning();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; death by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args) {
    return RunCli(args, "");
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& standardInput) {
    // Files rather than pipes: nothing can block however much the program writes.
    TempDir capture;
    const std::string inPath = capture.file("stdin"), outPath = capture.file("stdout"), errPath = capture.file("stderr");
    // The unnamed stream closes at the end of this statement, so the input is on disk before the
    // child opens it.
    std::ofstream(inPath, std::ios::binary) << standardInput;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    CliResult result;
    result.exitCode = Spawn(args, actions, [] {});
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

CliResult RunCliOnTerminal(const std::vector<std::string>& args) {
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);

    CliResult result;
    // Reading comes before waitpid because a terminal buffers little: a child with more to write
    // would block and never exit.
    result.exitCode = Spawn(args, actions, [&] {
        close(slave);  // once the child's copy closes too, reading the master ends with EIO
        char buffer[4096];
        for (;;) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0)
                result.err.append(buffer, static_cast<std::size_t>(got));
            else if (got < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    });
    close(master);
    result.out = ReadWholeFile(outPath);
    return result;
}
