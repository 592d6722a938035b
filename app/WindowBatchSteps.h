// The window's batch as the user meets it, one step each: the check before it (with the question
// about a missing destination), the question about files already there, each file's message and
// detail line as it is reached, and the summary. The batch itself runs in WindowBatch.
#pragma once

#include "batch/ConversionBatch.h"
#include "convert/Quality.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class MessageDialogs;
class QListWidget;
class WindowBatch;

// A message about one file: the program's text, and the file's path on the line below (none for
// a drop that carried no file name at all, such as a web address).
QString FileMessage(const std::string& message, const std::string& path);

// Before anything is converted: the list has entries, a destination is named, and its folder can
// take the files; a missing one is made when the user agrees. False once a message said why not,
// or when the user declined.
bool CheckBatchStart(MessageDialogs& messages, int listCount, const std::string& destination);

// What one click converts: the list as it stands now (entries that arrive while the batch runs
// wait for the next one), into `destination`, at `quality`.
BatchRequest WindowBatchRequest(const QListWidget& list, const std::string& destination, Quality quality);

// Files already in the destination are replaced only when the user says so, asked once. False
// when the user cancels the batch.
bool AskAboutExistingTargets(MessageDialogs& messages, WindowBatch& batch);

// What the window makes of a batch's results, one file at a time in list order, and the summary.
class WindowBatchReport {
public:
    // Refused and failed files go to `errorList` as they are reached.
    WindowBatchReport(MessageDialogs& messages, std::vector<std::string>& errorList);

    // Takes one file's result: a refused file's message when the user may still be asked
    // (`mayAsk`: the batch was neither stopped nor is the window closing), its place in the error
    // list, its detail line. Returns whether it opened a box.
    bool Take(const FileResult& result, bool mayAsk);

    // The closing message with the counts and the details; "保存先を開く" opens `destination`.
    void ShowSummary(const BatchSummary& summary, const std::string& destination) const;

private:
    MessageDialogs& messages_;
    std::vector<std::string>& errorList_;
    // One line for each file that did not simply land under its own name, in list order.
    QStringList details_;
};
