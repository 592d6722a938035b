// The conversion routine's own steps: the silent returns, the source that cannot be opened, the
// empty source, and the output name it writes to.
#include "tests/support/gtest/ConvertFixture.h"

#include "convert/SingleConversion.h"
#include "convert/ConvertMessages.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(Routine, ReturnsSilentlyWithoutASourceFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder.bmp"));
    EXPECT_EQ(ConvertBmpToJpeg(dir.file("missing.bmp"), dir.str(), 80).outcome, ConversionOutcome::SourceMissing);
    EXPECT_EQ(ConvertBmpToJpeg(dir.file("folder.bmp"), dir.str(), 80).outcome, ConversionOutcome::SourceMissing);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"folder.bmp"});
}

TEST(Routine, ReturnsSilentlyForAQualityOutside1To100) {
    TempDir dir;
    // Not even the source is read: a broken file fails with nothing at these qualities.
    bmp::WriteFile(dir.file("broken.bmp"), {'X', 'Y'});
    bmp::WritePatternBitmap(dir.file("good.bmp"), 4, 4);
    for (int quality : {0, 101, 200, 255}) {
        SCOPED_TRACE(quality);
        for (const char* source : {"broken.bmp", "good.bmp"}) {
            const ConversionResult result =
                ConvertBmpToJpeg(dir.file(source), dir.str(), static_cast<std::uint8_t>(quality));
            EXPECT_EQ(result.outcome, ConversionOutcome::QualityOutOfRange);
            EXPECT_TRUE(result.message.empty());
        }
    }
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"broken.bmp", "good.bmp"}));
}

TEST(Routine, PipeIsRefusedForWhatItIsWithoutBeingOpened) {
    TempDir dir;
    // A pipe exists as a file but is no file the program can read (and must not wait on, nor
    // release a writer waiting on it by opening it).
    const std::string source = dir.file("pipe.bmp");
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    const ConversionResult result = ConvertBmpToJpeg(source, dir.str(), 80);
    EXPECT_EQ(result.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(result.message.In(Language::Japanese), "名前付きﾊﾟｲﾌﾟ(FIFO)です。ﾌｧｲﾙではないので開きません。");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"pipe.bmp"});
}

TEST(Routine, EmptySourceIsSaidToBeTooShortAndWritesNothing) {
    TempDir dir;
    bmp::WriteFile(dir.file("empty.bmp"), {});
    const ConversionResult result = ConvertBmpToJpeg(dir.file("empty.bmp"), dir.str(), 80);
    EXPECT_EQ(result.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(result.message.In(Language::Japanese), "ﾌｧｲﾙが短すぎます。ﾋﾞｯﾄﾏｯﾌﾟのﾍｯﾀﾞｰが入っていません。");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"empty.bmp"});
}

TEST(Routine, WritesToTheOutputNameInTheDestination) {
    struct Case {
        std::string source;       // name of the source in its own folder
        std::string destination;  // relative to the test folder, "" = the folder itself
        bool slash;               // destination given with a trailing '/'
        std::string output;       // name expected in the destination
    };
    const Case cases[] = {
        {"a.b.bmp", "out", false, "a.b.jpg"},
        {"x.bmp.bak", "out", true, "x.bmp.jpg"},
        {"plain", "out", false, "plain.jpg"},
        {"UPPER.BMP", "out", false, "UPPER.jpg"},
        {"\x83\x5C\x83\x74\x83\x67.bmp", "out", false, "\x83\x5C\x83\x74\x83\x67.jpg"},
        {"写真 1.bmp", "出力", true, "写真 1.jpg"},
    };
    const auto bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(5, 5)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TempDir dir;
        std::filesystem::create_directory(dir.file("src"));
        std::filesystem::create_directory(dir.file(c.destination));
        const std::string source = dir.file("src/" + c.source);
        const std::string destination = dir.file(c.destination) + (c.slash ? "/" : "");
        bmp::WriteFile(source, bitmap);
        const std::string expected = destination + "/" + c.output;
        EXPECT_EQ(JpegOutputPath(source, destination), expected);
        EXPECT_EQ(ConvertBmpToJpeg(source, destination, 80).outcome, ConversionOutcome::Converted);
        EXPECT_EQ(bmp::ReadFile(dir.file(c.destination + "/" + c.output)), ConvertToBytes(bitmap, 80));
        EXPECT_EQ(FolderEntries(dir.path()).size(), 2u);
    }
}

}  // namespace
