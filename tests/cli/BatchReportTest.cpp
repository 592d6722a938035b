// The batch's work queue and its ordered report, in-process: orders of completion that a run of
// the program cannot force.
#include "cli/BatchReport.h"
#include "cli/ParallelBatch.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// A file standing in for standard error.
class ReportSink {
public:
    ReportSink() : fd_(::open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
    ~ReportSink() { ::close(fd_); }
    int fd() const { return fd_; }
    std::string text() const {
        std::ifstream in(dir_.file("stderr"), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    TempDir dir_;
    int fd_;
};

TEST(BatchReportTest, AMessageWaitsForEveryFileGivenBeforeIt) {
    const std::vector<std::string> paths = {"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
    ReportSink sink;
    BatchReport report(paths, sink.fd(), false);

    report.FileDone(2, "third failed");
    report.FileDone(0, std::nullopt);
    EXPECT_EQ(sink.text(), "");  // b.bmp is still running: c.bmp's message must not jump ahead
    report.FileDone(1, "second failed");
    EXPECT_EQ(sink.text(), "b.bmp: second failed\nc.bmp: third failed\n");
    report.FileDone(3, std::nullopt);
    report.Finish();
    EXPECT_EQ(sink.text(), "b.bmp: second failed\nc.bmp: third failed\n");
    EXPECT_EQ(report.failures(), 2u);
}

TEST(BatchReportTest, ManyWorkersGiveWholeLinesInInputOrder) {
    constexpr std::size_t kFiles = 3000;
    std::vector<std::string> paths;
    std::string expected;
    for (std::size_t i = 0; i < kFiles; ++i) {
        paths.push_back("/some/folder/picture-" + std::to_string(i) + ".bmp");
        if (i % 3 != 0)
            expected += paths.back() + ": failure " + std::to_string(i) + "\n";
    }
    ReportSink sink;
    BatchReport report(paths, sink.fd(), false);
    std::vector<std::atomic<int>> visits(kFiles);
    RunInParallel(kFiles, 6, [&](std::size_t index, unsigned worker) {
        EXPECT_LT(worker, 6u);
        ++visits[index];
        // Uneven work, so that workers overtake each other.
        if (index % 7 == 0)
            usleep(50);
        report.FileDone(index, index % 3 ? std::optional<std::string>("failure " + std::to_string(index))
                                         : std::nullopt);
    });
    report.Finish();

    for (std::size_t i = 0; i < kFiles; ++i)
        ASSERT_EQ(visits[i].load(), 1) << "file " << i;
    EXPECT_EQ(sink.text(), expected);
    EXPECT_EQ(report.failures(), kFiles - kFiles / 3);
}

TEST(BatchReportTest, MoreWorkersThanFilesAndNoFilesAtAll) {
    std::atomic<int> calls{0};
    RunInParallel(0, 4, [&](std::size_t, unsigned) { ++calls; });
    EXPECT_EQ(calls.load(), 0);

    std::atomic<unsigned> highestWorker{0};
    RunInParallel(2, 64, [&](std::size_t, unsigned worker) {
        ++calls;
        for (unsigned seen = highestWorker; worker > seen && !highestWorker.compare_exchange_weak(seen, worker);) {
        }
    });
    EXPECT_EQ(calls.load(), 2);
    EXPECT_LT(highestWorker.load(), 2u);  // no thread started that could never get a file
}

}  // namespace
