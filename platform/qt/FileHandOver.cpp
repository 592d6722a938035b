// The hand-over's holder side on raw sockets, driven by socket notifiers on the event loop.
#include "platform/qt/FileHandOver.h"

#include "platform/desktop/HandOver.h"
#include "platform/desktop/SessionClaim.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// After an accept that failed for want of descriptors or memory, the next try comes this much later:
// the waiting callers stay queued meanwhile, and the loop does not spin on a socket it cannot serve.
constexpr int kAcceptRetryMs = 200;

bool OutOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

struct FileHandOverServer::Caller {
    int fd;
    QSocketNotifier* notifier;
    QTimer* timeout;
    HandOverDecoder decoder;
};

FileHandOverServer::FileHandOverServer(int listeningSocket, Receiver receive, Taking taking, QObject* parent)
    : QObject(parent), listening_(listeningSocket),
      acceptNotifier_(new QSocketNotifier(listeningSocket, QSocketNotifier::Read, this)),
      acceptRetry_(new QTimer(this)), receive_(std::move(receive)), taking_(std::move(taking)) {
    acceptRetry_->setSingleShot(true);
    acceptRetry_->setInterval(kAcceptRetryMs);
    connect(acceptRetry_, &QTimer::timeout, this, [this] { acceptNotifier_->setEnabled(true); });
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &FileHandOverServer::Accept);
}

FileHandOverServer::~FileHandOverServer() {
    for (const std::unique_ptr<Caller>& caller : callers_)
        ::close(caller->fd);
}

void FileHandOverServer::Accept() {
    for (;;) {
        // Enough callers at once: the next ones wait in the socket's queue until one is done.
        if (callers_.size() >= kMaxCallers) {
            acceptNotifier_->setEnabled(false);
            return;
        }
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (OutOfResources(errno)) {
                acceptNotifier_->setEnabled(false);
                acceptRetry_->start();
            }
            // Anything else (nothing waiting, a caller that gave up meanwhile) ends this round only.
            return;
        }
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto caller = std::make_unique<Caller>();
        caller->fd = fd;
        caller->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        caller->timeout = new QTimer(this);
        caller->timeout->setSingleShot(true);
        Caller* raw = caller.get();
        connect(caller->notifier, &QSocketNotifier::activated, this, [this, raw] { Read(raw); });
        connect(caller->timeout, &QTimer::timeout, this, [this, raw] { Drop(raw); });
        caller->timeout->start(kCallerTimeoutMs);
        callers_.push_back(std::move(caller));
    }
}

void FileHandOverServer::Read(Caller* caller) {
    char buffer[64 * 1024];
    // A bounded amount per turn, so one busy caller cannot hold up the window.
    for (int turn = 0; turn < 16; ++turn) {
        const ssize_t got = ::recv(caller->fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            Drop(caller);  // broken off before the message was whole
            return;
        }
        const HandOverDecoder::State state = caller->decoder.Feed(std::string_view(buffer, std::size_t(got)));
        if (state == HandOverDecoder::State::Refused) {
            Drop(caller);
            return;
        }
        if (state == HandOverDecoder::State::Complete)
            break;
    }
    if (caller->decoder.state() != HandOverDecoder::State::Complete)
        return;

    const bool taking = taking_ && taking_();
    const char answer = taking ? kHandOverTaken : kHandOverRefused;
    // The names are ours only if the answer reached the caller: one that has given up has closed
    // its end, and then keeps its names itself.
    const bool delivered = ::send(caller->fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
    std::vector<std::string> names = caller->decoder.TakeNames();
    const std::string token = caller->decoder.ActivationToken();
    Drop(caller);
    if (taking && delivered && receive_)
        receive_(names, token);
}

void FileHandOverServer::Drop(Caller* caller) {
    for (auto it = callers_.begin(); it != callers_.end(); ++it) {
        if (it->get() != caller)
            continue;
        caller->notifier->setEnabled(false);
        caller->notifier->deleteLater();
        caller->timeout->stop();
        caller->timeout->deleteLater();
        ::close(caller->fd);
        callers_.erase(it);
        if (!acceptRetry_->isActive())
            acceptNotifier_->setEnabled(true);
        return;
    }
}
