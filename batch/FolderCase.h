// Whether a folder's file system tells names apart by the case of their letters.
#pragma once

#include <string>

// True when `folder` takes "Photo.jpg" and "PHOTO.jpg" for one file (FAT and exFAT memory cards,
// also through FUSE, NTFS, SMB shares and sshfs from such a server, case-folding ext4 folders).
// Found by asking the folder itself: a fresh hidden file is made there and its name looked up in
// the other case; the folder ignores case when that name leads anywhere at all. False when the
// folder cannot be asked (it does not exist or takes no new files). The probe file is removed on
// every way out, and by the signal cleanup should the program end meanwhile.
bool FolderIgnoresCase(const std::string& folder);
