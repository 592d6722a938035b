// Where a batch's JPEG files go and how they take their names: the one owner of the destination.
// The destination is opened once and held by its descriptor; every folder under it that a target
// needs is made and entered from there, never through a link, and every temporary is made and
// renamed inside its own folder's descriptor. Whatever anyone plants in a shared output tree
// (a link to another user's folder, to a folder elsewhere), nothing is written outside the tree.
#pragma once

#include "convert/FileIdentity.h"
#include "convert/OutputFile.h"
#include "platform/PathText.h"
#include "platform/files/HeldFolder.h"

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

// What putting a finished file under its name came to.
enum class Placement {
    New,           // the name was free
    Replaced,      // an earlier file of that name was replaced
    KeptExisting,  // the name was taken (by then) and existing files are kept: nothing written
    Refused,       // see the message: nothing written, the earlier file untouched
};

struct PlacementResult {
    Placement placement = Placement::Refused;
    Message message;      // the program's message, for Refused
    FileIdentity placed;  // the file under its name, for New and Replaced
};

// How a finished file takes its name.
struct PlacementRules {
    // Never replace a file of that name, also one that appears while the file is being written.
    bool keepExisting = false;
    // Files that must never be replaced (the sources of a batch); the file's own source always is.
    std::function<bool(const FileIdentity&)> isProtected;
};

// The most descriptors a batch keeps open for its folders besides those of its files in flight;
// fewer where the descriptors the process may open are few.
inline constexpr std::size_t kRecentFolders = 16;

class OutputPlacement {
public:
    // Opens `destination` (as given; it is named so in messages). A destination that cannot be
    // opened makes every target fail with "ﾌｧｲﾙ %s を作成できません". At most `recentFolders`
    // folders below it are kept open between files (see kRecentFolders).
    explicit OutputPlacement(std::string destination, std::size_t recentFolders = kRecentFolders);

    // The path of `name` ("NAME.jpg" or "FOLDER/.../NAME.jpg" under the destination) as the
    // user reads it.
    std::string ShownPath(const std::string& name) const;

    // The held folder and the name of the target `name`, its folders made as needed. False, with
    // the message naming the folder, when one on the way cannot be made or entered: a link or
    // anything else that is no folder stands where a folder must be, or there is no room.
    // Safe to call from several threads at once.
    bool Prepare(const std::string& name, FolderEntry& target, Message& refusal);

    // Whether the name `name` is taken (by anything, a link included); a folder on the way that
    // is missing or no folder means it is not. Nothing is made.
    bool Exists(const std::string& name);

    // Gives the closed `file` (written for a name in the same folder) the name `name` by `rules`,
    // checking first that the target may be written: never over the file's own source or a
    // protected file, never over a folder, a read-only file or anything that is no regular file.
    // Never throws. The temporary file is gone afterwards unless the result is New or Replaced,
    // when it is the target.
    PlacementResult Place(OutputFile& file, const std::string& name, const PlacementRules& rules) noexcept;

    // Puts the files written and their names on disk (one sync of the destination's file system).
    void SyncAll() const;

private:
    // The held folder for the folder part of a name ("" or "A/B/"), made as needed when `create`.
    std::shared_ptr<const HeldFolder> Folder(const std::string& folders, bool create, Message& refusal);

    std::string destination_;
    std::shared_ptr<const HeldFolder> root_;
    int rootError_ = 0;  // why the destination could not be opened

    // The folders entered lately, so a batch into one folder does not walk its path per file; a
    // file on its way holds its own folder besides. Bounded: a tree of many folders keeps few
    // descriptors open.
    std::mutex foldersMutex_;
    std::unordered_map<std::string, std::shared_ptr<const HeldFolder>> recent_;
    std::list<std::string> recentOrder_;  // most recent first
    std::size_t recentLimit_;
};
