// The holder's side of the hand-over (platform/desktop/HandOver.h): it takes the callers of the claim's
// listening socket from the event loop, one message each, and passes each message's names and
// activation token on.
//
// It never stops listening on its own: a failed accept (no descriptors left) pauses it a moment,
// a caller of another user is turned away, and a caller that breaks off, sends something else or
// takes too long is dropped. Only so many callers are served at once; the next ones wait in the
// socket's queue (within their own deadline) until one of them is done.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

class FileHandOverServer : public QObject {
public:
    // `activationToken` is empty when the caller had none.
    using Receiver = std::function<void(const std::vector<std::string>& names, const std::string& activationToken)>;
    // Asked when a message is complete: true when its names will be shown (the copy is not closing).
    using Taking = std::function<bool()>;

    // Serves `listeningSocket` (non-blocking, kept open: it is the claim, which outlives this
    // object). Each message's names and token reach `receive` from the event loop, one message
    // after the other, once the caller has the answer that they are taken.
    FileHandOverServer(int listeningSocket, Receiver receive, Taking taking, QObject* parent = nullptr);
    ~FileHandOverServer() override;

    // The most callers served at once, and how long one may take to send its message.
    static constexpr std::size_t kMaxCallers = 16;
    static constexpr int kCallerTimeoutMs = 30'000;

private:
    struct Caller;
    void Accept();
    void Read(Caller* caller);
    void Drop(Caller* caller);

    int listening_;
    QSocketNotifier* acceptNotifier_;
    QTimer* acceptRetry_;
    Receiver receive_;
    Taking taking_;
    std::vector<std::unique_ptr<Caller>> callers_;
};
