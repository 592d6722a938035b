// The texts of the conversion's errors, exactly as the program shows them.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kMessageCannotOpen = "ﾌｧｲﾙ %s は開けません";
inline constexpr const char* kMessageStreamRead = "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
inline constexpr const char* kMessageInvalidBitmap = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";
inline constexpr const char* kMessageCannotCreate = "ﾌｧｲﾙ %s を作成できません";
// The target would replace the very bitmap it is made from (a ".jpg" source, an output folder
// that is the source's folder under another name).
inline constexpr const char* kMessageSameAsSource = "ﾌｧｲﾙ %s は変換元と同じです";
inline constexpr const char* kMessageCannotWrite = "ﾌｧｲﾙ %s に書き込めません";
inline constexpr const char* kMessageJpegError = "JPEG ｴﾗｰ #%d";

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
