// The one text of each outcome and the counts of a batch.
#include "batch/BatchMessages.h"

#include "batch/ConversionBatch.h"
#include "convert/ConvertMessages.h"
#include "platform/files/Paths.h"

std::string OutcomeText(const FileResult& result, ReplacedFiles replaced) {
    switch (result.status) {
    case FileStatus::Converted:
    case FileStatus::ConvertedIncomplete: {
        std::string notes;
        if (result.status == FileStatus::ConvertedIncomplete)
            notes = kMessageIncomplete;
        if (result.renamed)
            notes += WithPath(kMessageRenamed, ExtractFileName(result.target));
        if (result.replaced && replaced == ReplacedFiles::Named)
            notes += WithPath(kMessageReplaced, ExtractFileName(result.target));
        return notes;
    }
    case FileStatus::Skipped: return kMessageSkipped;
    case FileStatus::Repeat: return kMessageRepeat;
    case FileStatus::Refused:
    case FileStatus::Failed: break;
    }
    return result.message;
}

std::vector<BatchCount> BatchCounts(const BatchSummary& summary) {
    std::vector<BatchCount> counts = {{"変換", summary.converted},
                                      {"名前を変えて保存", summary.renamed},
                                      {"ｽｷｯﾌﾟ", summary.skipped},
                                      {"上書き", summary.replaced},
                                      {"失敗", summary.refused + summary.failed}};
    if (summary.repeats > 0)
        counts.push_back({"重複", summary.repeats});
    return counts;
}
