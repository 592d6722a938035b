// A folder's meeting names, from one listing of the folder.
#include "batch/FolderNumbering.h"

#include "convert/JImage.h"
#include "platform/files/FolderFiles.h"
#include "platform/files/Paths.h"

#include <algorithm>

namespace {

// Folders remembered at once; one listed again after it was let go gives the same names.
constexpr std::size_t kRecentFolders = 16;

}  // namespace

FolderNumbering::Folder FolderNumbering::List(const SourceName& source) const {
    Folder listed;
    listed.path = ExtractFilePath(source.path);
    // The acceptance check reads the whole path as listed, so in a folder named like a bitmap
    // every file counts, and elsewhere those whose own names look like a bitmap's.
    const bool everyFile = HoldsBitmapExtension(listed.path);
    const auto wanted = [everyFile](std::string_view name) { return everyFile || HoldsBitmapExtension(name); };
    std::optional<std::vector<std::string>> found;
    if (!source.tree) {
        found = FolderFiles(listed.path, wanted);
    } else if (const auto folder = source.tree->Folder(ExtractFilePath(source.inTree))) {
        found = FolderFilesNoLinks(folder->fd(), wanted);
    }
    std::vector<std::string> names = std::move(found).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());  // bytes, whatever the locale

    std::unordered_map<std::string, unsigned> owners;  // own names (as keys): how many files have each
    for (const std::string& name : names)
        ++owners[keys_.Key(ChangeFileExt(name, ".jpg"))];
    // The folder's files named in order as one batch names them, then only those whose names
    // meet another's are kept: every other file has its own name.
    TargetNamer namer(ignoresCase_);
    for (const std::string& name : names) {
        const std::string own = ChangeFileExt(name, ".jpg");
        const std::string given = namer.Candidate(own);
        namer.Take(own, given);
        const bool meets = owners[keys_.Key(own)] > 1;
        if (meets || given != own) {
            listed.meeting.emplace(name, FolderName{given, given != own, true});
            listed.meetingKeys.insert(keys_.Key(own));
        }
    }
    return listed;
}

FolderName FolderNumbering::NameOf(const SourceName& source) {
    const std::string folder = ExtractFilePath(source.path);
    auto known = std::find_if(recent_.begin(), recent_.end(), [&](const Folder& f) { return f.path == folder; });
    if (known == recent_.end()) {
        if (recent_.size() == kRecentFolders)
            recent_.pop_front();
        recent_.push_back(List(source));
        known = recent_.end() - 1;
    }
    const std::string fileName = ExtractFileName(source.path);
    if (const auto decided = known->meeting.find(fileName); decided != known->meeting.end())
        return decided->second;
    const std::string own = ChangeFileExt(fileName, ".jpg");
    // A file the listing did not hold (made since) whose name meets some listed file's.
    return {own, false, known->meetingKeys.count(keys_.Key(own)) != 0};
}
