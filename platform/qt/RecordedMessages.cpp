// Messages recorded instead of shown.
#include "platform/qt/RecordedMessages.h"

// Appends each message to messages_ under the caption MessageCaption gives its kind, so nothing is
// shown and no call waits for a user.
void RecordedMessages::Error(const QString& text) { Record(MessageKind::Error, text, {}); }

void RecordedMessages::Information(const QString& text, const QStringList& details) {
    Record(MessageKind::Information, text, details);
}

void RecordedMessages::ErrorReport(const QString& text) { Record(MessageKind::ErrorReport, text, {}); }

void RecordedMessages::Record(MessageKind kind, const QString& text, const QStringList& details) {
    messages_.push_back({kind, MessageCaption(kind), text, details});
    // The callback gets the stored entry, already the last in messages_.
    if (onMessage)
        onMessage(messages_.back());
}
