// Sources read as a root run must read them, with a second real user on the machine: a link that
// user plants in a shared tree never leads a --keep-tree run to a private picture; an output is no
// more open than its source; a pipe, a device or a folder named like a bitmap is refused for what it
// is without ever being opened.
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TestSupport.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One user a ground: CTest runs the grounds at once, and two could not make one user together.
constexpr const char* kOtherUser = "pv_sources_";

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

uid_t OwnerOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// Every regular file under `folder`, by its path there.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Where the shared tree lies: a file system of its own, or a folder anyone may write in.
enum class Ground { Ext4, SharedFolder };

class SourceSafety : public ::testing::TestWithParam<Ground> {
protected:
    void SetUp() override {
        std::string whyNot;
        user = OtherUser::Make(kOtherUser + std::string(GetParam() == Ground::Ext4 ? "e" : "s"), whyNot);
        if (!user)
            GTEST_SKIP() << whyNot;
        if (GetParam() == Ground::Ext4) {
            mount = TestMount::Make(TestFileSystem::Ext4, whyNot);
            if (!mount)
                GTEST_SKIP() << whyNot;
            base = mount->path();
            // The other user reaches the mount through the folder that holds it.
            ::chmod(fs::path(base).parent_path().c_str(), 0755);
        } else {
            base = dir.file("shared");
            fs::create_directory(base);
        }
        ::chmod(dir.str().c_str(), 0755);
        ::chmod(base.c_str(), 01777);
        previousMask = ::umask(022);
    }
    void TearDown() override {
        if (user)
            ::umask(previousMask);
    }

    TempDir dir;
    std::unique_ptr<OtherUser> user;
    std::unique_ptr<TestMount> mount;
    std::string base;
    mode_t previousMask = 022;
};

// The README's recipe run as root over a tree in which the other user planted links to a
// root-only picture (0600, in a 0700 folder): the file link and the folder link are refused with a
// line that says so, the picture is nowhere in the output, and every output is as private as its
// source, also one that replaces the other user's earlier file.
TEST_P(SourceSafety, PlantedLinksInTheTreeAreRefusedAndOutputsStayAsPrivateAsTheirSources) {
    const std::string secret = base + "/secret", archive = base + "/archive", out = dir.file("out");
    fs::create_directories(secret);
    ::chmod(secret.c_str(), 0700);
    const bmp::Picture hidden = bmp::WritePatternBitmap(secret + "/private.bmp", 13, 7);
    ::chmod((secret + "/private.bmp").c_str(), 0600);
    fs::create_directories(archive + "/2020");
    ::chmod(archive.c_str(), 01777);
    const bmp::Picture mine = bmp::WritePatternBitmap(archive + "/2020/mine.bmp", 9, 5);
    ::chmod((archive + "/2020/mine.bmp").c_str(), 0600);
    bmp::WritePatternBitmap(archive + "/2020/public.bmp", 10, 5);
    ::chmod((archive + "/2020/public.bmp").c_str(), 0644);
    bmp::WritePatternBitmap(archive + "/2020/kept.bmp", 11, 5);
    ::chmod((archive + "/2020/kept.bmp").c_str(), 0600);
    // The other user's JPEG of the private source's name from an earlier run, open to all.
    fs::create_directories(out + "/2020");
    ::chmod(out.c_str(), 0777);
    ::chmod((out + "/2020").c_str(), 0777);
    ASSERT_EQ(user->Run([&] {
        const bool planted =
            ::mkdir((archive + "/2021").c_str(), 0755) == 0 &&
            ::symlink((secret + "/private.bmp").c_str(), (archive + "/2021/holiday.bmp").c_str()) == 0 &&
            ::symlink(secret.c_str(), (archive + "/2022").c_str()) == 0;
        const int fd = ::open((out + "/2020/kept.jpg").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        return planted && fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0 ? 0 : 1;
    }),
              0);

    std::string list;
    for (const char* name :
         {"2020/mine.bmp", "2020/public.bmp", "2020/kept.bmp", "2021/holiday.bmp", "2022/private.bmp"})
        list += archive + "/" + name + '\0';
    const CliResult run = RunCli({"-o", out, "--keep-tree", archive, "-0", "--files-from", "-"}, list);

    EXPECT_NE(run.exitCode, 0);
    for (const char* refused : {"2021/holiday.bmp", "2022/private.bmp"}) {
        SCOPED_TRACE(refused);
        EXPECT_NE(run.err.find(std::string(refused) + ": Reached through a symbolic link inside the tree"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{"2020/kept.jpg", "2020/mine.jpg", "2020/public.jpg"}));
    const std::vector<std::uint8_t> published = jpeg::Reference(hidden, 80);
    for (const std::string& file : FilesUnder(out))
        EXPECT_NE(bmp::ReadFile(out + "/" + file), published) << file;
    EXPECT_EQ(bmp::ReadFile(out + "/2020/mine.jpg"), jpeg::Reference(mine, 80));

    // New files: the source's read bits less the umask (022).
    EXPECT_EQ(ModeOf(out + "/2020/mine.jpg"), 0600u);
    EXPECT_EQ(ModeOf(out + "/2020/public.jpg"), 0644u);
    // A replaced file keeps its mode only where its readers could read the source, and stays with
    // an owner who could not read it no longer.
    EXPECT_EQ(ModeOf(out + "/2020/kept.jpg"), 0600u);
    EXPECT_EQ(OwnerOf(out + "/2020/kept.jpg"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Grounds, SourceSafety, ::testing::Values(Ground::Ext4, Ground::SharedFolder),
                         [](const auto& info) { return info.param == Ground::Ext4 ? "Ext4" : "SharedFolder"; });

class SourceKinds : public CliFolder {};

// What a run is given that is no regular file is refused for what it is, and never opened: a
// writer blocked in opening the pipe for writing is still blocked after the run (an open for
// reading would have released it), and strace, where there is one, sees no open of any of them.
// A folder, whatever its name, stands for the bitmaps under it: it is listed, and said to hold
// none.
TEST_F(SourceKinds, PipesDevicesAndFoldersNamedLikeBitmapsAreRefusedUnopened) {
    const std::string pipe = dir.file("pipe.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir.file("null.bmp"));
    fs::create_symlink("/dev/zero", dir.file("zero.bmp"));
    fs::create_directory(dir.file("x.bmp"));
    const bmp::Picture good = bmp::WritePatternBitmap(dir.file("good.bmp"), 8, 4);

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = ::open(pipe.c_str(), O_WRONLY);  // blocks until a reader opens the pipe
        ::_exit(fd >= 0 ? 0 : 1);
    }
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{writer};

    const struct {
        const char* name;
        const char* line;
        bool listed;  // a folder is opened to be listed, and nothing else is
    } cases[] = {
        {"pipe.bmp", "This is a named pipe (FIFO), not a file; it is not opened.", false},
        {"null.bmp", "This is a device, not a file; it is not opened.", false},
        {"zero.bmp", "This is a device, not a file; it is not opened.", false},
        {"x.bmp", "The folder holds no Bmp files.", true},
    };
    std::vector<std::string> args = {"-o", out};
    for (const auto& c : cases)
        args.push_back(dir.file(c.name));
    args.push_back(dir.file("good.bmp"));
    const CliResult run = RunCli(args);

    EXPECT_NE(run.exitCode, 0) << run.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(run.err.find(dir.file(c.name) + ": " + c.line), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("Cannot open"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("does not exist"), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"good.jpg"});
    EXPECT_EQ(bmp::ReadFile(out + "/good.jpg"), jpeg::Reference(good, 80));
    EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0) << "the pipe was opened: its writer was released";

    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh --tests installs it)";
    std::string command = "strace -f -qq -e trace=open,openat,openat2 -o '" + dir.file("trace") + "' '" +
                          PICTOVERT_BINARY_DIR + "/cli/pictovert-cli' --quiet";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    ASSERT_NE(std::system((command + " 2>/dev/null").c_str()), -1);
    const std::string trace = ReadFile(dir.file("trace"));
    ASSERT_NE(trace.find("good.bmp"), std::string::npos) << "strace saw no open at all:\n" << trace;
    const auto count = [&trace](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = trace.find(what); at != std::string::npos; at = trace.find(what, at + 1))
            ++n;
        return n;
    };
    for (const auto& c : cases) {
        const std::size_t opens = count(std::string(c.name) + "\"");
        const std::size_t listings = count(std::string(c.name) + "\", O_RDONLY|O_NONBLOCK|O_CLOEXEC|O_DIRECTORY");
        EXPECT_EQ(opens, c.listed ? listings : 0) << c.name << " was opened other than as a folder to list:\n" << trace;
    }
}

}  // namespace
