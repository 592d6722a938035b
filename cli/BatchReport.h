// Reporting the outcome of each file of a batch on standard error, in the order the files were
// given (the batch hands results on in that order), under a progress line on a terminal.
#pragma once

#include "batch/BatchMessages.h"
#include "batch/ConversionBatch.h"
#include "cli/ProgressLine.h"
#include "platform/Language.h"

#include <cstddef>

class BatchReport : public BatchObserver {
public:
    // Messages go to `fd`, in `language`; the progress line too, when `showProgress`. With
    // ProfileNotes::Every a file whose colour profile was carried, built or stripped is named too.
    BatchReport(std::size_t total, int fd, bool showProgress, Language language,
                ProfileNotes profiles = ProfileNotes::LeftOut);

    // Every file that did not simply land under its own name gets the line "path: text", with
    // the outcome's one text (a refusal, a failure, a numbered name, a kept file, a repeat, a
    // picture cut short, a colour profile left out; files replaced as asked go unnamed); only
    // refusals and failures count as failures. A file that is not there is passed over, and the line says so.
    void FileDone(const FileResult& result) override;

    // The number of files known so far, while a list is still being read; from any thread.
    void SetTotal(std::size_t total) { progress_.SetTotal(total); }

    // Removes the progress line once everything is done.
    void Finish();

    std::size_t failures() const { return failures_; }

private:
    int fd_;
    Language language_;
    ProfileNotes profiles_;
    std::size_t done_ = 0;
    std::size_t failures_ = 0;
    ProgressLine progress_;
};
