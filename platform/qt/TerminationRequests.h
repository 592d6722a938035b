// SIGTERM and SIGHUP (a polite kill, the end of the session at logout) as a request on the event
// loop, so that the window can close the way its own exit command closes it and keep its settings.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationRequests : public QObject {
public:
    // From now on, the first SIGTERM or SIGHUP calls `request` from the event loop (once each);
    // the same signal again ends the program at once, its temporaries removed. Needs
    // RemoveTemporariesOnTermination to have run.
    explicit TerminationRequests(std::function<void()> request, QObject* parent = nullptr);
    ~TerminationRequests() override;

private:
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> request_;
};
