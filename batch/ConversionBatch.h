// The batch both front ends run: the acceptance check and the conversion of every listed file on a
// pool of workers, each file's result handed on in list order, and a cancel that stops the batch
// without leaving anything half-done behind.
#pragma once

#include "batch/FileIdentities.h"
#include "batch/FileResult.h"
#include "batch/FolderNumbering.h"
#include "batch/OutputPlacement.h"
#include "batch/SourceCheck.h"
#include "batch/TargetNamer.h"
#include "convert/ConversionOptions.h"
#include "convert/FileIdentity.h"
#include "convert/JImage.h"
#include "convert/MemoryBudget.h"
#include "convert/Quality.h"
#include "platform/PathText.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What becomes of a file of the name a converted file is to take.
enum class ExistingTargets { Replace, Skip };

// Where a source's JPEG file goes inside the destination, or why it goes nowhere.
struct TargetPlace {
    std::string name;  // "NAME.jpg", or "FOLDER/.../NAME.jpg" under the destination
    Message refusal;   // when not empty: the file is refused with this message
};

struct BatchRequest {
    std::vector<std::string> sources;  // in list order
    std::string destination;           // used as given; an existing folder (see CheckDestination)
    Quality quality;
    unsigned workers = 0;  // 0: one per available core
    ExistingTargets existing = ExistingTargets::Replace;
    // Whether the destination takes names that differ in case for one; asked of the folder
    // (FolderIgnoresCase) when not given.
    std::function<bool(const std::string& folder)> ignoresCase = {};
    // When set, the sources after `sources`, one per call, in list order; nothing at the end of the
    // list. Called on the workers, one call at a time, while earlier files are converted; it may
    // wait for its input. A batch fed this way cannot be planned ahead (see Plan).
    std::function<std::optional<std::string>()> moreSources = {};
    // Where each accepted source's JPEG goes; when not given, the destination itself under the
    // source's own name with ".jpg" (OwnTargetName).
    std::function<TargetPlace(const std::string& source)> place = {};
    // How each source is reached: when given, for instance from a tree's root without following
    // any link (a link there is refused, see SourceName); otherwise by its path, links followed.
    std::function<SourceName(std::string source)> reach = {};
    // Files of one source folder whose JPEG names meet are numbered by that folder (see
    // FolderNumbering) rather than in list order: for places that keep the sources' folders,
    // where no file of another folder can meet them, so that any part of a list run on its own
    // gives each file the name the whole list gives it.
    bool numberBySourceFolder = false;
    // What each conversion does beyond the program's settings; none by default.
    ConversionOptions options = {};
    // The memory all the batch's conversions may hold at once, in bytes (see MemoryBudget); 0: the
    // machine's share (MachineMemoryShare).
    std::uint64_t memoryBudget = 0;
    // When set, a refusal the front end has settled for a name before any check (a folder it
    // could not read, one with no bitmaps): such an entry is refused with that message and counts
    // as refused. Empty for every other name. Called for each entry in list order, one at a time.
    std::function<Message(const std::string& source)> frontEndRefusal = {};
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
    std::size_t converted = 0;  // written, incomplete, renamed and replacing ones included
    std::size_t incomplete = 0;
    std::size_t renamed = 0;             // written under a numbered name
    std::size_t replaced = 0;            // written over a file that was there
    std::size_t renamedAndReplaced = 0;  // both of the above
    std::size_t refused = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t repeats = 0;
    std::size_t notStarted = 0;  // left alone after a cancel
    bool cancelled = false;

    // Every file converted, kept as the user asked, or a repeat of one that was.
    bool AllConverted() const { return converted + skipped + repeats == total; }
};

// The default place of a source's JPEG: its own name with ".jpg", in the destination itself.
TargetPlace OwnTargetName(const std::string& source);

class ConversionBatch {
public:
    // One conversion by a worker's converter, up to the file's name; tests put themselves between
    // the check and the engine through it. `target` is the file's own name in its held folder.
    // The default one converts with the request's options.
    using ConvertStep = std::function<ConversionResult(JpegConverter& converter, const SourceName& source,
                                                       const FolderEntry& target, Quality quality)>;

    ConversionBatch(BatchRequest request, BatchObserver& observer, ConvertStep convert = {});

    // Looks at the listed `sources` and the destination before anything is written: which files
    // the check refuses, which are the same file as an earlier entry, whether the folder ignores
    // case, and how many of the names the batch is to write are taken there already. Takes a
    // while for a long list (a look at every file), so a window calls it off its own thread. Run
    // calls it when it was not called. Files from `moreSources` are looked at as they are read:
    // a repeat of any file before them is found all the same, but a target written before a
    // later file was read cannot have been kept from replacing it; such a file is refused as
    // the same file as an output, before it is converted.
    void Plan();

    // After Plan: how many names the batch would write (every accepted file written) are taken in
    // the folder. The choice of what becomes of them can be made until Run.
    std::size_t ExistingTargetCount() const { return existingTargets_; }
    void SetExistingTargets(ExistingTargets existing) { request_.existing = existing; }

    // Converts on the workers, the calling thread among them, and returns once every file that
    // was started has been handed to the observer. Holds no more than a few files per worker
    // between reading a source and handing its result on, however long the list, and never more
    // than the descriptors the process may open and the termination cleanup's table allow: fewer
    // workers run than asked for when those would not suffice.
    BatchSummary Run();

    // From any thread, also from inside FileDone: files not yet started are left untouched; files
    // being converted finish (a conversion is never cut off half-written) and are reported.
    void Cancel() noexcept { cancelled_.store(true); }

    const std::vector<std::string>& sources() const { return request_.sources; }
    unsigned workers() const { return workers_; }

private:
    // How a file's name is settled once it is written.
    struct Naming {
        std::string ownName;  // "NAME.jpg", with the folders under the destination it goes into
        // Numbered by its source folder already; and whether that name may still meet another
        // file's in this batch (otherwise the batch need not remember it).
        bool numberedByFolder = false;
        bool mayMeet = true;
    };
    // What the plan found of one listed file.
    struct PlannedFile {
        SourceName source{std::string()};
        SourceCheck check = SourceCheck::Accepted;
        Message refusal;      // the message of a refused file
        bool repeat = false;  // the same file as an earlier entry
        Naming naming;
        bool keptEarly = false;  // its final name is known to be taken and kept: never opened
    };

    // A file done by its worker, waiting for the files before it.
    struct Finished {
        FileResult result;
        Naming naming;
        bool keptEarly = false;
        bool named = false;          // its name is remembered among those still to be given (pendingRoots_)
        ConversionResult converted;  // for a conversion: what the engine said, the file under its temporary name
    };

    static std::string CandidateName(TargetNamer& namer, const Naming& naming);
    static void TakeName(TargetNamer& namer, const Naming& naming, const std::string& name);
    std::string RootKey(const Naming& naming) const;
    bool KeptBeforeOpening(const Naming& naming);
    PlannedFile Look(std::string source);
    std::optional<std::pair<std::size_t, PlannedFile>> Take();
    Finished ConvertOne(std::size_t index, PlannedFile file, JpegConverter& converter);
    void Deliver(Finished finished);
    void GiveName(Finished& finished);

    BatchRequest request_;
    BatchObserver& observer_;
    ConvertStep convert_;
    MemoryBudget memory_;  // shared by the workers' converters
    unsigned workers_ = 1;
    std::size_t recentFolders_ = 0;  // output folders kept open between files (OutputPlacement)
    std::atomic<bool> cancelled_{false};

    bool planned_ = false;
    std::vector<PlannedFile> plan_;  // the listed sources, looked at ahead
    // What is remembered of every file: for a fed list of any length this is what grows, so it is
    // kept to what a later file may need. The identity of each accepted source (any of them may be
    // listed again, and none may be replaced by an output); the outputs of a fed list only where a
    // later name can be read as that output's (its path holds ".bmp"); names given only where
    // another file may take the same one.
    FileIdentities sourceIdentities_;
    FileIdentities writtenIdentities_;
    std::size_t existingTargets_ = 0;
    std::optional<TargetNamer> namer_;
    std::optional<FolderNumbering> folderNumbering_;
    std::optional<OutputPlacement> placement_;  // the destination, held from Plan on

    // Taking the next file, in list order.
    std::mutex intakeMutex_;
    std::size_t nextToTake_ = 0;
    bool listEnded_ = false;
    std::size_t inFlightLimit_ = 1;

    std::mutex deliveryMutex_;
    std::condition_variable delivered_;
    std::deque<std::optional<Finished>> finished_;  // from nextToDeliver_ on, waiting for the files before them
    std::size_t nextToDeliver_ = 0;
    // For each family of names ("NAME.jpg", "NAME (2).jpg", ...), how many files that may take one
    // were taken and not yet handed on: a file's name is settled before it is converted only when
    // none of them is in flight before it.
    std::unordered_map<std::string, std::size_t> pendingRoots_;
    BatchSummary summary_;
};
