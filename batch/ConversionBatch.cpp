// The batch: check, convert on workers, deliver in order, stop on request.
#include "batch/ConversionBatch.h"

#include "batch/TargetNames.h"
#include "batch/WorkerPool.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// New outputs are not synced one by one (a sync per file doubles a batch's time); one sync of the
// destination's file system at the end puts them, and their names, on disk before the batch is
// reported done. Replaced files were synced before their rename.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::syncfs(fd);
    ::close(fd);
}

}  // namespace

ConversionBatch::ConversionBatch(BatchRequest request, BatchObserver& observer, ConvertStep convert)
    : request_(std::move(request)), observer_(observer), convert_(std::move(convert)) {
    if (!IsValidQuality(request_.quality))
        throw std::invalid_argument("quality out of range");
    if (!convert_)
        convert_ = [](JpegConverter& converter, const std::string& source, const std::string& target,
                      unsigned quality) { return converter.ConvertTo(source, target, quality); };
    targets_ = TargetNames(request_.sources, request_.destination);
    // Looked at once, before anything is written: a target this batch writes itself (a file
    // listed twice) never counts as one that was there.
    existedBefore_.reserve(targets_.size());
    for (const TargetName& target : targets_) {
        struct stat info {};
        existedBefore_.push_back(::lstat(target.path.c_str(), &info) == 0);
    }
    const std::size_t count = request_.sources.size();
    const unsigned wanted = request_.workers ? request_.workers : AvailableCores();
    workers_ = static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(count, 1)));
    finished_.resize(count);
    summary_.total = count;
}

std::size_t ConversionBatch::ExistingTargetCount() const {
    return static_cast<std::size_t>(std::count(existedBefore_.begin(), existedBefore_.end(), true));
}

BatchSummary ConversionBatch::Run() {
    // One converter per worker, made on its first file, so that each keeps its buffers for all the
    // files it takes and no two threads share one.
    std::vector<std::unique_ptr<JpegConverter>> converters(workers_);
    const std::size_t started = RunInParallel(
        request_.sources.size(), workers_,
        [&](std::size_t index, unsigned worker) {
            FileResult result;
            try {
                if (!converters[worker])
                    converters[worker] = std::make_unique<JpegConverter>();
                result = ConvertOne(index, *converters[worker]);
            } catch (const std::exception& error) {
                result = FileResult{};
                result.index = index;
                result.source = request_.sources[index];
                result.target = targets_[index].path;
                result.renamed = targets_[index].renamed;
                result.message = error.what();
            }
            Deliver(std::move(result));
        },
        [this] { return cancelled_.load(std::memory_order_relaxed); });

    std::lock_guard lock(deliveryMutex_);
    if (summary_.converted > 0)
        SyncFolder(request_.destination);
    summary_.notStarted = summary_.total - started;
    summary_.cancelled = summary_.notStarted > 0;
    return summary_;
}

FileResult ConversionBatch::ConvertOne(std::size_t index, JpegConverter& converter) {
    FileResult result;
    result.index = index;
    result.source = request_.sources[index];
    result.target = targets_[index].path;
    result.renamed = targets_[index].renamed;

    result.refusal = CheckSourcePath(result.source);
    if (result.refusal != SourceCheck::Accepted) {
        result.status = FileStatus::Refused;
        result.message = SourceCheckMessage(result.refusal);
        return result;
    }
    if (request_.existing == ExistingTargets::Skip && existedBefore_[index]) {
        result.status = FileStatus::Skipped;
        return result;
    }
    const ConversionResult converted = convert_(converter, result.source, result.target, request_.quality);
    switch (converted.outcome) {
    case ConversionOutcome::Converted:
        result.status = FileStatus::Converted;
        break;
    case ConversionOutcome::ConvertedIncomplete:
        result.status = FileStatus::ConvertedIncomplete;
        break;
    case ConversionOutcome::SourceMissing:
        // Gone between the check and the conversion: nothing was written.
        result.status = FileStatus::Failed;
        result.message = kMessageFileMissing;
        break;
    case ConversionOutcome::QualityOutOfRange:  // the constructor keeps this from happening
    case ConversionOutcome::Failed:
        result.status = FileStatus::Failed;
        result.message = converted.message;
        break;
    }
    return result;
}

void ConversionBatch::Deliver(FileResult result) {
    std::lock_guard lock(deliveryMutex_);
    finished_[result.index] = std::move(result);
    // A finished file waits here until every file before it has been handed on. Indexes are
    // taken in order, so every file before a finished one has at least been started.
    for (; nextToDeliver_ < finished_.size() && finished_[nextToDeliver_]; ++nextToDeliver_) {
        FileResult& ready = *finished_[nextToDeliver_];
        switch (ready.status) {
        case FileStatus::Converted: ++summary_.converted; break;
        case FileStatus::ConvertedIncomplete: ++summary_.converted; ++summary_.incomplete; break;
        case FileStatus::Refused: ++summary_.refused; break;
        case FileStatus::Failed: ++summary_.failed; break;
        case FileStatus::Skipped: ++summary_.skipped; break;
        }
        observer_.FileDone(ready);
        finished_[nextToDeliver_].reset();
    }
}
