// Target names for a batch, with clashes numbered.
#include "batch/TargetNames.h"

#include "convert/JImage.h"
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unordered_set>

namespace {

// Only ASCII letters are folded: a name that is not UTF-8 keeps its bytes.
std::string Folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

bool EntryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<TargetName> TargetNames(const std::vector<std::string>& sources, const std::string& destination) {
    std::vector<TargetName> targets;
    targets.reserve(sources.size());
    std::unordered_set<std::string> taken;  // folded names given out so far
    for (const std::string& source : sources) {
        const std::string name = ChangeFileExt(ExtractFileName(source), ".jpg");
        if (taken.insert(Folded(name)).second) {
            targets.push_back({destination + "/" + name, false});
            continue;
        }
        const std::string stem = name.substr(0, name.size() - 4);  // without ".jpg"
        for (unsigned number = 2;; ++number) {
            const std::string candidate = stem + " (" + std::to_string(number) + ").jpg";
            const std::string path = destination + "/" + candidate;
            if (taken.count(Folded(candidate)) == 0 && !EntryExists(path)) {
                taken.insert(Folded(candidate));
                targets.push_back({path, true});
                break;
            }
        }
    }
    return targets;
}
