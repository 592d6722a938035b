// The destination held open, its folders entered from it, and the naming of finished files.
#include "batch/OutputPlacement.h"

#include "batch/BatchMessages.h"
#include "convert/ConvertMessages.h"
#include "platform/PathText.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// `folders` ("A/B/") as its components.
std::vector<std::string> Components(const std::string& folders) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = folders.find('/'); at != std::string::npos; at = folders.find('/', from)) {
        parts.push_back(folders.substr(from, at - from));
        from = at + 1;
    }
    return parts;
}

FileIdentity IdentityOf(int folderFd, const std::string& name) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {info.st_dev, info.st_ino};
}

PlacementResult Refuse(OutputFile& file, const Text& text, const std::string& path, int error = 0) {
    file.file().Discard();
    return {Placement::Refused, Message(text, path).Because(error), {}};
}

}  // namespace

OutputPlacement::OutputPlacement(std::string destination, std::size_t recentFolders)
    : destination_(std::move(destination)), root_(HeldFolder::Open(destination_)), rootError_(root_ ? 0 : errno),
      recentLimit_(recentFolders) {
}

std::string OutputPlacement::ShownPath(const std::string& name) const {
    return PathInFolder(destination_, name);
}

std::shared_ptr<const HeldFolder> OutputPlacement::Folder(const std::string& folders, bool create, Message& refusal) {
    if (!root_)
        return nullptr;
    if (folders.empty())
        return root_;
    std::lock_guard lock(foldersMutex_);
    if (auto known = recent_.find(folders); known != recent_.end()) {
        recentOrder_.remove(folders);
        recentOrder_.push_front(folders);
        return known->second;
    }
    // Each folder on the way entered from the one before it: a link anywhere on the way (planted
    // before the run or during it) is refused, never followed.
    std::shared_ptr<const HeldFolder> folder = root_;
    std::string walked;
    for (const std::string& part : Components(folders)) {
        walked += walked.empty() ? part : "/" + part;
        folder = folder->Enter(part, create);
        if (!folder) {
            refusal = Message(kTextDestinationNotCreated, ShownPath(walked)).Because(errno);
            return nullptr;
        }
    }
    if (recentLimit_ == 0)
        return folder;
    recent_.emplace(folders, folder);
    recentOrder_.push_front(folders);
    if (recentOrder_.size() > recentLimit_) {
        recent_.erase(recentOrder_.back());
        recentOrder_.pop_back();
    }
    return folder;
}

bool OutputPlacement::Prepare(const std::string& name, FolderEntry& target, Message& refusal) {
    if (!root_) {
        // As the routine says it of a destination that is not there.
        refusal = Message(kTextCannotCreate, ShownPath(name)).Because(rootError_);
        return false;
    }
    target.folder = Folder(ExtractFilePath(name), true, refusal);
    target.name = ExtractFileName(name);
    return target.folder != nullptr;
}

bool OutputPlacement::Exists(const std::string& name) {
    Message refusal;
    const std::shared_ptr<const HeldFolder> folder = Folder(ExtractFilePath(name), false, refusal);
    struct stat there {};
    return folder && ::fstatat(folder->fd(), ExtractFileName(name).c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
}

PlacementResult OutputPlacement::Place(OutputFile& output, const std::string& name,
                                       const PlacementRules& rules) noexcept {
    const std::string shown = ShownPath(name);
    ReplacementFile& file = output.file();
    if (file.fd() >= 0)
        return Refuse(output, kTextCannotCreate, shown);  // not closed
    const int folder = output.target().folderFd();
    const std::string leaf = ExtractFileName(name);
    try {
        // Nothing there is replaced: the rename alone decides, at the moment it happens, so a name
        // taken since anyone looked (another run into the folder, a file saved meanwhile) is kept.
        if (rules.keepExisting) {
            switch (file.RenameBeside(leaf)) {
            case Renamed::Done: return {Placement::New, {}, IdentityOf(folder, leaf)};
            case Renamed::Taken: return {Placement::KeptExisting, {}, {}};
            case Renamed::Failed: break;
            }
            return {Placement::Refused, Message(kTextCannotCreate, shown).Because(errno), {}};
        }
        struct stat existing {};
        const bool replacing = ::fstatat(folder, leaf.c_str(), &existing, 0) == 0;
        if (!replacing && errno != ENOENT)
            return Refuse(output, kTextCannotCreate, shown, errno);
        if (replacing) {
            const FileIdentity there{existing.st_dev, existing.st_ino};
            if (there == output.source() || (rules.isProtected && rules.isProtected(there)))
                return Refuse(output, kTextSameAsSource, shown);
            if (!MayBeReplaced(folder, leaf, existing))
                return Refuse(output, kTextCannotCreate, shown);
            // The replaced file's owner and mode pass on, and its data reaches the disk before the
            // name does: a power cut soon after cannot leave the name empty, the earlier file gone.
            if (!file.Reopen())
                return Refuse(output, kTextCannotWrite, shown, errno);
            (void)file.TakeOverOwnerAndMode(leaf);
            const bool synced = file.Sync();
            if (!file.Close() || !synced)
                return Refuse(output, kTextCannotWrite, shown, errno);
        }
        if (file.RenameOver(leaf) != Renamed::Done)
            return {Placement::Refused, Message(kTextCannotCreate, shown).Because(errno), {}};
        return {replacing ? Placement::Replaced : Placement::New, {}, IdentityOf(folder, leaf)};
    } catch (...) {
        return Refuse(output, kTextCannotCreate, shown);
    }
}

void OutputPlacement::SyncAll() const {
    if (root_)
        SyncFolder(root_->fd(), FolderSync::NamesAndNewFiles);
}
