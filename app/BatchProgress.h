// The progress window of a batch: how many files are done out of how many, the file being
// converted, and "中止". It sits modal over the main window while the batch runs.
#pragma once

#include <QDialog>

#include <cstddef>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

class BatchProgress : public QDialog {
    Q_OBJECT

public:
    BatchProgress(QWidget& window, std::size_t total);

    // `done` files have been reported; `current` is the one now being converted ("" at the end).
    void Update(std::size_t done, const std::string& current);

    QPushButton* CancelButton() const { return cancel_; }

signals:
    // "中止", Escape or the close box; the window stays until the batch has stopped.
    void CancelRequested();

protected:
    void reject() override;

private:
    void RequestCancel();

    std::size_t total_;
    QLabel* count_ = nullptr;
    QLabel* file_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
