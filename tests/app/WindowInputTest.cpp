// How the window answers its user beyond Qt's defaults, on the offscreen platform: several files
// from one open dialog, a right click that leaves the selection alone (a real right-button press,
// through the window), names whose underscores and descenders show in the list's 12-pixel rows,
// and Enter on a focused button.
#include "app/Main.h"
#include "platform/qt/PathText.h"
#include "platform/qt/dialogs/OpenPictureDialog.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QKeyEvent>
#include <QMenu>
#include <QtTest>

#include <optional>

namespace {

struct Window : MainWindowSession {
    TMainForm& form = StartShown();

    void Add(const std::vector<std::string>& names) {
        dialogAnswer = names;
        form.AddButton->click();
    }

    QStringList Entries() const { return Printable(MainWindowSession::Entries()); }

    QPoint RowCentreInWindow(int row) const {
        QListWidget* list = form.FileListBoxScroll;
        return list->viewport()->mapTo(&form, list->visualItemRect(list->item(row)).center());
    }
};

}  // namespace

class tst_WindowInput : public QObject {
    Q_OBJECT

private slots:
    void severalFilesFromOneDialogInOrder();
    void rightClickKeepsTheSelection();
    void descendersShowInTheRows();
    void enterOnAFocusedButtonClicksIt_data();
    void enterOnAFocusedButtonClicksIt();
};

// Through "追加" and "Bmp追加" alike, unchecked and in the dialog's order, duplicates kept.
void tst_WindowInput::severalFilesFromOneDialogInOrder() {
    Window window;
    const std::vector<std::string> first = {"/pics/c.bmp", "/pics/a.bmp", "/pics/notes.txt", "/pics/\x83\x65.bmp"};
    window.Add(first);
    QCOMPARE(window.Entries(), Printable(first));
    window.dialogAnswer = std::vector<std::string>{"/pics/a.bmp", "/more/b.bmp"};
    window.form.PopBmpAdd->trigger();
    QCOMPARE(window.Entries(), Printable(first) + QStringList({"/pics/a.bmp", "/more/b.bmp"}));
    QCOMPARE(window.dialogRuns, 2);
    QVERIFY(window.messages.messages().empty());
    QVERIFY(window.form.ChangeButton->isEnabled() && window.form.DeleteButton->isEnabled());
}

// Entries 2, 3 and 5 selected, a right-button press and release on entry 1 (through the window, as
// the platform delivers them, so the window raises the context menu itself), "削除" from the menu:
// 2, 3 and 5 go.
void tst_WindowInput::rightClickKeepsTheSelection() {
    Window window;
    window.Add({"1", "2", "3", "4", "5"});
    QListWidget* list = window.form.FileListBoxScroll;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    for (int row : {2, 4})
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(row)).center());
    const QList<QListWidgetItem*> selected = list->selectedItems();
    QCOMPARE(selected.size(), 3);
    QListWidgetItem* current = list->currentItem();

    QWindow* screenWindow = window.form.windowHandle();
    QVERIFY(screenWindow);
    const QPoint onFirst = window.RowCentreInWindow(0);
    QTest::mousePress(screenWindow, Qt::RightButton, Qt::NoModifier, onFirst);
    QTRY_VERIFY(window.form.PopupMenu->isVisible());
    QTest::mouseRelease(screenWindow, Qt::RightButton, Qt::NoModifier, onFirst);
    QCOMPARE(list->selectedItems().size(), 3);
    for (QListWidgetItem* item : selected)
        QVERIFY(item->isSelected());
    QCOMPARE(list->currentItem(), current);

    window.form.PopDelete->trigger();
    window.form.PopupMenu->close();
    QCOMPARE(window.Entries(), (QStringList{"1", "4"}));

    // A left click still selects as before.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
}

// "actually_png.bmp" and "actually png.bmp" must not look alike: the underscore, at the bottom of
// the line, falls inside its 12-pixel row.
void tst_WindowInput::descendersShowInTheRows() {
    Window window;
    window.Add({"actually_png.bmp", "actually png.bmp", "gjpqy"});
    QListWidget* list = window.form.FileListBoxScroll;
    list->clearSelection();
    list->setCurrentItem(nullptr);
    QCoreApplication::processEvents();
    const QImage drawn = list->viewport()->grab().toImage();
    const QRect underscoreRow = list->visualItemRect(list->item(0));
    const QRect blankRow = list->visualItemRect(list->item(1));
    QCOMPARE(underscoreRow.height(), 12);
    QCOMPARE(blankRow.height(), 12);
    const qreal ratio = drawn.devicePixelRatio();
    int differing = 0;
    for (int y = 0; y < underscoreRow.height(); ++y)
        for (int x = underscoreRow.left(); x < underscoreRow.right(); ++x)
            differing += drawn.pixelColor(QPoint(x, underscoreRow.top() + y) * ratio) !=
                         drawn.pixelColor(QPoint(x, blankRow.top() + y) * ratio);
    QVERIFY2(differing >= 3, qPrintable(QStringLiteral("the underscore shows in %1 pixels").arg(differing)));

    // Every glyph's ink, "gjpqy" below the baseline and "Å" above the capitals, lies inside the row
    // where the list centres the line; the font is the largest that does so, near the window's 12.
    const QFontMetrics metrics(list->font());
    const int baseline = (12 - metrics.height()) / 2 + metrics.ascent();
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("_gjpqyÅ"));
    QVERIFY2(baseline + ink.top() >= 0 && baseline + ink.bottom() < 12,
             qPrintable(QStringLiteral("ink from %1 to %2").arg(baseline + ink.top()).arg(baseline + ink.bottom())));
    QVERIFY(list->font().pixelSize() >= 9 && list->font().pixelSize() <= 12);
}

void tst_WindowInput::enterOnAFocusedButtonClicksIt_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

void tst_WindowInput::enterOnAFocusedButtonClicksIt() {
    QFETCH(int, key);
    Window window;
    window.dialogAnswer = std::vector<std::string>{"/pics/a.bmp"};
    window.form.AddButton->setFocus();
    QTest::keyClick(window.form.AddButton, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(window.dialogRuns, 1);
    QCOMPARE(window.Entries(), QStringList{"/pics/a.bmp"});

    // A held key clicks once: its repeats do nothing.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(window.form.AddButton, &repeat);
    QCOMPARE(window.dialogRuns, 1);

    // "削除" with the entry selected, then "終了".
    window.form.FileListBoxScroll->item(0)->setSelected(true);
    window.form.FileListBoxScroll->setCurrentRow(0, QItemSelectionModel::Select);
    window.form.DeleteButton->setFocus();
    QTest::keyClick(window.form.DeleteButton, Qt::Key(key));
    QCOMPARE(window.Entries(), QStringList{});
    window.form.ExitButton->setFocus();
    QTest::keyClick(window.form.ExitButton, Qt::Key(key));
    QVERIFY(!window.form.isVisible());
}

QTEST_MAIN(tst_WindowInput)
#include "WindowInputTest.moc"
