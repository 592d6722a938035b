// Reporting the outcome of each file of a batch on standard error, in the order the files were
// given, whatever order the workers finish them in.
#pragma once

#include "cli/ProgressLine.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BatchReport {
public:
    // `paths` must outlive the report. Messages go to `fd`; the progress line too, when
    // `showProgress`.
    BatchReport(const std::vector<std::string>& paths, int fd, bool showProgress);

    // Called by any worker once file `index` is done: `failure` holds the message for a file that
    // was refused or failed. Lines are written whole, one call at a time.
    void FileDone(std::size_t index, std::optional<std::string> failure);

    // Removes the progress line once everything is done.
    void Finish();

    std::size_t failures() const;

private:
    struct Outcome {
        bool done = false;
        std::optional<std::string> failure;
    };

    const std::vector<std::string>& paths_;
    int fd_;
    mutable std::mutex mutex_;
    std::vector<Outcome> outcomes_;
    std::size_t nextToReport_ = 0;  // files before this one have been reported
    std::size_t done_ = 0;
    std::size_t failures_ = 0;
    ProgressLine progress_;
};
