// The one text of each outcome and the counts of a batch.
#include "batch/BatchMessages.h"

#include "batch/ConversionBatch.h"
#include "convert/ConvertMessages.h"
#include "platform/files/Paths.h"

#include <optional>
#include <string_view>

namespace {

// Every text an engine's message can be made of: the ones above in BatchMessages.h and the
// conversion's own.
constexpr const Text* kEngineTexts[] = {
    &kTextNoFiles,
    &kTextNoDestination,
    &kTextFileMissing,
    &kTextFileMissingPassedOver,
    &kTextOnlyBitmaps,
    &kTextDestinationMissing,
    &kTextDestinationNotFolder,
    &kTextDestinationNotWritable,
    &kTextDestinationNotCreated,
    &kTextIncomplete,
    &kTextRenamed,
    &kTextReplaced,
    &kTextSkipped,
    &kTextRepeat,
    &kTextCannotOpen,
    &kTextStreamRead,
    &kTextInvalidBitmap,
    &kTextCannotCreate,
    &kTextSameAsSource,
    &kTextCannotWrite,
    &kTextJpegError,
};

// The value `message` holds where `format` has its placeholder, when `message` is `format` with
// one filled in; a text without a placeholder matches itself only.
std::optional<std::string> FilledIn(std::string_view format, std::string_view message) {
    const std::size_t at = format.find('%');
    if (at == std::string_view::npos)
        return format == message ? std::optional<std::string>(std::string()) : std::nullopt;
    const std::string_view before = format.substr(0, at), after = format.substr(at + 2);
    if (message.size() < before.size() + after.size() || !message.starts_with(before) || !message.ends_with(after))
        return std::nullopt;
    std::string value(message.substr(before.size(), message.size() - before.size() - after.size()));
    if (format[at + 1] == 'd' && (value.empty() || value.find_first_not_of("-0123456789") != std::string::npos))
        return std::nullopt;
    return value;
}

}  // namespace

std::string MessageIn(Language language, const std::string& message) {
    if (language == Language::Japanese)
        return message;
    // No two texts share both what comes before their placeholder and what comes after it, so a
    // message matches one text only, whatever its value holds.
    for (const Text* text : kEngineTexts) {
        if (auto value = FilledIn(text->japanese, message)) {
            const std::string english = text->english;
            const std::size_t at = english.find('%');
            return at == std::string::npos ? english : WithValue(english, english.substr(at, 2), *value);
        }
    }
    return message;
}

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
        if (result.renamed)
            add(WithPath(kTextRenamed.In(language), ExtractFileName(result.target)));
        if (result.replaced && replaced == ReplacedFiles::Named)
            add(WithPath(kTextReplaced.In(language), ExtractFileName(result.target)));
        return notes;
    }
    case FileStatus::Skipped: return kTextSkipped.In(language);
    case FileStatus::Repeat: return kTextRepeat.In(language);
    case FileStatus::Refused:
    case FileStatus::Failed: break;
    }
    return MessageIn(language, result.message);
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
