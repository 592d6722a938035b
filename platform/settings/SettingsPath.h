// Where the program keeps its settings file: beside its executable when that is a folder of the
// program's own and the file can be written there, else in the user's configuration folder. An
// installed copy never writes beside itself, whoever runs it (root too), so every user keeps their own.
#pragma once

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

// What the choice looks at besides the file system.
struct SettingsEnvironment {
    std::string configHome;  // $XDG_CONFIG_HOME; empty when unset
    std::string home;        // the user's home folder
    // The folder this build installs its programs into; empty for none.
    std::string installedProgramFolder = InstalledProgramFolder();
    uid_t user = ::getuid();  // the user the program runs as
};

// Whether the folder that holds an executable is one the program owns: not the folder it is installed
// into (compared as the same folder on disk, so another name for it counts as well), and owned by
// the user who runs it. A build folder or a folder a user unpacked a copy into is; /usr/bin is not,
// not even for root.
bool IsOwnProgramFolder(const std::string& folder, const SettingsEnvironment& environment);

// The settings file of the executable at `executablePath`: that path with its extension replaced by
// ".ini" when the executable's folder is its own (above) and the file can be written there (when it
// exists already, it must be writable itself; see IniFileReplaceable); otherwise "pictovert.ini" in
// the folder "pictovert" of the user's configuration folder, which is $XDG_CONFIG_HOME when that is an
// absolute path and "<home>/.config" otherwise. A file beside the executable that cannot be written is
// not read either: the configuration folder's file is the only one then.
std::string SettingsFilePath(const std::string& executablePath, const SettingsEnvironment& environment);

// The settings file of the running program, beside the executable it was started as. Each call
// looks anew at the folders.
std::string SettingsFilePath();

// Creates the folder that holds `settingsPath` with any folders missing above it (readable by the
// user alone), so that a first save into the configuration folder can create the file. Failure is
// left for the write to report.
void CreateSettingsFolder(const std::string& settingsPath);
