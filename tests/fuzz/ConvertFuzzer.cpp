// libFuzzer target: arbitrary bytes as a bitmap file through the whole conversion, reader and
// encoder together. Whatever the bytes, the conversion must end in a JPEG file of the size the
// header claims or in one of the reader's messages, with nothing left behind; anything else (a
// crash, a sanitizer report, a foreign exception, a stray file, a differing result) is a finding.
#include "convert/ConvertMessages.h"
#include "convert/SingleConversion.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"

#include <jerror.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Pictures with more pixels than this are left out so that each run stays in milliseconds: the
// time of a large picture goes to encoding, which says nothing new about the reader. A size the
// encoder refuses outright (a side above 65500) is still run, since that refusal is quick.
constexpr std::uint64_t kMostPixels = std::uint64_t(1) << 20;
constexpr std::uint64_t kEncoderLargestSide = 65500;
// A file ends inside its headers, masks or colour table only if it is shorter than the file header,
// the longest bitmap header and the 1024 bytes that masks and colour table share.
constexpr std::size_t kLongestBeforePixels = 14 + 124 + 1024;

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The picture size the header claims, read here on its own so the check does not lean on the
// reader under test. Empty when the header is too short to say.
struct Claimed {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool negativeWidth = false;
};

std::optional<Claimed> ClaimedSize(const std::uint8_t* data, std::size_t size) {
    auto u16 = [&](std::size_t at) { return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (size < 18)
        return std::nullopt;
    if (u32(14) == 12) {
        if (size < 22)
            return std::nullopt;
        return Claimed{u16(18), u16(20), false};
    }
    if (size < 26)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    const std::int64_t absHeight = height < 0 ? -std::int64_t(height) : height;
    return Claimed{width < 0 ? 0 : std::uint64_t(width), std::uint64_t(absHeight), width < 0};
}

// One working folder for the whole run, on a memory file system where there is one, removed when
// the fuzzer ends normally (after a finding it stays, with the input in it).
class WorkFolderHolder {
public:
    WorkFolderHolder() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "pictovert-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            Finding("cannot make a working folder");
        path_ = pattern;
    }
    ~WorkFolderHolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& WorkFolder() {
    static const WorkFolderHolder folder;
    return folder.path();
}

struct Outcome {
    std::string error;               // the message, empty when converted
    std::vector<std::uint8_t> jpeg;  // the file written
    ProfileNote profile = ProfileNote::None;
};

Outcome Run(const std::string& source, const std::string& target, const ConversionResult& result) {
    Outcome outcome;
    outcome.error = result.message.In(Language::Japanese);
    outcome.profile = result.profile;
    if (result.message.Is(kTextJpegError)) {
        if (!(result.message == Message(kTextJpegError, std::to_string(JERR_IMAGE_TOO_BIG)).Noting(kTextJpegTooBig)))
            Finding("encoder error other than a refused size: " + outcome.error);
    } else if (!result.message.empty() && outcome.error != kMessageStreamRead &&
               outcome.error != kMessageInvalidBitmap && outcome.error != kMessageTooShortForBitmap) {
        Finding("unexpected message: " + outcome.error);
    }
    if (result.message.empty() != result.Written())
        Finding("a result that is neither written nor failed with a message");

    // Only the source, and the target when converted, may be in the folder now.
    for (const auto& entry : std::filesystem::directory_iterator(WorkFolder())) {
        const std::string name = entry.path().string();
        if (name != source && !(name == target && outcome.error.empty()))
            Finding("left behind: " + name);
    }
    if (outcome.error.empty()) {
        if (!std::filesystem::exists(target))
            Finding("converted without writing the target");
        outcome.jpeg = bmp::ReadFile(target);
        std::filesystem::remove(target);
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Claimed> claimed = ClaimedSize(data, size);
    const bool encoderRefuses =
        claimed && (claimed->width > kEncoderLargestSide || claimed->height > kEncoderLargestSide);
    if (claimed && !encoderRefuses && claimed->width * claimed->height > kMostPixels)
        return -1;  // keeps such inputs out of the corpus too

    const std::string source = (WorkFolder() / "input.bmp").string();
    const std::string target = (WorkFolder() / "input.jpg").string();
    const std::string folder = WorkFolder().string();
    bmp::WriteFile(source, std::vector<std::uint8_t>(data, data + size));

    // Once with buffers kept from every earlier input, once with fresh ones: the sanitizer sees
    // exact allocations only in the fresh run, and the two must give the same bytes, so nothing
    // left in a reused buffer ever reaches a picture.
    static JpegConverter reused;
    const Outcome first = Run(source, target, ConvertBmpToJpeg(reused, source, folder, 75));
    const Outcome fresh = Run(source, target, ConvertBmpToJpeg(source, folder, 75));
    if (first.error != fresh.error)
        Finding("reused buffers said \"" + first.error + "\", fresh ones \"" + fresh.error + "\"");
    if (first.jpeg != fresh.jpeg)
        Finding("reused buffers wrote other bytes than fresh ones");
    if (first.profile != fresh.profile)
        Finding("reused buffers gave another note on the colour profile than fresh ones");

    if (fresh.error.empty()) {
        // A picture was made: its size is the one the header claims, which the encoder accepts.
        if (!claimed || claimed->negativeWidth || claimed->width == 0 || claimed->height == 0 || encoderRefuses)
            Finding("converted a header that claims no acceptable size");
        std::vector<jpeg::Segment> segments;
        try {
            segments = jpeg::Segments(fresh.jpeg);
        } catch (const std::exception& e) {
            Finding(std::string("malformed JPEG: ") + e.what());
        }
        int frames = 0;
        for (const jpeg::Segment& s : segments)
            if (s.marker == 0xC0) {
                ++frames;
                if (s.payload.size() < 5)
                    Finding("short frame header");
                const std::uint64_t height = s.payload[1] << 8 | s.payload[2];
                const std::uint64_t width = s.payload[3] << 8 | s.payload[4];
                if (width != claimed->width || height != claimed->height)
                    Finding("JPEG size differs from the claimed size");
            }
        if (frames != 1)
            Finding("the JPEG has " + std::to_string(frames) + " baseline frame headers");
        // A profile is in the file exactly when the result says one was carried or built, and
        // libjpeg puts it together again from its markers.
        const bool carries = fresh.profile == ProfileNote::Carried || fresh.profile == ProfileNote::Built;
        std::vector<std::uint8_t> profile;
        try {
            profile = jpeg::IccProfile(fresh.jpeg);
        } catch (const std::exception& e) {
            Finding(std::string("ICC_PROFILE markers: ") + e.what());
        }
        if (profile.empty() == carries)
            Finding(carries ? "a profile said to be carried is not in the JPEG" : "a profile nobody asked for");
    } else if (fresh.error.rfind("JPEG", 0) == 0 && !encoderRefuses) {
        Finding("the encoder refused a size it takes: " + fresh.error);
    } else if (fresh.error == kMessageStreamRead && size > kLongestBeforePixels) {
        Finding("a read error for a file longer than any header and colour table");
    }
    return 0;
}
