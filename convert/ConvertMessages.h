// The texts of the conversion's errors: the program's own in Japanese, with their English.
#pragma once

#include "platform/Language.h"

#include <string>
#include <string_view>

// Each text in both languages, and the Japanese one under the name the window and the engine use.
// The window shows the Japanese texts; pictovert-cli says them in its user's language (its reading
// of a message back to its text is in batch/BatchMessages, which lists every text of this file).
inline constexpr Text kTextCannotOpen{"ﾌｧｲﾙ %s は開けません", "Cannot open the file %s"};
inline constexpr const char* kMessageCannotOpen = kTextCannotOpen.japanese;
inline constexpr Text kTextStreamRead{"ｽﾄﾘｰﾑからの読み込みｴﾗｰ", "Error reading from the stream"};
inline constexpr const char* kMessageStreamRead = kTextStreamRead.japanese;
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

// `format` with its first `placeholder` ("%s", "%d") replaced by `value`, byte for byte (a path
// may hold '%' or invalid UTF-8). Built by appending: GCC 12 warns falsely on string::replace here.
inline std::string WithValue(const std::string& format, std::string_view placeholder, const std::string& value) {
    const auto at = format.find(placeholder);
    if (at == std::string::npos)
        return format;
    std::string text;
    text.reserve(format.size() + value.size());
    text.append(format, 0, at).append(value).append(format, at + placeholder.size());
    return text;
}

// `format` with its "%s" replaced by `path`.
inline std::string WithPath(const std::string& format, const std::string& path) {
    return WithValue(format, "%s", path);
}

// `format` with its "%d" replaced by `code` in decimal.
inline std::string WithCode(const std::string& format, int code) {
    return WithValue(format, "%d", std::to_string(code));
}
