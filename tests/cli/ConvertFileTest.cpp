// One file of a batch, in-process, with stand-ins for the conversion: the outcomes a real run
// cannot produce on demand (a source that vanishes between the check and the conversion).
#include "cli/ConvertFile.h"

#include "convert/JImage.h"
#include "platform/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>

namespace {

const std::string kMissing = "ﾌｧｲﾙが存在しません。処理を中断します。";

// What the engine does on success: a new file renamed over the target.
void WriteOutput(const std::string& source, const std::string& destination, std::uint8_t) {
    const std::string target = JpegOutputPath(source, destination);
    std::ofstream(target + ".tmp") << "jpeg";
    std::filesystem::rename(target + ".tmp", target);
}

// What the engine does when the source has gone since the check: return, writing nothing.
void RemoveSource(const std::string& source, const std::string&, std::uint8_t) {
    std::filesystem::remove(source);
}

TEST(ConvertFileTest, ASourceGoneBeforeTheConversionIsNoSuccess) {
    struct Case {
        const char* name;
        bool outputExistsBefore;
        ConvertFunction convert;
        std::optional<std::string> expected;
    } cases[] = {
        {"written", false, WriteOutput, std::nullopt},
        {"written over an earlier file", true, WriteOutput, std::nullopt},
        {"source gone before the conversion looked", false, RemoveSource, kMissing},
        {"source gone before the conversion looked, earlier file kept", true, RemoveSource, kMissing},
        {"source deleted once converted", true,
         [](const std::string& source, const std::string& destination, std::uint8_t quality) {
             WriteOutput(source, destination, quality);
             std::filesystem::remove(source);
         },
         std::nullopt},
        {"the program's error", false,
         [](auto&, auto&, std::uint8_t) -> void { throw EInvalidGraphic("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"); },
         "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"},
        {"memory exhausted", false, [](auto&, auto&, std::uint8_t) -> void { throw std::bad_alloc(); },
         std::string(std::bad_alloc().what())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.file("a.bmp");
        std::ofstream(source) << "BM";
        if (c.outputExistsBefore)
            std::ofstream(dir.file("a.jpg")) << "earlier";
        EXPECT_EQ(ConvertFile(c.convert, source, dir.str(), 80), c.expected);
    }
}

TEST(ConvertFileTest, RefusedFilesNeverReachTheConversion) {
    TempDir dir;
    std::ofstream(dir.file("notes.txt")) << "text";
    std::filesystem::create_directory(dir.file("folder.bmp"));
    int calls = 0;
    auto count = [&](auto&, auto&, std::uint8_t) { ++calls; };
    EXPECT_EQ(ConvertFile(count, dir.file("missing.bmp"), dir.str(), 80), kMissing);
    EXPECT_EQ(ConvertFile(count, dir.file("folder.bmp"), dir.str(), 80), kMissing);
    EXPECT_EQ(ConvertFile(count, dir.file("notes.txt"), dir.str(), 80), "Bmp形式しか、サポートしていません。");
    EXPECT_EQ(calls, 0);
}

}  // namespace
