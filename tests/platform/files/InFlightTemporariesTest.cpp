// The registry of temporary files in flight and the termination handlers, in child processes that
// the signals really end.
#include "platform/files/InFlightTemporaries.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Runs `body` in a forked child and returns the child's wait status.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(InFlightTemporaries, ATerminationSignalRemovesTheRegisteredFilesAndEndsByThatSignal) {
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        TempDir dir;
        const std::string inFlight = dir.file("in-flight"), done = dir.file("done"), other = dir.file("other");
        const int status = InChild([&] {
            RemoveTemporariesOnTermination();
            for (const std::string* path : {&inFlight, &done, &other})
                Touch(*path);
            TemporaryCreation().Remember(inFlight.c_str());
            TemporaryCreation().Remember(done.c_str());
            ForgetTemporary(done.c_str());  // renamed into place, say: no longer the handler's
            ::raise(signalNumber);
            ::_exit(3);  // not reached when the signal ends the process
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "wait status " << status;
        EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string>{"done", "other"}));
    }
}

// A program that ends in order by itself is told of the first polite signal and goes on, its files
// kept; the same signal again ends it the hard way, files removed.
TEST(InFlightTemporaries, AReportedSignalIsToldOnceThenEndsTheProgram) {
    TempDir dir;
    const std::string inFlight = dir.file("in-flight");
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const int status = InChild([&] {
        RemoveTemporariesOnTermination();
        ReportTerminationSignals(report[1], {SIGTERM, SIGHUP});
        Touch(inFlight);
        TemporaryCreation().Remember(inFlight.c_str());
        ::raise(SIGTERM);
        char told = 0;
        if (::read(report[0], &told, 1) != 1 || told != SIGTERM || ::access(inFlight.c_str(), F_OK) != 0)
            ::_exit(5);
        ::raise(SIGTERM);
        ::_exit(6);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string>{});
}

// A file registered with its descriptor is removed only while its name still leads to it: in a
// folder another user owns, the name may have been taken over (the file moved away, another file
// or a FIFO put in its place), and what they put there stays, as does the moved file.
TEST(InFlightTemporaries, ANameTakenOverSinceKeepsWhatIsThere) {
    TempDir dir;
    const std::string mine = dir.file("mine"), taken = dir.file("taken"), moved = dir.file("moved");
    const int status = InChild([&] {
        RemoveTemporariesOnTermination();
        const int folder = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY);
        const int fdMine = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const int fdTaken = ::open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (folder < 0 || fdMine < 0 || fdTaken < 0)
            ::_exit(5);
        TemporaryCreation().Remember(folder, "mine", fdMine);
        TemporaryCreation().Remember(folder, "taken", fdTaken);
        if (::rename(taken.c_str(), moved.c_str()) != 0 || ::mkfifo(taken.c_str(), 0600) != 0)
            ::_exit(6);
        ::raise(SIGTERM);
        ::_exit(7);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string>{"moved", "taken"}));
}

// Past the file size limit a write fails (EFBIG) instead of ending the program.
TEST(InFlightTemporaries, AWritePastTheFileSizeLimitFailsAlone) {
    TempDir dir;
    const std::string path = dir.file("big");
    const int status = InChild([&] {
        RemoveTemporariesOnTermination();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 10;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        const char bytes[20] = {};
        if (::write(fd, bytes, 10) != 10 || ::write(fd, bytes, 10) != -1 || errno != EFBIG)
            ::_exit(5);
        ::_exit(7);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "wait status " << status;
}

TEST(InFlightTemporaries, ASignalIgnoredAtStartStaysIgnored) {
    TempDir dir;
    const std::string inFlight = dir.file("in-flight");
    const int status = InChild([&] {
        std::signal(SIGHUP, SIG_IGN);  // as under nohup
        RemoveTemporariesOnTermination();
        Touch(inFlight);
        TemporaryCreation().Remember(inFlight.c_str());
        ::raise(SIGHUP);
        ::_exit(7);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "wait status " << status;
    EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string>{"in-flight"});
}

TEST(InFlightTemporaries, NoFileSurvivesASignalAmidThreadsThatKeepCreatingAndRemovingThem) {
    // Four threads create, register, remove and unregister files as fast as they can, the way
    // conversions do; the signal comes at an arbitrary point of that cycle in each of them.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string folder = dir.str();
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            RemoveTemporariesOnTermination();
            std::atomic<long> cycles{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([&, t] {
                    for (long i = 0;; ++i) {
                        const std::string path = folder + "/t" + std::to_string(t) + "-" + std::to_string(i);
                        int fd;
                        {
                            TemporaryCreation creation;
                            if (!creation.permitted()) {
                                for (;;)
                                    ::pause();
                            }
                            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                            creation.Remember(path.c_str());
                        }
                        ::close(fd);
                        ::unlink(path.c_str());
                        ForgetTemporary(path.c_str());
                        if (cycles.fetch_add(1) == 1000)
                            (void)!::write(ready[1], "r", 1);
                    }
                });
            }
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
    }
}

}  // namespace
