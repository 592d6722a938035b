// Child-process runs of pictovert-cli for the tests.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <csignal>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The path is fixed at compile time by joining two string literals, so PICTOVERT_BINARY_DIR has to
// be a quoted string macro.
const char* const kCliPath = PICTOVERT_BINARY_DIR "/cli/pictovert-cli";

// This process's environment with the locale's settings replaced by LANG=`lang`, so that what
// the program says does not depend on the machine that runs the tests.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::string& lang) {
        // Each prefix ends in "=", so "LANG=" does not also catch "LANGUAGE=en"; that variable
        // needs its own test. A setting such as LC_CTYPE is passed on unchanged.
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view setting = *entry;
            if (!setting.starts_with("LC_ALL=") && !setting.starts_with("LC_MESSAGES=") &&
                !setting.starts_with("LANG=") && !setting.starts_with("LANGUAGE="))
                settings_.emplace_back(setting);
        }
        settings_.push_back("LANG=" + lang);
        // Pointers are taken only once settings_ is complete. Adding a string later could move the
        // others and leave these pointers dangling.
        for (std::string& setting : settings_)
            pointers_.push_back(setting.data());
        pointers_.push_back(nullptr);
    }
    // The array points into this object's own strings, so the object has to live until the spawn
    // call has returned.
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> settings_;
    std::vector<char*> pointers_;
};

// Builds the null-terminated argv, with the program's path as argument 0: two arguments give four
// entries. The pointers borrow from `args`, which must outlive the result and stay unchanged. The
// const_casts only fit the exec-style signature, which does not write to the strings.
std::vector<char*> ArgumentVector(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kCliPath));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Spawns the program with the given file actions and waits for it; `whileRunning` runs in between
// (it must not return before the child has closed what it reads from).
template <typename WhileRunning>
int Spawn(const std::vector<std::string>& args, const std::string& lang, posix_spawn_file_actions_t& actions,
          WhileRunning whileRunning) {
    std::vector<char*> argv = ArgumentVector(args);
    ChildEnvironment environment(lang);
    pid_t pid = 0;
    int error = posix_spawn(&pid, kCliPath, &actions, nullptr, argv.data(), environment.get());
    // Destroyed here whether or not the start succeeded, so callers hand over their actions and
    // must not use or destroy them afterwards. posix_spawn returns its error number instead of
    // setting errno, so this call cannot disturb the check below.
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start ") + kCliPath);
    // Runs before the wait because a child blocked on a full terminal would never exit if nobody
    // read from it.
    whileRunning();
    int status = 0;
    // A signal arriving in the test process can interrupt the wait; only that case is retried.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one; it stands for a child
    // ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

pid_t StartCli(const std::vector<std::string>& args, const CliDescriptors& descriptors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Either closes `fd` in the child or opens /dev/null on that same number. The actions are
    // carried out in the child in the order they are added here.
    auto setUp = [&](int fd, bool closed, int mode) {
        if (closed)
            posix_spawn_file_actions_addclose(&actions, fd);
        else
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", mode, 0);
    };
    setUp(0, descriptors.closeInput, O_RDONLY);
    setUp(1, descriptors.closeOutput, O_WRONLY);
    // closeError wins over errorTo. The duplication comes after descriptors 0 and 1 are set up, so
    // an errorTo of 1 would mean the child's new standard output, not the test's.
    if (descriptors.errorTo >= 0 && !descriptors.closeError)
        posix_spawn_file_actions_adddup2(&actions, descriptors.errorTo, 2);
    else
        setUp(2, descriptors.closeError, O_WRONLY);

    // The child starts with every signal at its default and none blocked, whatever the test
    // runner set for itself: what it then does about them is the program's own doing.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the signal set and mask stored above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv = ArgumentVector(args);
    ChildEnvironment environment(kTestsLang);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, kCliPath, &actions, &attributes, argv.data(), environment.get());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start ") + kCliPath);
    // The child is still running or not yet reaped, so the caller owes one WaitForCli for this
    // pid.
    return pid;
}

int WaitForCli(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The status stays undecoded so that a test can tell an exit from a death by signal, using
    // WIFEXITED, WIFSIGNALED and the like.
    return status;
}

CliResult RunCli(const std::vector<std::string>& args) {
    return RunCli(args, "");
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& standardInput) {
    return RunCliUnder(kTestsLang, args, standardInput);
}

CliResult RunCliUnder(const std::string& lang, const std::vector<std::string>& args, const std::string& standardInput) {
    // Files rather than pipes: nothing can block however much the program writes.
    TempDir capture;
    const std::string inPath = capture.file("stdin"), outPath = capture.file("stdout"),
                      errPath = capture.file("stderr");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child opens it.
    std::ofstream(inPath, std::ios::binary) << standardInput;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    CliResult result;
    result.exitCode = Spawn(args, lang, actions, [] {});
    // Read only after Spawn has waited for the child, so the output is complete, and before
    // `capture` goes out of scope and removes the files.
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

CliResult RunCliPrepared(const std::vector<std::string>& args, const std::function<bool()>& prepare) {
    TempDir capture;
    ::chmod(capture.str().c_str(), 0777);  // a child of another user writes its output here too
    const std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");
    std::vector<char*> argv = ArgumentVector(args);
    // Forks by hand instead of using posix_spawn, because `prepare` is arbitrary code that has to
    // run inside the child. argv is built beforehand, so the child need not allocate for it.
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        // The descriptors are opened before `prepare`, so a user change or a limit it makes cannot
        // stop the capture files from being opened. Failures here end with 96, apart from 97 for
        // `prepare` and 127 for a failed exec. _exit skips the exit handlers and stream buffers
        // copied from the test process.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(96);
        // A blocked-signal mask survives exec, so it is emptied here.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!prepare())
            ::_exit(97);
        ::execv(kCliPath, argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, whereas getrusage would give the largest peak
    // among all children waited for so far.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    CliResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, so no conversion is needed.
    result.peakKiB = usage.ru_maxrss;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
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
    // Only standard error is the terminal; input and output stay off it. The child then closes its
    // copy of the master, which only the test reads.
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);

    CliResult result;
    result.exitCode = Spawn(args, kTestsLang, actions, [&] {
        close(slave);  // once the child's copy closes too, reading the master ends with EIO
        char buffer[4096];
        for (;;) {
            // Ends on end of file or on an error other than EINTR, normally the EIO that follows
            // the last close of the slave side. The terminal's default settings turn "\n" into
            // "\r\n", so the collected text can differ from the bytes written.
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
    result.out = ReadFile(outPath);
    return result;
}
