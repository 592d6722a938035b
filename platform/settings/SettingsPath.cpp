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

std::string InstalledCopyMark() {
#ifdef PICTOVERT_INSTALLED_MARK
    return PICTOVERT_INSTALLED_MARK;
#else
    return {};
#endif
}

bool IsUsersOwnFolder(const std::string& folder, uid_t user) {
    if (folder.empty())
        return false;
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    std::string level = resolved;
    std::free(resolved);
    struct stat info {};
    if (::lstat(level.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // Whoever may rename an entry of a folder above could put another folder in this one's place.
    while (level.size() > 1) {
        level = ExtractFilePath(level);
        if (level.size() > 1)
            level.pop_back();  // the trailing '/', except for the root itself
        if (::lstat(level.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_uid != user && info.st_uid != 0))
            return false;
        const bool othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (othersMayWrite && (info.st_mode & S_ISVTX) == 0)
            return false;
    }
    return true;
}

bool IsOwnProgramFolder(const std::string& folder, const SettingsEnvironment& environment) {
    if (environment.user == 0)
        return false;
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // What a user leaves in the folder programs are installed into would be read by every other
    // user and belong to no package. The folder's identity on disk decides, so /bin on a merged
    // /usr is /usr/bin too.
    struct stat installed {};
    if (!environment.installedProgramFolder.empty() &&
        ::stat(environment.installedProgramFolder.c_str(), &installed) == 0 && installed.st_dev == info.st_dev &&
        installed.st_ino == info.st_ino)
        return false;
    // Installed under another prefix (`cmake --install --prefix ~/.local`): as much an installed
    // copy, which keeps nothing beside itself.
    struct stat mark {};
    if (!environment.installedCopyMark.empty() &&
        ::stat((folder + "/" + environment.installedCopyMark).c_str(), &mark) == 0 && S_ISREG(mark.st_mode))
        return false;
    // A folder someone else owns or may write (a system folder, a folder a group shares) is not the
    // program's: anybody who may write there could prepare the file or link it elsewhere.
    return IsUsersOwnFolder(folder, environment.user);
}

std::string ConfigurationSettingsPath(const SettingsEnvironment& environment) {
    // The base directory rules: a relative $XDG_CONFIG_HOME is invalid and is ignored.
    std::string configHome = environment.configHome;
    if (configHome.empty() || configHome.front() != '/')
        configHome = environment.home + "/.config";
    return configHome + "/" + kConfigFolderName + "/" + kConfigFileName;
}

std::string SettingsFilePath(const std::string& executablePath, const SettingsEnvironment& environment) {
    if (!executablePath.empty()) {
        const std::string besideExecutable = ChangeFileExt(executablePath, kSettingsExtension);
        if (IsOwnProgramFolder(ExtractFilePath(executablePath), environment) &&
            IniFileReplaceable(besideExecutable, IniFile::Links::Refuse))
            return besideExecutable;
    }
    return ConfigurationSettingsPath(environment);
}

SettingsEnvironment RunningSettingsEnvironment() {
    SettingsEnvironment environment;
    environment.configHome = Environment("XDG_CONFIG_HOME");
    environment.home = HomeFolder();
    return environment;
}

std::string SettingsFilePath() {
    return SettingsFilePath(RunningExecutablePath(), RunningSettingsEnvironment());
}

IniFile::Links SettingsFileLinks(const std::string& path, const SettingsEnvironment& environment) {
    if (path != ConfigurationSettingsPath(environment) || !IsUsersOwnFolder(ExtractFilePath(path), environment.user))
        return IniFile::Links::Refuse;
    return IniFile::Links::Follow;
}

IniFile ReadSettingsFile(const std::string& path) {
    return IniFile(path, SettingsFileLinks(path, RunningSettingsEnvironment()));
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
