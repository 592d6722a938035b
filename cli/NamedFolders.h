// Folders named on the command line or in a --files-from list: each stands for the bitmaps under
// it, found as the window finds those of a folder dropped onto its list (FindFolderBitmaps), so
// that both front ends convert the same files under the same names. Links to folders met inside a
// named folder are not followed; a folder named through a link is entered, as the user named it.
#pragma once

#include "platform/PathText.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class NamedFolders {
public:
    // `names` with each folder among them replaced by the files under it, in the walk's order. A
    // folder that cannot be read (itself or one under it), or that holds no bitmaps at all, stays
    // in the list as one entry of its own, after the files found, for RefusalOf to refuse.
    std::vector<std::string> Expand(const std::vector<std::string>& names);

    // The next entry of a list whose names `read` gives one by one (nothing at its end): a folder
    // read from it is given as its entries, as Expand gives them, before the next name is read.
    std::optional<std::string> Next(const std::function<std::optional<std::string>()>& read);

    // How many entries Next has given, and how many of a folder read are still to come.
    std::size_t Given() const { return given_; }
    std::size_t Waiting() const { return waiting_.size(); }

    // Why the entry `name` goes nowhere (a folder that cannot be read, a folder with no bitmaps);
    // empty for the name of a file, and for any name these folders did not give.
    Message RefusalOf(const std::string& name) const;

private:
    // Appends `name`, or the entries of the folder it names, to `into`.
    template <typename Names>
    void Add(const std::string& name, Names& into);

    std::deque<std::string> waiting_;
    std::size_t given_ = 0;
    // Only the folders refused: a handful, however long the list.
    std::map<std::string, Message> refusals_;
};
