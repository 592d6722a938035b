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

std::string CountsText(const BatchSummary& summary) {
    // No-break spaces: a line of counts that wraps breaks between two counts, never inside one.
    const auto count = [](const char* what, std::size_t number) {
        return std::string(what) + "\u00a0" + std::to_string(number) + "\u00a0個";
    };
    // Two lines of their own: a message box wraps Japanese text between any two characters, which
    // would cut a count's word in half ("上書" | "き") on a box of the usual width.
    std::string text = count("変換", summary.converted) + "、" + count("名前を変えて保存", summary.renamed) + "、" +
                       count("ｽｷｯﾌﾟ", summary.skipped) + "、\n" + count("上書き", summary.replaced) + "、" +
                       count("失敗", summary.refused + summary.failed);
    if (summary.repeats > 0)
        text += "、" + count("重複", summary.repeats);
    return text;
}
