// The one text of each outcome and the counts of a batch.
#include "batch/BatchMessages.h"

#include "batch/ConversionBatch.h"
#include "platform/PathText.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <iterator>

namespace {

// A null return means there is nothing to say: ProfileNote::None gives it, and so does a value
// that matches no case. The other results point at constants that live as long as the program.
const Text* ProfileText(ProfileNote note) {
    switch (note) {
    case ProfileNote::None: return nullptr;
    case ProfileNote::Carried: return &kTextProfileCarried;
    case ProfileNote::Built: return &kTextProfileBuilt;
    case ProfileNote::Stripped: return &kTextProfileStripped;
    case ProfileNote::CutShort: return &kTextProfileCutShort;
    case ProfileNote::Outside: return &kTextProfileOutside;
    case ProfileNote::TooLarge: return &kTextProfileTooLarge;
    case ProfileNote::NotIcc: return &kTextProfileNotIcc;
    case ProfileNote::Linked: return &kTextProfileLinked;
    case ProfileNote::Unusable: return &kTextProfileUnusable;
    }
    return nullptr;
}

}  // namespace

// The status picks the source of the text. A written file collects its notes in a fixed order, a
// skipped or repeated one has a single fixed sentence, and a refused or failed one leaves the
// switch and returns the message it carries.
std::string OutcomeText(const FileResult& result, ReplacedFiles replaced, Language language, ProfileNotes profiles) {
    switch (result.status) {
    case FileStatus::Converted:
    case FileStatus::ConvertedIncomplete: {
        // Japanese sentences follow each other as they are; English ones with a space between.
        std::string notes;
        const auto add = [&](const std::string& note) {
            if (!notes.empty() && language == Language::English)
                notes += ' ';
            notes += note;
        };
        if (result.status == FileStatus::ConvertedIncomplete)
            add(kTextIncomplete.In(language));
        if (result.dateNotHeld)
            add(kTextDateNotHeld.In(language));
        // The null test comes first, so a file without a profile note adds nothing whichever
        // ProfileNotes is asked for.
        if (const Text* profile = ProfileText(result.profile);
            profile && (profiles == ProfileNotes::Every || ProfileLeftOut(result.profile)))
            add(profile->In(language));
        if (result.renamed)
            add(WithPath(kTextRenamed.In(language), ExtractFileName(result.target)));
        // A file can be both renamed and replaced; it then gets both notes, each with the same
        // final name.
        if (result.replaced && replaced == ReplacedFiles::Named)
            add(WithPath(kTextReplaced.In(language), ExtractFileName(result.target)));
        return notes;
    }
    // For a skipped file the target is the kept file's path, set when the batch settled the name.
    case FileStatus::Skipped: return WithPath(kTextSkipped.In(language), ExtractFileName(result.target));
    case FileStatus::Repeat: return kTextRepeat.In(language);
    case FileStatus::Refused:
    case FileStatus::Failed: break;
    }
    return result.message.In(language);
}

std::vector<BatchCount> BatchCounts(const BatchSummary& summary) {
    // A file written over another under a numbered name counts as a replacement: that a file
    // the user had is gone matters more than the name the new one got.
    const std::size_t renamed = summary.renamed - summary.renamedAndReplaced;
    // summary.converted includes renamed and replaced files, so both are taken out. With 10
    // converted, 3 renamed, 4 replaced and 1 of them both, renamed is 2 and the first count is 10
    // - 2 - 4 = 4.
    const std::vector<BatchCount> all = {{kCountConverted, summary.converted - renamed - summary.replaced},
                                         {kCountRenamed, renamed},
                                         {kCountSkipped, summary.skipped},
                                         {kCountReplaced, summary.replaced},
                                         {kCountFailed, summary.refused + summary.failed},
                                         {kCountRepeats, summary.repeats},
                                         {kCountNotStarted, summary.notStarted}};
    std::vector<BatchCount> counts;
    // The order above survives the filter, and a batch with no files gives an empty list.
    std::copy_if(all.begin(), all.end(), std::back_inserter(counts),
                 [](const BatchCount& count) { return count.number > 0; });
    return counts;
}
