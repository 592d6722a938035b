// One file of a batch: the acceptance test, then the conversion, with every failure as a message.
#include "cli/ConvertFile.h"

#include "convert/JImage.h"
#include "platform/SourceCheck.h"

#include <exception>
#include <sys/stat.h>

namespace {

// The identity of whatever is at `path` now, or nothing.
std::optional<std::pair<dev_t, ino_t>> EntryAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

}  // namespace

std::optional<std::string> ConvertFile(const ConvertFunction& convert, const std::string& path,
                                       const std::string& destination, std::uint8_t quality) {
    SourceCheck check = CheckSourcePath(path);
    if (check != SourceCheck::Accepted)
        return std::string(SourceCheckMessage(check));
    try {
        // The conversion also returns without a word when the source is gone by the time it
        // looks (deleted or renamed right after the check). Told apart from success: the source
        // is gone now and nothing new stands in the target's place (a completed conversion
        // renames a new file over it). The identity alone would not do, as a concurrent
        // conversion to the same target frees inode numbers that the next file may reuse.
        const std::string target = JpegOutputPath(path, destination);
        const auto before = EntryAt(target);
        convert(path, destination, quality);
        if (!EntryAt(path)) {
            const auto after = EntryAt(target);
            if (!after || after == before)
                return std::string(SourceCheckMessage(SourceCheck::Missing));
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        // The program's errors carry their message; anything else (memory exhausted) still
        // belongs to this one file and must not take the other workers down.
        return std::string(error.what());
    } catch (...) {
        return std::string("unexpected error");
    }
}
