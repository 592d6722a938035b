// Every event handler of the window runs inside RunHandler: an exception that leaves the handler
// ends it there and is shown in the default error report; none ever crosses Qt's event loop, and
// the window goes on.
#pragma once

#include "platform/qt/dialogs/MessageDialogs.h"

#include <exception>
#include <string>
#include <utility>

// The report's text: the message with a "." appended when its last byte sorts after '.' (so
// "...できません" gains one, "... ." and "...!" do not, and an empty message stays empty).
std::string ErrorReportText(std::string message);

// Shows the default error report for the exception being handled.
void ReportCurrentException(MessageDialogs& messages) noexcept;

template <class Handler>
void RunHandler(MessageDialogs& messages, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportCurrentException(messages);
    }
}
