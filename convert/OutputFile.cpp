// The JPEG file under a temporary name until it is complete.
#include "convert/OutputFile.h"

#include "convert/ConvertMessages.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

OutputFile::OutputFile(const std::string& destination, const std::string& name, const FileIdentity& source)
    : source_(source) {
    target_.folder = HeldFolder::Open(destination);
    target_.name = name;
    if (!target_.folder) {
        refusal_ = Message(kTextCannotCreate, PathInFolder(destination, name)).Because(errno);
        return;
    }
    const int folder = target_.folderFd();
    struct stat existing {};
    const bool replacing = ::fstatat(folder, name.c_str(), &existing, 0) == 0;
    replacing_ = replacing;
    // A name that is too long or runs through a non-folder fails here too, before any work.
    if (!replacing && errno != ENOENT) {
        Refuse(kTextCannotCreate, errno);
        return;
    }
    if (replacing && FileIdentity{existing.st_dev, existing.st_ino} == source) {
        Refuse(kTextSameAsSource);
        return;
    }
    if (replacing && !MayBeReplaced(folder, name, existing)) {
        Refuse(kTextCannotCreate);
        return;
    }

    OpenTemporary();
    if (replacing && refusal_.empty())
        (void)file_.TakeOverOwnerAndMode(name);
}

OutputFile::OutputFile(FolderEntry target, const FileIdentity& source)
    : target_(std::move(target)), source_(source), placedLater_(true) {
    OpenTemporary();
}

void OutputFile::OpenTemporary() {
    RemoveStaleTemporariesNowAndThen(target_.folderFd(), TemporaryNaming::Hidden());
    if (!file_.Create(target_.folderFd(), TemporaryNaming::Hidden()))
        Refuse(kTextCannotCreate, errno);
}

Message OutputFile::Finish() {
    if (placedLater_)
        return file_.Close() ? Message() : Message(kTextCannotWrite, shownPath()).Because(errno);
    // The data of a replacement reaches the disk before the name does: otherwise a power cut soon
    // after the rename can leave the target empty, the earlier file gone and the new one never
    // written. A new name loses nothing that was there; its sync is the caller's.
    const bool synced = !replacing_ || file_.Sync();
    if (!file_.Close() || !synced) {
        const int error = errno;
        file_.Discard();
        return Message(kTextCannotWrite, shownPath()).Because(error);
    }
    if (file_.RenameOver(target_.name) != Renamed::Done)
        return Message(kTextCannotCreate, shownPath()).Because(errno);
    return {};
}
