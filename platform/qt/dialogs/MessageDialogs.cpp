// Message boxes on QMessageBox: modal, children of the owner window, centred on the screen, one "OK"
// button.
#include "platform/qt/dialogs/MessageDialogs.h"

#include "platform/PlatformTexts.h"
#include "platform/qt/ApplicationWindow.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

namespace {

// QDialog places a box without a parent by its own rules and QMessageBox settles its size only
// while it is being shown; centring after both is the only way to be on the screen's centre.
class ScreenCentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        CentreOnScreen(*this);
    }
};

void Show(const MessageDialogs& dialogs, MessageKind kind, const QString& text, const QStringList& details) {
    std::unique_ptr<QMessageBox> box = BuildMessageBox(dialogs, kind, text, details);
    box->exec();
}

}  // namespace

void MessageDialogs::AdoptBox(QDialog& box) const {
    // A box shown before the window (a refused command-line file) has nothing to stand over yet: it
    // stands alone, as a box of a window that is not there would point the window manager at a
    // window that is not mapped.
    if (!owner_ || !owner_->window()->isVisible())
        return;
    // Qt makes a child window's native window transient for its parent's when it creates it.
    box.setParent(owner_->window(), box.windowFlags() | Qt::Dialog);
}

void CentreOnScreen(QWidget& box) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = box.frameGeometry();
    frame.moveCenter(screen->geometry().center());
    box.move(frame.topLeft());
}

QString MessageCaption(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return QString::fromUtf8(kErrorCaption);
    case MessageKind::Information: return QString::fromUtf8(kInformationCaption);
    case MessageKind::Question: return QString::fromUtf8(kQuestionCaption);
    case MessageKind::ErrorReport: break;
    }
    return ApplicationTitle();
}

std::unique_ptr<QMessageBox> BuildMessageBox(const MessageDialogs& dialogs, MessageKind kind, const QString& text,
                                             const QStringList& details) {
    auto box = std::make_unique<ScreenCentredMessageBox>();
    dialogs.AdoptBox(*box);
    box->setWindowTitle(MessageCaption(kind));
    box->setIcon(kind == MessageKind::Information ? QMessageBox::Information
                 : kind == MessageKind::Question  ? QMessageBox::Question
                                                  : QMessageBox::Critical);
    box->setText(text);
    box->setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box->setDetailedText(details.join(QLatin1Char('\n')));
    QPushButton* ok = box->addButton(QString::fromUtf8(kOkButton), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void MessageBoxDialogs::Error(const QString& text) {
    Show(*this, MessageKind::Error, text, {});
}

void MessageBoxDialogs::Information(const QString& text, const QStringList& details) {
    Show(*this, MessageKind::Information, text, details);
}

void MessageBoxDialogs::ErrorReport(const QString& text) {
    Show(*this, MessageKind::ErrorReport, text, {});
}

QString OpenFolderButtonText() {
    return QString::fromUtf8(kOpenFolderButton);
}

std::unique_ptr<BatchSummaryBox> BuildSummaryBox(const MessageDialogs& dialogs, const QString& text,
                                                 const QStringList& details, const SummaryCounts& counts,
                                                 const std::optional<QFont>& font) {
    auto box = std::make_unique<BatchSummaryBox>(text, details, counts, OpenFolderButtonText(), font);
    dialogs.AdoptBox(*box);
    return box;
}

bool MessageBoxDialogs::InformationOfferingFolder(const QString& text, const QStringList& details,
                                                  const SummaryCounts& counts) {
    // "OK" stays the default and the answer to Escape: the folder opens only when asked for.
    const std::unique_ptr<BatchSummaryBox> box = BuildSummaryBox(*this, text, details, counts, summaryFont_);
    box->exec();
    return box->OpenFolderChosen();
}

bool MessageBoxDialogs::OpenFolder(const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(folder))));
}

QString ExistingFilesButtonText(ExistingFilesAnswer answer) {
    switch (answer) {
    case ExistingFilesAnswer::Replace: return QString::fromUtf8(kReplaceButton);
    case ExistingFilesAnswer::Skip: return QString::fromUtf8(kSkipButton);
    case ExistingFilesAnswer::Cancel: break;
    }
    return QString::fromUtf8(kCancelButton);
}

QString CreateFolderButtonText(bool create) {
    return QString::fromUtf8(create ? kCreateButton : kCancelButton);
}

namespace {
// A question of the program's own, before its answers are added.
std::unique_ptr<QMessageBox> NewQuestionBox(const MessageDialogs& dialogs, const QString& text) {
    auto box = std::make_unique<ScreenCentredMessageBox>();
    dialogs.AdoptBox(*box);
    box->setWindowTitle(MessageCaption(MessageKind::Question));
    box->setIcon(QMessageBox::Question);
    box->setText(text);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}
}  // namespace

bool MessageBoxDialogs::AskCreateFolder(const QString& text) {
    const std::unique_ptr<QMessageBox> box = NewQuestionBox(*this, text);
    QPushButton* create = box->addButton(CreateFolderButtonText(true), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(CreateFolderButtonText(false), QMessageBox::RejectRole);
    box->setDefaultButton(create);
    box->setEscapeButton(cancel);
    box->exec();
    return box->clickedButton() == create;
}

ExistingFilesAnswer MessageBoxDialogs::AskExistingFiles(const QString& text) {
    const std::unique_ptr<QMessageBox> box = NewQuestionBox(*this, text);
    QPushButton* replace =
        box->addButton(ExistingFilesButtonText(ExistingFilesAnswer::Replace), QMessageBox::AcceptRole);
    QPushButton* skip = box->addButton(ExistingFilesButtonText(ExistingFilesAnswer::Skip), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(ExistingFilesButtonText(ExistingFilesAnswer::Cancel), QMessageBox::RejectRole);
    // Keeping what is there is the answer an accidental Enter should give.
    box->setDefaultButton(skip);
    box->setEscapeButton(cancel);
    box->exec();
    if (box->clickedButton() == replace)
        return ExistingFilesAnswer::Replace;
    if (box->clickedButton() == skip)
        return ExistingFilesAnswer::Skip;
    return ExistingFilesAnswer::Cancel;
}
