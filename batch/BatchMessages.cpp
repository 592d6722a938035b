// The one text of each outcome and the counts of a batch.
#include "batch/BatchMessages.h"

#include "batch/ConversionBatch.h"
#include "platform/PathText.h"
#include "platform/files/Paths.h"

std::string OutcomeText(const FileResult& result, ReplacedFiles replaced, Language language) {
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
        if (result.renamed)
            add(WithPath(kTextRenamed.In(language), ExtractFileName(result.target)));
        if (result.replaced && replaced == ReplacedFiles::Named)
            add(WithPath(kTextReplaced.In(language), ExtractFileName(result.target)));
        return notes;
    }
    case FileStatus::Skipped: return WithPath(kTextSkipped.In(language), ExtractFileName(result.target));
    case FileStatus::Repeat: return kTextRepeat.In(language);
    case FileStatus::Refused:
    case FileStatus::Failed: break;
    }
    return result.message.In(language);
}

std::vector<BatchCount> BatchCounts(const BatchSummary& summary) {
    std::vector<BatchCount> counts = {{kCountConverted, summary.converted},
                                      {kCountRenamed, summary.renamed},
                                      {kCountSkipped, summary.skipped},
                                      {kCountReplaced, summary.replaced},
                                      {kCountFailed, summary.refused + summary.failed}};
    if (summary.repeats > 0)
        counts.push_back({kCountRepeats, summary.repeats});
    return counts;
}
