// The settings file's place: beside the executable when that file exists or its folder is writable,
// otherwise in the user's configuration folder; and the folder made for a first save there.
#include "platform/SettingsPath.h"

#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const SettingsEnvironment kNoConfigHome{"", "/home/user"};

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

// An installed copy in a read-only folder: its own ".ini" there is used when it exists (even
// read-only itself), the configuration folder when not.
TEST(SettingsPath, ReadOnlyExecutableFolder) {
    TempDir dir;
    ::chmod(dir.str().c_str(), 0755);
    const std::string bin = dir.file("bin");
    const std::string lib = dir.file("lib");
    fs::create_directory(bin);
    fs::create_directory(lib);
    std::ofstream(lib + "/pictovert.ini") << "[HISTORY]\n";
    ::chmod((lib + "/pictovert.ini").c_str(), 0444);
    ::chmod(bin.c_str(), 0555);
    ::chmod(lib.c_str(), 0555);

    const int code = RunInChild([&] {
        const SettingsEnvironment environment{"/xdg", "/home/user"};
        if (SettingsFilePath(bin + "/pictovert", environment) != "/xdg/pictovert/pictovert.ini")
            return 1;
        if (SettingsFilePath(lib + "/pictovert", environment) != lib + "/pictovert.ini")
            return 2;
        return 0;
    }, true);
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
    EXPECT_EQ(ini.ReadString("HISTORY", "TRACKBAR", ""), "75");

    // Folders that exist keep their modes; a second call changes nothing.
    ::chmod(dir.file("conf").c_str(), 0755);
    CreateSettingsFolder(path);
    ASSERT_EQ(::stat(dir.file("conf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(ini.ReadString("HISTORY", "TRACKBAR", ""), "75");
}

}  // namespace
