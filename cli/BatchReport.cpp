// Ordered reporting of a batch's outcomes.
#include "cli/BatchReport.h"

#include "cli/QuotedName.h"

BatchReport::BatchReport(const std::vector<std::string>& paths, int fd, bool showProgress)
    : paths_(paths), fd_(fd), outcomes_(paths.size()), progress_(fd, paths.size(), showProgress) {}

void BatchReport::FileDone(std::size_t index, std::optional<std::string> failure) {
    std::lock_guard lock(mutex_);
    outcomes_[index].done = true;
    outcomes_[index].failure = std::move(failure);
    ++done_;

    // A finished file waits here until every file given before it has been reported, so that the
    // messages read in the order of the command line.
    std::string lines;
    for (; nextToReport_ < outcomes_.size() && outcomes_[nextToReport_].done; ++nextToReport_) {
        Outcome& outcome = outcomes_[nextToReport_];
        if (!outcome.failure)
            continue;
        ++failures_;
        lines += QuotedName(paths_[nextToReport_]);
        lines += ": ";
        lines += OneLineText(*outcome.failure);
        lines += '\n';
        outcome.failure.reset();
    }
    if (!lines.empty()) {
        progress_.Clear();
        WriteAll(fd_, lines);
    }
    progress_.Update(done_);
}

void BatchReport::Finish() {
    std::lock_guard lock(mutex_);
    progress_.Clear();
}

std::size_t BatchReport::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}
