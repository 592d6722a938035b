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

// What a screen reader calls the parts whose text alone says too little.
const QString kFileName = QStringLiteral("変換中のﾌｧｲﾙ");
const QString kBarName = QStringLiteral("変換の進み具合");
const QString kCancelDescription = QStringLiteral("変換を中止します。変換済みのﾌｧｲﾙは残ります");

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
    file_->setAccessibleName(kFileName);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
    bar_->setTextVisible(false);
    bar_->setAccessibleName(kBarName);
    cancel_ = new QPushButton(QStringLiteral("中止"), this);
    cancel_->setAutoDefault(false);
    cancel_->setAccessibleDescription(kCancelDescription);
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
    // Long paths keep their beginning and their name; the middle gives way. A screen reader
    // gets the whole path.
    const QString path = PathDisplayText(current);
    file_->setText(file_->fontMetrics().elidedText(path, Qt::ElideMiddle, kFileLabelWidth));
    file_->setAccessibleDescription(path);
    bar_->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
    bar_->setAccessibleDescription(count_->text());
}

void BatchProgress::reject() { RequestCancel(); }

void BatchProgress::RequestCancel() {
    cancel_->setEnabled(false);
    count_->setText(QStringLiteral("中止しています..."));
    bar_->setAccessibleDescription(count_->text());
    emit CancelRequested();
}
