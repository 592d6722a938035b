// Folders on the command line, walked as the window walks a dropped one.
#include "cli/NamedFolders.h"

#include "batch/BatchMessages.h"
#include "cli/CliTexts.h"
#include "platform/files/FolderBitmaps.h"
#include "platform/files/Paths.h"

template <typename Names>
void NamedFolders::Add(const std::string& name, Names& into) {
    if (!DirectoryExists(name)) {
        into.push_back(name);
        return;
    }
    FolderBitmaps found = FindFolderBitmaps(name, FolderLinks::NotFollowed);
    for (std::string& file : found.files)
        into.push_back(std::move(file));
    // As in the window: the folders that could not be read are said, and only when there were
    // none, a folder without bitmaps.
    for (std::string& folder : found.unreadable) {
        refusals_[folder] = Message(kTextFolderUnreadable);
        into.push_back(std::move(folder));
    }
    if (found.files.empty() && found.unreadable.empty()) {
        refusals_[name] = Message(kTextNoBitmapsInFolder);
        into.push_back(name);
    }
}

std::vector<std::string> NamedFolders::Expand(const std::vector<std::string>& names) {
    std::vector<std::string> entries;
    entries.reserve(names.size());
    for (const std::string& name : names)
        Add(name, entries);
    return entries;
}

std::optional<std::string> NamedFolders::Next(const std::function<std::optional<std::string>()>& read) {
    while (waiting_.empty()) {
        std::optional<std::string> name = read();
        if (!name)
            return std::nullopt;
        Add(*name, waiting_);
    }
    std::string entry = std::move(waiting_.front());
    waiting_.pop_front();
    ++given_;
    return entry;
}

Message NamedFolders::RefusalOf(const std::string& name) const {
    const auto refused = refusals_.find(name);
    return refused == refusals_.end() ? Message() : refused->second;
}
