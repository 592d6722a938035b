// The texts of the conversion's errors: the program's own in Japanese, with their English.
#pragma once

#include "platform/Language.h"

// Each text in both languages, and the Japanese one under the name the window uses. The engine
// hands a text on with its value (a Message, platform/PathText.h); the window shows the Japanese,
// pictovert-cli its user's language.
inline constexpr Text kTextCannotOpen{"ﾌｧｲﾙ %s は開けません", "Cannot open the file %s"};
inline constexpr const char* kMessageCannotOpen = kTextCannotOpen.japanese;
inline constexpr Text kTextStreamRead{"ｽﾄﾘｰﾑからの読み込みｴﾗｰ", "Error reading from the stream"};
inline constexpr const char* kMessageStreamRead = kTextStreamRead.japanese;
// A file shorter than the file header and the smallest bitmap header together (an empty one, a
// download cut off at once): no bitmap at all, which a read error would not say.
inline constexpr Text kTextTooShortForBitmap{
    "ﾌｧｲﾙが短すぎます。ﾋﾞｯﾄﾏｯﾌﾟのﾍｯﾀﾞｰが入っていません。",
    "The file is too short to be a bitmap: it does not hold a bitmap's headers."};
inline constexpr const char* kMessageTooShortForBitmap = kTextTooShortForBitmap.japanese;
inline constexpr Text kTextInvalidBitmap{"ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です", "The bitmap image is not valid"};
inline constexpr const char* kMessageInvalidBitmap = kTextInvalidBitmap.japanese;
inline constexpr Text kTextCannotCreate{"ﾌｧｲﾙ %s を作成できません", "Cannot create the file %s"};
inline constexpr const char* kMessageCannotCreate = kTextCannotCreate.japanese;
// The target would replace the very bitmap it is made from (a ".jpg" source, an output folder
// that is the source's folder under another name).
inline constexpr Text kTextSameAsSource{"ﾌｧｲﾙ %s は変換元と同じです", "The file %s is the source itself"};
inline constexpr const char* kMessageSameAsSource = kTextSameAsSource.japanese;
inline constexpr Text kTextCannotWrite{"ﾌｧｲﾙ %s に書き込めません", "Cannot write to the file %s"};
inline constexpr const char* kMessageCannotWrite = kTextCannotWrite.japanese;
inline constexpr Text kTextJpegError{"JPEG ｴﾗｰ #%d", "JPEG error #%d"};
inline constexpr const char* kMessageJpegError = kTextJpegError.japanese;
// The memory for a file's working buffers could not be had: that file fails, the others go on.
inline constexpr Text kTextOutOfMemory{"ﾒﾓﾘが足りません", "Out of memory"};
// A picture whose working memory (the size its header claims) exceeds all that the run's
// conversions may hold together: it could never be converted, so it fails rather than waits.
inline constexpr Text kTextBeyondMemoryBudget{"画像が大きすぎて変換に使えるﾒﾓﾘ (%s) に収まりません",
                                              "Not enough memory within the run's budget (%s) for this picture"};
