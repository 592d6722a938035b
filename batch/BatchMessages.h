// The batch's own texts, shared by both front ends: the refusals of a request, of a source and of
// a destination, the notes on a file that did not simply land under its own name, the one text of
// each file's outcome, and the counts of a batch.
#pragma once

#include "batch/FileResult.h"

#include <cstddef>
#include <string>
#include <vector>

struct BatchSummary;

// A request with nothing to convert, or with no destination.
inline constexpr const char* kMessageNoFiles = "変換するﾌｧｲﾙを指定して下さい。";
inline constexpr const char* kMessageNoDestination = "保存先を指定して下さい。";

// A source refused by the acceptance check (batch/SourceCheck). A missing file says the processing
// stops only where it does (the intake of names that ends with it); where the rest goes on (a
// batch, further names), it says so.
inline constexpr const char* kMessageFileMissing = "ﾌｧｲﾙが存在しません。処理を中断します。";
inline constexpr const char* kMessageFileMissingPassedOver = "ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。";
inline constexpr const char* kMessageOnlyBitmaps = "Bmp形式しか、サポートしていません。";

// A destination that is not ready (batch/DestinationCheck); %s is the folder as given.
inline constexpr const char* kMessageDestinationMissing = "保存先のﾌｫﾙﾀﾞ %s がありません。";
inline constexpr const char* kMessageDestinationNotFolder = "保存先 %s はﾌｫﾙﾀﾞではありません。";
inline constexpr const char* kMessageDestinationNotWritable = "保存先のﾌｫﾙﾀﾞ %s に書き込めません。";
inline constexpr const char* kMessageDestinationNotCreated = "保存先のﾌｫﾙﾀﾞ %s を作成できません。";

// A file written with black where the source's pixel data ended early.
inline constexpr const char* kMessageIncomplete =
    "ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。";

// A file written under a numbered name because a file earlier in the list was written under its
// own; %s is the name it was written under.
inline constexpr const char* kMessageRenamed = "同じ名前のﾌｧｲﾙが先にあるため、%s に保存しました。";

// A file written over one that was in the folder; %s is its name.
inline constexpr const char* kMessageReplaced = "保存先にあった %s を上書きしました。";

// A file not converted because its name was taken in the folder and the user chose to keep such
// files.
inline constexpr const char* kMessageSkipped = "保存先に同じ名前のﾌｧｲﾙがあるため、変換しませんでした。";

// A file listed again (by the same or another name): converted once, for its first entry.
inline constexpr const char* kMessageRepeat = "同じﾌｧｲﾙが一覧の先にあるため、変換しませんでした。";

// Whether a file written over one that was there gets a note. The window names every such file;
// the command line replaces files unless told to keep them (-n), and says nothing of it, so
// that a rerun of a large batch does not print a line per file.
enum class ReplacedFiles { Named, Unnamed };

// What a front end shows beside the file's name: empty when the file was simply converted under
// its own name, otherwise the notes or the message, in one text.
std::string OutcomeText(const FileResult& result, ReplacedFiles replaced = ReplacedFiles::Named);

// One count under a batch's headline: what was counted and how many ("変換" 120 "個").
struct BatchCount {
    const char* what;
    std::size_t number;
};
inline constexpr const char* kCountUnit = "個";

// The counts under a batch's headline, in this order: converted, renamed, skipped, overwritten,
// failed (and the repeats, when there were any).
std::vector<BatchCount> BatchCounts(const BatchSummary& summary);
