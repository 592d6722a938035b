// Target names with a counter per own name, in a compact table of the names given.
#include "batch/TargetNamer.h"

#include "platform/files/Paths.h"

#include <cstring>
#include <functional>

TargetNamer::TargetNamer(const TargetNamer& other)
    : ignoresCase_(other.ignoresCase_), used_(other.used_), slots_(other.slots_), count_(other.count_) {
    for (std::size_t i = 0; i < other.blocks_.size(); ++i) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        // Of the last block only what was written; of the others, all but an unused end.
        std::memcpy(blocks_.back().get(), other.blocks_[i].get(), i + 1 == other.blocks_.size() ? used_ : kBlockSize);
    }
}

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

unsigned* TargetNamer::NumberAt(Place place) {
    char* at = blocks_[(place - 1) / kBlockSize].get() + (place - 1) % kBlockSize;
    return reinterpret_cast<unsigned*>(at);
}

std::string_view TargetNamer::KeyAt(Place place) const {
    const char* at = blocks_[(place - 1) / kBlockSize].get() + (place - 1) % kBlockSize + sizeof(unsigned);
    return std::string_view(at);
}

unsigned* TargetNamer::Find(std::string_view key) {
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>()(key) & mask; slots_[slot]; slot = (slot + 1) & mask) {
        if (KeyAt(slots_[slot]) == key)
            return NumberAt(slots_[slot]);
    }
    return nullptr;
}

void TargetNamer::Grow() {
    std::vector<Place> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (Place place : old) {
        if (!place)
            continue;
        std::size_t slot = std::hash<std::string_view>()(KeyAt(place)) & mask;
        while (slots_[slot])
            slot = (slot + 1) & mask;
        slots_[slot] = place;
    }
}

void TargetNamer::Add(std::string_view key, unsigned number) {
    // A name is at most a few thousand bytes (the system's limit on a path): it fits a block.
    const std::size_t size = sizeof(unsigned) + key.size() + 1;
    // Entries start at multiples of the number's alignment.
    used_ = (used_ + alignof(unsigned) - 1) / alignof(unsigned) * alignof(unsigned);
    if (used_ + size > kBlockSize) {
        // Not cleared: only what is written is ever read, and fresh pages cost only once touched.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, &number, sizeof number);
    std::memcpy(at + sizeof number, key.data(), key.size());
    at[sizeof number + key.size()] = '\0';
    const Place place = (blocks_.size() - 1) * kBlockSize + used_ + 1;
    used_ += size;
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>()(key) & mask;
    while (slots_[slot])
        slot = (slot + 1) & mask;
    slots_[slot] = place;
    ++count_;
}

std::string TargetNamer::Candidate(const std::string& ownName) {
    unsigned* own = Find(Key(ownName));
    if (!own)
        return ownName;  // nobody has it
    // A number is passed over only for a name some file has taken for good, so each own name's
    // counter moves past each taken name at most once.
    unsigned& number = *own;
    std::string name = Numbered(ownName, number);
    while (Find(Key(name))) {
        ++number;
        name = Numbered(ownName, number);
    }
    return name;
}

void TargetNamer::Take(const std::string& ownName, const std::string& name) {
    // A numbered name taken now is, as an own name of a later file, taken already: its files start at 2.
    const std::string key = Key(name);
    if (!Find(key))
        Add(key, 1);
    // The own name is here now: it is either `name` itself or taken before (Candidate numbers only then).
    ++*Find(Key(ownName));
}
