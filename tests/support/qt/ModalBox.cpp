#include "tests/support/qt/ModalBox.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

bool WhenModalOpens(const std::function<void(QWidget&)>& act, const std::function<void()>& open, int timeoutMs) {
    bool acted = false;
    bool timedOut = false;
    QElapsedTimer waited;
    waited.start();
    // A timer of this scope, so that it can never fire into a later test.
    QTimer poll;
    poll.setInterval(10);
    const auto look = [&] {
        if (acted || timedOut)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (waited.elapsed() > timeoutMs) {
                timedOut = true;
                poll.stop();
            }
            return;
        }
        poll.stop();
        acted = true;
        QPointer<QWidget> box = modal;
        act(*modal);
        if (box && box->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(box.data()))
                dialog->reject();
            else
                box->close();
        }
    };
    QObject::connect(&poll, &QTimer::timeout, look);
    // The first look comes as soon as the box's own loop runs, as a user's first key would.
    QTimer::singleShot(0, &poll, look);
    poll.start();
    open();
    poll.stop();
    if (!acted)
        QTest::qFail(
            timedOut ? "no modal box opened within the time allowed" : "no modal box was open while the call ran",
            __FILE__, __LINE__);
    return acted;
}
