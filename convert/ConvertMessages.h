// The texts of the conversion's errors, exactly as the program shows them.
#pragma once

#include <string>

inline constexpr const char* kMessageCannotOpen = "ﾌｧｲﾙ %s は開けません";
inline constexpr const char* kMessageStreamRead = "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
inline constexpr const char* kMessageInvalidBitmap = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";
inline constexpr const char* kMessageCannotCreate = "ﾌｧｲﾙ %s を作成できません";
// The target would replace the very bitmap it is made from (a ".jpg" source, an output folder
// that is the source's folder under another name).
inline constexpr const char* kMessageSameAsSource = "ﾌｧｲﾙ %s は変換元と同じです";
inline constexpr const char* kMessageCannotWrite = "ﾌｧｲﾙ %s に書き込めません";
inline constexpr const char* kMessageJpegError = "JPEG ｴﾗｰ #%d";

// `format` with its "%s" replaced by `path`, byte for byte (a path may hold '%' or invalid UTF-8).
inline std::string WithPath(const std::string& format, const std::string& path) {
    std::string text = format;
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// `format` with its "%d" replaced by `code` in decimal.
inline std::string WithCode(const std::string& format, int code) {
    std::string text = format;
    const auto at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(code));
    return text;
}
