// The batch: plan, convert on workers, name and deliver in order, stop on request.
#include "batch/ConversionBatch.h"

#include "batch/BatchMessages.h"
#include "batch/DestinationCheck.h"
#include "batch/FolderCase.h"
#include "batch/WorkerPool.h"
#include "convert/ConvertMessages.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <chrono>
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

TargetPlace OwnTargetName(const std::string& source) {
    return {JpegFileName(source), {}};
}

ConversionBatch::ConversionBatch(BatchRequest request, BatchObserver& observer, ConvertStep convert)
    : request_(std::move(request)), observer_(observer), convert_(std::move(convert)) {
    if (!IsValidQuality(request_.quality))
        throw std::invalid_argument("quality out of range");
    if (!convert_)
        convert_ = [options = request_.options](JpegConverter& converter, const std::string& source,
                                                const std::string& target, unsigned quality) {
            return converter.Write(source, target, quality, options);
        };
    if (!request_.ignoresCase)
        request_.ignoresCase = FolderIgnoresCase;
    if (!request_.place)
        request_.place = OwnTargetName;
    const std::size_t count = request_.sources.size();
    const unsigned wanted = request_.workers ? request_.workers : AvailableCores();
    // A list of unknown length may hold any number of files: as many workers as asked for.
    const std::size_t most = request_.moreSources ? std::size_t(wanted) : std::max<std::size_t>(count, 1);
    workers_ = static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, most));
    // Enough files ahead for every worker to take the next one while a slow one holds the queue.
    inFlightLimit_ = std::size_t(workers_) * 4;
    summary_.total = count;
}

// In list order: what becomes of `source` before any conversion.
ConversionBatch::PlannedFile ConversionBatch::Look(std::string source) {
    PlannedFile file;
    file.source = std::move(source);
    file.check = CheckSourcePath(file.source);
    if (file.check != SourceCheck::Accepted) {
        file.refusal = SourceCheckMessage(file.check);
        return file;
    }
    TargetPlace place = request_.place(file.source);
    if (!place.refusal.empty()) {
        file.check = SourceCheck::NotBitmap;  // refused all the same, with the place's message
        file.refusal = std::move(place.refusal);
        return file;
    }
    file.ownName = std::move(place.name);
    struct stat info {};
    if (::stat(file.source.c_str(), &info) == 0) {
        const FileIdentity identity{info.st_dev, info.st_ino};
        if (!sourceIdentities_.insert(identity).second) {
            file.repeat = true;
        } else if (writtenIdentities_.count(identity)) {
            // A file of a fed list that an earlier file of the batch was written over: it holds
            // that output now, and converting it would only read a JPEG as a bitmap.
            file.check = SourceCheck::NotBitmap;
            file.refusal = WithPath(kMessageSameAsSource, file.source);
        }
    }
    return file;
}

void ConversionBatch::Plan() {
    if (planned_)
        return;
    planned_ = true;
    namer_.emplace(request_.ignoresCase(request_.destination));
    const std::size_t count = request_.sources.size();
    plan_.reserve(count);
    // The names the batch would give if every accepted file were written: which of them are
    // taken is what the user is asked about. The real names are given as files are handed on.
    TargetNamer tentative = *namer_;
    for (std::size_t i = 0; i < count; ++i) {
        plan_.push_back(Look(request_.sources[i]));
        const PlannedFile& file = plan_.back();
        if (!file.refusal.empty() || file.repeat)
            continue;
        const std::string name = tentative.Candidate(file.ownName);
        tentative.Take(file.ownName, name);
        struct stat there {};
        if (::lstat((request_.destination + "/" + name).c_str(), &there) == 0)
            ++existingTargets_;
    }
}

// The next file in list order with its place in the list, once there is room for it; nothing
// when the list has ended or the batch was cancelled.
std::optional<std::pair<std::size_t, ConversionBatch::PlannedFile>> ConversionBatch::Take() {
    std::lock_guard intake(intakeMutex_);
    const std::size_t index = nextToTake_;
    {
        // A cancel from inside FileDone cannot wake this wait: it looks again now and then.
        std::unique_lock lock(deliveryMutex_);
        while (!cancelled_.load() && index >= nextToDeliver_ + inFlightLimit_)
            delivered_.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (cancelled_.load() || listEnded_)
        return std::nullopt;
    PlannedFile file;
    if (index < plan_.size()) {
        file = std::move(plan_[index]);
    } else {
        std::optional<std::string> source = request_.moreSources ? request_.moreSources() : std::nullopt;
        if (!source) {
            listEnded_ = true;
            return std::nullopt;
        }
        std::lock_guard lock(deliveryMutex_);  // the written outputs are recorded under it
        file = Look(std::move(*source));
    }
    ++nextToTake_;
    return std::pair{index, std::move(file)};
}

BatchSummary ConversionBatch::Run() {
    Plan();
    RunOnThreads(workers_, [this](unsigned) {
        // One converter per worker, made on its first file, so that each keeps its buffers for
        // all the files it takes and no two threads share one.
        std::unique_ptr<JpegConverter> converter;
        while (auto taken = Take()) {
            const std::size_t index = taken->first;
            Finished finished;
            std::string source = taken->second.source;
            try {
                if (!converter)
                    converter = std::make_unique<JpegConverter>();
                finished = ConvertOne(index, std::move(taken->second), *converter);
            } catch (const std::exception& error) {
                finished = Finished{};
                finished.result.index = index;
                finished.result.source = std::move(source);
                finished.result.message = error.what();
            }
            Deliver(std::move(finished));
        }
    });

    std::lock_guard intake(intakeMutex_);
    std::lock_guard lock(deliveryMutex_);
    if (summary_.converted > 0)
        SyncFolder(request_.destination, FolderSync::NamesAndNewFiles);  // replaced files were synced before
    summary_.total = std::max(plan_.size(), nextToTake_);
    summary_.notStarted = summary_.total - nextToTake_;
    summary_.cancelled = cancelled_.load() && (summary_.notStarted > 0 || !listEnded_);
    return summary_;
}

ConversionBatch::Finished ConversionBatch::ConvertOne(std::size_t index, PlannedFile file, JpegConverter& converter) {
    Finished finished;
    FileResult& result = finished.result;
    result.index = index;
    result.source = std::move(file.source);
    if (!file.refusal.empty()) {
        result.status = FileStatus::Refused;
        result.message = std::move(file.refusal);
        return finished;
    }
    if (file.repeat) {
        result.status = FileStatus::Repeat;
        return finished;
    }
    finished.ownName = std::move(file.ownName);
    const std::string folder = ExtractFilePath(finished.ownName);
    if (!folder.empty() && !CreateDestination(request_.destination + "/" + folder.substr(0, folder.size() - 1))) {
        result.status = FileStatus::Failed;
        result.message = WithPath(kMessageDestinationNotCreated, request_.destination + "/" + folder);
        return finished;
    }
    finished.written =
        convert_(converter, result.source, request_.destination + "/" + finished.ownName, request_.quality);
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
    const std::string& ownName = finished.ownName;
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
    if (request_.moreSources) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) == 0)
            writtenIdentities_.insert(FileIdentity{info.st_dev, info.st_ino});
    }
    result.target = target;
    result.renamed = TargetNamer::IsNumbered(ownName, name);
    result.replaced = placement == Placement::Replaced;
    if (placement == Placement::KeptExisting)
        result.status = FileStatus::Skipped;
}

void ConversionBatch::Deliver(Finished finished) {
    std::lock_guard lock(deliveryMutex_);
    const std::size_t slot = finished.result.index - nextToDeliver_;
    if (finished_.size() <= slot)
        finished_.resize(slot + 1);
    finished_[slot] = std::move(finished);
    // A finished file waits here until every file before it has been handed on. Indexes are
    // taken in order, so every file before a finished one has at least been started.
    for (; !finished_.empty() && finished_.front(); ++nextToDeliver_) {
        Finished& ready = *finished_.front();
        if (ready.result.Written())
            GiveName(ready);
        ready.written.output.reset();  // a temporary file that was not placed goes now
        const FileResult& result = ready.result;
        switch (result.status) {
        case FileStatus::Converted: ++summary_.converted; break;
        case FileStatus::ConvertedIncomplete:
            ++summary_.converted;
            ++summary_.incomplete;
            break;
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
        finished_.pop_front();
    }
    delivered_.notify_all();
}
