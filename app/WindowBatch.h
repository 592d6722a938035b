// The window's batch: the shared batch on threads of its own, its results brought to the window's
// thread one at a time in list order, and the progress window once the batch has run for a while.
// The window's events go on throughout, so it repaints and answers while files are converted.
#pragma once

#include "batch/ConversionBatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <thread>

class BatchProgress;
class QWidget;

class WindowBatch : public QObject, private BatchObserver {
public:
    // The progress window appears when a batch is still running after this long, so that a short
    // batch looks as it always did.
    static constexpr int kProgressDelayMs = 500;
    // Once the progress window shows, a result whose handing-on asked the user something (a box
    // for a refused file) is followed by this pause with the progress window up, so that "中止"
    // can be reached between two boxes.
    static constexpr int kPauseAfterBoxMs = 1000;

    // `convert` stands in for the engine in tests (see ConversionBatch).
    WindowBatch(BatchRequest request, QWidget& window, ConversionBatch::ConvertStep convert = {});
    // Cancels what is still running and waits for the workers.
    ~WindowBatch() override;

    // Plans the batch (ConversionBatch::Plan) on a thread of its own while the window's events go
    // on, and returns when that is done. Then ExistingTargetCount holds.
    void Plan();

    // Runs the batch, handing each result to `fileDone` on this thread, in list order; `fileDone`
    // may open modal boxes, and results that arrive meanwhile wait for it; it returns whether it
    // asked the user something. Returns once every file that was started has been handed on.
    // After a cancel the summary says so, also when every file had been started already.
    BatchSummary Run(std::function<bool(const FileResult&)> fileDone);

    // Stops the batch: nothing more is started; the files in flight finish and are reported, and
    // results already there are handed on without asking the user anything (see CancelRequested).
    void Cancel();

    // Whether the batch was told to stop: from then on, no result opens a box.
    bool CancelRequested() const { return cancelRequested_; }

    // Targets already there when the batch was made; before Run, they may be kept instead.
    std::size_t ExistingTargetCount() const { return batch_.ExistingTargetCount(); }
    void KeepExistingTargets() { batch_.SetExistingTargets(ExistingTargets::Skip); }

    // Whether Plan or Run returned before it was done: the whole program is ending.
    bool LeftEarly() const { return leftEarly_; }

    // The progress window, made at the start and shown only after kProgressDelayMs.
    BatchProgress* Progress() const { return progress_; }

private:
    void FileDone(const FileResult& result) override;  // on a worker
    void Receive(FileResult result);
    void Drain();
    void Finish();
    void Join();

    ConversionBatch batch_;
    BatchProgress* progress_;
    QTimer showProgress_;
    QEventLoop loop_;
    std::thread thread_;
    BatchSummary threadSummary_;  // written by the thread, read after it was joined

    std::function<bool(const FileResult&)> fileDone_;
    std::deque<FileResult> pending_;
    std::size_t handedOn_ = 0;
    std::size_t handedOnAtCancel_ = 0;
    bool draining_ = false;
    bool finished_ = false;
    bool planned_ = false;
    bool leftEarly_ = false;
    bool showAfterBox_ = false;  // the delay passed while a box was open
    bool pausing_ = false;       // between two boxes, with the progress window up
    bool cancelRequested_ = false;
    QElapsedTimer running_;
};
