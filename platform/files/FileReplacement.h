// Putting a file in the place of another on disk: the new content goes to a temporary file in the
// target's folder and takes the target's name by a rename only once it is complete, so a crash, a
// kill or a failed write leaves the earlier file or the new one, never half of one. The settings
// store and the JPEG output both replace files through this one unit.
#pragma once

#include "platform/files/TemporaryLock.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

// How the temporaries of one kind of file are named, so a sweep finds exactly its own.
class TemporaryNaming {
public:
    // ".pictovert-<pid>-<16 hex digits>.tmp": hidden and random, so threads and processes writing
    // into one folder do not meet.
    static TemporaryNaming Hidden() { return TemporaryNaming(""); }
    // "<fileName>.tmp<pid>-<serial>": beside the one file `fileName` that is replaced again and again.
    static TemporaryNaming Beside(std::string fileName) { return TemporaryNaming(std::move(fileName)); }

    // A fresh path in `folder` (empty, or ending in '/'). The process id only tells a person which
    // process wrote it; it decides nothing, since the same number names another process in another
    // pid namespace or on another host.
    std::string NewPath(const std::string& folder) const;
    // Whether the folder entry `name` has this form.
    bool Matches(std::string_view name) const;
    const std::string& fileName() const { return fileName_; }

private:
    explicit TemporaryNaming(std::string fileName) : fileName_(std::move(fileName)) {}
    std::string fileName_;  // empty for Hidden
};

// Removes from `folder` (empty, or ending in '/') every temporary named by `naming` that is stale:
// no writer holds it (each writer keeps its temporary locked while it lives, see TemporaryLock)
// and it has not been written to for hours (see RemoveIfStale). Those of live writers anywhere
// (this process, another pid namespace, another host sharing the folder, also one whose locks
// this host never sees) and every other name are left alone.
void RemoveStaleTemporaries(const std::string& folder, const TemporaryNaming& naming);
// The same in the folder open at `folderFd`.
void RemoveStaleTemporaries(int folderFd, const TemporaryNaming& naming);

// The same, at most once in a while for each folder and naming in this process: a batch writing
// many files into one large folder would otherwise read the whole folder for every file.
void RemoveStaleTemporariesNowAndThen(int folderFd, const TemporaryNaming& naming);

// Whether the existing file `path` (`existing` its stat) may be replaced: a regular file the user
// may write that is not read-only. A replacement is a rename, for which the folder's permission alone
// would do, so a read-only file is refused here (also for the superuser, whom permissions never
// stop). The file is only looked at, never opened, so nothing watching it sees a change.
bool MayBeReplaced(const std::string& path, const struct stat& existing);
// The same for the entry `name` of the folder open at `folderFd`.
bool MayBeReplaced(int folderFd, const std::string& name, const struct stat& existing);

// What a rename of a finished temporary came to.
enum class Renamed {
    Done,
    Taken,   // the name was taken and was not to be replaced: the temporary is gone
    Failed,  // the temporary is gone
};

// One temporary file on its way to a target's name. It is made in a folder given by its path or
// held by its descriptor; the targets it is renamed to and takes its owner and mode from are named
// the same way: paths for the first, names in that very folder for the second, so that nothing
// on the way is looked up again by path.
class ReplacementFile {
public:
    ReplacementFile() = default;
    // Removes the temporary unless it was renamed into place.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates a fresh temporary in `folder` (empty, or ending in '/'), open for writing, locked for
    // its whole life and registered for removal when a termination signal ends the program. 0666
    // leaves a new file's permissions to the user's umask, as for any new file. False when none could
    // be made, or the program is already ending by a signal.
    bool Create(const std::string& folder, const TemporaryNaming& naming);
    // The same in the folder open at `folderFd`, which must stay open while this object lives.
    bool Create(int folderFd, const TemporaryNaming& naming);

    int fd() const { return fd_; }
    // The temporary's path (made by path), or its name in its folder (made by descriptor).
    const std::string& path() const { return name_; }

    // Opens the closed temporary again for writing: a new descriptor of the very file written, never
    // its name, which anyone who may write in the folder can have pointed elsewhere meanwhile (a
    // FIFO there would block the open for ever).
    bool Reopen();

    // Gives the open temporary the owner and mode of the entry `target`, read from the entry itself,
    // never through a link: a link is replaced by a new file with a new file's owner and mode,
    // whatever it points at (anyone who may write in the folder could plant one to a file of another
    // user, or to a set-user-ID program). Only the superuser may give a file to another user; anyone
    // may give it one of their own groups; what cannot be kept is not kept. Set-user-ID, set-group-ID
    // and sticky bits never pass on. False only when the mode could not be set.
    bool TakeOverOwnerAndMode(const std::string& target);

    // Keeps the file no more open than `source`, the file it is made from (see AccessLimit.h): set
    // on the open temporary now, and again whenever it takes over a replaced file's owner and mode.
    void LimitAccessTo(const struct stat& source);

    // Puts the data written so far on disk (before the rename, so a power cut soon after cannot leave
    // the target empty with the earlier file gone).
    bool Sync();

    // Closes the temporary, keeping it under its name; false when the close reports a lost write.
    // The file itself stays open on a descriptor of its own until it is renamed or removed, so
    // that its name is only ever compared with it.
    bool Close();

    // Renames the closed temporary to `target`, over whatever file is there (RenameOver) or never
    // over one, also one that appears meanwhile (RenameBeside). The temporary is unregistered once
    // renamed, and removed when the rename fails.
    //
    // The temporary's name must still lead to the file written (same device and inode, the name
    // looked at without following a link) before it is renamed, and `target` must lead to it
    // after: in a folder another user owns, the file can be renamed away and something else put
    // under its name while it waits. Then nothing is renamed (Failed), or what the rename moved is
    // put back, and nothing that is not the file made here is removed.
    //
    // RenameBeside holds on every file system: with the no-replace rename where there is one, else
    // with a hard link; where neither exists (exFAT and FAT through FUSE) the name is first
    // claimed by an exclusive create, which fails for any name taken, and the finished file is
    // renamed over that empty claim. Only a writer that replaces files anyway could take the
    // claimed name in that moment; no file that was there before is ever replaced.
    Renamed RenameOver(const std::string& target);
    Renamed RenameBeside(const std::string& target);

    // Closes and removes the temporary, unless it was renamed into place or its name no longer
    // leads to it.
    void Discard();

private:
    bool Create(int folderFd, const std::string& folder, const TemporaryNaming& naming);
    void Placed();
    // The file's descriptor: the one being written, else the one kept since the close.
    int Held() const;
    // Whether the temporary's name still leads to the file written.
    bool StillNamed() const;
    void CloseAll();
    // After a rename (or, `linked`, a new link) to `target`: Done when `target` is the file
    // written, otherwise what was put there goes back and the file fails.
    Renamed Settle(const std::string& target, bool linked);
    Renamed RenameOverClaim(const std::string& target);

    int folderFd_ = -1;  // AT_FDCWD for a temporary made by path
    std::string name_;   // in that folder
    int fd_ = -1;
    int kept_ = -1;         // the finished file, from its close until its rename or removal
    bool finished_ = true;  // renamed or removed: nothing of it is ours any more
    TemporaryLock lock_;    // on the temporary, from its creation until after its rename or removal
    bool limited_ = false;  // accessLimit_ holds the source the file is made from
    bool tookOver_ = false;
    struct stat accessLimit_ {};
};

// How much of a folder a sync puts on disk.
enum class FolderSync {
    Names,             // the folder's entries: a rename over a file whose data was synced before
    NamesAndNewFiles,  // also the data of files written there and never synced one by one
};

// A rename is only lasting once the folder that holds the new name is on disk too. New files of a
// batch are not synced one by one (a sync per file doubles a batch's time): one sync of the folder's
// file system puts them and their names on disk at once. Some file systems cannot sync a folder; the
// files are in place all the same.
void SyncFolder(const std::string& folder, FolderSync what);
void SyncFolder(int folderFd, FolderSync what);
