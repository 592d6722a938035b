// The window's batch on its threads, with its results marshalled to the window.
#include "app/WindowBatch.h"

#include "app/BatchProgress.h"

#include <QWidget>

WindowBatch::WindowBatch(BatchRequest request, QWidget& window, ConversionBatch::ConvertStep convert)
    : batch_(std::move(request), *this, std::move(convert)),
      progress_(new BatchProgress(window, batch_.sources().size())) {
    showProgress_.setSingleShot(true);
    showProgress_.setInterval(kProgressDelayMs);
    // Never over a box that is open for a file's message: it would hide the box and take its
    // keyboard. It comes once the box is answered, if the batch still runs.
    connect(&showProgress_, &QTimer::timeout, progress_, [this] {
        if (draining_)
            showAfterBox_ = true;
        else if (!finished_ || !pending_.empty())
            progress_->show();
    });
    connect(progress_, &BatchProgress::CancelRequested, this, [this] { Cancel(); });
}

WindowBatch::~WindowBatch() {
    Cancel();
    Join();
    delete progress_;
}

void WindowBatch::Plan() {
    // A long list takes a look at every file: the window keeps answering meanwhile.
    std::thread planner([this] {
        batch_.Plan();
        QMetaObject::invokeMethod(
            this,
            [this] {
                planned_ = true;
                loop_.quit();
            },
            Qt::QueuedConnection);
    });
    if (!planned_)
        loop_.exec();
    planner.join();
    // Left early only when the whole program is ending.
    leftEarly_ = !planned_;
}

BatchSummary WindowBatch::Run(std::function<bool(const FileResult&)> fileDone) {
    fileDone_ = std::move(fileDone);
    running_.start();
    progress_->Update(0, batch_.sources().empty() ? std::string() : batch_.sources().front());
    thread_ = std::thread([this] {
        threadSummary_ = batch_.Run();
        QMetaObject::invokeMethod(
            this, [this] { Finish(); }, Qt::QueuedConnection);
    });
    showProgress_.start();
    if (!finished_)
        loop_.exec();
    // Left early only when the whole program is ending: what is still running stops.
    leftEarly_ = !finished_ || draining_ || pausing_ || !pending_.empty();
    if (leftEarly_)
        Cancel();
    Join();
    showProgress_.stop();
    progress_->hide();
    // Stopped by the user: so it is, even when every file had been started before the request.
    threadSummary_.cancelled =
        threadSummary_.cancelled || (cancelRequested_ && handedOnAtCancel_ < threadSummary_.total);
    return threadSummary_;
}

void WindowBatch::Cancel() {
    if (!cancelRequested_)
        handedOnAtCancel_ = handedOn_;
    cancelRequested_ = true;
    batch_.Cancel();
}

void WindowBatch::FileDone(const FileResult& result) {
    QMetaObject::invokeMethod(
        this, [this, result] { Receive(result); }, Qt::QueuedConnection);
}

void WindowBatch::Receive(FileResult result) {
    pending_.push_back(std::move(result));
    Drain();
}

// One result at a time: a modal box opened for one result runs its own event loop, in which the
// next results arrive and must wait their turn.
void WindowBatch::Drain() {
    if (draining_ || pausing_)
        return;
    draining_ = true;
    while (!pending_.empty()) {
        const FileResult result = std::move(pending_.front());
        pending_.pop_front();
        ++handedOn_;
        const auto& sources = batch_.sources();
        progress_->Update(handedOn_, handedOn_ < sources.size() ? sources[handedOn_] : std::string());
        const bool asked = fileDone_(result);
        // A long run of boxes (a list of files that are gone) would otherwise leave no moment in
        // which "中止" could be pressed: the next box waits a little, under the progress window.
        if (asked && !pending_.empty() && !cancelRequested_ && running_.elapsed() >= kProgressDelayMs) {
            draining_ = false;
            showAfterBox_ = false;
            pausing_ = true;
            progress_->show();
            QTimer::singleShot(kPauseAfterBoxMs, this, [this] {
                pausing_ = false;
                Drain();
            });
            return;
        }
    }
    draining_ = false;
    if (showAfterBox_ && !finished_)
        progress_->show();
    showAfterBox_ = false;
    if (finished_)
        loop_.quit();
}

void WindowBatch::Finish() {
    finished_ = true;
    // Every result was posted before this; one still waiting behind an open box ends the loop
    // when it has been handed on.
    if (!draining_ && pending_.empty())
        loop_.quit();
}

void WindowBatch::Join() {
    if (thread_.joinable())
        thread_.join();
}
