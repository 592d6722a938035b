// The shared texts in the user's language: an engine's message with its value, the notes of an
// outcome.
#include "batch/BatchMessages.h"

#include "batch/ConversionBatch.h"
#include "convert/ConvertMessages.h"
#include "platform/PathText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A value that holds pieces of the other texts, so that a text found by a part of its value
// would show.
const std::string kTrickyPath = "out/ を作成できません。 は開けません/保存先のﾌｫﾙﾀﾞ %s/100%/a.jpg";

// Pairs each text with a value of the kind it takes: a path, a file name, a number, a size, or an
// empty string where the sentence stands alone. A text added to the table needs a value that suits
// its placeholder.
TEST(BatchMessages, EveryEngineMessageIsSaidInEnglishWithItsValue) {
    struct Case {
        const Text& text;
        std::string value;
    } cases[] = {
        {kTextNoFiles, ""},
        {kTextNoDestination, ""},
        {kTextFileMissing, ""},
        {kTextFileMissingPassedOver, ""},
        {kTextOnlyBitmaps, ""},
        {kTextDestinationMissing, kTrickyPath},
        {kTextDestinationNotFolder, kTrickyPath},
        {kTextDestinationNotWritable, kTrickyPath},
        {kTextDestinationNotCreated, kTrickyPath},
        {kTextIncomplete, ""},
        {kTextRenamed, "a (2).jpg"},
        {kTextReplaced, "a.jpg"},
        {kTextSkipped, "a.jpg"},
        {kTextRepeat, ""},
        {kTextCannotOpen, kTrickyPath},
        {kTextStreamRead, ""},
        {kTextInvalidBitmap, ""},
        {kTextCannotCreate, kTrickyPath},
        {kTextSameAsSource, kTrickyPath},
        {kTextCannotWrite, kTrickyPath},
        {kTextJpegError, "42"},
        {kTextOutOfMemory, ""},
        {kTextBeyondMemoryBudget, "64 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.english);
        // The placeholder is looked up in the Japanese text only and then used for both languages,
        // so the two versions of a text must carry the same one. Texts without "%d" fall back to
        // "%s", including those that have no value.
        const std::string placeholder = std::string(c.text.japanese).find("%d") != std::string::npos ? "%d" : "%s";
        const Message message(c.text, c.value);
        // One Message object is asked for both languages, so it must still be able to give either
        // text after it was made.
        EXPECT_EQ(message.In(Language::English), WithValue(c.text.english, placeholder, c.value));
        EXPECT_EQ(message.In(Language::Japanese), WithValue(c.text.japanese, placeholder, c.value));
    }
}

TEST(BatchMessages, OutcomeNotesAreSentencesOfTheLanguage) {
    FileResult cut;
    cut.status = FileStatus::ConvertedIncomplete;
    cut.renamed = true;
    cut.replaced = true;
    // The notes name only the last part of this path: "/out/a (2).jpg" appears in them as "a
    // (2).jpg".
    cut.target = "/out/a (2).jpg";
    // Without further arguments the notes come in Japanese and include the overwritten file. Their
    // order is fixed: cut short, renamed, replaced.
    EXPECT_EQ(OutcomeText(cut),
              "ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。"
              "同じ名前のﾌｧｲﾙが先にあるため、a (2).jpg に保存しました。保存先にあった a (2).jpg を上書きしました。");
    // Unnamed drops the sentence about the overwritten file although replaced is still true.
    // English sentences are joined by a blank, Japanese ones by nothing.
    EXPECT_EQ(OutcomeText(cut, ReplacedFiles::Unnamed, Language::English),
              "The bitmap's data ends early; the missing part was filled with black. "
              "Saved as a (2).jpg, since a file of the same name came first.");
    // A profile left out is a note of its own; one carried is named only when every note is asked for.
    cut.profile = ProfileNote::NotIcc;
    // With both flags cleared, the status still gives the first sentence and the profile note
    // follows it directly.
    cut.renamed = cut.replaced = false;
    EXPECT_EQ(OutcomeText(cut),
              "ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。"
              "ｶﾗｰﾌﾟﾛﾌｧｲﾙとされた部分が ICC ﾌﾟﾛﾌｧｲﾙではないため、埋め込みませんでした。");
    FileResult carried;
    carried.status = FileStatus::Converted;
    carried.profile = ProfileNote::Carried;
    // A plain success has nothing to report, so the text is empty and the carried profile stays
    // unmentioned by default.
    EXPECT_EQ(OutcomeText(carried), "");
    EXPECT_EQ(OutcomeText(carried, ReplacedFiles::Unnamed, Language::English, ProfileNotes::Every),
              "The bitmap's colour profile was carried into the JPEG.");
    FileResult failed;
    failed.status = FileStatus::Failed;
    failed.message = Message(kTextCannotWrite, "/out/a.jpg");
    // For a failure the text is the message itself, here with the full path rather than the bare
    // file name.
    EXPECT_EQ(OutcomeText(failed, ReplacedFiles::Unnamed, Language::English), "Cannot write to the file /out/a.jpg");
}

}  // namespace

// Each file in one row: the rows add up to the files listed, whatever became of them, and a row
// with nothing in it is not shown.
TEST(BatchMessages, CountsPutEachFileInOneRow) {
    struct Case {
        const char* shape;
        BatchSummary summary;
        std::vector<std::pair<std::string, std::size_t>> rows;
    };
    // The counts for renamed, replaced and both are parts of converted, and a file in both is
    // counted in the other two as well.
    auto summary = [](std::size_t converted, std::size_t renamed, std::size_t replaced, std::size_t both,
                      std::size_t skipped, std::size_t refused, std::size_t failed, std::size_t repeats,
                      std::size_t notStarted) {
        BatchSummary s;
        s.converted = converted;
        s.renamed = renamed;
        s.replaced = replaced;
        s.renamedAndReplaced = both;
        s.skipped = skipped;
        s.refused = refused;
        s.failed = failed;
        s.repeats = repeats;
        s.notStarted = notStarted;
        // Adding renamed or replaced here would count converted files twice.
        s.total = converted + skipped + refused + failed + repeats + notStarted;
        return s;
    };
    // In "renamed over a file", 10 are converted, 4 renamed, 3 replaced and 2 both. Files in both
    // go to the overwritten row, so renamed shows 4 - 2 = 2, replaced 3, and plain conversions 10
    // - 2 - 3 = 5. Refused and failed files share one row: 2 + 1 = 3 in the mixed case.
    const std::vector<Case> cases = {
        {"all new", summary(600, 0, 0, 0, 0, 0, 0, 0, 0), {{"変換", 600}}},
        {"half renamed", summary(600, 300, 0, 0, 0, 0, 0, 0, 0), {{"変換", 300}, {"名前を変えて保存", 300}}},
        {"all kept", summary(0, 0, 0, 0, 600, 0, 0, 0, 0), {{"ｽｷｯﾌﾟ", 600}}},
        {"renamed over a file",
         summary(10, 4, 3, 2, 0, 0, 0, 0, 0),
         {{"変換", 5}, {"名前を変えて保存", 2}, {"上書き", 3}}},
        {"mixed with failures",
         summary(7, 1, 2, 0, 3, 2, 1, 0, 0),
         {{"変換", 4}, {"名前を変えて保存", 1}, {"ｽｷｯﾌﾟ", 3}, {"上書き", 2}, {"失敗", 3}}},
        {"repeats", summary(3, 0, 0, 0, 0, 0, 0, 2, 0), {{"変換", 3}, {"重複", 2}}},
        {"cancelled", summary(2, 0, 0, 0, 0, 1, 0, 0, 5), {{"変換", 2}, {"失敗", 1}, {"未処理", 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        std::vector<std::pair<std::string, std::size_t>> rows;
        std::size_t sum = 0;
        for (const BatchCount& count : BatchCounts(c.summary)) {
            rows.emplace_back(count.what, count.number);
            sum += count.number;
        }
        // Comparing whole vectors also checks the order of the rows and that empty ones are left
        // out.
        EXPECT_EQ(rows, c.rows);
        // Ties the rows to the total worked out separately in the lambda, so an expected row that
        // loses or doubles a file fails too.
        EXPECT_EQ(sum, c.summary.total);
    }
}
