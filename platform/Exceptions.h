// The program's errors: exceptions that carry the text the user sees (UTF-8), nothing else.
#pragma once

#include <stdexcept>
#include <string>

// Base of every error the program raises on purpose; what() is the user-visible message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A source file that cannot be opened ("ﾌｧｲﾙ %s は開けません").
class EFOpenError : public Exception {
    using Exception::Exception;
};
// A file that ends inside a header, the masks or the colour table ("ｽﾄﾘｰﾑからの読み込みｴﾗｰ").
class EReadError : public Exception {
    using Exception::Exception;
};
// A write that could not be completed (settings file, output file).
class EWriteError : public Exception {
    using Exception::Exception;
};
// A target file that cannot be created ("ﾌｧｲﾙ %s を作成できません").
class EFCreateError : public Exception {
    using Exception::Exception;
};
// Bytes that are no bitmap the reader can turn into a picture ("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です").
class EInvalidGraphic : public Exception {
    using Exception::Exception;
};
