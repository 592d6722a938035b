// The batch: plan, convert on workers, name and deliver in order, stop on request.
#include "batch/ConversionBatch.h"

#include "batch/WorkerPool.h"
#include "batch/FolderCase.h"
#include "platform/FileReplacement.h"
#include "platform/Paths.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStatus StatusOf(ConversionOutcome outcome) {
    switch (outcome) {
    case ConversionOutcome::Converted: return FileStatus::Converted;
    case ConversionOutcome::ConvertedIncomplete: return FileStatus::ConvertedIncomplete;
    case ConversionOutcome::SourceMissing:
    case ConversionOutcome::QualityOutOfRange:  // the constructor keeps this from happening
    case ConversionOutcome::Failed: break;
    }
    return FileStatus::Failed;
}

}  // namespace

ConversionBatch::ConversionBatch(BatchRequest request, BatchObserver& observer, ConvertStep convert)
    : request_(std::move(request)), observer_(observer), convert_(std::move(convert)) {
    if (!IsValidQuality(request_.quality))
        throw std::invalid_argument("quality out of range");
    if (!convert_)
        convert_ = [](JpegConverter& converter, const std::string& source, const std::string& target,
                      unsigned quality) { return converter.Write(source, target, quality); };
    if (!request_.ignoresCase)
        request_.ignoresCase = FolderIgnoresCase;
    const std::size_t count = request_.sources.size();
    const unsigned wanted = request_.workers ? request_.workers : AvailableCores();
    workers_ = static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(count, 1)));
    finished_.resize(count);
    summary_.total = count;
}

void ConversionBatch::Plan() {
    if (planned_)
        return;
    planned_ = true;
    const std::size_t count = request_.sources.size();
    plan_.resize(count);
    namer_.emplace(request_.ignoresCase(request_.destination));
    // The names the batch would give if every accepted file were written: which of them are
    // taken is what the user is asked about. The real names are given as files are handed on.
    TargetNamer tentative = *namer_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& source = request_.sources[i];
        PlannedFile& file = plan_[i];
        file.check = CheckSourcePath(source);
        file.ownName = JpegFileName(source);
        if (file.check != SourceCheck::Accepted)
            continue;
        struct stat info {};
        if (::stat(source.c_str(), &info) == 0) {
            const auto [at, first] = sourceIdentities_.try_emplace(FileIdentity{info.st_dev, info.st_ino}, i);
            if (!first) {
                file.repeatOf = at->second;
                continue;
            }
        }
        const std::string name = tentative.Candidate(file.ownName);
        tentative.Take(file.ownName, name);
        struct stat there {};
        if (::lstat((request_.destination + "/" + name).c_str(), &there) == 0)
            ++existingTargets_;
    }
}

BatchSummary ConversionBatch::Run() {
    Plan();
    // One converter per worker, made on its first file, so that each keeps its buffers for all the
    // files it takes and no two threads share one.
    std::vector<std::unique_ptr<JpegConverter>> converters(workers_);
    const std::size_t started = RunInParallel(
        request_.sources.size(), workers_,
        [&](std::size_t index, unsigned worker) {
            Finished finished;
            try {
                if (!converters[worker])
                    converters[worker] = std::make_unique<JpegConverter>();
                finished = ConvertOne(index, *converters[worker]);
            } catch (const std::exception& error) {
                finished = Finished{};
                finished.result.index = index;
                finished.result.source = request_.sources[index];
                finished.result.message = error.what();
            }
            Deliver(std::move(finished));
        },
        [this] { return cancelled_.load(std::memory_order_relaxed); });

    std::lock_guard lock(deliveryMutex_);
    if (summary_.converted > 0)
        SyncFolder(request_.destination, FolderSync::NamesAndNewFiles);  // replaced files were synced before
    summary_.notStarted = summary_.total - started;
    summary_.cancelled = summary_.notStarted > 0;
    return summary_;
}

ConversionBatch::Finished ConversionBatch::ConvertOne(std::size_t index, JpegConverter& converter) {
    Finished finished;
    FileResult& result = finished.result;
    result.index = index;
    result.source = request_.sources[index];
    const PlannedFile& file = plan_[index];
    if (file.check != SourceCheck::Accepted) {
        result.status = FileStatus::Refused;
        result.message = SourceCheckMessage(file.check);
        return finished;
    }
    if (file.repeatOf != kNotRepeat) {
        result.status = FileStatus::Repeat;
        return finished;
    }
    finished.written = convert_(converter, result.source, request_.destination + "/" + file.ownName, request_.quality);
    result.status = StatusOf(finished.written.outcome);
    if (finished.written.outcome == ConversionOutcome::SourceMissing)
        result.message = kMessageFileMissing;  // gone between the check and the conversion
    else if (!finished.written.Written())
        result.message = finished.written.message;
    return finished;
}

// Runs in list order, under the delivery lock: the name a written file takes depends only on the
// files before it, whatever order the workers finished in.
void ConversionBatch::GiveName(Finished& finished) {
    FileResult& result = finished.result;
    const std::string& ownName = plan_[result.index].ownName;
    const std::string name = namer_->Candidate(ownName);
    const std::string target = request_.destination + "/" + name;
    Placement placement = Placement::New;
    if (finished.written.output) {
        PlacementRules rules;
        rules.keepExisting = request_.existing == ExistingTargets::Skip;
        // No listed source is replaced, wherever it stands in the list: one still to be read
        // would be lost, and one already read is the user's picture all the same.
        rules.isProtected = [this](const FileIdentity& id) { return sourceIdentities_.count(id) != 0; };
        const PlacementResult placed = finished.written.output->Place(target, rules);
        placement = placed.placement;
        if (placement == Placement::Refused) {
            result.status = FileStatus::Failed;
            result.message = placed.message;
            return;
        }
    }
    namer_->Take(ownName, name);
    result.target = target;
    result.renamed = TargetNamer::IsNumbered(ownName, name);
    result.replaced = placement == Placement::Replaced;
    if (placement == Placement::KeptExisting)
        result.status = FileStatus::Skipped;
}

void ConversionBatch::Deliver(Finished finished) {
    std::lock_guard lock(deliveryMutex_);
    const std::size_t index = finished.result.index;
    finished_[index] = std::move(finished);
    // A finished file waits here until every file before it has been handed on. Indexes are
    // taken in order, so every file before a finished one has at least been started.
    for (; nextToDeliver_ < finished_.size() && finished_[nextToDeliver_]; ++nextToDeliver_) {
        Finished& ready = *finished_[nextToDeliver_];
        if (ready.result.Written())
            GiveName(ready);
        ready.written.output.reset();  // a temporary file that was not placed goes now
        const FileResult& result = ready.result;
        switch (result.status) {
        case FileStatus::Converted: ++summary_.converted; break;
        case FileStatus::ConvertedIncomplete: ++summary_.converted; ++summary_.incomplete; break;
        case FileStatus::Refused: ++summary_.refused; break;
        case FileStatus::Failed: ++summary_.failed; break;
        case FileStatus::Skipped: ++summary_.skipped; break;
        case FileStatus::Repeat: ++summary_.repeats; break;
        }
        if (result.Written()) {
            summary_.renamed += result.renamed;
            summary_.replaced += result.replaced;
        }
        observer_.FileDone(result);
        finished_[nextToDeliver_].reset();
    }
}
