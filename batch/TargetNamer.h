// The names a batch's JPEG files are written under. A name goes to a file only when that file is
// written (or kept), at the moment its result is handed on in list order, so that a file that is
// refused or fails takes no name, and the same list gives the same names on every run: the k-th
// file written of one own name gets "NAME.jpg", "NAME (2).jpg", ... "NAME (k).jpg", whatever the
// folder holds (files already there are the existing-files question's business).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TargetNamer {
public:
    // `ignoresCase`: the destination's file system takes names that differ only in the case of
    // their letters for one name (memory cards, NTFS, SMB shares, case-folding folders).
    explicit TargetNamer(bool ignoresCase) : ignoresCase_(ignoresCase) {}
    TargetNamer(const TargetNamer& other);
    TargetNamer& operator=(const TargetNamer&) = delete;

    // The name the next file whose own name is `ownName` ("NAME.jpg") would be written under:
    // its own, or the first numbered one that no file of this batch has taken. Costs a constant
    // time on average however many files share one name: each own name keeps its next number.
    std::string Candidate(const std::string& ownName);

    // Gives `name`, the last Candidate of `ownName`, to a file.
    void Take(const std::string& ownName, const std::string& name);

    // Whether Candidate(ownName) is a numbered name.
    static bool IsNumbered(const std::string& ownName, const std::string& name) { return name != ownName; }

    // What tells `name` apart from other names in the destination: the name itself, or with its
    // ASCII letters lowered where case is ignored.
    std::string Key(const std::string& name) const;

    static std::string Numbered(const std::string& ownName, unsigned number);

private:
    // The names given out, as keys: a batch of a fed list remembers one for every file it
    // writes, so each costs its bytes and little more. Each entry is its number (the one to try
    // next for files of that own name, so a long run of one name is not walked again) and the
    // key's bytes with a NUL after them, in blocks that never move; a table of their places finds them.
    using Place = std::uint64_t;  // block * kBlockSize + offset; 0 is an empty slot, places start at 1
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;
    unsigned* Find(std::string_view key);
    void Add(std::string_view key, unsigned number);
    std::string_view KeyAt(Place place) const;
    unsigned* NumberAt(Place place);
    void Grow();

    bool ignoresCase_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kBlockSize;  // in the last block; a full one at first
    std::vector<Place> slots_;       // open addressing, a power of two long, at most half full
    std::size_t count_ = 0;
};
