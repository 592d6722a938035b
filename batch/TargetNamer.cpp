// Target names with a counter per own name.
#include "batch/TargetNamer.h"

#include "platform/files/Paths.h"

std::string TargetNamer::Key(const std::string& name) const {
    if (!ignoresCase_)
        return name;
    // Only ASCII letters are folded: a name that is not UTF-8 keeps its bytes.
    return AsciiLower(name);
}

std::string TargetNamer::Numbered(const std::string& ownName, unsigned number) {
    if (number <= 1)
        return ownName;
    // Every own name ends in ".jpg"; the number goes before it.
    const std::string stem = ownName.substr(0, ownName.size() - 4);
    return stem + " (" + std::to_string(number) + ").jpg";
}

std::string TargetNamer::Candidate(const std::string& ownName) {
    const auto own = taken_.find(Key(ownName));
    if (own == taken_.end())
        return ownName;  // nobody has it
    // A number is passed over only for a name some file has taken for good, so each own name's
    // counter moves past each taken name at most once.
    unsigned& number = own->second;
    std::string name = Numbered(ownName, number);
    while (taken_.count(Key(name))) {
        ++number;
        name = Numbered(ownName, number);
    }
    return name;
}

void TargetNamer::Take(const std::string& ownName, const std::string& name) {
    // A numbered name taken now is, as an own name of a later file, taken already: its files start at 2.
    taken_.try_emplace(Key(name), 1);
    // The own name is here now: it is either `name` itself or taken before (Candidate numbers only then).
    ++taken_[Key(ownName)];
}
