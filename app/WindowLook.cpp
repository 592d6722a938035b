// The window's font, item heights and self-sizing labels.
#include "app/WindowLook.h"

#include <QAbstractItemView>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

const QString kWindowFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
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

// Glyphs that reach furthest above and below the line of a file name.
const QString kTallestGlyphs = QStringLiteral("_gjpqy|ÅÉÖ()[]{}写真");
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

} // namespace

void UseWindowFont(QWidget& window) {
    // The family the window asks for exists only on Windows; these are the Japanese proportional
    // gothics that Linux systems carry, best match first.
    QFont::insertSubstitutions(kWindowFontFamily, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                                                   QStringLiteral("TakaoPGothic"), QStringLiteral("IPAGothic")});
    QFont font(kWindowFontFamily);
    font.setPixelSize(kWindowFontPixels);
    window.setFont(font);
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
