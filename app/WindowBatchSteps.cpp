// The steps of the window's batch that speak to the user.
#include "app/WindowBatchSteps.h"

#include "app/WindowBatch.h"
#include "app/WindowTexts.h"
#include "batch/BatchMessages.h"
#include "batch/DestinationCheck.h"
#include "platform/PathText.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/PathText.h"
#include "platform/qt/dialogs/MessageDialogs.h"

#include <QListWidget>

namespace {

// The counts under a batch's headline, as the summary box shows them.
SummaryCounts SummaryCountsOf(const BatchSummary& summary) {
    SummaryCounts counts;
    for (const BatchCount& count : BatchCounts(summary))
        counts.append({QString::fromUtf8(count.what), qulonglong(count.number), QString::fromUtf8(kCountUnit)});
    return counts;
}

// One line of a batch's details: the file and what became of it.
QString DetailLine(const std::string& path, const std::string& reason) {
    return WithoutBidiControls(PathDisplayText(path) + QStringLiteral(": ") + QString::fromUtf8(reason));
}

// A destination that cannot take the files is said once, before anything is converted; a
// missing one is made when the user agrees.
bool CheckDestinationFolder(MessageDialogs& messages, const std::string& destination) {
    const DestinationState state = CheckDestination(destination);
    const std::string shown = PathDisplayText(destination).toStdString();
    if (state == DestinationState::Ready)
        return true;
    if (state != DestinationState::Missing) {
        messages.Error(QString::fromUtf8(DestinationMessage(state, shown)));
        return false;
    }
    const QString question = QString::fromUtf8(DestinationMessage(state, shown));
    if (!messages.AskCreateFolder(question + QStringLiteral("\n") + kCreateFolderQuestion))
        return false;
    if (CreateDestination(destination))
        return true;
    messages.Error(QString::fromUtf8(WithPath(kMessageDestinationNotCreated, shown)));
    return false;
}

}  // namespace

QString FileMessage(const std::string& message, const std::string& path) {
    const QString text = QString::fromUtf8(message);
    return WithoutBidiControls(path.empty() ? text : text + QStringLiteral("\n") + PathDisplayText(path));
}

bool CheckBatchStart(MessageDialogs& messages, int listCount, const std::string& destination) {
    if (listCount == 0) {
        messages.Error(QString::fromUtf8(kMessageNoFiles));
        return false;
    }
    // Taken exactly as typed: blanks are a folder name like any other.
    if (destination.empty()) {
        messages.Error(QString::fromUtf8(kMessageNoDestination));
        return false;
    }
    return CheckDestinationFolder(messages, destination);
}

BatchRequest WindowBatchRequest(const QListWidget& list, const std::string& destination, Quality quality) {
    BatchRequest request;
    request.destination = destination;
    request.quality = quality;
    const int count = list.count();
    request.sources.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        request.sources.push_back(ItemPath(*list.item(i)));
    return request;
}

bool AskAboutExistingTargets(MessageDialogs& messages, WindowBatch& batch) {
    const std::size_t existing = batch.ExistingTargetCount();
    if (existing == 0)
        return true;
    switch (messages.AskExistingFiles(kExistingFilesQuestion.arg(existing))) {
    case ExistingFilesAnswer::Replace: return true;
    case ExistingFilesAnswer::Skip: batch.KeepExistingTargets(); return true;
    case ExistingFilesAnswer::Cancel: return false;
    }
    return false;
}

WindowBatchReport::WindowBatchReport(MessageDialogs& messages, std::vector<std::string>& errorList)
    : messages_(messages), errorList_(errorList) {
}

bool WindowBatchReport::Take(const FileResult& result, bool mayAsk) {
    // The acceptance check's message, when the file is reached, as the window's check gives it.
    const bool ask = mayAsk && result.status == FileStatus::Refused;
    RunHandler(messages_, [&] {
        if (ask)
            messages_.Error(FileMessage(result.message, result.source));
        if (result.status == FileStatus::Refused || result.status == FileStatus::Failed)
            errorList_.push_back(result.source);
        const std::string text = OutcomeText(result);
        if (!text.empty())
            details_ << DetailLine(result.source, text);
    });
    return ask;
}

void WindowBatchReport::ShowSummary(const BatchSummary& summary, const std::string& destination) const {
    QString text = kAllDoneMessage;
    if (summary.cancelled)
        text = kCancelledMessage.arg(summary.converted);
    else if (!errorList_.empty())
        text = kSomeRefusedMessage;
    if (messages_.InformationOfferingFolder(text, details_, SummaryCountsOf(summary)) &&
        !messages_.OpenFolder(destination))
        messages_.Error(kCannotOpenFolderMessage + QStringLiteral("\n") + PathDisplayText(destination));
}
