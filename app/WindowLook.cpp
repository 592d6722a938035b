// The window's font, item heights and self-sizing labels.
#include "app/WindowLook.h"

#include "app/WindowTexts.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRegion>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kWindowFontPixels = 12;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

int StoredItemHeight(const QObject& holder) {
    bool ok = false;
    const int height = holder.property("ItemHeight").toInt(&ok);
    return ok && height > 0 ? height : 0;
}

constexpr int kSmallestListPixels = 8;

// The largest pixel size, no larger than `font`'s, at which the ink of the tallest glyphs lies
// inside a row of `rowHeight` pixels, the line centred in the row as the list draws it.
QFont FontFittingRows(QFont font, int rowHeight) {
    const int start = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    for (int pixels = start; pixels > kSmallestListPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const QRect ink = metrics.tightBoundingRect(kTallestGlyphs);
        const int baseline = (rowHeight - metrics.height()) / 2 + metrics.ascent();
        if (baseline + ink.top() >= 0 && baseline + ink.bottom() < rowHeight)
            return font;
    }
    font.setPixelSize(kSmallestListPixels);
    return font;
}

// A ring over the edge of its view, painted only while the view has the focus. It is no part of the
// view for the mouse, drops or the accessibility tree: its region is the ring alone, and events
// pass through it.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QAbstractScrollArea& view) : QWidget(&view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        view.installEventFilter(this);
        Follow();
        show();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: update(); break;
        case QEvent::Resize: Follow(); break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (!view_.hasFocus())
            return;
        QPainter painter(this);
        QColor colour = palette().color(QPalette::Highlight);
        painter.setPen(colour);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        colour.setAlpha(128);
        painter.setPen(colour);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    static constexpr int kWidth = 2;

    void Follow() {
        setGeometry(view_.rect());
        setMask(QRegion(rect()) - QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth)));
        raise();
    }

    QAbstractScrollArea& view_;
};

}  // namespace

void ShowFocusOnFrame(QAbstractScrollArea& view) {
    new FocusRing(view);
}

QFont WindowFont() {
    // The family the window asks for exists only on Windows; these are the Japanese proportional
    // gothics that Linux systems carry, best match first.
    QFont::insertSubstitutions(
        kWindowFontFamily, {QStringLiteral("IPAPGothic"), kIpaPGothicJapaneseName, QStringLiteral("Noto Sans CJK JP"),
                            QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"), QStringLiteral("IPAGothic")});
    QFont font(kWindowFontFamily);
    font.setPixelSize(kWindowFontPixels);
    return font;
}

void UseWindowFont(QWidget& window) {
    window.setFont(WindowFont());
}

void ApplyStoredItemHeight(QListWidget& list) {
    // Rows are not declared all of one size: Qt would then give every row the width of the first
    // it laid out, and cut a wider entry off where the list lets it be scrolled into view.
    if (const int height = StoredItemHeight(list)) {
        list.setItemDelegate(new FixedHeightDelegate(height, &list));
        list.setFont(FontFittingRows(list.font(), height));
    }
}

void FitLabelToText(QLabel& label) {
    label.resize(label.fontMetrics().horizontalAdvance(label.text()), label.height());
}

void NarrowLabelToFit(QLabel& label, const QString& widest, int room) {
    const int width = label.fontMetrics().horizontalAdvance(widest);
    if (width <= room || room <= 0)
        return;
    QFont font = label.font();
    // Stretch below half a glyph's width would trade a clash for an unreadable number.
    font.setStretch(std::max(50, 100 * room / width));
    label.setFont(font);
}
