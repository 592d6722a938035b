// The JPEG file on its way to the destination: written under a temporary name in the destination
// folder and renamed over the target only once complete, so a failed conversion never leaves an
// empty or partial file and never destroys an earlier file of that name.
#pragma once

#include "convert/FileIdentity.h"
#include "platform/files/FileReplacement.h"

#include <functional>
#include <string>
#include <sys/types.h>

// What putting a finished file under its name came to.
enum class Placement {
    New,           // the name was free
    Replaced,      // an earlier file of that name was replaced
    KeptExisting,  // the name was taken (by then) and existing files are kept: nothing written
    Refused,       // see the message: nothing written, the earlier file untouched
};

struct PlacementResult {
    Placement placement = Placement::Refused;
    std::string message;  // the program's message, for Refused
};

// How a finished file takes its name.
struct PlacementRules {
    // Never replace a file of that name, also one that appears while the file is being written.
    bool keepExisting = false;
    // Files that must never be replaced (the sources of a batch); the file's own source always is.
    std::function<bool(const FileIdentity&)> isProtected;
};

class OutputFile {
public:
    // When the target is known before the file is written, it is checked here, before any work:
    // raises EFCreateError with the target's path, "ﾌｧｲﾙ %s は変換元と同じです" when the target
    // is the file `source` (by whatever name), and "ﾌｧｲﾙ %s を作成できません" when the folder is
    // missing or not writable, the name is not valid, or an existing file of that name is
    // read-only or is no file at all. With CheckLater the name is only the folder's and the
    // messages' until Place gives the file its real name, which is checked then. An existing
    // target's permissions and owner (as far as the process may set it) pass on to its
    // replacement, less set-user-ID, set-group-ID and sticky bits; a target that is a symbolic
    // link is replaced by a new file that takes nothing from it or from what it points at.
    enum class TargetCheck { Now, Later };
    OutputFile(std::string target, const FileIdentity& source, TargetCheck check = TargetCheck::Now);
    // The temporary file goes with this object unless it was placed.
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return file_.fd(); }
    const std::string& target() const { return target_; }

    // Puts the complete file in the target's place. When it replaces an earlier file, its data is
    // on disk before the rename; a new file's is left to the caller (a batch syncs its folder once
    // at its end: one sync per file doubles the cost of a batch). Raises EWriteError or
    // EFCreateError when that fails; the temporary file is then removed.
    void Commit();

    // The data is complete: closes the file, keeping it under its temporary name for Place.
    // Raises EWriteError when the close reports a lost write.
    void Close();

    // Gives the closed file the name `target` (in the same folder) by `rules`, checking that name
    // as the constructor does, now that it is known; never throws. The temporary file is gone
    // afterwards unless the result is New or Replaced, when it is the target.
    PlacementResult Place(const std::string& target, const PlacementRules& rules) noexcept;

private:
    void OpenTemporary();
    PlacementResult Refuse(const char* format, const std::string& target);

    std::string target_;
    FileIdentity source_;
    ReplacementFile file_;
    bool replacing_ = false;  // an earlier file of the target's name is there
    bool placed_ = false;
};
