// Asking the program to end by a request in the event queue.
#include "platform/qt/ProgramEnd.h"

#include <QCoreApplication>
#include <QTimer>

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
    const auto requests = application->findChildren<QTimer*>(QString::fromLatin1(kRequestName), Qt::FindDirectChildrenOnly);
    for (QTimer* request : requests) {
        request->stop();
        delete request;
    }
}
