// The JPEG file on its way to the destination: written under a temporary name in the target's
// folder and given the target's name only once complete, so a failed conversion never leaves an
// empty or partial file and never destroys an earlier file of that name.
#pragma once

#include "convert/FileIdentity.h"
#include "platform/files/FileReplacement.h"
#include "platform/PathText.h"
#include "platform/files/HeldFolder.h"

#include <string>

class OutputFile {
public:
    // The routine's output (see SingleConversion.h): `name` in the folder `destination`, replacing
    // a file of that name when the conversion is done. Checked here, before any work: refused()
    // then names the target's path, "ﾌｧｲﾙ %s は変換元と同じです" when the target is the file
    // `source` (by whatever name), and "ﾌｧｲﾙ %s を作成できません" when the folder is missing or not
    // writable, the name is not valid, or an existing file of that name is read-only or is no file.
    // An existing target's permissions and owner (as far as the process may set it) pass on to its
    // replacement, less set-user-ID, set-group-ID and sticky bits; a target that is a symbolic
    // link is replaced by a new file that takes nothing from it or from what it points at.
    OutputFile(const std::string& destination, const std::string& name, const FileIdentity& source);

    // A batch's output: the temporary is made in the held folder of `target`, and the batch gives
    // the finished file its name (batch/OutputPlacement). `target` stands for the file in messages
    // until then. Refused with "ﾌｧｲﾙ %s を作成できません" when no temporary can be made there.
    OutputFile(FolderEntry target, const FileIdentity& source);

    // Why the file cannot be written; no message when it can.
    const Message& refusal() const { return refusal_; }

    // The temporary file goes with this object unless it was placed.
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return file_.fd(); }
    // The target's path, as messages name it.
    std::string shownPath() const { return target_.Path(); }

    // The data is complete. The routine's file takes its name now (when it replaces an earlier
    // file, its data is on disk before the rename; a new file's is left to the caller); a batch's
    // is closed under its temporary name. Returns the message when that fails
    // ("ﾌｧｲﾙ %s に書き込めません", "ﾌｧｲﾙ %s を作成できません"); the temporary file is then removed.
    Message Finish();

    // For the batch that gives the closed file its name.
    ReplacementFile& file() { return file_; }
    const FolderEntry& target() const { return target_; }
    const FileIdentity& source() const { return source_; }

private:
    void Refuse(const Text& text, int error = 0) { refusal_ = Message(text, shownPath()).Because(error); }
    void OpenTemporary();

    FolderEntry target_;
    FileIdentity source_;
    ReplacementFile file_;
    bool placedLater_ = false;  // a batch's: Finish only closes it
    bool replacing_ = false;    // an earlier file of the target's name is there
    Message refusal_;
};
