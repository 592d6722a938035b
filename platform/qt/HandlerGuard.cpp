// The default error report of an exception that left an event handler.
#include "platform/qt/HandlerGuard.h"

#include <QString>

#include <cstdio>

std::string ErrorReportText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

void ReportCurrentException(MessageDialogs& messages) noexcept {
    std::string text;
    try {
        throw;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
        // Only the program's own errors and the standard library's are ever thrown; anything
        // else still must not reach the event loop.
        text = "Unknown error";
    }
    try {
        messages.ErrorReport(QString::fromUtf8(ErrorReportText(std::move(text))));
    } catch (...) {
        // A report that cannot be shown (no memory left for the box) has nowhere else to go
        // but the terminal the program was started from.
        std::fputs("pictovert: an error could not be reported\n", stderr);
    }
}
