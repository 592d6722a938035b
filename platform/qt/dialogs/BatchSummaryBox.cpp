// The summary box of a batch, laid out so that nothing in it is ever cut inside a word.
#include "platform/qt/dialogs/BatchSummaryBox.h"

#include "platform/PlatformTexts.h"
#include "platform/qt/AccessibleParts.h"
#include "platform/qt/dialogs/MessageDialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSizeGrip>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The details open at about this many lines; the box can be made larger from there.
constexpr int kDetailLinesShown = 16;
// Nor do they open wider or taller than this share of the screen.
constexpr double kDetailsScreenShare = 0.8;

// A label that never wraps: a count or a word is shown whole or not at all.
QLabel* WholeLabel(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// The texts of the box's own switch are Qt's, so that they read as every message box's do.
QString DetailsButtonText(bool shown) {
    return shown ? QCoreApplication::translate("QMessageBox", "Hide Details...")
                 : QCoreApplication::translate("QMessageBox", "Show Details...");
}

}  // namespace

QString SummaryCountText(const SummaryCount& count) {
    return count.what + QLatin1Char(' ') + QString::number(count.number) + QLatin1Char(' ') + count.unit;
}

BatchSummaryBox::BatchSummaryBox(const QString& text, const QStringList& details, const SummaryCounts& counts,
                                 const QString& openFolder, const std::optional<QFont>& textFont) {
    setWindowTitle(MessageCaption(MessageKind::Information));
    setWindowModality(Qt::ApplicationModal);
    if (textFont)
        setFont(*textFont);

    auto* icon = new QLabel;
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    headline_ = WholeLabel(text);
    headline_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A small table: the words in one column, the numbers right-aligned in the next, so that the
    // numbers stand under each other whatever their widths.
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    for (const SummaryCount& count : counts) {
        const int row = int(countRows_.size());
        QList<QLabel*> parts = {WholeLabel(count.what), WholeLabel(QString::number(count.number), Qt::AlignRight),
                                WholeLabel(count.unit)};
        for (int column = 0; column < parts.size(); ++column)
            table->addWidget(parts[column], row, column);
        // Read once, as one text: the row's first part says it all, the others would repeat it.
        parts[0]->setAccessibleName(SummaryCountText(count));
        KeepFromScreenReaders(*parts[1]);
        KeepFromScreenReaders(*parts[2]);
        countRows_.append(parts);
    }
    table->setColumnStretch(3, 1);

    auto* texts = new QVBoxLayout;
    texts->addWidget(headline_);
    if (!counts.isEmpty())
        texts->addSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this));
    // Taken into the box's layouts also when empty, so that the box owns it either way.
    texts->addLayout(table);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this) * 2);
    top->addLayout(texts, 1);

    // As a message box has them, placed by the desktop's button order: "OK", which is the default
    // and the answer to Escape, the box's own action, then the switch for the details.
    auto* buttons = new QDialogButtonBox;
    openFolderButton_ = buttons->addButton(openFolder, QDialogButtonBox::ActionRole);
    openFolderButton_->setAutoDefault(false);
    if (!details.isEmpty()) {
        detailsButton_ = buttons->addButton(DetailsButtonText(false), QDialogButtonBox::ActionRole);
        detailsButton_->setAutoDefault(false);
        connect(detailsButton_, &QPushButton::clicked, this, [this] { ShowDetails(!details_->isVisible()); });
    }
    okButton_ = buttons->addButton(QString::fromUtf8(kOkButton), QDialogButtonBox::AcceptRole);
    connect(openFolderButton_, &QPushButton::clicked, this, [this] {
        openFolderChosen_ = true;
        accept();
    });
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    // One line per file, never wrapped: a long name scrolls sideways instead of running into the
    // next file's line. Read-only, but selectable and copyable from the keyboard and the mouse.
    details_ = new QPlainTextEdit;
    details_->setReadOnly(true);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details_->setPlainText(details.join(QLatin1Char('\n')));
    details_->setVisible(false);
    details_->setAccessibleName(QString::fromUtf8(kDetailsName));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(details_, 1);
    layout->addWidget(buttons);
    // Never narrower or lower than what it holds; larger as the user likes.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setSizeGripEnabled(true);
    // Neither the corner to drag nor the icon has anything to say that the box does not.
    SetAccessibleRole(*this, QAccessible::Dialog);
    for (QSizeGrip* grip : findChildren<QSizeGrip*>(Qt::FindDirectChildrenOnly))
        KeepFromScreenReaders(*grip);
    KeepFromScreenReaders(*icon);
    // Only now that "OK" is the box's own button does the box keep it as the default: Enter
    // answers "OK" also after the focus has been in the details.
    okButton_->setDefault(true);
    // The keyboard starts on "OK" and Tab goes on to the folder's button, then to the details, as
    // in a message box.
    okButton_->setFocus();
    setTabOrder(okButton_, openFolderButton_);
    if (detailsButton_) {
        setTabOrder(openFolderButton_, detailsButton_);
        setTabOrder(detailsButton_, details_);
    }
}

QList<QAbstractButton*> BatchSummaryBox::ButtonsInOrder() const {
    QList<QAbstractButton*> shown;
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(detailsButton_), static_cast<QAbstractButton*>(openFolderButton_),
          static_cast<QAbstractButton*>(okButton_)})
        if (button)
            shown.append(button);
    std::sort(shown.begin(), shown.end(), [this](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(this, QPoint(0, 0)).x() < b->mapTo(this, QPoint(0, 0)).x();
    });
    return shown;
}

void BatchSummaryBox::ShowDetails(bool show) {
    detailsButton_->setText(DetailsButtonText(show));
    details_->setVisible(show);
    if (!show) {
        resize(minimumSizeHint());
        return;
    }
    // Wide enough for the longest line, high enough for a good part of a long list, within the
    // screen; the rest is a scroll or a drag of the box's corner away.
    const QFontMetrics metrics(details_->font());
    int widest = 0;
    for (QTextBlock block = details_->document()->begin(); block.isValid(); block = block.next())
        widest = std::max(widest, metrics.horizontalAdvance(block.text()));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * kDetailsScreenShare : QSize(800, 600);
    const int frame = 2 * details_->frameWidth() + details_->verticalScrollBar()->sizeHint().width() +
                      2 * int(details_->document()->documentMargin()) + 4;
    const int detailsWidth = std::min(widest + frame, room.width());
    const int detailsHeight = std::min(metrics.lineSpacing() * kDetailLinesShown + frame, room.height() / 2);
    details_->setMinimumSize(std::min(detailsWidth, 200), std::min(detailsHeight, metrics.lineSpacing() * 4));
    const QSize wanted(
        std::max(width(), detailsWidth + layout()->contentsMargins().left() + layout()->contentsMargins().right()),
        height() + detailsHeight + layout()->spacing());
    resize(wanted.boundedTo(room));
    // Grown around its centre, it stays whole on the screen.
    CentreOnScreen(*this);
}

void BatchSummaryBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || placed_)
        return;
    placed_ = true;
    CentreOnScreen(*this);
}
