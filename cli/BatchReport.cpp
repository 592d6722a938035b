// The report of a batch on standard error.
#include "cli/BatchReport.h"

#include "batch/BatchMessages.h"
#include "cli/QuotedName.h"
#include "platform/files/Descriptors.h"

BatchReport::BatchReport(std::size_t total, int fd, bool showProgress) : fd_(fd), progress_(fd, total, showProgress) {
}

void BatchReport::FileDone(const FileResult& result) {
    ++done_;
    if (result.status == FileStatus::Refused || result.status == FileStatus::Failed)
        ++failures_;
    const std::string text = OutcomeText(result, ReplacedFiles::Unnamed);
    if (!text.empty()) {
        progress_.Clear();
        WriteAll(fd_, QuotedName(result.source) + ": " + OneLineText(text) + "\n");
    }
    progress_.Update(done_);
}

void BatchReport::Finish() {
    progress_.Clear();
}
