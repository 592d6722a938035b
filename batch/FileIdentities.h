// A set of file identities that costs little more than the identities themselves: a batch keeps
// one for every accepted source of a list of any length.
#pragma once

#include "convert/FileIdentity.h"

#include <unordered_set>
#include <vector>

class FileIdentities {
public:
    // False when `id` was in the set already.
    bool Insert(const FileIdentity& id);
    bool Contains(const FileIdentity& id) const;

private:
    // The inode numbers of one device: most of them in one sorted array (8 bytes each), the latest
    // in a small hash set that is merged into the array once it holds an eighth as many. Nearly
    // every list holds files of one or two devices.
    struct Device {
        dev_t device;
        std::vector<ino_t> sorted;
        std::unordered_set<ino_t> recent;
    };
    static void Merge(Device& device);

    std::vector<Device> devices_;
};
