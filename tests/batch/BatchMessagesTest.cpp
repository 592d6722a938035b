// The shared texts in the user's language: an engine's message with its value, the notes of an
// outcome.
#include "batch/BatchMessages.h"

#include "convert/ConvertMessages.h"
#include "platform/PathText.h"

#include <gtest/gtest.h>

namespace {

// A value that holds pieces of the other texts, so that a text found by a part of its value
// would show.
const std::string kTrickyPath = "out/ を作成できません。 は開けません/保存先のﾌｫﾙﾀﾞ %s/100%/a.jpg";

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
        const std::string placeholder = std::string(c.text.japanese).find("%d") != std::string::npos ? "%d" : "%s";
        const Message message(c.text, c.value);
        EXPECT_EQ(message.In(Language::English), WithValue(c.text.english, placeholder, c.value));
        EXPECT_EQ(message.In(Language::Japanese), WithValue(c.text.japanese, placeholder, c.value));
    }
}

TEST(BatchMessages, OutcomeNotesAreSentencesOfTheLanguage) {
    FileResult cut;
    cut.status = FileStatus::ConvertedIncomplete;
    cut.renamed = true;
    cut.replaced = true;
    cut.target = "/out/a (2).jpg";
    EXPECT_EQ(OutcomeText(cut),
              "ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。"
              "同じ名前のﾌｧｲﾙが先にあるため、a (2).jpg に保存しました。保存先にあった a (2).jpg を上書きしました。");
    EXPECT_EQ(OutcomeText(cut, ReplacedFiles::Unnamed, Language::English),
              "The bitmap's data ends early; the missing part was filled with black. "
              "Saved as a (2).jpg, since a file of the same name came first.");
    // A profile left out is a note of its own; one carried is named only when every note is asked for.
    cut.profile = ProfileNote::NotIcc;
    cut.renamed = cut.replaced = false;
    EXPECT_EQ(OutcomeText(cut),
              "ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。"
              "ｶﾗｰﾌﾟﾛﾌｧｲﾙとされた部分が ICC ﾌﾟﾛﾌｧｲﾙではないため、埋め込みませんでした。");
    FileResult carried;
    carried.status = FileStatus::Converted;
    carried.profile = ProfileNote::Carried;
    EXPECT_EQ(OutcomeText(carried), "");
    EXPECT_EQ(OutcomeText(carried, ReplacedFiles::Unnamed, Language::English, ProfileNotes::Every),
              "The bitmap's colour profile was carried into the JPEG.");
    FileResult failed;
    failed.status = FileStatus::Failed;
    failed.message = Message(kTextCannotWrite, "/out/a.jpg");
    EXPECT_EQ(OutcomeText(failed, ReplacedFiles::Unnamed, Language::English), "Cannot write to the file /out/a.jpg");
}

}  // namespace
