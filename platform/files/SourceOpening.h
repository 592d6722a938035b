// Opening a source file as a program that may run as root must: what a name leads to is known
// before anything is opened (a pipe's writer is released by an open, a device's open may act on
// the device), and the file opened is checked again on its descriptor before a byte is read. A
// source inside a tree is reached from the tree's root one component at a time, never through a
// link, so that nobody who may write in the tree can lead a read to a file of someone else's.
#pragma once

#include "platform/files/HeldFolder.h"

#include <memory>
#include <string>
#include <sys/stat.h>

// What a source's name leads to.
enum class SourceKind {
    File,     // a regular file
    Missing,  // nothing there, or nothing that can be looked at
    Folder,
    Pipe,
    Device,   // a character or block device
    Special,  // a socket, or anything else that is no regular file
    Link,     // inside a tree: the name, or a folder on the way, is a symbolic link
};

// The kind of the entry `info` describes (a link only when it was looked at without following).
SourceKind KindOf(const struct stat& info);

// A look at a source without opening it: its kind and, for a file, its status.
struct LookedSource {
    SourceKind kind = SourceKind::Missing;
    struct stat info {};
};

// An opened source: `fd` (open for reading, close-on-exec, never a controlling terminal) when
// `kind` is File, else -1 and what was there instead. The caller closes it.
struct OpenedSource {
    int fd = -1;
    SourceKind kind = SourceKind::Missing;
    struct stat info {};
};

// Whether reading must leave the source's access time as it was (only the owner and the superuser
// may ask; for anyone else the file is read as any read does).
enum class SourceAccessTime { Update, Keep };

// A source named by its path, links followed as cp follows them for a file it is given.
LookedSource LookAtSource(const std::string& path);
OpenedSource OpenSource(const std::string& path, SourceAccessTime accessTime);

// The sources of one tree, reached from its root folder by descriptor.
class SourceTree {
public:
    // Opens the root `root` (links in its own path followed: the user named it). IsOpen false when
    // it is no folder that can be opened.
    explicit SourceTree(const std::string& root);

    bool IsOpen() const { return root_ != nullptr; }

    // The entry `inTree` (a path under the root: components separated by '/', no "." or "..")
    // looked at or opened without following any link, the entry's own name included.
    LookedSource Look(const std::string& inTree) const;
    OpenedSource Open(const std::string& inTree, SourceAccessTime accessTime) const;

    // The folder `inTree` ("" for the root), entered the same way; null when it cannot be.
    std::shared_ptr<const HeldFolder> Folder(const std::string& inTree) const;

private:
    // The folder that holds `inTree`'s last component, and that component; `kind` says why not.
    std::shared_ptr<const HeldFolder> Parent(const std::string& inTree, std::string& leaf, SourceKind& kind) const;

    std::shared_ptr<const HeldFolder> root_;
};

// A source as a conversion is handed it: its path, which messages name, and for a source of a tree
// whose links are never followed, the tree and the source's place in it. Stands for its path
// wherever a path is asked for.
struct SourceName {
    SourceName(std::string path) : path(std::move(path)) {}
    SourceName(const char* path) : path(path) {}
    SourceName(std::string path, std::shared_ptr<const SourceTree> tree, std::string inTree)
        : path(std::move(path)), tree(std::move(tree)), inTree(std::move(inTree)) {}

    operator const std::string&() const { return path; }

    LookedSource Look() const { return tree ? tree->Look(inTree) : LookAtSource(path); }
    OpenedSource Open(SourceAccessTime accessTime) const {
        return tree ? tree->Open(inTree, accessTime) : OpenSource(path, accessTime);
    }

    std::string path;
    std::shared_ptr<const SourceTree> tree;  // null: the path is followed as given
    std::string inTree;
};
