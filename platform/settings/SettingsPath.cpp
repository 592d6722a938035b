// The settings file's place: the executable's own ".ini", or the user's configuration folder.
#include "platform/settings/SettingsPath.h"

#include "platform/files/Paths.h"
#include "platform/settings/IniFile.h"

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
    struct stat running {
    }, named{};
    const bool namesRunningFile = ::stat("/proc/self/exe", &running) == 0 && ::stat(path.c_str(), &named) == 0 &&
                                  running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    return ExecutablePathFromLink(path, namesRunningFile);
}

}  // namespace

std::string RunningExecutablePath() {
    static const std::string atStart = ReadExecutableLink();
    return atStart;
}

std::string InstalledProgramFolder() {
#ifdef PICTOVERT_INSTALLED_PROGRAM_FOLDER
    return PICTOVERT_INSTALLED_PROGRAM_FOLDER;
#else
    return {};
#endif
}

bool IsOwnProgramFolder(const std::string& folder, const SettingsEnvironment& environment) {
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Root may write into /usr/bin; what it leaves there would be read by every other user and belong
    // to no package. The folder's identity on disk decides, so /bin on a merged /usr is /usr/bin too.
    struct stat installed {};
    if (!environment.installedProgramFolder.empty() &&
        ::stat(environment.installedProgramFolder.c_str(), &installed) == 0 && installed.st_dev == info.st_dev &&
        installed.st_ino == info.st_ino)
        return false;
    // A folder someone else owns (a system folder, another user's tree) is shared, not the program's.
    return info.st_uid == environment.user;
}

std::string SettingsFilePath(const std::string& executablePath, const SettingsEnvironment& environment) {
    if (!executablePath.empty()) {
        const std::string besideExecutable = ChangeFileExt(executablePath, kSettingsExtension);
        if (IsOwnProgramFolder(ExtractFilePath(executablePath), environment) && IniFileReplaceable(besideExecutable))
            return besideExecutable;
    }
    // The base directory rules: a relative $XDG_CONFIG_HOME is invalid and is ignored.
    std::string configHome = environment.configHome;
    if (configHome.empty() || configHome.front() != '/')
        configHome = environment.home + "/.config";
    return configHome + "/" + kConfigFolderName + "/" + kConfigFileName;
}

std::string SettingsFilePath() {
    SettingsEnvironment environment;
    environment.configHome = Environment("XDG_CONFIG_HOME");
    environment.home = HomeFolder();
    return SettingsFilePath(RunningExecutablePath(), environment);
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
