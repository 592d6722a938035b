// The signal handler writes the signal's number into a pipe; the event loop reads it.
#include "platform/qt/TerminationRequests.h"

#include "platform/InFlightTemporaries.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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
