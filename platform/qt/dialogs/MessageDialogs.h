// The one road every message of the program takes to the user: its own error and information
// boxes and the default error report. The window is handed one of these by its owner, so tests
// can record the messages instead of opening boxes.
#pragma once

#include "platform/qt/dialogs/BatchSummaryBox.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QDialog;
class QMessageBox;
class QWidget;

enum class MessageKind {
    Error,        // the program's own refusals: caption "ｴﾗｰ", error icon
    Information,  // the program's own notices: caption "情報", information icon
    ErrorReport,  // an exception that left a handler: the application's title, stop icon
    Question,     // a choice before the program goes on: caption "確認", question icon
};

// The answers to the question about files already in the destination.
enum class ExistingFilesAnswer { Replace, Skip, Cancel };

class MessageDialogs {
public:
    virtual ~MessageDialogs() = default;

    // The window the boxes belong to, told once by that window when it is made. Every box shown
    // while that window is shown is its child, so that window is the box's transient parent: a
    // Wayland compositor places a window only by that, and keeps the box over it. Before it shows
    // (and once it is gone), boxes stand alone.
    void SetOwnerWindow(QWidget& window) { owner_ = &window; }
    QWidget* OwnerWindow() const { return owner_; }
    // Makes `box` (a dialog not yet shown) a box of the owner window as above; every box the
    // program opens, whatever its class, goes through here.
    void AdoptBox(QDialog& box) const;

    virtual void Error(const QString& text) = 0;
    // `details` go into the box's detailed text, one per line, in the order given.
    virtual void Information(const QString& text, const QStringList& details = {}) = 0;
    // `text` is shown as it stands; the caller has already applied the "." rule.
    virtual void ErrorReport(const QString& text) = 0;

    // The end of a batch: an information message whose box also offers to open the folder the
    // files went to, with `counts` under the text, each on a line of its own. True when the user
    // asked for the folder.
    virtual bool InformationOfferingFolder(const QString& text, const QStringList& details = {},
                                           const SummaryCounts& counts = {}) {
        (void)counts;
        Information(text, details);
        return false;
    }
    // Shows `folder` (a file name, byte for byte) in the desktop's file manager; false when no
    // program took it.
    virtual bool OpenFolder(const std::string& folder) {
        (void)folder;
        return false;
    }

    // Asks what becomes of files already in the destination: "上書き", "ｽｷｯﾌﾟ" or "ｷｬﾝｾﾙ"
    // (the answer to Escape and the close box).
    virtual ExistingFilesAnswer AskExistingFiles(const QString& text) = 0;

    // Asks whether to make a destination folder that is not there: "作成" (the default) or
    // "ｷｬﾝｾﾙ" (the answer to Escape and the close box). True for "作成".
    virtual bool AskCreateFolder(const QString& text) = 0;

private:
    QPointer<QWidget> owner_;
};

// The caption a box of that kind carries.
QString MessageCaption(MessageKind kind);

// Shows every message in a modal QMessageBox of the owner window, centred on the screen where the
// program may place its windows (X11), with the one button "OK"; each call returns when the user has
// closed the box.
class MessageBoxDialogs : public MessageDialogs {
public:
    // `summaryFont`, when given, is the one font of a batch's summary (see BatchSummaryBox).
    explicit MessageBoxDialogs(std::optional<QFont> summaryFont = std::nullopt)
        : summaryFont_(std::move(summaryFont)) {}

    void Error(const QString& text) override;
    void Information(const QString& text, const QStringList& details = {}) override;
    void ErrorReport(const QString& text) override;
    bool InformationOfferingFolder(const QString& text, const QStringList& details = {},
                                   const SummaryCounts& counts = {}) override;
    bool OpenFolder(const std::string& folder) override;
    ExistingFilesAnswer AskExistingFiles(const QString& text) override;
    bool AskCreateFolder(const QString& text) override;

private:
    std::optional<QFont> summaryFont_;
};

// The captions of the question's buttons, in the order shown.
QString ExistingFilesButtonText(ExistingFilesAnswer answer);

// The captions of the question about a missing destination: "作成", "ｷｬﾝｾﾙ".
QString CreateFolderButtonText(bool create);

// The caption of the button of a batch's summary that opens the destination folder.
QString OpenFolderButtonText();

// The box MessageBoxDialogs opens for a batch's summary, built but not shown, a box of `dialogs`'
// owner window.
std::unique_ptr<BatchSummaryBox> BuildSummaryBox(const MessageDialogs& dialogs, const QString& text,
                                                 const QStringList& details, const SummaryCounts& counts,
                                                 const std::optional<QFont>& font = std::nullopt);

// Places a box that is being shown at the centre of the screen.
void CentreOnScreen(QWidget& box);

// The box MessageBoxDialogs opens for a message, built but not shown, a box of `dialogs`' owner window.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageDialogs& dialogs, MessageKind kind, const QString& text,
                                             const QStringList& details = {});
