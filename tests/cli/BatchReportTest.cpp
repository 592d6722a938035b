// The CLI's report of a batch: which results get a line, and what it says.
#include "cli/BatchReport.h"

#include "batch/BatchMessages.h"
#include "convert/ConvertMessages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

// A file standing in for standard error.
class ReportSink {
public:
    ReportSink() : fd_(::open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
    ~ReportSink() { ::close(fd_); }
    int fd() const { return fd_; }
    std::string text() const { return ReadFile(dir_.file("stderr")); }

private:
    TempDir dir_;
    int fd_;
};

FileResult Result(std::size_t index, const char* source, FileStatus status, Message message = {}) {
    FileResult result;
    result.index = index;
    result.source = source;
    result.status = status;
    result.message = message;
    return result;
}

TEST(BatchReport, FailuresAndIncompletePicturesGetALineEachInTheOrderGivenInTheRunsLanguage) {
    struct Case {
        Language language;
        std::string expected;
    } cases[] = {
        {Language::Japanese,
         "b.txt: Bmp形式しか、サポートしていません。\n"
         "c.bmp: ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。\n"
         "d.bmp: ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です\n"
         "f.bmp: 保存先に同じ名前のﾌｧｲﾙ f.jpg があるため、変換しませんでした。\n"
         "g.bmp: ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。\n"},
        {Language::English,
         "b.txt: Only the Bmp format is supported.\n"
         "c.bmp: The bitmap's data ends early; the missing part was filled with black.\n"
         "d.bmp: The bitmap image is not valid\n"
         "f.bmp: Not converted: a file of the same name, f.jpg, is in the destination.\n"
         "g.bmp: The file does not exist; it is passed over and the others go on.\n"},
    };
    for (const Case& c : cases) {
        ReportSink sink;
        BatchReport report(7, sink.fd(), false, c.language);
        // The engine's messages, as the window shows them.
        report.FileDone(Result(0, "a.bmp", FileStatus::Converted));
        report.FileDone(Result(1, "b.txt", FileStatus::Refused, kTextOnlyBitmaps));
        report.FileDone(Result(2, "c.bmp", FileStatus::ConvertedIncomplete));
        report.FileDone(Result(3, "d.bmp", FileStatus::Failed, kTextInvalidBitmap));
        report.FileDone(Result(4, "e.bmp", FileStatus::Converted));
        FileResult kept = Result(5, "f.bmp", FileStatus::Skipped);
        kept.target = "out/f.jpg";  // the file kept: its line names it
        report.FileDone(kept);
        // The batch goes on after a missing file: the line says so, whichever text the engine gave.
        report.FileDone(Result(6, "g.bmp", FileStatus::Failed, kTextFileMissing));
        report.Finish();
        EXPECT_EQ(sink.text(), c.expected);
        // A picture with black where its data ended is converted all the same; a kept file is no
        // failure.
        EXPECT_EQ(report.failures(), 3u);
    }
}

}  // namespace
