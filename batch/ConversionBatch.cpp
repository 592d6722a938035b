// The batch: plan, convert on workers, name and deliver in order, stop on request.
#include "batch/ConversionBatch.h"

#include "batch/BatchMessages.h"
#include "batch/FolderCase.h"
#include "batch/WorkerPool.h"
#include "convert/ConvertMessages.h"
#include "platform/PathText.h"
#include "platform/files/Descriptors.h"
#include "platform/files/InFlightTemporaries.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <string_view>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one file costs in descriptors while it is converted (its source and, in a tree, the source's
// folder while it is opened, its temporary and the temporary's lock, its folder, and a sweep's
// two), and once done while it waits for the files before it (the finished file, kept so its name
// is never opened again, the lock and the folder).
constexpr std::size_t kDescriptorsConverting = 7;
constexpr std::size_t kDescriptorsWaiting = 3;
// Left for everything else: the standard ones, a list being read, the case probe, a window's own
// connections and files.
constexpr std::size_t kDescriptorsKept = 64;
// Registrations left for the temporaries of others than the batch's files (settings, probes).
constexpr std::size_t kTemporariesKept = 64;

FileStatus StatusOf(ConversionOutcome outcome) {
    switch (outcome) {
    case ConversionOutcome::Converted: return FileStatus::Converted;
    case ConversionOutcome::ConvertedIncomplete: return FileStatus::ConvertedIncomplete;
    case ConversionOutcome::SourceMissing:
    case ConversionOutcome::QualityOutOfRange:  // a Quality is always in range
    case ConversionOutcome::Failed: break;
    }
    return FileStatus::Failed;
}

}  // namespace

std::string ConversionBatch::CandidateName(TargetNamer& namer, const Naming& naming) {
    return naming.mayMeet ? namer.Candidate(naming.ownName) : naming.ownName;
}

void ConversionBatch::TakeName(TargetNamer& namer, const Naming& naming, const std::string& name) {
    // A name that no other file can take need not be remembered.
    if (naming.mayMeet)
        namer.Take(naming.ownName, name);
}

// What every name a file of `naming`'s own name may be given shares with the names of the files
// it may meet ("NAME (2) (3).jpg" is "NAME"'s as much as "NAME (2)"'s): its own name without
// ".jpg" and without any number after it, as the namer tells names apart.
std::string ConversionBatch::RootKey(const Naming& naming) const {
    std::string root = naming.ownName.substr(0, naming.ownName.size() >= 4 ? naming.ownName.size() - 4 : 0);
    for (;;) {
        const std::size_t open = root.rfind(" (");
        if (open == std::string::npos || root.size() < open + 4 || root.back() != ')')
            break;
        const std::string_view digits(root.data() + open + 2, root.size() - open - 3);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            break;
        root.resize(open);
    }
    return namer_->Key(root);
}

// Under the delivery lock, as a file is taken: whether its output is certain to be a kept file
// already there, so that its bitmap need not be read. Only a name that is final now can tell: one
// no earlier file still in flight may take (those handed on have taken theirs).
bool ConversionBatch::KeptBeforeOpening(const Naming& naming) {
    if (request_.existing != ExistingTargets::Skip)
        return false;
    if (naming.mayMeet) {
        const auto pending = pendingRoots_.find(RootKey(naming));
        if (pending != pendingRoots_.end() && pending->second > 0)
            return false;
    }
    return placement_->Exists(CandidateName(*namer_, naming));
}

TargetPlace OwnTargetName(const std::string& source) {
    return {JpegFileName(source), {}};
}

ConversionBatch::ConversionBatch(BatchRequest request, BatchObserver& observer, ConvertStep convert)
    : request_(std::move(request)), observer_(observer), convert_(std::move(convert)),
      memory_(request_.memoryBudget ? request_.memoryBudget : MachineMemoryShare()) {
    if (!convert_)
        convert_ = [options = request_.options](JpegConverter& converter, const SourceName& source,
                                                const FolderEntry& target, Quality quality) {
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
    std::size_t workers = std::clamp<std::size_t>(wanted, 1, most);
    // No file may fail for the batch's own use of descriptors: as many workers as the descriptors
    // there are allow, and as many finished files waiting for a slow one as are left after them.
    const std::size_t free = FreeDescriptors();
    std::size_t budget = free > kDescriptorsKept ? free - kDescriptorsKept : 0;
    // The folders a tree's outputs go to, kept open between files, come out of the same budget once
    // one file's due is there; with few descriptors none is kept and each file enters its own.
    recentFolders_ =
        std::min(kRecentFolders, budget > kDescriptorsConverting ? (budget - kDescriptorsConverting) / 2 : 0);
    budget -= recentFolders_;
    workers = std::clamp<std::size_t>(budget / kDescriptorsConverting, 1, workers);
    const std::size_t waiting = budget > workers * kDescriptorsConverting
                                    ? (budget - workers * kDescriptorsConverting) / kDescriptorsWaiting
                                    : 0;
    workers_ = static_cast<unsigned>(workers);
    // Enough files ahead for every worker to take the next one while a slow one holds the queue,
    // within the descriptors and within the table that removes temporaries on a termination signal.
    inFlightLimit_ = std::min({workers * 4, workers + waiting, kTemporarySlots - kTemporariesKept});
    summary_.total = count;
}

// In list order: what becomes of `source` before any conversion.
ConversionBatch::PlannedFile ConversionBatch::Look(std::string source) {
    PlannedFile file;
    file.source = request_.reach ? request_.reach(std::move(source)) : SourceName(std::move(source));
    if (request_.frontEndRefusal) {
        if (Message refusal = request_.frontEndRefusal(file.source.path); !refusal.empty()) {
            file.check = SourceCheck::NotBitmap;  // refused all the same, with the front end's message
            file.refusal = std::move(refusal);
            return file;
        }
    }
    LookedSource looked;
    file.check = CheckSource(file.source, &looked);
    if (file.check != SourceCheck::Accepted) {
        file.refusal = SourceCheckMessage(file.check, AfterRefusal::GoesOn);
        return file;
    }
    TargetPlace place = request_.place(file.source.path);
    if (!place.refusal.empty()) {
        file.check = SourceCheck::NotBitmap;  // refused all the same, with the place's message
        file.refusal = std::move(place.refusal);
        return file;
    }
    file.naming.ownName = std::move(place.name);
    if (folderNumbering_) {
        const FolderName decided = folderNumbering_->NameOf(file.source);
        file.naming.ownName = ExtractFilePath(file.naming.ownName) + decided.name;
        file.naming.numberedByFolder = decided.numbered;
        file.naming.mayMeet = decided.mayMeet;
    }
    const FileIdentity identity{looked.info.st_dev, looked.info.st_ino};
    if (!sourceIdentities_.Insert(identity)) {
        file.repeat = true;
    } else if (writtenIdentities_.Contains(identity)) {
        // A file of a fed list that an earlier file of the batch was written over: it holds
        // that output now, and converting it would only read a JPEG as a bitmap.
        file.check = SourceCheck::NotBitmap;
        file.refusal = Message(kTextSameAsSource, file.source.path);
    }
    return file;
}

void ConversionBatch::Plan() {
    if (planned_)
        return;
    planned_ = true;
    placement_.emplace(request_.destination, recentFolders_);
    const bool ignoresCase = request_.ignoresCase(request_.destination);
    namer_.emplace(ignoresCase);
    if (request_.numberBySourceFolder)
        folderNumbering_.emplace(ignoresCase);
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
        const std::string name = CandidateName(tentative, file.naming);
        TakeName(tentative, file.naming, name);
        if (placement_->Exists(name))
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
    if (file.refusal.empty() && !file.repeat) {
        std::lock_guard lock(deliveryMutex_);
        file.keptEarly = KeptBeforeOpening(file.naming);
        if (file.naming.mayMeet)
            ++pendingRoots_[RootKey(file.naming)];
    }
    ++nextToTake_;
    return std::pair{index, std::move(file)};
}

BatchSummary ConversionBatch::Run() {
    Plan();
    // The budget counts what conversions hold, so what one frees must serve the next, whichever
    // worker runs it: with a heap per thread (the C library's default) each worker kept the
    // largest picture it had converted, and four jobs held four pictures' memory between them
    // while the budget allowed one. One heap for the process, before the workers start.
    ::mallopt(M_ARENA_MAX, 1);
    RunOnThreads(workers_, [this](unsigned) {
        // One converter per worker, made on its first file, so that each keeps its buffers for
        // all the files it takes and no two threads share one.
        std::unique_ptr<JpegConverter> converter;
        while (auto taken = Take()) {
            const std::size_t index = taken->first;
            Finished finished;
            std::string source = taken->second.source.path;
            try {
                if (!converter)
                    converter = std::make_unique<JpegConverter>(memory_);
                finished = ConvertOne(index, std::move(taken->second), *converter);
            } catch (const std::bad_alloc&) {
                // The one exception on the way (names, buffers): it belongs to this one file.
                finished = Finished{};
                finished.result.index = index;
                finished.result.source = std::move(source);
                finished.result.message = kTextOutOfMemory;
            }
            Deliver(std::move(finished));
        }
    });

    std::lock_guard intake(intakeMutex_);
    std::lock_guard lock(deliveryMutex_);
    if (summary_.converted > 0)
        placement_->SyncAll();  // replaced files were synced before
    summary_.total = std::max(plan_.size(), nextToTake_);
    summary_.notStarted = summary_.total - nextToTake_;
    summary_.cancelled = cancelled_.load() && (summary_.notStarted > 0 || !listEnded_);
    return summary_;
}

ConversionBatch::Finished ConversionBatch::ConvertOne(std::size_t index, PlannedFile file, JpegConverter& converter) {
    Finished finished;
    FileResult& result = finished.result;
    result.index = index;
    result.source = file.source.path;
    if (!file.refusal.empty()) {
        result.status = FileStatus::Refused;
        result.message = std::move(file.refusal);
        return finished;
    }
    if (file.repeat) {
        result.status = FileStatus::Repeat;
        return finished;
    }
    finished.naming = std::move(file.naming);
    finished.named = finished.naming.mayMeet;
    if (file.keptEarly) {
        finished.keptEarly = true;
        result.status = FileStatus::Skipped;
        return finished;
    }
    FolderEntry target;
    if (!placement_->Prepare(finished.naming.ownName, target, result.message)) {
        result.status = FileStatus::Failed;
        return finished;
    }
    finished.converted = convert_(converter, file.source, target, request_.quality);
    result.status = StatusOf(finished.converted.outcome);
    result.dateNotHeld = finished.converted.dateNotHeld;
    result.profile = finished.converted.profile;
    if (finished.converted.outcome == ConversionOutcome::SourceMissing)
        result.message = kTextFileMissingPassedOver;  // gone between the check and the conversion
    else
        result.message = std::move(finished.converted.message);
    return finished;
}

// Runs in list order, under the delivery lock: the name a written file takes depends only on the
// files before it, whatever order the workers finished in.
void ConversionBatch::GiveName(Finished& finished) {
    FileResult& result = finished.result;
    const Naming& naming = finished.naming;
    const std::string name = CandidateName(*namer_, naming);
    Placement placement = finished.keptEarly ? Placement::KeptExisting : Placement::New;
    if (finished.converted.output) {
        PlacementRules rules;
        rules.keepExisting = request_.existing == ExistingTargets::Skip;
        // No listed source is replaced, wherever it stands in the list: one still to be read
        // would be lost, and one already read is the user's picture all the same.
        rules.isProtected = [this](const FileIdentity& id) { return sourceIdentities_.Contains(id); };
        const PlacementResult placed = placement_->Place(*finished.converted.output, name, rules);
        placement = placed.placement;
        if (placement == Placement::Refused) {
            result.status = FileStatus::Failed;
            result.message = placed.message;
            return;
        }
        // Only a name that holds ".bmp" can be read from the list as this output (links aside).
        if (request_.moreSources && placement != Placement::KeptExisting &&
            HoldsBitmapExtension(placement_->ShownPath(name)))
            writtenIdentities_.Insert(placed.placed);
    }
    TakeName(*namer_, naming, name);
    result.target = placement_->ShownPath(name);
    result.renamed = naming.numberedByFolder || TargetNamer::IsNumbered(naming.ownName, name);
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
        if (ready.result.Written() || ready.keptEarly)
            GiveName(ready);
        if (ready.named) {
            const auto pending = pendingRoots_.find(RootKey(ready.naming));
            if (--pending->second == 0)
                pendingRoots_.erase(pending);
        }
        ready.converted.output.reset();  // a temporary file that was not placed goes now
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
            summary_.renamedAndReplaced += result.renamed && result.replaced;
        }
        observer_.FileDone(result);
        finished_.pop_front();
    }
    delivered_.notify_all();
}
