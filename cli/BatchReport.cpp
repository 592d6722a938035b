// The report of a batch on standard error.
#include "cli/BatchReport.h"

#include "batch/BatchMessages.h"
#include "cli/QuotedName.h"

BatchReport::BatchReport(std::size_t total, int fd, bool showProgress)
    : fd_(fd), progress_(fd, total, showProgress) {}

void BatchReport::FileDone(const FileResult& result) {
    ++done_;
    std::string note;
    switch (result.status) {
    case FileStatus::Converted: break;
    case FileStatus::ConvertedIncomplete: note = kMessageIncomplete; break;
    case FileStatus::Skipped: note = kMessageSkipped; break;
    case FileStatus::Refused:
    case FileStatus::Failed:
        ++failures_;
        note = result.message;
        break;
    }
    if (!note.empty()) {
        progress_.Clear();
        WriteAll(fd_, QuotedName(result.source) + ": " + OneLineText(note) + "\n");
    }
    progress_.Update(done_);
}

void BatchReport::Finish() { progress_.Clear(); }
