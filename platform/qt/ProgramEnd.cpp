// Asking the program to end by a request in the event queue. A termination signal's handler writes
// the signal's number into a pipe; the event loop reads it and makes the request.
#include "platform/qt/ProgramEnd.h"

#include "platform/files/InFlightTemporaries.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kRequestName = "pictovert-end-request";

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
