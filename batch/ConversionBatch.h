// The batch both front ends run: the acceptance check and the conversion of every listed file on a
// pool of workers, each file's result handed on in list order, and a cancel that stops the batch
// without leaving anything half-done behind.
#pragma once

#include "batch/FileResult.h"
#include "batch/TargetNamer.h"
#include "convert/FileIdentity.h"
#include "convert/JImage.h"
#include "batch/SourceCheck.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What becomes of a file of the name a converted file is to take.
enum class ExistingTargets { Replace, Skip };

struct BatchRequest {
    std::vector<std::string> sources;  // in list order
    std::string destination;           // used as given; an existing folder (see CheckDestination)
    unsigned quality = 80;             // 1 to 100
    unsigned workers = 0;              // 0: one per available core
    ExistingTargets existing = ExistingTargets::Replace;
    // Whether the destination takes names that differ in case for one; asked of the folder
    // (FolderIgnoresCase) when not given.
    std::function<bool(const std::string& folder)> ignoresCase = {};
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
    std::size_t converted = 0;   // written, incomplete, renamed and replacing ones included
    std::size_t incomplete = 0;
    std::size_t renamed = 0;     // written under a numbered name
    std::size_t replaced = 0;    // written over a file that was there
    std::size_t refused = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t repeats = 0;
    std::size_t notStarted = 0;  // left alone after a cancel
    bool cancelled = false;

    // Every file converted, kept as the user asked, or a repeat of one that was.
    bool AllConverted() const { return converted + skipped + repeats == total; }
};

class ConversionBatch {
public:
    // One conversion by a worker's converter, up to the file's name; tests put themselves between
    // the check and the engine through it. `target` is the file's own name in the destination.
    using ConvertStep = std::function<WrittenJpeg(JpegConverter& converter, const std::string& source,
                                                  const std::string& target, unsigned quality)>;

    // Raises std::invalid_argument for a quality outside 1 to 100: the front ends never offer one.
    ConversionBatch(BatchRequest request, BatchObserver& observer, ConvertStep convert = {});

    // Looks at the list and the destination before anything is written: which files the check
    // refuses, which are the same file as an earlier entry, whether the folder ignores case, and
    // how many of the names the batch is to write are taken there already. Takes a while for a
    // long list (a look at every file), so a window calls it off its own thread. Run calls it
    // when it was not called.
    void Plan();

    // After Plan: how many names the batch would write (every accepted file written) are taken in
    // the folder. The choice of what becomes of them can be made until Run.
    std::size_t ExistingTargetCount() const { return existingTargets_; }
    void SetExistingTargets(ExistingTargets existing) { request_.existing = existing; }

    // Converts on the workers, the calling thread among them, and returns once every file that
    // was started has been handed to the observer.
    BatchSummary Run();

    // From any thread, also from inside FileDone: files not yet started are left untouched; files
    // being converted finish (a conversion is never cut off half-written) and are reported.
    void Cancel() noexcept { cancelled_.store(true); }

    const std::vector<std::string>& sources() const { return request_.sources; }
    unsigned workers() const { return workers_; }

private:
    struct IdentityHash {
        std::size_t operator()(const FileIdentity& id) const noexcept {
            return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode) * 1000003u ^
                                                   static_cast<unsigned long long>(id.device));
        }
    };
    // What the plan found of one listed file.
    struct PlannedFile {
        SourceCheck check = SourceCheck::Accepted;
        std::size_t repeatOf = kNotRepeat;  // the earlier entry that is the same file
        std::string ownName;                // "NAME.jpg"
    };
    static constexpr std::size_t kNotRepeat = static_cast<std::size_t>(-1);

    // A file done by its worker, waiting for the files before it.
    struct Finished {
        FileResult result;
        WrittenJpeg written;  // for a conversion: the file under its temporary name
    };

    Finished ConvertOne(std::size_t index, JpegConverter& converter);
    void Deliver(Finished finished);
    void GiveName(Finished& finished);

    BatchRequest request_;
    BatchObserver& observer_;
    ConvertStep convert_;
    unsigned workers_ = 1;
    std::atomic<bool> cancelled_{false};

    bool planned_ = false;
    std::vector<PlannedFile> plan_;
    std::unordered_map<FileIdentity, std::size_t, IdentityHash> sourceIdentities_;  // accepted sources, first entry
    std::size_t existingTargets_ = 0;
    std::optional<TargetNamer> namer_;

    std::mutex deliveryMutex_;
    std::vector<std::optional<Finished>> finished_;  // results waiting for the files before them
    std::size_t nextToDeliver_ = 0;
    BatchSummary summary_;
};
