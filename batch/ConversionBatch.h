// The batch both front ends run: the acceptance check and the conversion of every listed file on a
// pool of workers, each file's result handed on in list order, and a cancel that stops the batch
// without leaving anything half-done behind.
#pragma once

#include "batch/FileResult.h"
#include "batch/TargetNames.h"
#include "convert/JImage.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What becomes of a target that is already there when the batch starts.
enum class ExistingTargets { Replace, Skip };

struct BatchRequest {
    std::vector<std::string> sources;  // in list order; repeats are converted each time
    std::string destination;           // used as given
    unsigned quality = 80;             // 1 to 100
    unsigned workers = 0;              // 0: one per available core
    ExistingTargets existing = ExistingTargets::Replace;
};

// Receives the results. FileDone is called once for every file that was started, in list order
// and one call at a time, from whichever worker completed that order; it must not throw.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    virtual void FileDone(const FileResult& result) = 0;
};

struct BatchSummary {
    std::size_t total = 0;
    std::size_t converted = 0;   // written, incomplete ones included
    std::size_t incomplete = 0;
    std::size_t refused = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t notStarted = 0;  // left alone after a cancel
    bool cancelled = false;

    // Every file converted, or kept as the user asked.
    bool AllConverted() const { return converted + skipped == total; }
};

class ConversionBatch {
public:
    // One conversion by a worker's converter; tests put themselves between the check and the
    // engine through it.
    using ConvertStep = std::function<ConversionResult(JpegConverter& converter, const std::string& source,
                                                       const std::string& target, unsigned quality)>;

    // Raises std::invalid_argument for a quality outside 1 to 100: the front ends never offer one.
    ConversionBatch(BatchRequest request, BatchObserver& observer, ConvertStep convert = {});

    // Converts on the workers, the calling thread among them, and returns once every file that
    // was started has been handed to the observer.
    BatchSummary Run();

    // From any thread, also from inside FileDone: files not yet started are left untouched; files
    // being converted finish (a conversion is never cut off half-written) and are reported.
    void Cancel() noexcept { cancelled_.store(true); }

    // How many targets are already there (as found when the batch was made); the choice of what
    // becomes of them can be made until Run.
    std::size_t ExistingTargetCount() const;
    void SetExistingTargets(ExistingTargets existing) { request_.existing = existing; }

    const std::vector<std::string>& sources() const { return request_.sources; }
    const std::vector<TargetName>& targets() const { return targets_; }
    unsigned workers() const { return workers_; }

private:
    FileResult ConvertOne(std::size_t index, JpegConverter& converter);
    void Deliver(FileResult result);

    BatchRequest request_;
    BatchObserver& observer_;
    ConvertStep convert_;
    std::vector<TargetName> targets_;
    std::vector<bool> existedBefore_;  // per file: its target was there when the batch was made
    unsigned workers_ = 1;
    std::atomic<bool> cancelled_{false};

    std::mutex deliveryMutex_;
    std::vector<std::optional<FileResult>> finished_;  // results waiting for the files before them
    std::size_t nextToDeliver_ = 0;
    BatchSummary summary_;
};
