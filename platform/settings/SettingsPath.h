// Where the program keeps its settings file: beside its executable when that is a folder of the
// user's alone (nobody else may write it) and the file can be written there, else in the user's
// configuration folder. Root and an installed copy never use the file beside the program, so every
// user keeps their own and nobody else decides what a user's window starts with.
#pragma once

#include "platform/settings/IniFile.h"

#include <string>

#include <sys/types.h>
#include <unistd.h>

// The running executable's full path, as the bytes the file system had for it when the program
// started (the first call, which the program makes at start, is remembered); empty when the system
// cannot tell. An update or a rebuild that replaces the file while the program runs changes nothing:
// the program still goes by the name it was started under.
std::string RunningExecutablePath();

// The executable's path from what the system links the running program to (`linkText`, read from
// /proc/self/exe). Once the running file has been removed or replaced, the system adds " (deleted)"
// to the name it had; that mark is taken off unless `linkText` still names the running file
// (`namesRunningFile`), which a file whose own name ends so does.
std::string ExecutablePathFromLink(const std::string& linkText, bool namesRunningFile);

// The folder `cmake --install` (and so the package) puts the programs into, as configured.
std::string InstalledProgramFolder();

// A file every install puts beside the programs, as a path from their folder: the desktop entry in
// the shared data folder ("../share/applications/....desktop"). Found beside an executable, it
// makes that an installed copy whatever the prefix (/usr, /opt/x, ~/.local).
std::string InstalledCopyMark();

// What the choice looks at besides the file system.
struct SettingsEnvironment {
    std::string configHome;  // $XDG_CONFIG_HOME; empty when unset
    std::string home;        // the user's home folder
    // The folder this build installs its programs into; empty for none.
    std::string installedProgramFolder = InstalledProgramFolder();
    uid_t user = ::geteuid();  // the user whose rights the program runs with
    // Beside the programs' folder in every install; empty for none.
    std::string installedCopyMark = InstalledCopyMark();
};

// Whether `folder` is `user`'s alone, as ssh asks of the folders that hold its keys: a folder the
// user owns that nobody else may write (no group or other write bit), and every folder above it
// owned by the user or root and writable by nobody else, or sticky (as /tmp is, where nobody may
// move or remove another's entry). Nobody else can then put anything into it or swap it for
// another folder. Links in `folder` are resolved first; false when it is no folder.
bool IsUsersOwnFolder(const std::string& folder, uid_t user);

// Whether the folder that holds an executable may hold its settings: never for root (whose file
// would be one anybody who could write there could have prepared or linked elsewhere), not the
// folder the program is installed into (compared as the same folder on disk, so another name for
// it counts as well), nor any folder an install put it into (the install's mark beside it, under
// whatever prefix), and the user's alone (IsUsersOwnFolder). A build folder or a folder a user
// unpacked a copy into is; /usr/bin is not; nor is a folder a group shares.
bool IsOwnProgramFolder(const std::string& folder, const SettingsEnvironment& environment);

// The settings file in the user's configuration folder: "pictovert.ini" in the folder "pictovert" of
// $XDG_CONFIG_HOME when that is an absolute path, of "<home>/.config" otherwise.
std::string ConfigurationSettingsPath(const SettingsEnvironment& environment);

// The settings file of the executable at `executablePath`: that path with its extension replaced by
// ".ini" when the executable's folder is its own (above) and the file can be written there (when it
// exists already, it must be a regular file, not a link, that is writable itself; see
// IniFileReplaceable); otherwise the configuration folder's (above), always so for root. A file
// beside the executable that cannot be written is not read either: the configuration folder's file
// is the only one then.
std::string SettingsFilePath(const std::string& executablePath, const SettingsEnvironment& environment);

// The running program's environment: $XDG_CONFIG_HOME, and the home folder ($HOME, else the
// user's entry in the password database).
SettingsEnvironment RunningSettingsEnvironment();

// The settings file of the running program, beside the executable it was started as. Each call
// looks anew at the folders.
std::string SettingsFilePath();

// How the settings file at `path` is opened: a link is followed only for the file in the user's
// configuration folder (kept as a link into a folder of dotfiles, say) while that folder is the
// user's alone; a file anywhere else, the one beside the program above all, is never read or
// replaced through a link.
IniFile::Links SettingsFileLinks(const std::string& path, const SettingsEnvironment& environment);

// The settings file at `path`, read once, with the running program's link rule (above).
IniFile ReadSettingsFile(const std::string& path);

// Creates the folder that holds `settingsPath` with any folders missing above it (readable by the
// user alone), so that a first save into the configuration folder can create the file. Failure is
// left for the write to report.
void CreateSettingsFolder(const std::string& settingsPath);
