// The default error report of an exception that left an event handler.
#include "platform/qt/HandlerGuard.h"

#include "platform/Exceptions.h"
#include "platform/PlatformTexts.h"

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
    } catch (const Exception& error) {
        text = error.what();
    } catch (...) {
        // The standard library's errors, and anything else, must not reach the event loop either;
        // their own words are English, and the window speaks Japanese.
        text = kUnexpectedErrorMessage;
    }
    try {
        messages.ErrorReport(QString::fromUtf8(ErrorReportText(std::move(text))));
    } catch (...) {
        // A report that cannot be shown (no memory left for the box) has nowhere else to go
        // but the terminal the program was started from.
        std::fputs(kReportNotShownLine, stderr);
    }
}
