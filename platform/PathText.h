// A path (or a number) put into a text of a catalogue, and a catalogue's text kept together with
// that value until it is shown, so that each front end says it in its own language.
#pragma once

#include "platform/Language.h"

#include <string>
#include <string_view>

// `format` with its first `placeholder` ("%s", "%d") replaced by `value`, byte for byte (a path
// may hold '%' or invalid UTF-8).
std::string WithValue(const std::string& format, std::string_view placeholder, const std::string& value);

// `format` with its "%s" replaced by `path`.
std::string WithPath(const std::string& format, const std::string& path);

// The C library's words for the errno value `error` in `language` (as `strerror` gives them under
// that language's locale), whatever the process's own locale is.
std::string SystemReason(int error, Language language);

// `format` with its "%d" replaced by `code` in decimal.
std::string WithCode(const std::string& format, int code);

// One text of a catalogue with the value of its placeholder (a path, a library's code), as the
// engine and the batch hand a file's message on: it is put into words only where it is shown,
// in the language of whoever shows it, so no front end reads a message back to its text.
class Message {
public:
    Message() = default;  // no message
    Message(const Text& text, std::string value = {}) : text_(text), value_(std::move(value)) {}

    bool empty() const { return text_.japanese == nullptr; }
    // Whether this is `text` (with any value).
    bool Is(const Text& text) const;

    // The text in `language` with its value put in; "" for no message.
    std::string In(Language language) const;

    // The program's own wording, the Japanese, which the window shows.
    operator std::string() const { return In(Language::Japanese); }

    // This message followed by what it means (`note`, for a library's code) and by the system's
    // reason (`error`, an errno value; 0 for none), each in the language the message is shown in:
    // the program's text alone cannot tell a full disk from a read-only one.
    Message Noting(const Text& note) const;
    Message Because(int error) const;
    int reason() const { return reason_; }

    bool operator==(const Message& other) const {
        return Is(other.text_) && value_ == other.value_ && reason_ == other.reason_ &&
               (note_ == nullptr) == (other.note_ == nullptr) && (note_ == nullptr || Message(*note_).Is(*other.note_));
    }

private:
    Text text_{nullptr, nullptr};
    std::string value_;
    const Text* note_ = nullptr;  // a catalogue's text: it lives as long as the program
    int reason_ = 0;
};
