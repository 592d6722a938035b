// The settings file's place: the executable's own ".ini", or the user's configuration folder.
#include "platform/SettingsPath.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSettingsExtension = ".ini";
const char* const kConfigFolderName = "pictovert";
const char* const kConfigFileName = "pictovert.ini";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    return {};
}

bool FolderWritable(const std::string& folder) {
    // Creating a file in a folder needs both the right to write it and the right to pass through it.
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string ExecutablePathFromLink(const std::string& linkText, bool namesRunningFile) {
    static const std::string kDeletedMark = " (deleted)";
    if (namesRunningFile || linkText.size() <= kDeletedMark.size() ||
        linkText.compare(linkText.size() - kDeletedMark.size(), kDeletedMark.size(), kDeletedMark) != 0)
        return linkText;
    return linkText.substr(0, linkText.size() - kDeletedMark.size());
}

namespace {

std::string ReadExecutableLink() {
    std::string path(PATH_MAX, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (std::size_t(length) < path.size()) {
            path.resize(std::size_t(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    // The link itself always leads to the running file, whatever has become of its name.
    struct stat running {}, named {};
    const bool namesRunningFile = ::stat("/proc/self/exe", &running) == 0 && ::stat(path.c_str(), &named) == 0 &&
                                  running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    return ExecutablePathFromLink(path, namesRunningFile);
}

}  // namespace

std::string RunningExecutablePath() {
    static const std::string atStart = ReadExecutableLink();
    return atStart;
}

std::string SettingsFilePath(const std::string& executablePath, const SettingsEnvironment& environment) {
    if (!executablePath.empty()) {
        const std::string besideExecutable = ChangeFileExt(executablePath, kSettingsExtension);
        if (FileExists(besideExecutable) || FolderWritable(ExtractFilePath(executablePath)))
            return besideExecutable;
    }
    // The base directory rules: a relative $XDG_CONFIG_HOME is invalid and is ignored.
    std::string configHome = environment.configHome;
    if (configHome.empty() || configHome.front() != '/')
        configHome = environment.home + "/.config";
    return configHome + "/" + kConfigFolderName + "/" + kConfigFileName;
}

std::string SettingsFilePath() {
    return SettingsFilePath(RunningExecutablePath(), {Environment("XDG_CONFIG_HOME"), HomeFolder()});
}

void CreateSettingsFolder(const std::string& settingsPath) {
    const std::string folder = ExtractFilePath(settingsPath);
    // Each level from the top; those that exist already are left as they are.
    for (std::string::size_type slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}
