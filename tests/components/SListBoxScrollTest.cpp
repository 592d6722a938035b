// QListBoxScroll: the range AddItem sets from every entry, what plain appends and deletes leave
// alone, and the horizontal scroll bar that follows the range.
#include "components/SListBoxScroll.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// Measures in the font the list has now, so a test that changes the font must call this
// afterwards.
int TextWidth(const QListBoxScroll& list, const QString& text) {
    return QFontMetrics(list.font()).horizontalAdvance(text);
}

QStringList Entries(const QListBoxScroll& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list.item(i)->text();
    return entries;
}

// One step on the box: "add:TEXT" is AddItem, "append:TEXT" the item list's own append,
// "delete:ROW" the item list's own delete, "text:ROW:TEXT" changes an entry's text, "font:N" sets
// an N-pixel font, "slack:N" sets ScrollBarWidth.
void Apply(QListBoxScroll& list, const QString& step) {
    // Splits at the first colon only: "text:0:ii" gives the verb "text" and the argument "0:ii",
    // which is split once more below. "add:" gives an empty argument and so adds an empty entry.
    const QString verb = step.section(':', 0, 0);
    const QString argument = step.section(':', 1);
    if (verb == "add")
        list.AddItem(argument);
    else if (verb == "append")
        list.addItem(argument);
    else if (verb == "delete")
        delete list.takeItem(argument.toInt());
    else if (verb == "text")
        list.item(argument.section(':', 0, 0).toInt())->setText(argument.section(':', 1));
    else if (verb == "font") {
        // Works on a copy of the current font, so that only the size differs and not the family.
        QFont font = list.font();
        font.setPixelSize(argument.toInt());
        list.setFont(font);
    } else if (verb == "slack")
        list.setScrollBarWidth(argument.toInt());
    else
        QFAIL(qPrintable("unknown step " + step));
}

// Has far more characters than the table's other entries ("i", "ii", "iii", "bb"), so it is the
// widest in a fixed-width font as well.
const QString kWide = QStringLiteral("WWWWWWWWWWWWWWWW");

// Pixels drawn in row `row` under the last three characters of `text`, as the list shows it now.
int InkBeforeTextEnd(QListWidget& list, const QRect& row, const QString& text) {
    const QFontMetrics metrics(list.font());
    // row.left() is negative once the list is scrolled to the right, so this sum is where the text
    // ends in the visible area.
    const int textEnd = row.left() + metrics.horizontalAdvance(text);
    const QImage drawn = list.viewport()->grab().toImage();
    const QColor background = list.viewport()->palette().color(QPalette::Base);
    int inked = 0;
    // Clamped to the picture on both sides, since pixelColor needs a position inside it. If the
    // text's end lies outside, the loop does not run and the result is 0.
    for (int x = std::max(0, textEnd - metrics.horizontalAdvance(text.right(3))); x < std::min(textEnd, drawn.width());
         ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            inked += drawn.pixelColor(x, y) != background;
    return inked;
}

}  // namespace

// The tests of the range use a list that is never shown, because the range comes from text widths
// alone. Those of the scroll bar and the drawing show a list of 120 by 80, since both depend on a
// real layout.
class tst_SListBoxScroll : public QObject {
    Q_OBJECT

private slots:
    void storedSlackStartsAt20();
    void extentFollowsLastAddItem_data();
    void extentFollowsLastAddItem();
    void scrollBarShowsWidestEntryWhole();
    void plainAppendLeavesScrollBarAlone();
    void scrolledEntriesDrawnWhole();
};

void tst_SListBoxScroll::storedSlackStartsAt20() {
    QListBoxScroll list;
    QCOMPARE(list.ScrollBarWidth(), 20);
    // The slack is added by AddItem, so an untouched list has a range of 0 and not 20.
    QCOMPARE(list.HorizontalExtent(), 0);
    // A stored description sets it by name.
    QVERIFY(list.setProperty("ScrollBarWidth", 7));
    QCOMPARE(list.ScrollBarWidth(), 7);
}

// Each row expects the width of the widest entry plus the slack, both as they stood at the last
// AddItem. Whatever happens after that call leaves the range alone.
void tst_SListBoxScroll::extentFollowsLastAddItem_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("widest");  // the entry the last AddItem found widest
    QTest::addColumn<int>("slack");

    // The text has no width, so the range is the slack alone: 0 + 20 = 20.
    QTest::newRow("empty text into an empty list") << QStringList{"add:"} << QStringList{""} << "" << 20;
    QTest::newRow("appends at the end, duplicates too")
        << QStringList{"add:bb", "add:a", "add:bb"} << QStringList{"bb", "a", "bb"} << "bb" << 20;
    QTest::newRow("plain append waits for the next AddItem")
        << QStringList{"add:i", "append:" + kWide} << QStringList{"i", kWide} << "i" << 20;
    QTest::newRow("next AddItem takes plain appends in")
        << QStringList{"add:i", "append:" + kWide, "add:ii"} << QStringList{"i", kWide, "ii"} << kWide << 20;
    QTest::newRow("widest deleted: the range stays")
        << QStringList{"add:" + kWide, "add:i", "delete:0"} << QStringList{"i"} << kWide << 20;
    // The range has to shrink, so keeping a running maximum is not enough: the second AddItem must
    // look at the entries that are left.
    QTest::newRow("widest deleted: next AddItem shrinks the range")
        << QStringList{"add:" + kWide, "add:i", "delete:0", "add:ii"} << QStringList{"i", "ii"} << "ii" << 20;
    QTest::newRow("deleted, appended, then AddItem: what is there now")
        << QStringList{"add:" + kWide, "delete:0", "append:iii", "add:i"} << QStringList{"iii", "i"} << "iii" << 20;
    QTest::newRow("widest entry's text shortened: next AddItem measures again")
        << QStringList{"add:" + kWide, "add:i", "text:0:ii", "add:i"} << QStringList{"ii", "i", "i"} << "ii" << 20;
    // The wide entry went in under the old font. Its width has to be taken again at 30 pixels, so
    // a remembered width would give too small a range.
    QTest::newRow("a larger font: next AddItem measures in it")
        << QStringList{"add:" + kWide, "font:30", "add:i"} << QStringList{kWide, "i"} << kWide << 20;
    QTest::newRow("no slack: the widest entry exactly")
        << QStringList{"slack:0", "add:" + kWide, "add:i"} << QStringList{kWide, "i"} << kWide << 0;
    // The property is 50 by then, but the expected range still contains the 20 from the time "i"
    // was added.
    QTest::newRow("new slack waits for the next AddItem")
        << QStringList{"add:i", "slack:50"} << QStringList{"i"} << "i" << 20;
}

void tst_SListBoxScroll::extentFollowsLastAddItem() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, entries);
    QFETCH(QString, widest);
    QFETCH(int, slack);

    QListBoxScroll list;
    for (const QString& step : steps)
        Apply(list, step);
    QCOMPARE(Entries(list), entries);
    QCOMPARE(list.HorizontalExtent(), TextWidth(list, widest) + slack);
}

void tst_SListBoxScroll::scrollBarShowsWidestEntryWhole() {
    QListBoxScroll list;
    // Much narrower than the path below, so the range is sure to exceed the visible width.
    list.resize(120, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QScrollBar* bar = list.horizontalScrollBar();

    list.AddItem(QStringLiteral("short"));
    // Polled, because the bar is updated in a later layout and not within AddItem.
    QTRY_VERIFY(!bar->isVisible());

    const QString path = QStringLiteral("/home/user/pictures/a rather long folder name/summer.bmp");
    list.AddItem(path);
    QTRY_VERIFY(bar->isVisible());
    const int visible = list.viewport()->width();
    // The bar counts in pixels and stops where the range's end meets the right edge. A range of
    // 400 in a visible width of 116 would give a maximum of 284.
    QCOMPARE(bar->maximum(), list.HorizontalExtent() - visible);
    QVERIFY(list.HorizontalExtent() > visible);

    // Scrolled to its end, the last character of the widest entry is inside the visible area.
    bar->setValue(bar->maximum());
    const QRect row = list.visualItemRect(list.item(1));
    // Shows that the row really moved left; otherwise the check after it would say nothing about
    // scrolling.
    QVERIFY(row.left() < 0);
    QVERIFY2(
        row.left() + TextWidth(list, path) <= visible,
        qPrintable(QString("text ends at %1, visible to %2").arg(row.left() + TextWidth(list, path)).arg(visible)));
}

void tst_SListBoxScroll::plainAppendLeavesScrollBarAlone() {
    QListBoxScroll list;
    list.resize(120, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.AddItem(QStringLiteral("short"));

    // Qt would widen its own range once the new row is laid out; the box's range stays.
    list.addItem(kWide + kWide);
    // Forces the layout in which Qt works out its own range, so that the checks below do not pass
    // merely because it has not run yet.
    list.doItemsLayout();
    // Nothing is expected to happen, so there is no condition to wait for. Running the pending
    // events gives a late update its chance to appear.
    QCoreApplication::processEvents();
    QVERIFY(!list.horizontalScrollBar()->isVisible());
    QCOMPARE(list.horizontalScrollBar()->maximum(), 0);

    // The narrow "x" brings the bar out only because AddItem measures the plain append along with
    // it.
    list.AddItem(QStringLiteral("x"));
    QTRY_VERIFY(list.horizontalScrollBar()->isVisible());
    QCOMPARE(list.horizontalScrollBar()->maximum(), list.HorizontalExtent() - list.viewport()->width());
}

void tst_SListBoxScroll::scrolledEntriesDrawnWhole() {
    QListBoxScroll list;
    list.resize(120, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // A narrow entry first, so the wide one is row 1 and a row width taken from the first entry
    // would be too small.
    list.AddItem(QStringLiteral("a"));
    const QString wide = QStringLiteral("/home/user/pictures/a rather long folder name/summer.bmp");
    list.AddItem(wide);
    QTRY_VERIFY(list.horizontalScrollBar()->isVisible());
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();

    // The wide entry's row holds its whole text, and a click at the text's end finds it.
    const QRect row = list.visualItemRect(list.item(1));
    const int visible = list.viewport()->width();
    // Viewport position of the text's end: the negative left edge of the scrolled row plus the
    // full text width.
    const int textEnd = row.left() + TextWidth(list, wide);
    QVERIFY2(
        row.right() >= textEnd && textEnd < visible,
        qPrintable(
            QString("row %1 to %2, text ends at %3 of %4").arg(row.left()).arg(row.right()).arg(textEnd).arg(visible)));
    // Five pixels before the text's end and halfway down the row, so the point lies on the text
    // and not on a border. A row rectangle that stopped short would find no item.
    QCOMPARE(list.itemAt(QPoint(textEnd - 5, row.center().y())), list.item(1));
    // A row of the right size does not prove that the text was painted, so the pixels under the
    // last three characters, "bmp", are counted too.
    QVERIFY2(InkBeforeTextEnd(list, row, wide) > 10, "the end of the wide entry is not drawn");
}

QTEST_MAIN(tst_SListBoxScroll)
#include "SListBoxScrollTest.moc"
