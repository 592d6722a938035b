// The batch's own texts, shared by both front ends: the refusals of a request, of a source and of
// a destination, the notes on a file that did not simply land under its own name, the one text of
// each file's outcome, and the counts of a batch.
//
// Each text is written in both languages side by side (kText...), and its Japanese is also named
// kMessage..., the name the window uses: the window speaks Japanese, always; pictovert-cli speaks
// its user's language. A file's message travels as the text itself with its value (a Message), so
// each front end says it in its own language.
#pragma once

#include "batch/FileResult.h"
#include "platform/Language.h"

#include <cstddef>
#include <string>
#include <vector>

struct BatchSummary;

// A request with nothing to convert, or with no destination.
inline constexpr Text kTextNoFiles{"変換するﾌｧｲﾙを指定して下さい。", "Name the files to convert."};
inline constexpr const char* kMessageNoFiles = kTextNoFiles.japanese;
inline constexpr Text kTextNoDestination{"保存先を指定して下さい。", "Name the destination folder."};
inline constexpr const char* kMessageNoDestination = kTextNoDestination.japanese;

// A source refused by the acceptance check (batch/SourceCheck). A missing file says the processing
// stops only where it does (the intake of names that ends with it); where the rest goes on (a
// batch, further names), it says so.
inline constexpr Text kTextFileMissing{"ﾌｧｲﾙが存在しません。処理を中断します。",
                                       "The file does not exist. Processing stops."};
inline constexpr const char* kMessageFileMissing = kTextFileMissing.japanese;
// A file of a batch that is not there when the batch reaches it: the batch goes on with the others.
inline constexpr Text kTextFileMissingPassedOver{"ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。",
                                                 "The file does not exist; it is passed over and the others go on."};
inline constexpr const char* kMessageFileMissingPassedOver = kTextFileMissingPassedOver.japanese;
inline constexpr Text kTextOnlyBitmaps{"Bmp形式しか、サポートしていません。", "Only the Bmp format is supported."};
inline constexpr const char* kMessageOnlyBitmaps = kTextOnlyBitmaps.japanese;

// A folder given to the list (dropped, on the command line) that holds no bitmaps, nor has any in
// its subfolders.
inline constexpr Text kTextNoBitmapsInFolder{"ﾌｫﾙﾀﾞにBmpﾌｧｲﾙがありません。", "The folder holds no Bmp files."};
inline constexpr const char* kMessageNoBitmapsInFolder = kTextNoBitmapsInFolder.japanese;

// A destination that is not ready (batch/DestinationCheck); %s is the folder as given.
inline constexpr Text kTextDestinationMissing{"保存先のﾌｫﾙﾀﾞ %s がありません。",
                                              "The destination folder %s does not exist."};
inline constexpr const char* kMessageDestinationMissing = kTextDestinationMissing.japanese;
inline constexpr Text kTextDestinationNotFolder{"保存先 %s はﾌｫﾙﾀﾞではありません。",
                                                "The destination %s is not a folder."};
inline constexpr const char* kMessageDestinationNotFolder = kTextDestinationNotFolder.japanese;
inline constexpr Text kTextDestinationNotWritable{"保存先のﾌｫﾙﾀﾞ %s に書き込めません。",
                                                  "The destination folder %s cannot be written to."};
inline constexpr const char* kMessageDestinationNotWritable = kTextDestinationNotWritable.japanese;
inline constexpr Text kTextDestinationNotCreated{"保存先のﾌｫﾙﾀﾞ %s を作成できません。",
                                                 "The destination folder %s cannot be created."};
inline constexpr const char* kMessageDestinationNotCreated = kTextDestinationNotCreated.japanese;

// A file written with black where the source's pixel data ended early.
inline constexpr Text kTextIncomplete{"ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。",
                                      "The bitmap's data ends early; the missing part was filled with black."};
inline constexpr const char* kMessageIncomplete = kTextIncomplete.japanese;

// With the dates kept, a source's modification time that the destination's file system cannot hold
// (FAT and exFAT hold 1980 to 2107): the file has the nearest it can hold.
inline constexpr Text kTextDateNotHeld{"保存先には元の日付を保存できないため、保存できる一番近い日付にしました。",
                                       "The destination cannot hold the source's date; the file has the nearest date "
                                       "it can hold."};
// What became of a bitmap's colour profile. Left out for a fault of the bitmap (the picture is
// converted all the same), said beside the file by both front ends:
inline constexpr Text kTextProfileCutShort{"ｶﾗｰﾌﾟﾛﾌｧｲﾙの途中でﾌｧｲﾙが終わっているため、ﾌﾟﾛﾌｧｲﾙは埋め込みませんでした。",
                                           "The colour profile was left out: the file ends inside it."};
inline constexpr Text kTextProfileOutside{"ｶﾗｰﾌﾟﾛﾌｧｲﾙの位置がﾌｧｲﾙの外を指しているため、ﾌﾟﾛﾌｧｲﾙは埋め込みませんでした。",
                                          "The colour profile was left out: its place lies outside the file."};
inline constexpr Text kTextProfileTooLarge{"ｶﾗｰﾌﾟﾛﾌｧｲﾙが 4 MiB を超えるため、埋め込みませんでした。",
                                           "The colour profile was left out: it claims more than 4 MiB."};
inline constexpr Text kTextProfileNotIcc{"ｶﾗｰﾌﾟﾛﾌｧｲﾙとされた部分が ICC ﾌﾟﾛﾌｧｲﾙではないため、埋め込みませんでした。",
                                         "The colour profile was left out: it is not an ICC profile."};
inline constexpr Text kTextProfileLinked{
    "ｶﾗｰﾌﾟﾛﾌｧｲﾙは別のﾌｧｲﾙにあるとされていますが、そのﾌｧｲﾙは開かず、ﾌﾟﾛﾌｧｲﾙは埋め込みませんでした。",
    "The colour profile was left out: the bitmap names another file for it, which is never opened."};
inline constexpr Text kTextProfileUnusable{
    "ﾍｯﾀﾞｰの色の定義が色空間になっていないため、ｶﾗｰﾌﾟﾛﾌｧｲﾙは埋め込みませんでした。",
    "The colour profile was left out: the calibrated colours in the header describe no colour space."};
// ... and the rest, which pictovert-cli says when asked to tell everything (--verbose).
inline constexpr Text kTextProfileCarried{"ﾋﾞｯﾄﾏｯﾌﾟのｶﾗｰﾌﾟﾛﾌｧｲﾙを JPEG に埋め込みました。",
                                          "The bitmap's colour profile was carried into the JPEG."};
inline constexpr Text kTextProfileBuilt{
    "ﾍｯﾀﾞｰの色の定義からｶﾗｰﾌﾟﾛﾌｧｲﾙを作り、JPEG に埋め込みました。",
    "A colour profile made from the calibrated colours in the header was embedded in the JPEG."};
inline constexpr Text kTextProfileStripped{"指定により、ｶﾗｰﾌﾟﾛﾌｧｲﾙは埋め込みませんでした。",
                                           "The colour profile was left out, as asked."};

// A file written under a numbered name because a file earlier in the list was written under its
// own; %s is the name it was written under.
inline constexpr Text kTextRenamed{"同じ名前のﾌｧｲﾙが先にあるため、%s に保存しました。",
                                   "Saved as %s, since a file of the same name came first."};
inline constexpr const char* kMessageRenamed = kTextRenamed.japanese;

// A file written over one that was in the folder; %s is its name.
inline constexpr Text kTextReplaced{"保存先にあった %s を上書きしました。",
                                    "Replaced %s, which was in the destination."};
inline constexpr const char* kMessageReplaced = kTextReplaced.japanese;

// A file not converted because its name was taken in the folder and the user chose to keep such
// files; %s is the name of the file kept, as a renamed file's note names its new name.
inline constexpr Text kTextSkipped{"保存先に同じ名前のﾌｧｲﾙ %s があるため、変換しませんでした。",
                                   "Not converted: a file of the same name, %s, is in the destination."};
inline constexpr const char* kMessageSkipped = kTextSkipped.japanese;

// A file listed again (by the same or another name): converted once, for its first entry.
inline constexpr Text kTextRepeat{"同じﾌｧｲﾙが一覧の先にあるため、変換しませんでした。",
                                  "Not converted: the same file comes earlier in the list."};
inline constexpr const char* kMessageRepeat = kTextRepeat.japanese;

// Whether a file written over one that was there gets a note. The window names every such file;
// the command line replaces files unless told to keep them (-n), and says nothing of it, so
// that a rerun of a large batch does not print a line per file.
enum class ReplacedFiles { Named, Unnamed };

// Which notes on a colour profile a file gets: those of a profile left out for a fault of the
// bitmap, or (pictovert-cli's --verbose) also that one was carried, built or stripped as asked.
enum class ProfileNotes { LeftOut, Every };

// What a front end shows beside the file's name: empty when the file was simply converted under
// its own name, otherwise the notes or the message, in one text, in `language`.
std::string OutcomeText(const FileResult& result, ReplacedFiles replaced = ReplacedFiles::Named,
                        Language language = Language::Japanese, ProfileNotes profiles = ProfileNotes::LeftOut);

// One count under a batch's headline: what was counted and how many ("変換" 120 "個"). The window
// alone shows them.
struct BatchCount {
    const char* what;
    std::size_t number;
};
inline constexpr const char* kCountConverted = "変換";
inline constexpr const char* kCountRenamed = "名前を変えて保存";
inline constexpr const char* kCountSkipped = "ｽｷｯﾌﾟ";
inline constexpr const char* kCountReplaced = "上書き";
inline constexpr const char* kCountFailed = "失敗";
inline constexpr const char* kCountRepeats = "重複";
inline constexpr const char* kCountNotStarted = "未処理";
inline constexpr const char* kCountUnit = "個";

// The counts under a batch's headline, in this order: converted under its own name, renamed,
// skipped, overwritten, failed, repeats, left after a cancel. Each file is in exactly one of them,
// so that they add up to the files listed; a count of none is left out.
std::vector<BatchCount> BatchCounts(const BatchSummary& summary);
