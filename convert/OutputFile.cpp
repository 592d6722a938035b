// The JPEG file under a temporary name until it is complete.
#include "convert/OutputFile.h"

#include "convert/ConvertMessages.h"
#include "platform/Exceptions.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void CannotCreate(const std::string& target) {
    throw EFCreateError(WithPath(kMessageCannotCreate, target));
}

}  // namespace

OutputFile::OutputFile(std::string target, const FileIdentity& source, TargetCheck check)
    : target_(std::move(target)), source_(source) {
    if (check == TargetCheck::Later) {
        OpenTemporary();
        return;
    }
    struct stat existing {};
    const bool replacing = ::stat(target_.c_str(), &existing) == 0;
    replacing_ = replacing;
    // A name that is too long or runs through a non-folder fails here too, before any work.
    if (!replacing && errno != ENOENT)
        CannotCreate(target_);
    if (replacing && FileIdentity{existing.st_dev, existing.st_ino} == source)
        throw EFCreateError(WithPath(kMessageSameAsSource, target_));
    if (replacing && !MayBeReplaced(target_, existing))
        CannotCreate(target_);

    OpenTemporary();
    if (replacing)
        (void)file_.TakeOverOwnerAndMode(target_);
}

void OutputFile::OpenTemporary() {
    const std::string folder = ExtractFilePath(target_);
    RemoveStaleTemporariesNowAndThen(folder, TemporaryNaming::Hidden());
    if (!file_.Create(folder, TemporaryNaming::Hidden()))
        CannotCreate(target_);
}

void OutputFile::Commit() {
    // The data of a replacement reaches the disk before the name does: otherwise a power cut soon
    // after the rename can leave the target empty, the earlier file gone and the new one never
    // written. A new name loses nothing that was there; its sync is the batch's, once, at the end.
    const bool synced = !replacing_ || file_.Sync();
    if (!file_.Close() || !synced) {
        file_.Discard();
        throw EWriteError(WithPath(kMessageCannotWrite, target_));
    }
    if (file_.RenameOver(target_) != Renamed::Done)
        CannotCreate(target_);
    placed_ = true;
}

void OutputFile::Close() {
    if (!file_.Close())
        throw EWriteError(WithPath(kMessageCannotWrite, target_));
}

PlacementResult OutputFile::Refuse(const char* format, const std::string& target) {
    file_.Discard();
    return PlacementResult{Placement::Refused, WithPath(format, target)};
}

PlacementResult OutputFile::Place(const std::string& target, const PlacementRules& rules) noexcept {
    if (placed_ || file_.fd() >= 0)
        return Refuse(kMessageCannotCreate, target);  // placed already, or not closed
    // From now on the file is the one of this name (the replaced file's metadata is read from it).
    target_ = target;
    try {
        // Nothing there is replaced: the rename alone decides, at the moment it happens, so a name
        // taken since anyone looked (another run into the folder, a file saved meanwhile) is kept.
        if (rules.keepExisting) {
            switch (file_.RenameBeside(target)) {
            case Renamed::Done: placed_ = true; return {Placement::New, {}};
            case Renamed::Taken: return {Placement::KeptExisting, {}};
            case Renamed::Failed: break;
            }
            return {Placement::Refused, WithPath(kMessageCannotCreate, target)};
        }
        struct stat existing {};
        const bool replacing = ::stat(target.c_str(), &existing) == 0;
        if (!replacing && errno != ENOENT)
            return Refuse(kMessageCannotCreate, target);
        if (replacing) {
            const FileIdentity there{existing.st_dev, existing.st_ino};
            if (there == source_ || (rules.isProtected && rules.isProtected(there)))
                return Refuse(kMessageSameAsSource, target);
            if (!MayBeReplaced(target, existing))
                return Refuse(kMessageCannotCreate, target);
            // The replaced file's owner and mode pass on, and the data reaches the disk before the
            // name does (see Commit).
            if (!file_.Reopen())
                return Refuse(kMessageCannotWrite, target);
            (void)file_.TakeOverOwnerAndMode(target);
            const bool synced = file_.Sync();
            if (!file_.Close() || !synced)
                return Refuse(kMessageCannotWrite, target);
        }
        if (file_.RenameOver(target) != Renamed::Done)
            return {Placement::Refused, WithPath(kMessageCannotCreate, target)};
        placed_ = true;
        return {replacing ? Placement::Replaced : Placement::New, {}};
    } catch (...) {
        return Refuse(kMessageCannotCreate, target);
    }
}
