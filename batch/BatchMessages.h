// The batch's own texts, beside the conversion's and the acceptance check's.
#pragma once

// A file written with black where the source's pixel data ended early.
inline constexpr const char* kMessageIncomplete =
    "ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。";

// A file written under a numbered name because a file earlier in the list had its name; %s is the
// name it was written under.
inline constexpr const char* kMessageRenamed = "同じ名前のﾌｧｲﾙが先にあるため、%s に保存しました。";

// A file not converted because its target was already there and the user chose to keep such files.
inline constexpr const char* kMessageSkipped = "保存先に同じ名前のﾌｧｲﾙがあるため、変換しませんでした。";
