// The texts of the conversion's errors: the program's own in Japanese, with their English.
#pragma once

#include "platform/Language.h"
#include "platform/PathText.h"
#include "platform/files/SourceOpening.h"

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
// What a JPEG error a user can meet means, after it.
inline constexpr Text kTextJpegTooBig{"画像が大きすぎます。JPEG は一辺 65500 ﾋﾟｸｾﾙまでです",
                                      "the picture is too large for JPEG, which allows at most 65500 pixels a side"};
// The memory for a file's working buffers could not be had: that file fails, the others go on.
inline constexpr Text kTextOutOfMemory{"ﾒﾓﾘが足りません", "Out of memory"};
// A picture whose working memory (the size its header claims) exceeds all that the run's
// conversions may hold together: it could never be converted, so it fails rather than waits.
inline constexpr Text kTextBeyondMemoryBudget{"画像が大きすぎて変換に使えるﾒﾓﾘ (%s) に収まりません",
                                              "Not enough memory within the run's budget (%s) for this picture"};

// A source that is no regular file, refused for what it is before it is ever opened (opening a
// pipe releases whoever waits to write into it, opening a device may act on the device). The
// front ends show the source's name with it.
inline constexpr Text kTextSourceIsFolder{"ﾌｫﾙﾀﾞです。ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙではありません。",
                                          "This is a folder, not a bitmap file."};
inline constexpr Text kTextSourceIsPipe{"名前付きﾊﾟｲﾌﾟ(FIFO)です。ﾌｧｲﾙではないので開きません。",
                                        "This is a named pipe (FIFO), not a file; it is not opened."};
inline constexpr Text kTextSourceIsDevice{"ﾃﾞﾊﾞｲｽです。ﾌｧｲﾙではないので開きません。",
                                          "This is a device, not a file; it is not opened."};
inline constexpr Text kTextSourceIsSpecial{"通常のﾌｧｲﾙではないので開きません。",
                                           "This is not a regular file; it is not opened."};
// A source of a tree (--keep-tree) whose name, or a folder on its way from the tree's root, is a
// symbolic link: whoever may write in the tree could lead it to anyone's file.
inline constexpr Text kTextSourceThroughLink{
    "ﾂﾘｰの中のｼﾝﾎﾞﾘｯｸﾘﾝｸを通ります。--keep-tree ではﾘﾝｸをたどらないので変換しません。",
    "Reached through a symbolic link inside the tree; --keep-tree follows no links, so it is not converted."};

// The refusal of a source that is not a regular file, by what it is; none for a file or a
// missing one.
inline Message SourceKindRefusal(SourceKind kind) {
    switch (kind) {
    case SourceKind::Folder: return kTextSourceIsFolder;
    case SourceKind::Pipe: return kTextSourceIsPipe;
    case SourceKind::Device: return kTextSourceIsDevice;
    case SourceKind::Special: return kTextSourceIsSpecial;
    case SourceKind::Link: return kTextSourceThroughLink;
    case SourceKind::File:
    case SourceKind::Missing: break;
    }
    return {};
}
