// --keep-tree: each JPEG file goes to the folders under the destination that its source has under
// a root folder, so that files of one name in different folders never meet, however a list is cut
// into runs.
#pragma once

#include "batch/ConversionBatch.h"

#include "platform/files/SourceOpening.h"

#include <memory>
#include <string>

class KeepTree {
public:
    // `root` as given; a relative one, like every relative source, is taken against the current
    // folder. The root is opened here, once: every source is then reached from it folder by folder,
    // never through a link, so nobody who may write in the tree can lead the run to a file
    // outside it (a private picture elsewhere would be published as a JPEG in the output tree).
    explicit KeepTree(const std::string& root);

    // "FOLDER/.../NAME.jpg" for a source inside the root; a refusal for one outside it.
    TargetPlace operator()(const std::string& source) const;

    // How `source` is reached: one inside the root from the root, never through a link; one
    // outside it (refused all the same) by its path.
    SourceName Reach(std::string source) const;

private:
    std::string Absolute(const std::string& path) const;
    // `source`'s path under the root, empty when it lies outside it.
    std::string InTree(const std::string& source) const;

    std::string current_;  // the current folder, read once
    std::string root_;     // absolute, as text, without '.' and '..' components
    std::shared_ptr<const SourceTree> tree_;
};
