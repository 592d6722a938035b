// Asking the program to end by a request in the event queue. A termination signal's handler writes
// the signal's number into a pipe; the event loop reads it and makes the request.
#include "platform/qt/ProgramEnd.h"

#include "platform/files/InFlightTemporaries.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kRequestName = "pictovert-end-request";
const char* const kBoxAnswererName = "pictovert-box-answerer";

// As Escape would: a message box's Escape button is pressed, so that the code that opened it reads
// that answer; any other dialog is rejected (the progress window takes that as its "中止").
void AnswerAsEscape(QDialog& box) {
    if (!box.isVisible())
        return;
    if (auto* message = qobject_cast<QMessageBox*>(&box); message && message->escapeButton()) {
        message->escapeButton()->click();
        return;
    }
    box.reject();
}

// Answers each dialog that shows from the moment it is made on. The answer waits for the event
// loop: a box that is being shown is not yet running its own loop, which the answer must end.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(kBoxAnswererName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        auto* box = qobject_cast<QDialog*>(watched);
        if (box && box->isWindow()) {
            QTimer::singleShot(0, this, [box = QPointer<QDialog>(box)] {
                if (box)
                    AnswerAsEscape(*box);
            });
        }
        return false;
    }
};

}  // namespace

void RequestProgramEnd() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // QCoreApplication::quit ends only a running main loop; taken by a loop that runs before it, it
    // is lost and the program would run on. So the request is repeated until the main loop has
    // taken one: the first try comes at once, the later ones every 100 ms while any loop runs.
    auto* request = new QTimer(application);
    request->setObjectName(QString::fromLatin1(kRequestName));
    request->setInterval(0);
    QObject::connect(request, &QTimer::timeout, application, [request] {
        request->setInterval(100);
        QCoreApplication::quit();
    });
    QObject::connect(application, &QCoreApplication::aboutToQuit, request, &QObject::deleteLater);
    request->start();
}

void CancelProgramEnd() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const auto requests =
        application->findChildren<QTimer*>(QString::fromLatin1(kRequestName), Qt::FindDirectChildrenOnly);
    for (QTimer* request : requests) {
        request->stop();
        delete request;
    }
}

void AnswerBoxesFromNowOn() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    if (!application->findChild<BoxAnswerer*>(QString::fromLatin1(kBoxAnswererName), Qt::FindDirectChildrenOnly))
        application->installEventFilter(new BoxAnswerer(application));
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(window))
            AnswerAsEscape(*box);
}

TerminationRequests::TerminationRequests(std::function<void()> request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        bool requested = false;
        while (::read(pipe_[0], &number, 1) == 1)
            requested = true;
        if (requested && request_)
            request_();
    });
    ReportTerminationSignals(pipe_[1], {SIGTERM, SIGHUP});
}

TerminationRequests::~TerminationRequests() {
    if (pipe_[1] < 0)
        return;
    // From here on, signals take the hard way again.
    ReportTerminationSignals(-1, {});
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}
