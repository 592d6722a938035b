// The report of a batch on standard error.
#include "cli/BatchReport.h"

#include "batch/BatchMessages.h"

BatchReport::BatchReport(std::size_t total, int fd, bool showProgress)
    : fd_(fd), progress_(fd, total, showProgress) {}

void BatchReport::FileDone(const FileResult& result) {
    ++done_;
    const char* note = nullptr;
    switch (result.status) {
    case FileStatus::Converted: break;
    case FileStatus::ConvertedIncomplete: note = kMessageIncomplete; break;
    case FileStatus::Skipped: note = kMessageSkipped; break;
    case FileStatus::Refused:
    case FileStatus::Failed:
        ++failures_;
        note = result.message.c_str();
        break;
    }
    if (note) {
        progress_.Clear();
        WriteAll(fd_, result.source + ": " + note + "\n");
    }
    progress_.Update(done_);
}

void BatchReport::Finish() { progress_.Clear(); }
