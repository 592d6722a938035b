// Ending the program by a request in the event queue, the way its application object does; and
// SIGTERM and SIGHUP (a polite kill, the end of the session at logout) turned into such a request, so
// that the window can close the way its own exit command closes it and keep its settings.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Asks the program to end. Nothing stops now: whatever is running (the main window's start-up, say)
// goes on, and the program's main event loop ends when it takes the request. An event loop that
// runs before the main one (a message box during start-up) does not use the request up: it stays
// pending until the main loop runs. Needs a QCoreApplication; without one it does nothing.
void RequestProgramEnd();

// Takes back every end requested so far and not yet taken: the program runs on.
void CancelProgramEnd();

// For a program that is asked to end while a box waits for the user (a question, a message, a
// dialog): every open box is answered as Escape answers it ("ｷｬﾝｾﾙ" for a question, "OK" for a
// message, closed for any other dialog), and so is each box shown from now on, as soon as it
// shows. The code that opened a box then goes on as after that answer. Nobody is there to read a
// box once the session is over, and a box left open would hold the end up until the system kills
// the program, settings unsaved. Needs a QApplication.
void AnswerBoxesFromNowOn();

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
