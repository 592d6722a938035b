// Message boxes on QMessageBox: modal, centred on the screen, one "OK" button.
#include "platform/qt/MessageDialogs.h"

#include "platform/qt/Application.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// QDialog places a box without a parent by its own rules and QMessageBox settles its size only
// while it is being shown; centring after both is the only way to be on the screen's centre.
class ScreenCentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
};

void Show(MessageKind kind, const QString& text, const QStringList& details) {
    std::unique_ptr<QMessageBox> box = BuildMessageBox(kind, text, details);
    box->exec();
}

} // namespace

QString MessageCaption(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return QStringLiteral("ｴﾗｰ");
    case MessageKind::Information: return QStringLiteral("情報");
    case MessageKind::ErrorReport: break;
    }
    return ApplicationTitle();
}

std::unique_ptr<QMessageBox> BuildMessageBox(MessageKind kind, const QString& text,
                                             const QStringList& details) {
    auto box = std::make_unique<ScreenCentredMessageBox>();
    box->setWindowTitle(MessageCaption(kind));
    box->setIcon(kind == MessageKind::Information ? QMessageBox::Information : QMessageBox::Critical);
    box->setText(text);
    box->setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box->setDetailedText(details.join(QLatin1Char('\n')));
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void MessageBoxDialogs::Error(const QString& text) { Show(MessageKind::Error, text, {}); }

void MessageBoxDialogs::Information(const QString& text, const QStringList& details) {
    Show(MessageKind::Information, text, details);
}

void MessageBoxDialogs::ErrorReport(const QString& text) { Show(MessageKind::ErrorReport, text, {}); }
