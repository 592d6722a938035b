// The batch's progress window.
#include "app/BatchProgress.h"

#include "app/WindowLook.h"
#include "app/WindowTexts.h"
#include "platform/qt/PathText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// Builds a small window-modal dialog that shows a batch's count, current path and bar, and passes
// on the user's wish to stop. The constructor fixes the total, and each Update redraws from the
// numbers it is given. Cancelling only changes the display and emits a signal; the window does not
// close itself. The cancel button's enabled state doubles as the record that cancelling was asked
// for.
constexpr int kFileLabelWidth = 360;

}  // namespace

BatchProgress::BatchProgress(QWidget& window, std::size_t total) : QDialog(&window), total_(total) {
    UseWindowFont(*this);
    setObjectName(QStringLiteral("BatchProgress"));
    setWindowTitle(kProgressTitle);
    setWindowModality(Qt::WindowModal);
    // No help button and no way to resize: the window only reports.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    count_ = new QLabel(this);
    file_ = new QLabel(this);
    file_->setFixedWidth(kFileLabelWidth);
    file_->setTextFormat(Qt::PlainText);
    file_->setAccessibleName(kProgressFileName);
    bar_ = new QProgressBar(this);
    // The bar counts in int, so a larger total is capped at INT_MAX, as Update caps its value.
    bar_->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
    bar_->setTextVisible(false);
    bar_->setAccessibleName(kProgressBarName);
    cancel_ = new QPushButton(kProgressCancelButton, this);
    // Buttons in a QDialog are auto-default, so a stray Enter could otherwise cancel the batch.
    cancel_->setAutoDefault(false);
    cancel_->setAccessibleDescription(kProgressCancelDescription);
    connect(cancel_, &QPushButton::clicked, this, &BatchProgress::RequestCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(count_);
    layout->addWidget(file_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Comes last because Update uses all four widgets; the window opens at 0 of the total.
    Update(0, {});
}

void BatchProgress::Update(std::size_t done, const std::string& current) {
    if (cancel_->isEnabled())  // once cancelled, the window says so until it goes
        count_->setText(kProgressCount.arg(done).arg(total_));
    // Long paths keep their beginning and their name; the middle gives way. A screen reader
    // gets the whole path.
    const QString path = PathDisplayText(current);
    file_->setText(file_->fontMetrics().elidedText(path, Qt::ElideMiddle, kFileLabelWidth));
    file_->setAccessibleDescription(path);
    bar_->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
    bar_->setAccessibleDescription(count_->text());
}

// QDialog sends Escape and the close box here. The base version is not called, as it would hide
// the window at once.
void BatchProgress::reject() {
    RequestCancel();
}

void BatchProgress::RequestCancel() {
    // From here on Update leaves the count text alone, though path and bar still move.
    cancel_->setEnabled(false);
    count_->setText(kProgressCancelling);
    bar_->setAccessibleDescription(count_->text());
    emit CancelRequested();
}
