// Names of the hidden files a JPEG is written to before it takes the target's name, and the
// removal of such files that a killed process left behind.
#pragma once

#include <string>

// A fresh name ".pictovert-<pid>-<16 hex digits>.tmp" in `folder` (empty, or ending in '/'):
// random so that threads and processes writing into one folder do not meet. The process id only
// tells a person which process wrote it.
std::string NewTemporaryPath(const std::string& folder);

// Removes from `folder` every temporary of that form that no writer holds (each writer keeps its
// temporary locked while it lives, see TemporaryLock): those of live writers anywhere (this
// process, another pid namespace, another host sharing the folder) and every other name are left
// alone.
void RemoveStaleTemporaries(const std::string& folder);

// The same, at most once in a while for each folder in this process: a batch writing many files
// into one large folder would otherwise read the whole folder for every file.
void RemoveStaleTemporariesNowAndThen(const std::string& folder);
