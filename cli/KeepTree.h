// --keep-tree: each JPEG file goes to the folders under the destination that its source has under
// a root folder, so that files of one name in different folders never meet, however a list is cut
// into runs.
#pragma once

#include "batch/ConversionBatch.h"

#include <string>

class KeepTree {
public:
    // `root` as given; a relative one, like every relative source, is taken against the current
    // folder.
    explicit KeepTree(const std::string& root);

    // "FOLDER/.../NAME.jpg" for a source inside the root; a refusal for one outside it.
    TargetPlace operator()(const std::string& source) const;

private:
    std::string Absolute(const std::string& path) const;

    std::string current_;  // the current folder, read once
    std::string root_;     // absolute, as text, without '.' and '..' components
};
