// The bitmaps a folder holds, in its subfolders too: what a folder dropped onto the list or named
// on the command line stands for.
#pragma once

#include <string>
#include <vector>

struct FolderBitmaps {
    // Folder by folder: a folder's own bitmaps in name order, then each of its subfolders in name
    // order, the same way down.
    std::vector<std::string> files;
    // Folders that could not be listed or entered (the folder itself included; a folder nested
    // deeper than the longest path the system takes), in the order they were met.
    std::vector<std::string> unreadable;
};

// True when the last component of `path`, with its ASCII letters lowered, holds ".bmp" anywhere:
// the acceptance check's reading of a name. Other bytes stay as they are, so a name that is not
// UTF-8 is read as the check reads it.
bool HasBitmapName(const std::string& path);

// Whether a link met inside the walked folder that leads to a folder is walked. The window follows
// them, as a file manager shows them; the command line does not, as find and du do not, so that
// its --keep-tree, which reaches every source from its root without links, takes every file found.
// `folder` itself is entered even when it is named through a link: the user named it.
enum class FolderLinks { Followed, NotFollowed };

// Walks `folder`. Names are compared byte by byte, so the order does not depend on the locale and
// names that are not UTF-8 have their place too. Hidden entries (names starting with '.') are
// passed over, as a file manager does not show them. Links to files are followed, links to folders
// as `links` says, but no folder is entered twice: a link back up the tree (or to a folder already
// walked) ends there, so the walk always ends and lists each file once. Files that vanish during
// the walk are passed over.
FolderBitmaps FindFolderBitmaps(const std::string& folder, FolderLinks links = FolderLinks::Followed);
