// The settings file's place: beside the executable in a folder of the program's own where the file can
// be written, otherwise in the user's configuration folder; and the folder made for a first save there.
#include "platform/settings/SettingsPath.h"

#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const SettingsEnvironment kNoConfigHome{"", "/home/user"};

// Started as the helper of ReplacedWhileRunning, this program answers on its stdout instead of running
// tests: "ready" (having asked for its path already when PICTOVERT_ASK_EARLY is set), then, once a
// line arrives on its stdin, its path and its settings file.
const bool kHelperDone = [] {
    if (!std::getenv("PICTOVERT_EXECUTABLE_HELPER"))
        return false;
    if (std::getenv("PICTOVERT_ASK_EARLY"))
        RunningExecutablePath();
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    std::cout << RunningExecutablePath() << '\n' << SettingsFilePath() << std::endl;
    std::_Exit(0);
    return true;
}();

TEST(SettingsPath, BesideAWritableExecutableWithItsExtensionReplaced) {
    TempDir dir;
    fs::create_directory(dir.file("dir.with.dots"));
    struct Case {
        const char* executable;
        const char* settings;
    };
    const Case cases[] = {
        {"pictovert", "pictovert.ini"},
        {"conv.exe", "conv.ini"},
        {"my.tool.bin", "my.tool.ini"},
        {"dir.with.dots/tool", "dir.with.dots/tool.ini"},
        {"\x83\x65\x83\x58\x83\x67.exe", "\x83\x65\x83\x58\x83\x67.ini"},  // a Shift-JIS name, bytes kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(SettingsFilePath(dir.file(c.executable), kNoConfigHome), dir.file(c.settings));
    }
}

TEST(SettingsPath, ConfigurationFolderWhenTheExecutablesFolderIsNoPlaceForIt) {
    struct Case {
        const char* name;
        SettingsEnvironment environment;
        const char* settings;
    };
    const Case cases[] = {
        {"config home set", {"/xdg/conf", "/home/user"}, "/xdg/conf/pictovert/pictovert.ini"},
        {"config home unset", {"", "/home/user"}, "/home/user/.config/pictovert/pictovert.ini"},
        {"relative config home ignored", {"conf", "/home/user"}, "/home/user/.config/pictovert/pictovert.ini"},
    };
    // No executable path at all, and an executable in a folder that does not exist.
    for (const char* executable : {"", "/no/such/folder/pictovert"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + executable);
            EXPECT_EQ(SettingsFilePath(executable, c.environment), c.settings);
        }
}

// An installed copy writes nothing beside itself, whoever runs it: not in the folder the programs are
// installed into (also under another name for it), nor in a folder that belongs to someone else,
// even when that folder is writable (root's /usr/bin) and a file is there already.
TEST(SettingsPath, InstalledCopyKeepsItsSettingsInTheConfigurationFolder) {
    TempDir dir;
    const std::string bin = dir.file("bin");
    fs::create_directory(bin);
    fs::create_directory_symlink(bin, dir.file("bin-alias"));
    fs::create_directory(dir.file("elsewhere"));
    std::ofstream(bin + "/pictovert.ini") << "[HISTORY]\n";
    const std::string config = "/xdg/pictovert/pictovert.ini";
    struct Case {
        const char* name;
        std::string installedProgramFolder;
        uid_t user;
        std::string settings;
    };
    const Case cases[] = {
        {"the install folder", bin, ::getuid(), config},
        {"the install folder under another name", dir.file("bin-alias"), ::getuid(), config},
        {"a folder owned by another user", dir.file("elsewhere"), ::getuid() + 1, config},
        {"a folder of the user's own", dir.file("elsewhere"), ::getuid(), bin + "/pictovert.ini"},
        {"no install folder known", "", ::getuid(), bin + "/pictovert.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsEnvironment environment{"/xdg", "/home/user", c.installedProgramFolder, c.user};
        EXPECT_EQ(SettingsFilePath(bin + "/pictovert", environment), c.settings);
        // The same for the folder's other name.
        EXPECT_EQ(IsOwnProgramFolder(dir.file("bin-alias"), environment), c.settings != config);
    }
}

// A settings file beside the program that cannot be written is left alone (not read either): the
// configuration folder holds the settings then. Root included: a read-only mode counts for root too.
TEST(SettingsPath, BesideFileThatCannotBeWrittenIsNotUsed) {
    TempDir dir;
    const SettingsEnvironment environment{"/xdg", "/home/user", "", ::getuid()};
    const std::string config = "/xdg/pictovert/pictovert.ini";
    const std::string elsewhere = dir.file("elsewhere.ini");
    std::ofstream(elsewhere) << "[HISTORY]\n";
    struct Case {
        const char* name;
        std::function<void(const std::string& ini)> make;
        bool beside;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, true},
        {"writable", [](const std::string& ini) { std::ofstream(ini) << "[HISTORY]\n"; }, true},
        {"read-only",
         [](const std::string& ini) {
             std::ofstream(ini) << "[HISTORY]\n";
             ::chmod(ini.c_str(), 0444);
         },
         false},
        {"a folder", [](const std::string& ini) { fs::create_directory(ini); }, false},
        {"a link to a writable file", [&](const std::string& ini) { fs::create_symlink(elsewhere, ini); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("copy" + std::to_string(n++));
        fs::create_directory(folder);
        c.make(folder + "/pictovert.ini");
        EXPECT_EQ(SettingsFilePath(folder + "/pictovert", environment), c.beside ? folder + "/pictovert.ini" : config);
    }
}

// For an ordinary user, a read-only folder of the user's own is no place for the file either, with
// or without a file there; root could write there, so this runs as an ordinary user.
TEST(SettingsPath, ReadOnlyFolderOfTheUsersOwn) {
    TempDir dir;
    ::chmod(dir.str().c_str(), 0755);
    const std::string empty = dir.file("empty");
    const std::string filled = dir.file("filled");
    fs::create_directory(empty);
    fs::create_directory(filled);
    std::ofstream(filled + "/pictovert.ini") << "[HISTORY]\n";
    ::chmod((filled + "/pictovert.ini").c_str(), 0666);
    ::chmod(empty.c_str(), 0555);
    ::chmod(filled.c_str(), 0555);
    struct stat folder {};
    ASSERT_EQ(::stat(empty.c_str(), &folder), 0);

    const int code = RunInChild(
        [&] {
            // The folders count as the user's own, so only the permissions decide.
            const SettingsEnvironment environment{"/xdg", "/home/user", "", folder.st_uid};
            if (SettingsFilePath(empty + "/pictovert", environment) != "/xdg/pictovert/pictovert.ini")
                return 1;
            if (SettingsFilePath(filled + "/pictovert", environment) != "/xdg/pictovert/pictovert.ini")
                return 2;
            return 0;
        },
        true);
    if (code == 77)
        GTEST_SKIP() << "cannot drop root's privileges here";
    EXPECT_EQ(code, 0);
}

TEST(SettingsPath, RunningProgramUsesItsOwnExecutable) {
    const std::string executable = RunningExecutablePath();
    ASSERT_TRUE(fs::is_regular_file(executable)) << executable;
    EXPECT_EQ(fs::path(executable).filename(), "platform_tests");
    // The build folder is writable, so the file lies beside the test program.
    EXPECT_EQ(SettingsFilePath(), executable + ".ini");
}

TEST(SettingsPath, DeletedMarkOfAReplacedExecutable) {
    struct Case {
        const char* link;
        bool namesRunningFile;
        const char* path;
    };
    const Case cases[] = {
        {"/opt/bin/pictovert", true, "/opt/bin/pictovert"},
        {"/opt/bin/pictovert (deleted)", false, "/opt/bin/pictovert"},
        // A file that is really named so, and still the running one.
        {"/opt/bin/pictovert (deleted)", true, "/opt/bin/pictovert (deleted)"},
        {"/opt/bin/pictovert (deleted) (deleted)", false, "/opt/bin/pictovert (deleted)"},
        {" (deleted)", false, " (deleted)"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(ExecutablePathFromLink(c.link, c.namesRunningFile), c.path);
    }
}

// A copy of this test program is replaced (as an update or a rebuild does it: a new file renamed over
// the old) while it runs; it must go on naming the file it was started as, and its settings file
// beside it, whether it had asked for its path before the replacement or not.
TEST(SettingsPath, ReplacedWhileRunning) {
    for (const bool askEarly : {true, false}) {
        SCOPED_TRACE(askEarly ? "asked before the replacement" : "first asked after it");
        TempDir dir;
        ::chmod(dir.str().c_str(), 0755);
        const std::string tool = dir.file("tool");
        fs::copy_file("/proc/self/exe", tool);
        ::chmod(tool.c_str(), 0755);

        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::setenv("PICTOVERT_EXECUTABLE_HELPER", "1", 1);
            if (askEarly)
                ::setenv("PICTOVERT_ASK_EARLY", "1", 1);
            else
                ::unsetenv("PICTOVERT_ASK_EARLY");
            ::execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        FILE* answers = ::fdopen(fromChild[0], "r");
        char line[8192];
        ASSERT_TRUE(std::fgets(line, sizeof line, answers));
        EXPECT_STREQ(line, "ready\n");

        fs::copy_file(tool, tool + ".new");
        fs::rename(tool + ".new", tool);
        ASSERT_EQ(::write(toChild[1], "go\n", 3), 3);
        ::close(toChild[1]);
        std::string path, settings;
        if (std::fgets(line, sizeof line, answers))
            path = line;
        if (std::fgets(line, sizeof line, answers))
            settings = line;
        std::fclose(answers);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(path, tool + "\n");
        EXPECT_EQ(settings, tool + ".ini\n");
    }
}

TEST(SettingsPath, FirstSaveIntoAMissingConfigurationFolder) {
    TempDir dir;
    const std::string path = dir.file("conf/pictovert/pictovert.ini");
    CreateSettingsFolder(path);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("conf/pictovert").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    IniFile ini(path);
    ini.WriteString("HISTORY", "TRACKBAR", "75");
    ini.UpdateFile();
    EXPECT_EQ(IniFile(path).ReadString("HISTORY", "TRACKBAR", ""), "75");

    // Folders that exist keep their modes; a second call changes nothing.
    ::chmod(dir.file("conf").c_str(), 0755);
    CreateSettingsFolder(path);
    ASSERT_EQ(::stat(dir.file("conf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(IniFile(path).ReadString("HISTORY", "TRACKBAR", ""), "75");
}

}  // namespace
