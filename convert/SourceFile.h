// The source bitmap file, opened for reading, with reads that never reach past its end.
#pragma once

#include "convert/FileIdentity.h"
#include "platform/files/SourceOpening.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

class SourceFile {
public:
    // Whether reading the file may update its access time as any read does (Update), or must leave
    // it as it was (Keep: the source's dates are being kept; only possible for the file's owner and
    // the superuser, for anyone else it is read as with Update).
    enum class AccessTime { Update, Keep };

    // Opens `source` once it is known to be a regular file (see SourceOpening.h). It stays closed
    // (IsOpen false) when it is not one, or cannot be opened; kind() then says what is there.
    explicit SourceFile(const SourceName& source, AccessTime accessTime = AccessTime::Update) noexcept;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // What the name led to: File for an open file, and for a file that could not be opened.
    SourceKind kind() const { return kind_; }

    // The file's permission bits and owner, so that its JPEG is never more open than it.
    const struct stat& status() const { return status_; }

    // The file's length when it was opened; every read is bounded by it.
    std::uint64_t size() const { return size_; }

    // The file that was opened, so that the output can refuse to take its place.
    const FileIdentity& identity() const { return identity_; }

    // The file's access and modification times when it was opened, before this program read it,
    // in the form futimens takes.
    const struct timespec* times() const { return times_; }

    // Reads up to `count` bytes at `offset` into `into`, stopping at the end of the file (also when
    // the file shrank since it was opened). Returns the number read, or -1 on an I/O error.
    long long ReadAt(std::uint64_t offset, std::size_t count, std::uint8_t* into) const noexcept;

private:
    int fd_ = -1;
    SourceKind kind_ = SourceKind::Missing;
    struct stat status_ {};
    std::uint64_t size_ = 0;
    FileIdentity identity_;
    struct timespec times_[2] = {};  // accessed, modified
};
