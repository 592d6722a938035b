// The report of a batch on standard error.
#include "cli/BatchReport.h"

#include "batch/BatchMessages.h"
#include "cli/CliTexts.h"
#include "cli/QuotedName.h"
#include "platform/files/Descriptors.h"

BatchReport::BatchReport(std::size_t total, int fd, bool showProgress, Language language, ProfileNotes profiles)
    : fd_(fd), language_(language), profiles_(profiles), progress_(fd, total, showProgress) {
}

void BatchReport::FileDone(const FileResult& result) {
    ++done_;
    if (result.status == FileStatus::Refused || result.status == FileStatus::Failed)
        ++failures_;
    // Here the batch always goes on after a file that is not there: the engine's text for such a
    // file, which also serves the window's refusal of a drop and says that the processing stops,
    // is said as the batch's own.
    const std::string text = result.message.Is(kTextFileMissing)
                                 ? kTextFileMissingPassedOver.In(language_)
                                 : OutcomeText(result, ReplacedFiles::Unnamed, language_, profiles_);
    if (!text.empty()) {
        progress_.Clear();
        WriteAll(fd_, Filled(kTextReportLine, {QuotedName(result.source), OneLineText(text)}));
    }
    progress_.Update(done_);
}

void BatchReport::Finish() {
    progress_.Clear();
}
