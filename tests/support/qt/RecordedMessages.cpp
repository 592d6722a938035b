// Messages recorded instead of shown.
#include "tests/support/qt/RecordedMessages.h"

void RecordedMessages::Error(const QString& text) {
    Record(MessageKind::Error, text, {});
}

void RecordedMessages::Information(const QString& text, const QStringList& details) {
    Record(MessageKind::Information, text, details);
}

void RecordedMessages::ErrorReport(const QString& text) {
    Record(MessageKind::ErrorReport, text, {});
}

// Recorded with the same kind as Information(); only offersFolder, passed as true here, tells the
// two apart.
bool RecordedMessages::InformationOfferingFolder(const QString& text, const QStringList& details,
                                                 const SummaryCounts& counts) {
    Record(MessageKind::Information, text, details, true, counts);
    // Read after Record() has run onMessage, so a handler can still set the answer to this very
    // box.
    return openFolderAnswer;
}

ExistingFilesAnswer RecordedMessages::AskExistingFiles(const QString& text) {
    Record(MessageKind::Question, text, {});
    return existingFilesAnswer;
}

bool RecordedMessages::AskCreateFolder(const QString& text) {
    Record(MessageKind::Question, text, {});
    return createFolderAnswer;
}

// Adds no message, and keeps the folder even when openFolderWorks makes it report failure.
bool RecordedMessages::OpenFolder(const std::string& folder) {
    openedFolders.push_back(folder);
    return openFolderWorks;
}

void RecordedMessages::Record(MessageKind kind, const QString& text, const QStringList& details, bool offersFolder,
                              const SummaryCounts& counts) {
    QStringList lines;
    for (const SummaryCount& count : counts)
        lines << SummaryCountText(count);
    messages_.push_back({kind, MessageCaption(kind), text, details, offersFolder, lines, counts});
    // The handler gets a reference into messages_: it must not use it after clear() or after
    // causing another message, which may reallocate the vector.
    if (onMessage)
        onMessage(messages_.back());
}
