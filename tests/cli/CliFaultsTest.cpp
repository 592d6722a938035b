// pictovert-cli under faults from outside, as a real child process: termination signals in the
// middle of a batch, a kill that no handler sees, closed standard descriptors, a report pipe whose
// reader is gone, and names that would break the report's one line per file.
#include "tests/support/gtest/CliProcess.h"

#include "platform/files/TemporaryLock.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> kEarlierFile = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const std::string kTooShort = "The file is too short to be a bitmap: it does not hold a bitmap's headers.";

// A batch that takes long enough to be caught in the middle: `count` large pictures in `folder`,
// each a file of its own (one file listed twice is converted once) but small on disk: the pixel
// data ends after a megabyte, and the rest of each picture is encoded as black.
std::vector<std::string> LargeBatch(const std::string& folder, int count) {
    fs::create_directories(folder);
    std::vector<std::uint8_t> bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(3000, 2000)));
    bitmap.resize(1024 * 1024);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(folder + "/p" + std::to_string(i) + ".bmp");
        bmp::WriteFile(files.back(), bitmap);
    }
    return files;
}

// Waits until `folder` holds at least `wanted` temporaries at once while `pid` runs, and leaves
// the process stopped (SIGSTOP) right there, so that what the test does next finds those files
// still in flight: a running batch could finish them between a look at the folder and a signal.
// The caller sends its signal and then SIGCONT. False when the process ended first or it took
// unreasonably long.
bool CatchInFlight(const std::string& folder, std::size_t wanted, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ProgramTemporaries(folder).size() >= wanted) {
            int stopped = 0;
            ::kill(pid, SIGSTOP);
            if (::waitpid(pid, &stopped, WUNTRACED) == pid && WIFSTOPPED(stopped)) {
                if (ProgramTemporaries(folder).size() >= wanted)
                    return true;
                ::kill(pid, SIGCONT);  // one file was finished in between: look again
            } else {
                ADD_FAILURE() << "the batch ended before it could be caught";
                return false;
            }
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ADD_FAILURE() << "the batch ended before it could be caught";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ADD_FAILURE() << "no temporary appeared";
    return false;
}

std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& files) {
    head.insert(head.end(), files.begin(), files.end());
    return head;
}

class CliFaults : public CliFolder {};

TEST_F(CliFaults, TerminationSignalsRemoveEveryTemporaryInFlightAndKeepTheOldTargets) {
    const std::vector<std::string> files = LargeBatch(dir.file("in"), 12);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        fs::remove_all(out);
        fs::create_directory(out);
        for (int i = 0; i < 12; ++i)
            bmp::WriteFile(out + "/p" + std::to_string(i) + ".jpg", kEarlierFile);

        const pid_t pid = StartCli(Args({"-j", "2", "-o", out}, files));
        // Both workers are writing: the handler has more than one file to remove.
        if (!CatchInFlight(out, 2, pid))
            return;
        ::kill(pid, signalNumber);
        ::kill(pid, SIGCONT);
        const int status = WaitForCli(pid);

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "wait status " << status;
        EXPECT_EQ(ProgramTemporaries(out), std::vector<std::string>{});
        // Every target holds either its earlier bytes or a whole JPEG: nothing was cut short.
        int converted = 0;
        for (int i = 0; i < 12; ++i) {
            const auto bytes = bmp::ReadFile(out + "/p" + std::to_string(i) + ".jpg");
            if (bytes != kEarlierFile) {
                EXPECT_TRUE(jpeg::IsWhole(bytes)) << "p" << i << ".jpg";
                ++converted;
            }
        }
        EXPECT_LT(converted, 12);
    }
}

// Under a file size limit (ulimit -f) the picture that would pass it fails alone, with its
// message, and leaves nothing; the files before and after it are converted.
TEST_F(CliFaults, AFileOverTheSizeLimitFailsAlone) {
    const std::string large = LargeBatch(dir.file("in"), 1).front();
    const std::string small1 = dir.file("in/a.bmp"), small2 = dir.file("in/z.bmp");
    for (const std::string& small : {small1, small2})
        bmp::WritePatternBitmap(small, 8, 8);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 64 * 1024;  // the child inherits it; this process writes nothing meanwhile
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const CliResult run = RunCli({"-j", "1", "-o", out, small1, large, small2});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("p0.bmp"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(out + "/a.jpg"));
    EXPECT_TRUE(fs::exists(out + "/z.jpg"));
    EXPECT_FALSE(fs::exists(out + "/p0.jpg"));
    EXPECT_EQ(ProgramTemporaries(out), std::vector<std::string>{});
}

TEST_F(CliFaults, LeftoversOfAKilledRunAreRemovedByTheNextRunButNeverThoseOfALiveProcess) {
    const std::vector<std::string> files = LargeBatch(dir.file("in"), 6);
    const pid_t pid = StartCli(Args({"-j", "2", "-o", out}, files));
    if (!CatchInFlight(out, 1, pid))
        return;
    ::kill(pid, SIGKILL);
    WaitForCli(pid);
    const std::vector<std::string> left = ProgramTemporaries(out);
    ASSERT_FALSE(left.empty()) << "SIGKILL leaves the files in flight; nothing to sweep";
    for (const std::string& name : left) {
        EXPECT_TRUE(name.starts_with(".pictovert-" + std::to_string(pid) + "-")) << name;
        MakeOld(out + "/" + name);  // as after a crash hours ago
    }

    // Beside them: a temporary this (live) test process holds, as a writer does, and names that
    // only look similar.
    const std::string held = ".pictovert-" + std::to_string(::getpid()) + "-0123456789abcdef.tmp";
    // Nobody holds it, but it was written to lately: a writer on a host whose locks are not seen.
    const std::string recent = ".pictovert-" + std::to_string(pid) + "-00000000000000aa.tmp";
    const std::set<std::string> others = {
        held,
        ".pictovert-0123456789abcdef.tmp",
        ".pictovert-" + std::to_string(pid) + "-notsixteenhexdigits.tmp",
        ".pictovert-" + std::to_string(pid) + "-0123456789abcdef.tmp.keep",
        "notes.tmp",
        recent,
    };
    for (const std::string& name : others) {
        bmp::WriteFile(out + "/" + name, kEarlierFile);
        if (name != recent)
            MakeOld(out + "/" + name);
    }
    const int writer = ::open((out + "/" + held).c_str(), O_WRONLY | O_CLOEXEC);
    TemporaryLock lock;
    ASSERT_EQ(lock.Place(writer), TemporaryLock::Placed::Held);
    ::close(writer);

    const std::string small = dir.file("small.bmp");
    bmp::WritePatternBitmap(small, 8, 8);
    CliResult run = RunCli({"-o", out, small});
    EXPECT_EQ(run.exitCode, 0) << run.err;

    std::set<std::string> now;
    for (const auto& entry : fs::directory_iterator(out))
        now.insert(entry.path().filename().string());
    std::set<std::string> expected = others;
    expected.insert("small.jpg");
    for (int i = 0; i < 6; ++i)
        if (fs::exists(out + "/p" + std::to_string(i) + ".jpg"))
            expected.insert("p" + std::to_string(i) + ".jpg");
    EXPECT_EQ(now, expected);
}

TEST_F(CliFaults, ClosedStandardDescriptorsAreNullWhileTheBatchRuns) {
    const std::vector<std::string> files = LargeBatch(dir.file("in"), 4);
    CliDescriptors closed;
    closed.closeInput = closed.closeOutput = closed.closeError = true;
    const pid_t pid = StartCli(Args({"-j", "2", "-o", out}, files), closed);
    if (!CatchInFlight(out, 1, pid))
        return;
    // Caught while output files are open: none of them took a standard descriptor's number.
    for (int fd = 0; fd <= 2; ++fd) {
        std::error_code error;
        const fs::path target = fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
        EXPECT_EQ(target.string(), "/dev/null") << "descriptor " << fd;
    }
    ::kill(pid, SIGCONT);
    const int status = WaitForCli(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

TEST_F(CliFaults, WithoutStandardErrorMessagesLandNowhereAndOutputsStayExact) {
    // Failing and good files in turn: each failure is reported while other files are being
    // written. The outputs must be those of a run with an ordinary standard error.
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        const std::string path = dir.file("f" + std::to_string(i) + ".bmp");
        if (i % 2 == 0)
            bmp::WriteFile(path, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
        else
            bmp::WritePatternBitmap(path, 300 + i, 200);
        files.push_back(path);
    }
    const std::string reference = dir.file("reference");
    fs::create_directory(reference);
    ASSERT_EQ(RunCli(Args({"-j", "2", "-o", reference}, files)).exitCode, 1);

    CliDescriptors closed;
    closed.closeOutput = closed.closeError = true;
    const int status = WaitForCli(StartCli(Args({"-j", "2", "-o", out}, files), closed));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
    for (int i = 1; i < 20; i += 2) {
        const std::string name = "/f" + std::to_string(i) + ".jpg";
        EXPECT_EQ(bmp::ReadFile(out + name), bmp::ReadFile(reference + name)) << name;
    }
    EXPECT_EQ(ProgramTemporaries(out), std::vector<std::string>{});
}

TEST_F(CliFaults, AReportPipeWithoutReaderStopsNoConversion) {
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        const std::string path = dir.file("f" + std::to_string(i) + ".bmp");
        if (i % 3 == 0)
            bmp::WriteFile(path, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
        else
            bmp::WritePatternBitmap(path, 200 + i, 100);
        files.push_back(path);
    }
    // The reader is gone before the program starts (`| head -1` after its first line): the very
    // first report write meets a broken pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    CliDescriptors broken;
    broken.errorTo = fds[1];
    const pid_t pid = StartCli(Args({"-j", "2", "-o", out}, files), broken);
    ::close(fds[1]);
    const int status = WaitForCli(pid);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
    for (int i = 0; i < 8; ++i) {
        if (i % 3 != 0) {
            EXPECT_TRUE(jpeg::IsWhole(bmp::ReadFile(out + "/f" + std::to_string(i) + ".jpg"))) << i;
        }
    }
    EXPECT_EQ(ProgramTemporaries(out), std::vector<std::string>{});
}

TEST_F(CliFaults, NamesWithControlCharactersGiveOneQuotedReportLineEach) {
    const std::string evil = dir.file("evil\nok.bmp: fine.bmp");
    const std::string escape = dir.file("red\x1b[31m.bmp");
    bmp::WriteFile(evil, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    bmp::WriteFile(escape, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    const std::string good = dir.file("fine.bmp");
    bmp::WritePatternBitmap(good, 8, 8);

    CliResult run = RunCli({"-o", out, evil, good, escape});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "$'" + dir.str() + "/evil\\nok.bmp: fine.bmp': " + kTooShort + "\n" + "$'" + dir.str() +
                           "/red\\e[31m.bmp': " + kTooShort + "\n");

    // A message that holds a name (here the destination's) stays on its line too.
    const std::string bitmap = dir.file("fine.bmp");
    run = RunCli({"-o", dir.file("new\nfolder"), bitmap});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "pictovert-cli: The destination folder $'" + dir.str() +
                           "/new\\nfolder' does not exist. Give -p (--parents) to have it made.\n");
}

TEST_F(CliFaults, ASourceIsNeverReplacedByItsOwnJpeg) {
    // A bitmap whose name ends in ".jpg" converts onto itself in its own folder, also when that
    // folder is reached through a link.
    fs::create_directory(dir.file("in"));
    const std::string source = dir.file("in/scan.bmp.jpg");
    const auto bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(8, 8)));
    bmp::WriteFile(source, bitmap);
    fs::create_directory_symlink(dir.file("in"), dir.file("link"));
    for (const std::string& destination : {dir.file("in"), dir.file("link")}) {
        SCOPED_TRACE(destination);
        CliResult run = RunCli({"-o", destination, source});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, source + ": The file " + destination + "/scan.bmp.jpg is the source itself\n");
        EXPECT_EQ(bmp::ReadFile(source), bitmap);
        EXPECT_EQ(ProgramTemporaries(dir.file("in")), std::vector<std::string>{});
    }
}

// The data of a replaced output reaches the disk before its name does; new outputs reach it with
// one sync of the folder's file system after the last of them, before the program ends. Seen from
// outside with strace, which names the file behind each descriptor.
TEST_F(CliFaults, OutputsAreOnDiskBeforeTheBatchEnds) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh installs it)";
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(dir.file("s" + std::to_string(i) + ".bmp"));
        bmp::WritePatternBitmap(files.back(), 40 + i, 30);
    }
    // s0 and s1 replace earlier outputs; s2 and s3 are new.
    bmp::WriteFile(out + "/s0.jpg", {'o', 'l', 'd'});
    bmp::WriteFile(out + "/s1.jpg", {'o', 'l', 'd'});
    const std::string log = dir.file("strace.log");
    // The leak checker cannot run under a tracer; everything else of a sanitized build still does.
    std::string command =
        "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -y -s 4096 -e "
        "trace=fsync,fdatasync,syncfs,rename,renameat,renameat2 -o '" +
        log + "' '" + PICTOVERT_BINARY_DIR "/cli/pictovert-cli' -j 2 -o '" + out + "'";
    for (const std::string& file : files)
        command += " '" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::set<std::string> synced;
    std::set<std::string> renamedTargets;
    int renamed = 0;
    bool folderSyncedAfterLastRename = false;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        // With threads traced, a call may be split: "fsync(4</path> <unfinished ...>".
        const auto call = line.find("fsync(");
        const auto open = line.find('<', call), close = line.find('>', open);
        if (line.find("syncfs(") != std::string::npos) {
            folderSyncedAfterLastRename = renamed == 4;
        } else if (call != std::string::npos && open != std::string::npos && close != std::string::npos) {
            synced.insert(line.substr(open + 1, close - open - 1));
        } else if (line.find("rename") != std::string::npos && line.find(".pictovert-") != std::string::npos) {
            const auto start = line.find('"') + 1;
            const std::string temporary = line.substr(start, line.find('"', start) - start);
            const auto targetStart = line.find('"', line.find('"', start) + 1) + 1;
            const std::string target = line.substr(targetStart, line.find('"', targetStart) - targetStart);
            if (target.ends_with("/s0.jpg") || target.ends_with("/s1.jpg")) {
                EXPECT_TRUE(synced.count(temporary)) << "replaced without a sync: " << line;
            }
            renamedTargets.insert(target.substr(target.rfind('/') + 1));
            ++renamed;
        }
    }
    EXPECT_EQ(renamed, 4) << ReadFile(log);
    EXPECT_EQ(renamedTargets, (std::set<std::string>{"s0.jpg", "s1.jpg", "s2.jpg", "s3.jpg"})) << ReadFile(log);
    EXPECT_TRUE(folderSyncedAfterLastRename) << ReadFile(log);
}

}  // namespace

namespace {

// A slow picture first and `count` small ones behind it: the small ones are done long before the
// first, and wait in flight for it.
std::vector<std::string> SlowFirstBatch(const std::string& folder, int count, std::int32_t slowWidth) {
    fs::create_directories(folder);
    bmp::Fields slow;
    slow.width = slowWidth;
    slow.height = 20000;
    slow.bitCount = 24;
    slow.pixels = std::vector<std::uint8_t>(bmp::RowStride(std::uint32_t(slowWidth), 24) + 64, 0x80);
    std::vector<std::string> files = {folder + "/0slow.bmp"};
    bmp::WriteFile(files.front(), bmp::Build(slow));
    const std::vector<std::uint8_t> small = bmp::Build(bmp::Bitmap24(bmp::Pattern(4, 3)));
    for (int i = 0; i < count; ++i) {
        files.push_back(folder + "/s" + std::to_string(i) + ".bmp");
        bmp::WriteFile(files.back(), small);
    }
    return files;
}

}  // namespace

// Thousands of finished files waiting behind a slow first one when the signal comes: every one of
// them is removed, not only as many as a fixed table held.
TEST_F(CliFaults, ASignalRemovesThousandsOfFinishedFilesWaitingInFlight) {
    const std::vector<std::string> files = SlowFirstBatch(dir.file("in"), 3000, 30000);
    const pid_t pid = StartCli(Args({"-j", "1024", "-o", out}, files));
    if (!CatchInFlight(out, 2100, pid)) {
        ::kill(pid, SIGKILL);
        WaitForCli(pid);
        return;
    }
    ::kill(pid, SIGINT);
    ::kill(pid, SIGCONT);
    const int status = WaitForCli(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "wait status " << status;
    EXPECT_EQ(ProgramTemporaries(out).size(), 0u);
}

// Many jobs under the usual descriptor limit, with files piling up behind a slow one: the soft
// limit is raised where the hard one allows, and where it does not, the batch keeps within it.
// No file fails for the program's own use of descriptors.
TEST_F(CliFaults, ManyJobsUnderADescriptorLimitWriteEveryFile) {
    const std::vector<std::string> files = SlowFirstBatch(dir.file("in"), 1200, 6000);
    rlimit current{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &current), 0);
    for (rlim_t hard : {current.rlim_max, rlim_t(1024)}) {
        if (hard < 1024)
            continue;
        SCOPED_TRACE("hard limit " + std::to_string(hard));
        fs::remove_all(out);
        fs::create_directory(out);
        const CliResult run = RunCliPrepared(Args({"-j", "300", "-o", out}, files), [hard] {
            const rlimit limit{1024, hard};
            return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        });
        EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
        std::size_t written = 0;
        for (const auto& entry : fs::directory_iterator(out))
            written += entry.path().extension() == ".jpg";
        EXPECT_EQ(written, files.size());
    }
}

// A tree of many folders under a descriptor limit of 16: the output folders kept open between
// files count against the same budget, so the batch runs with fewer of them (and one worker) and
// no file fails for want of a descriptor.
TEST_F(CliFaults, ATreeOfManyFoldersUnderATinyDescriptorLimitWritesEveryFile) {
    const std::string root = dir.file("tree");
    const std::vector<std::uint8_t> small = bmp::Build(bmp::Bitmap24(bmp::Pattern(4, 4)));
    std::vector<std::string> files;
    for (int i = 0; i < 600; ++i) {
        const std::string folder = root + "/d" + std::to_string(i);
        fs::create_directories(folder);
        files.push_back(folder + "/p.bmp");
        bmp::WriteFile(files.back(), small);
    }
    const CliResult run = RunCliPrepared(Args({"-j", "4", "-o", out, "--keep-tree", root}, files), [] {
        const rlimit limit{16, 16};
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    });
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    std::size_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        written += entry.path().extension() == ".jpg";
    EXPECT_EQ(written, files.size());
}
