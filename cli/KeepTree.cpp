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
    tree_ = std::make_shared<const SourceTree>(root_);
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

std::string KeepTree::InTree(const std::string& source) const {
    const fs::path relative = fs::path(Absolute(source)).lexically_relative(root_);
    if (relative.empty() || *relative.begin() == ".." || relative == ".")
        return {};
    return relative.string();
}

TargetPlace KeepTree::operator()(const std::string& source) const {
    const std::string inTree = InTree(source);
    if (inTree.empty())
        // No place under the destination: its folders cannot be kept.
        return {{}, Message(kTextOutsideTree, root_)};
    return {ChangeFileExt(inTree, ".jpg"), {}};
}

SourceName KeepTree::Reach(std::string source) const {
    std::string inTree = InTree(source);
    if (inTree.empty())
        return SourceName(std::move(source));
    return SourceName(std::move(source), tree_, std::move(inTree));
}
