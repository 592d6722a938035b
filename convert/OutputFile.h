// The JPEG file on its way to the destination: written under a temporary name in the destination
// folder and renamed over the target only once complete, so a failed conversion never leaves an
// empty or partial file and never destroys an earlier file of that name.
#pragma once

#include "convert/FileIdentity.h"
#include "platform/TemporaryLock.h"

#include <string>
#include <sys/types.h>

class OutputFile {
public:
    // Checks that `target` could be created or replaced and opens the temporary file beside it.
    // Raises EFCreateError with the target's path: "ﾌｧｲﾙ %s は変換元と同じです" when the target
    // is the file `source` (by whatever name), and "ﾌｧｲﾙ %s を作成できません" when the folder is
    // missing or not writable, the name is not valid, or an existing file of that name is
    // read-only or is no file at all. An existing target's permissions and owner (as far as the
    // process may set it) pass on to its replacement, less set-user-ID, set-group-ID and sticky
    // bits; a target that is a symbolic link is replaced by a new file that takes nothing from it
    // or from what it points at.
    OutputFile(std::string target, const FileIdentity& source);
    // Removes the temporary file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    const std::string& target() const { return target_; }

    // Puts the complete file in the target's place. When it replaces an earlier file, its data is
    // on disk before the rename; a new file's is left to the caller (a batch syncs its folder once
    // at its end: one sync per file doubles the cost of a batch). Raises EWriteError or
    // EFCreateError when that fails; the temporary file is then removed.
    void Commit();

private:
    void OpenTemporary();
    void TakeOverPermissions(const struct stat& replaced);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool replacing_ = false;  // an earlier file of the target's name is there
    bool committed_ = false;
    TemporaryLock lock_;  // on the temporary, from its creation until after its rename or removal
};
