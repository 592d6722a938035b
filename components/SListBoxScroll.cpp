// The scrolling list box: AddItem and the horizontal range it sets.
#include "components/SListBoxScroll.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

// The box's horizontal bar. Qt's item view sets the bar's range from its contents each time it lays
// out, and lays out the scroll bars at once from that range; this bar answers every such setting
// with the box's own range, so the view never sees (or shows a bar for) any other.
class QListBoxScroll::ExtentScrollBar : public QScrollBar {
public:
    ExtentScrollBar(QWidget* viewport, QWidget* parent) : QScrollBar(Qt::Horizontal, parent), viewport_(viewport) {}

    void SetExtent(int extent) {
        extent_ = extent;
        ApplyRange();
    }

    void ApplyRange() {
        const int visible = viewport_ ? viewport_->width() : 0;
        setRange(0, std::max(0, extent_ - visible));
    }

protected:
    void sliderChange(SliderChange change) override {
        if (change == SliderRangeChange && !applying_) {
            applying_ = true;
            ApplyRange();
            applying_ = false;
        }
        QScrollBar::sliderChange(change);
    }

private:
    QPointer<QWidget> viewport_;
    int extent_ = 0;
    bool applying_ = false;
};

QListBoxScroll::QListBoxScroll(QWidget* parent) : QListWidget(parent) {
    FExtentBar = new ExtentScrollBar(viewport(), this);
    setHorizontalScrollBar(FExtentBar);
    // The range is counted in pixels, so the scroll bar must move by pixels too.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { EntriesInserted(first, last); });
    const auto stale = [this] { FWidestStale = true; };
    connect(model(), &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model(), &QAbstractItemModel::rowsMoved, this, stale);
    connect(model(), &QAbstractItemModel::dataChanged, this, stale);
    connect(model(), &QAbstractItemModel::modelReset, this, stale);
    connect(model(), &QAbstractItemModel::layoutChanged, this, stale);
}

QListBoxScroll::~QListBoxScroll() {
    disconnect(model(), nullptr, this, nullptr);
}

void QListBoxScroll::AddItem(const QString& S) {
    AddItem(new QListWidgetItem(S));
}

void QListBoxScroll::AddItem(QListWidgetItem* item) {
    addItem(item);
    // The range is the widest of all entries now in the list, including those other code added
    // or deleted since the call before; only after a deletion (or a change of text or font) are
    // they all measured again.
    if (FWidestStale) {
        FWidestEntry = 0;
        for (int i = 0; i < count(); ++i)
            FWidestEntry = std::max(FWidestEntry, MeasureEntry(i));
        FWidestStale = false;
    }
    FHorizontalExtent = FWidestEntry + FScrollBarWidth;
    FExtentBar->SetExtent(FHorizontalExtent);
}

int QListBoxScroll::MeasureEntry(int row) const {
    return QFontMetrics(font()).horizontalAdvance(item(row)->text());
}

void QListBoxScroll::EntriesInserted(int first, int last) {
    if (FWidestStale)
        return;  // all are measured at the next AddItem anyway
    for (int row = first; row <= last; ++row)
        FWidestEntry = std::max(FWidestEntry, MeasureEntry(row));
}

void QListBoxScroll::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        FWidestStale = true;
    QListWidget::changeEvent(event);
}

void QListBoxScroll::updateGeometries() {
    QListWidget::updateGeometries();
    // The visible width may have changed while Qt's own range came out as before. (Before the
    // constructor has put the box's own bar in place there is nothing to correct.)
    if (FExtentBar)
        FExtentBar->ApplyRange();
}
