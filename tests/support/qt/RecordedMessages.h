// A MessageDialogs that opens nothing and keeps every message in order, so tests can read what
// the user would have seen, and when.
#pragma once

#include "platform/qt/dialogs/MessageDialogs.h"

#include <functional>
#include <string>
#include <vector>

struct RecordedMessage {
    MessageKind kind;
    QString caption;
    QString text;
    QStringList details;
    bool offersFolder = false;  // the box offered to open the destination folder
    QStringList counts;         // under the text of a batch's summary, one line each ("変換 1 個")
    SummaryCounts countParts;   // the same counts as the summary's box takes them
};

class RecordedMessages : public MessageDialogs {
public:
    void Error(const QString& text) override;
    void Information(const QString& text, const QStringList& details = {}) override;
    void ErrorReport(const QString& text) override;
    bool InformationOfferingFolder(const QString& text, const QStringList& details = {},
                                   const SummaryCounts& counts = {}) override;
    bool OpenFolder(const std::string& folder) override;

    ExistingFilesAnswer AskExistingFiles(const QString& text) override;
    bool AskCreateFolder(const QString& text) override;

    // The answer given to a box that offers the destination folder; the folders "opened".
    bool openFolderAnswer = false;
    // The answer given to the question about files already in the destination.
    ExistingFilesAnswer existingFilesAnswer = ExistingFilesAnswer::Cancel;
    std::vector<std::string> openedFolders;
    // Whether a program took the folder to open (false: none is installed).
    bool openFolderWorks = true;
    // The answer to the question about a missing destination.
    bool createFolderAnswer = true;

    const std::vector<RecordedMessage>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

    // Runs at the moment each message would be on screen (after it was recorded), as the user
    // would look at the program while the box is open.
    std::function<void(const RecordedMessage&)> onMessage;

private:
    void Record(MessageKind kind, const QString& text, const QStringList& details, bool offersFolder = false,
                const SummaryCounts& counts = {});

    std::vector<RecordedMessage> messages_;
};
