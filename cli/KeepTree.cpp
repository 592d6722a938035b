// Output places that keep the sources' folders.
#include "cli/KeepTree.h"

#include "cli/CliTexts.h"
#include "platform/files/Paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

KeepTree::KeepTree(const std::string& root) {
    std::error_code error;
    current_ = fs::current_path(error).string();
    root_ = Absolute(root);
    if (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();  // "ROOT/" names the same folder, and is said as "ROOT"
}

// As text only: '.' and '..' are resolved against the path written before them, never through
// the disk, so that the place of an output depends on the name given and nothing else, and no
// place ever leads out of the destination.
std::string KeepTree::Absolute(const std::string& path) const {
    fs::path absolute = path;
    if (absolute.is_relative())
        absolute = fs::path(current_) / absolute;
    return absolute.lexically_normal().string();
}

TargetPlace KeepTree::operator()(const std::string& source) const {
    const fs::path relative = fs::path(Absolute(source)).lexically_relative(root_);
    if (relative.empty() || *relative.begin() == ".." || relative == ".")
        // No place under the destination: its folders cannot be kept.
        return {{}, Message(kTextOutsideTree, root_)};
    return {ChangeFileExt(relative.string(), ".jpg"), {}};
}
