// Sorted inode arrays per device, with a small set of the latest in front of each.
#include "batch/FileIdentities.h"

#include <algorithm>

namespace {

// The latest identities wait in the hash set until there are this many, or an eighth of the
// sorted ones: each merge then costs a pass over the array, once per so many new files.
constexpr std::size_t kLeastBeforeMerge = 4096;

}  // namespace

bool FileIdentities::Contains(const FileIdentity& id) const {
    for (const Device& device : devices_) {
        if (device.device == id.device)
            return device.recent.count(id.inode) != 0 ||
                   std::binary_search(device.sorted.begin(), device.sorted.end(), id.inode);
    }
    return false;
}

bool FileIdentities::Insert(const FileIdentity& id) {
    if (Contains(id))
        return false;
    auto device =
        std::find_if(devices_.begin(), devices_.end(), [&](const Device& known) { return known.device == id.device; });
    if (device == devices_.end()) {
        devices_.push_back(Device{id.device, {}, {}});
        device = devices_.end() - 1;
    }
    device->recent.insert(id.inode);
    if (device->recent.size() >= std::max(kLeastBeforeMerge, device->sorted.size() / 8))
        Merge(*device);
    return true;
}

void FileIdentities::Merge(Device& device) {
    std::vector<ino_t> latest(device.recent.begin(), device.recent.end());
    std::sort(latest.begin(), latest.end());
    // Into an array of exactly the size needed: a growing one would hold up to twice as much.
    std::vector<ino_t> merged;
    merged.reserve(device.sorted.size() + latest.size());
    std::merge(device.sorted.begin(), device.sorted.end(), latest.begin(), latest.end(), std::back_inserter(merged));
    device.sorted = std::move(merged);
    device.recent = {};  // its buckets go too: they were sized for the largest it was
}
