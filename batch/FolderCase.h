// Whether a folder's file system tells names apart by the case of their letters.
#pragma once

#include <string>

// True when `folder` takes "Photo.jpg" and "PHOTO.jpg" for one file (FAT and exFAT memory cards,
// NTFS, SMB shares, case-folding ext4 folders). Found by asking the folder itself: a hidden file
// is made there and looked up under the same name in the other case. False when the folder
// cannot be asked (it does not exist or takes no new files).
bool FolderIgnoresCase(const std::string& folder);
