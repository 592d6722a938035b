// The settings file's place: beside the executable in a folder of the program's own where the file can
// be written, otherwise in the user's configuration folder; and the folder made for a first save there.
#include "platform/settings/SettingsPath.h"

#include "platform/files/Paths.h"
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

// The user whose folders these tests make: this one, or for root (who never keeps settings beside a
// program) an ordinary user the folders are given to.
uid_t FolderUser() {
    return ::geteuid() == 0 ? kUnprivilegedId : ::geteuid();
}

void GiveToFolderUser(const std::string& path) {
    if (::geteuid() == 0 && ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
        ADD_FAILURE() << "cannot give " << path << " away";
}

const SettingsEnvironment kNoConfigHome{"", "/home/user", "", FolderUser()};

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
    GiveToFolderUser(dir.str());
    GiveToFolderUser(dir.file("dir.with.dots"));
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
    GiveToFolderUser(bin);
    GiveToFolderUser(bin + "/pictovert.ini");
    const std::string config = "/xdg/pictovert/pictovert.ini";
    struct Case {
        const char* name;
        std::string installedProgramFolder;
        uid_t user;
        std::string settings;
    };
    const Case cases[] = {
        {"the install folder", bin, FolderUser(), config},
        {"the install folder under another name", dir.file("bin-alias"), FolderUser(), config},
        {"a folder owned by another user", dir.file("elsewhere"), FolderUser() + 1, config},
        {"a folder of the user's own", dir.file("elsewhere"), FolderUser(), bin + "/pictovert.ini"},
        {"no install folder known", "", FolderUser(), bin + "/pictovert.ini"},
        {"root, in a folder of root's own", "", 0, config},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsEnvironment environment{"/xdg", "/home/user", c.installedProgramFolder, c.user};
        EXPECT_EQ(SettingsFilePath(bin + "/pictovert", environment), c.settings);
        // The same for the folder's other name.
        EXPECT_EQ(IsOwnProgramFolder(dir.file("bin-alias"), environment), c.settings != config);
    }
}

// Installed under a prefix of the user's own (`cmake --install --prefix ~/.local`): the programs'
// folder is the user's alone and no folder the build knows, but the install's shared data beside
// it makes it an installed copy all the same. The mark must be a file: a folder of that name, or
// nothing, leaves a copy unpacked into a folder of its own as it was.
TEST(SettingsPath, CopyInstalledUnderAnyPrefixIsKnownByItsSharedData) {
    TempDir dir;
    const std::string prefix = dir.file("local");
    const std::string bin = prefix + "/bin";
    const std::string mark = "../share/applications/org.example.Test.desktop";
    fs::create_directories(bin);
    fs::create_directories(prefix + "/share/applications");
    for (const std::string& path : {dir.path().string(), prefix, bin})
        GiveToFolderUser(path);
    const std::string config = "/xdg/pictovert/pictovert.ini";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string mark;
        std::string settings;
    };
    const std::string entry = prefix + "/share/applications/org.example.Test.desktop";
    const Case cases[] = {
        {"no shared data", [] {}, mark, bin + "/pictovert.ini"},
        {"the desktop entry beside it", [&] { std::ofstream(entry) << "[Desktop Entry]\n"; }, mark, config},
        {"no mark known to the build", [] {}, "", bin + "/pictovert.ini"},
        {"a folder in the entry's place",
         [&] {
             fs::remove(entry);
             fs::create_directory(entry);
         },
         mark, bin + "/pictovert.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        SettingsEnvironment environment{"/xdg", "/home/user", "", FolderUser()};
        environment.installedCopyMark = c.mark;
        EXPECT_EQ(SettingsFilePath(bin + "/pictovert", environment), c.settings);
    }
}

// The folder beside the program holds the settings only while nobody else may put a file there or
// put another folder in its place: not when a group or everyone may write it, or a folder above it
// (unless that one is sticky, as /tmp is), or when someone else owns a folder above it.
TEST(SettingsPath, FolderSomebodyElseMayWriteIsNoPlaceForIt) {
    const SettingsEnvironment environment{"/xdg", "/home/user", "", FolderUser()};
    const std::string config = "/xdg/pictovert/pictovert.ini";
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t aboveMode;
        uid_t aboveOwner;  // 1: the folder user
        bool beside;
    };
    const Case cases[] = {
        {"the user's alone", 0755, 0755, 1, true},
        {"the user's alone, nobody else may even look", 0700, 0700, 1, true},
        {"a group may write it", 0775, 0755, 1, false},
        {"a shared group folder (2775)", 02775, 0755, 1, false},
        {"everybody may write it", 0757, 0755, 1, false},
        {"a group may write the folder above", 0755, 0775, 1, false},
        {"a sticky folder above that everybody may write", 0755, 01777, 0, true},
        {"the folder above is root's", 0755, 0755, 0, true},
        {"the folder above is another user's", 0755, 0755, 4242, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string above = dir.file("above"), folder = dir.file("above/copy");
        fs::create_directories(folder);
        GiveToFolderUser(folder);
        if (c.aboveOwner == 1) {
            GiveToFolderUser(above);
        } else if (::chown(above.c_str(), c.aboveOwner, c.aboveOwner) != 0) {
            GTEST_SKIP() << "only root can give a folder to another user";
        }
        ::chmod(above.c_str(), c.aboveMode);
        ::chmod(folder.c_str(), c.folderMode);
        EXPECT_EQ(IsUsersOwnFolder(folder, FolderUser()), c.beside);
        EXPECT_EQ(SettingsFilePath(folder + "/pictovert", environment), c.beside ? folder + "/pictovert.ini" : config);
    }
}

// The configuration folder's file may be a link the user keeps, and is read through it; a link
// anywhere else, the file beside the program above all, never is. Nor is the configuration
// folder's while somebody else may write that folder.
TEST(SettingsPath, OnlyTheUsersOwnConfigurationFileIsFollowedThroughALink) {
    TempDir dir;
    const SettingsEnvironment environment{dir.file("config"), "/home/user", "", FolderUser()};
    const std::string config = ConfigurationSettingsPath(environment);
    EXPECT_EQ(config, dir.file("config/pictovert/pictovert.ini"));
    CreateSettingsFolder(config);
    GiveToFolderUser(dir.file("config"));
    GiveToFolderUser(dir.file("config/pictovert"));
    EXPECT_EQ(SettingsFileLinks(config, environment), IniFile::Links::Follow);
    EXPECT_EQ(SettingsFileLinks(dir.file("bin/pictovert.ini"), environment), IniFile::Links::Refuse);
    ::chmod(dir.file("config/pictovert").c_str(), 0770);
    EXPECT_EQ(SettingsFileLinks(config, environment), IniFile::Links::Refuse);
}

// A settings file beside the program that cannot be written is left alone (not read either): the
// configuration folder holds the settings then. Root included: a read-only mode counts for root too.
TEST(SettingsPath, BesideFileThatCannotBeWrittenIsNotUsed) {
    TempDir dir;
    const SettingsEnvironment environment{"/xdg", "/home/user", "", FolderUser()};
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
        // Never followed beside the program, wherever it leads.
        {"a link to a writable file", [&](const std::string& ini) { fs::create_symlink(elsewhere, ini); }, false},
        {"a link to nothing", [&](const std::string& ini) { fs::create_symlink(dir.file("none.ini"), ini); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("copy" + std::to_string(n++));
        fs::create_directory(folder);
        GiveToFolderUser(folder);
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
    for (const std::string& path : {empty, filled, filled + "/pictovert.ini"})
        GiveToFolderUser(path);
    ::chmod(empty.c_str(), 0555);
    ::chmod(filled.c_str(), 0555);

    const int code = RunInChild(
        [&] {
            // The folders count as the user's own, so only the permissions decide.
            const SettingsEnvironment environment{"/xdg", "/home/user", "", FolderUser()};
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
    // Root's settings are always in root's configuration folder.
    if (::geteuid() == 0) {
        EXPECT_EQ(SettingsFilePath(), ConfigurationSettingsPath(RunningSettingsEnvironment()));
        return;
    }
    if (!IsUsersOwnFolder(ExtractFilePath(executable), ::geteuid()))
        GTEST_SKIP() << "the build folder is shared: the settings go to the configuration folder";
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
        const bool beside = ::geteuid() != 0;
        EXPECT_EQ(settings, (beside ? tool + ".ini" : ConfigurationSettingsPath(RunningSettingsEnvironment())) + "\n");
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
