// The batch's progress window.
#include "app/BatchProgress.h"

#include "app/WindowLook.h"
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

constexpr int kFileLabelWidth = 360;

}  // namespace

BatchProgress::BatchProgress(QWidget& window, std::size_t total) : QDialog(&window), total_(total) {
    UseWindowFont(*this);
    setObjectName(QStringLiteral("BatchProgress"));
    setWindowTitle(QStringLiteral("変換中"));
    setWindowModality(Qt::WindowModal);
    // No help button and no way to resize: the window only reports.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    count_ = new QLabel(this);
    file_ = new QLabel(this);
    file_->setFixedWidth(kFileLabelWidth);
    file_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(QStringLiteral("中止"), this);
    cancel_->setAutoDefault(false);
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
    Update(0, {});
}

void BatchProgress::Update(std::size_t done, const std::string& current) {
    if (cancel_->isEnabled())  // once cancelled, the window says so until it goes
        count_->setText(QStringLiteral("%1 / %2 個のﾌｧｲﾙ").arg(done).arg(total_));
    // Long paths keep their beginning and their name; the middle gives way.
    file_->setText(file_->fontMetrics().elidedText(PathDisplayText(current), Qt::ElideMiddle, kFileLabelWidth));
    bar_->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
}

void BatchProgress::reject() { RequestCancel(); }

void BatchProgress::RequestCancel() {
    cancel_->setEnabled(false);
    count_->setText(QStringLiteral("中止しています..."));
    emit CancelRequested();
}
