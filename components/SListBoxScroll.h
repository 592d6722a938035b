// QListBoxScroll: a list box whose AddItem appends an entry and then sets the horizontal scrolling
// range so that the widest entry can be scrolled fully into view.
#pragma once

#include <QListWidget>
#include <QString>

// The scrolling range is the box's own, set only by AddItem: entries that other code appends or
// deletes through the item list leave it as it is until the next AddItem measures every entry
// again. Qt's own sizing of the horizontal range from the contents is replaced by it; the
// horizontal scroll bar shows once the range exceeds the width of the visible area. Entries are
// cut off at the end of their row, never shortened with an ellipsis. Rows must be sized one by one
// (uniformItemSizes off): rows of one size take the width of the first, and wider entries would be
// cut off where the range lets them be scrolled to.
class QListBoxScroll : public QListWidget {
    Q_OBJECT
    // No reset and no default: a stored description always carries the value.
    Q_PROPERTY(int ScrollBarWidth READ ScrollBarWidth WRITE setScrollBarWidth)

public:
    explicit QListBoxScroll(QWidget* parent = nullptr);
    // Lets go of the model first: the widget's teardown resets it, after this part is gone.
    ~QListBoxScroll() override;

    // Slack in pixels added to the widest entry's width when the range is set.
    int ScrollBarWidth() const { return FScrollBarWidth; }
    void setScrollBarWidth(int width) { FScrollBarWidth = width; }

    // Appends `S` (duplicates and empty texts included), then sets the range from all entries.
    void AddItem(const QString& S);
    // The same for an entry made by the caller, which may carry data beside its text; the box
    // takes ownership of it.
    void AddItem(QListWidgetItem* item);

    // The range in pixels as the last AddItem set it; 0 before the first.
    int HorizontalExtent() const { return FHorizontalExtent; }

protected:
    void updateGeometries() override;
    void changeEvent(QEvent* event) override;

private:
    class ExtentScrollBar;

    // The widest entry, kept as entries come so that AddItem costs the same for the 20,000th
    // entry as for the first. Entries are measured when they enter the list, whoever adds them;
    // a deletion, a changed text or a new font makes the next AddItem measure all of them again.
    int MeasureEntry(int row) const;
    void EntriesInserted(int first, int last);
    int FWidestEntry = 0;
    bool FWidestStale = false;

    int FScrollBarWidth = 20;
    int FHorizontalExtent = 0;
    ExtentScrollBar* FExtentBar = nullptr;
};
