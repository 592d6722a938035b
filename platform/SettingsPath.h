// Where the program keeps its settings file: beside its executable when it can write there, else in
// the user's configuration folder, so that an installed copy in a read-only folder keeps its settings.
#pragma once

#include <string>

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

// What the choice looks at besides the file system.
struct SettingsEnvironment {
    std::string configHome;  // $XDG_CONFIG_HOME; empty when unset
    std::string home;        // the user's home folder
};

// The settings file of the executable at `executablePath`: that path with its extension replaced by
// ".ini" when that file exists or the executable's folder is writable; otherwise "pictovert.ini" in
// the folder "pictovert" of the user's configuration folder, which is $XDG_CONFIG_HOME when that is an
// absolute path and "<home>/.config" otherwise.
std::string SettingsFilePath(const std::string& executablePath, const SettingsEnvironment& environment);

// The settings file of the running program, beside the executable it was started as. Each call
// looks anew at the folders.
std::string SettingsFilePath();

// Creates the folder that holds `settingsPath` with any folders missing above it (readable by the
// user alone), so that a first save into the configuration folder can create the file. Failure is
// left for the write to report.
void CreateSettingsFolder(const std::string& settingsPath);
