// The source list for keyboard users and long lists, on the offscreen platform: the Delete key,
// new entries brought into view whichever way they came, the count the list tells, and where the
// folder browser of "..." opens.
#include "app/Main.h"
#include "platform/qt/PathText.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/ModalBox.h"

#include <QAccessible>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Rows the list shows at once are fewer than this: a list of this many must scroll.
constexpr int kMoreThanTheListShows = 12;

// Bitmaps on disk, for the ways in that check what they take.
struct Bitmaps {
    TempDir dir;

    std::vector<std::string> Make(const std::string& prefix, int count) const {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(fs::canonical(dir.path()).string() + "/" + prefix + std::to_string(i) + ".bmp");
            bmp::WritePatternBitmap(paths.back(), 2, 2);
        }
        return paths;
    }
};

struct Window : MainWindowSession {
    QListWidget* list = nullptr;

    TMainForm& Show(const std::vector<std::string>& commandLine = {}) {
        TMainForm& form = StartShown(commandLine);
        list = form.FileListBoxScroll;
        return form;
    }

    // The user picks `paths` in the open dialog of "追加".
    void Add(const std::vector<std::string>& paths) {
        dialogAnswer = paths;
        form->AddButton->click();
    }

    // A file manager drops `paths` onto the list.
    void Drop(const std::vector<std::string>& paths) {
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(PathDisplayText(path));
        QMimeData data;
        data.setUrls(urls);
        // Qt hands a drop to the widget that took the drag as it entered.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QCoreApplication::sendPostedEvents();
    }

    // Entries 1 to 5, with the rows `selected` selected by clicks (the first plain, then Ctrl).
    void FiveWithSelection(const QList<int>& selected) {
        Add({"1", "2", "3", "4", "5"});
        list->clearSelection();
        for (qsizetype i = 0; i < selected.size(); ++i)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, i > 0 ? Qt::ControlModifier : Qt::NoModifier,
                              list->visualItemRect(list->item(selected[i])).center());
    }

    // Rows wholly inside the visible part of the list.
    QList<int> RowsInView() const {
        QList<int> rows;
        for (int row = 0; row < list->count(); ++row)
            if (list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
                rows << row;
        return rows;
    }

    QList<int> SelectedRows() const {
        QList<int> rows;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->isSelected())
                rows << row;
        return rows;
    }
};

QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

}  // namespace

class tst_WindowKeyboard : public QObject {
    Q_OBJECT

private slots:
    void deleteKeyActsAsTheDeleteButton_data();
    void deleteKeyActsAsTheDeleteButton();
    void deleteKeyElsewhereLeavesTheList();

    void addedEntriesAreSelectedAndInView_data();
    void addedEntriesAreSelectedAndInView();
    void nothingAddedLeavesTheSelection();

    void countFollowsTheList();
    void focusShowsOnTheListsEdge();

    void browserStartsAtDestinationElseHome_data();
    void browserStartsAtDestinationElseHome();
};

void tst_WindowKeyboard::deleteKeyActsAsTheDeleteButton_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("remaining");
    const int plain = Qt::NoModifier, keypad = Qt::KeypadModifier;
    QTest::newRow("2, 3 and 5 of 5") << plain << QList<int>{1, 2, 4} << Names({"1", "4"});
    QTest::newRow("keypad: 2, 3 and 5 of 5") << keypad << QList<int>{1, 2, 4} << Names({"1", "4"});
    QTest::newRow("all") << plain << QList<int>{0, 1, 2, 3, 4} << QStringList();
    QTest::newRow("one selected, then unselected") << plain << QList<int>{2, 2} << Names({"1", "2", "3", "4", "5"});
    // Another key than Delete alone is not the command.
    QTest::newRow("Shift+Delete") << int(Qt::ShiftModifier) << QList<int>{1} << Names({"1", "2", "3", "4", "5"});
    QTest::newRow("Ctrl+Delete") << int(Qt::ControlModifier) << QList<int>{1} << Names({"1", "2", "3", "4", "5"});
}

// Delete in the list does what "削除" does: the selected entries go, the others keep their order,
// and the commands follow the list; the focus stays in the list.
void tst_WindowKeyboard::deleteKeyActsAsTheDeleteButton() {
    QFETCH(int, modifiers);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, remaining);
    Window window;
    TMainForm& form = window.Show();
    window.FiveWithSelection(selected);
    window.list->setFocus();
    QTest::keyClick(window.list, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Printable(window.Entries()), remaining);
    QCOMPARE(window.CommandsEnabled(), !remaining.isEmpty());
    QCOMPARE(window.AnyCommandEnabled(), !remaining.isEmpty());
    QVERIFY(window.list->hasFocus());
    QVERIFY(window.messages.messages().empty());
    QVERIFY(form.isVisible());
}

// Delete typed into the destination box edits the box; the list keeps its selected entries.
void tst_WindowKeyboard::deleteKeyElsewhereLeavesTheList() {
    Window window;
    TMainForm& form = window.Show();
    window.FiveWithSelection({0, 1});
    QLineEdit* box = form.QHistoryCombo->lineEdit();
    box->setText(QStringLiteral("/outx"));
    box->setFocus();
    box->setCursorPosition(4);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->text(), QStringLiteral("/out"));
    QCOMPARE(window.Entries().size(), std::size_t(5));
}

void tst_WindowKeyboard::addedEntriesAreSelectedAndInView_data() {
    QTest::addColumn<QString>("way");
    for (const char* way : {"open dialog", "drop", "command line", "hand-over"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

// A list longer than the box shows, then three more bitmaps: they become the selection, the last
// is current, and all three are in view, whichever way they came.
void tst_WindowKeyboard::addedEntriesAreSelectedAndInView() {
    QFETCH(QString, way);
    Bitmaps files;
    const std::vector<std::string> earlier = files.Make("earlier", kMoreThanTheListShows);
    const std::vector<std::string> added = files.Make("added", 3);
    Window window;
    if (way == "command line") {
        std::vector<std::string> all = earlier;
        all.insert(all.end(), added.begin(), added.end());
        window.Show(all);
    } else {
        window.Show();
        window.Add(earlier);
        // The user looks at the top of the list, with one entry of theirs selected.
        window.list->scrollToTop();
        window.list->setCurrentRow(0);
        QCOMPARE(window.RowsInView().value(0), 0);
        if (way == "open dialog")
            window.Add(added);
        else if (way == "drop")
            window.Drop(added);
        else
            window.services.instances.laterCopy(added);
    }
    QVERIFY(window.messages.messages().empty());
    const int count = kMoreThanTheListShows + 3;
    QCOMPARE(window.list->count(), count);
    QVERIFY2(!window.RowsInView().contains(0), "the list did not scroll to its new entries");
    const QList<int> inView = window.RowsInView();
    for (int row : {count - 3, count - 2, count - 1})
        QVERIFY2(inView.contains(row), qPrintable(QStringLiteral("row %1 is out of sight").arg(row)));
    QCOMPARE(window.list->currentRow(), count - 1);
    if (way == "command line")  // all of them are new
        QCOMPARE(window.SelectedRows().size(), count);
    else
        QCOMPARE(window.SelectedRows(), (QList<int>{count - 3, count - 2, count - 1}));

    // Delete now takes back what was just added.
    window.list->setFocus();
    QTest::keyClick(window.list, Qt::Key_Delete);
    QCOMPARE(window.list->count(), way == "command line" ? 0 : kMoreThanTheListShows);
}

// A cancelled dialog, or a drop of nothing the list takes, changes neither the selection nor the
// place the user looks at.
void tst_WindowKeyboard::nothingAddedLeavesTheSelection() {
    Bitmaps files;
    Window window;
    window.Show();
    window.Add(files.Make("a", kMoreThanTheListShows));
    window.list->scrollToTop();
    window.list->clearSelection();
    window.list->item(1)->setSelected(true);
    window.list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    const QList<int> inView = window.RowsInView();

    window.dialogAnswer.reset();
    window.form->AddButton->click();
    std::ofstream(files.dir.file("notes.txt")) << "text";
    window.Drop({files.dir.file("notes.txt")});
    QCOMPARE(window.messages.messages().size(), std::size_t(1));  // the refusal of the text file
    QCOMPARE(window.SelectedRows(), QList<int>{1});
    QCOMPARE(window.list->currentRow(), 1);
    QCOMPARE(window.RowsInView(), inView);
}

// The list's tooltip and its accessible description say how many files it holds, after every
// way in and out; the window's look is not touched.
void tst_WindowKeyboard::countFollowsTheList() {
    Bitmaps files;
    const std::vector<std::string> two = files.Make("b", 2);
    Window window;
    TMainForm& form = window.Show({two[0]});
    const QRect place = window.list->geometry();
    auto told = [&] {
        const QString tip = window.list->toolTip();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window.list);
        const QString description = accessible ? accessible->text(QAccessible::Description) : QString();
        if (description != tip)
            return QStringLiteral("tooltip \"%1\", description \"%2\"").arg(tip, description);
        return tip;
    };
    QCOMPARE(told(), QStringLiteral("1 個のﾌｧｲﾙ"));
    window.Add({"x.bmp", "y.bmp"});
    QCOMPARE(told(), QStringLiteral("3 個のﾌｧｲﾙ"));
    window.Drop(two);
    QCOMPARE(told(), QStringLiteral("5 個のﾌｧｲﾙ"));
    window.services.instances.laterCopy({two[1]});
    QCOMPARE(told(), QStringLiteral("6 個のﾌｧｲﾙ"));
    window.list->clearSelection();
    window.list->item(0)->setSelected(true);
    window.list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    form.DeleteButton->click();
    QCOMPARE(told(), QStringLiteral("5 個のﾌｧｲﾙ"));
    window.list->selectAll();
    window.list->setFocus();
    QTest::keyClick(window.list, Qt::Key_Delete);
    QCOMPARE(told(), QStringLiteral("0 個のﾌｧｲﾙ"));
    QCOMPARE(window.list->geometry(), place);
    QCOMPARE(form.size(), QSize(336, 254));
}

// With the focus, the list's edge takes the highlight colour all round; without it, the edge is as
// the style draws it. The list keeps its place and size, and its rows are drawn as before.
void tst_WindowKeyboard::focusShowsOnTheListsEdge() {
    Window window;
    TMainForm& form = window.Show();
    window.Add({"/pics/a.bmp"});
    window.list->clearSelection();
    const QRect place = window.list->geometry();
    const QColor highlight = window.list->palette().color(QPalette::Highlight);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto look = [&](QWidget* focus) -> QImage {
        focus->setFocus();
        if (!QTest::qWaitFor([&] { return focus->hasFocus(); }))
            return {};
        QCoreApplication::processEvents();
        return window.list->grab().toImage();
    };
    const QImage focused = look(window.list);
    const QImage unfocused = look(form.QHistoryCombo);
    QVERIFY(!focused.isNull() && !unfocused.isNull());
    QCOMPARE(focused.size(), unfocused.size());
    const qreal ratio = focused.devicePixelRatio();
    const int w = window.list->width(), h = window.list->height();
    for (const QPoint& edge : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
        QCOMPARE(focused.pixelColor(edge * ratio), highlight);
        QVERIFY2(unfocused.pixelColor(edge * ratio) != highlight,
                 qPrintable(QStringLiteral("edge at %1,%2").arg(edge.x()).arg(edge.y())));
    }
    // Inside the edge, nothing changes but the current entry's own focus mark.
    const QRect row = window.list->visualItemRect(window.list->item(0)).translated(window.list->viewport()->pos());
    for (int y = 3; y < h - 3; ++y)
        for (int x = 3; x < w - 3; ++x)
            if (!row.adjusted(-1, -1, 1, 1).contains(x, y) &&
                focused.pixelColor(QPoint(x, y) * ratio) != unfocused.pixelColor(QPoint(x, y) * ratio))
                QFAIL(qPrintable(QStringLiteral("the focus changed the list inside at %1,%2").arg(x).arg(y)));
    QCOMPARE(window.list->geometry(), place);
}

void tst_WindowKeyboard::browserStartsAtDestinationElseHome_data() {
    // "DIR/..." is inside the test's folder; the home folder is DIR/home unless the row says.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("opensAt");
    QTest::newRow("existing destination") << "DIR/out"
                                          << "DIR/home"
                                          << "DIR/out";
    QTest::newRow("destination with a trailing slash") << "DIR/out/"
                                                       << "DIR/home"
                                                       << "DIR/out";
    QTest::newRow("empty destination") << ""
                                       << "DIR/home"
                                       << "DIR/home";
    QTest::newRow("destination that does not exist") << "DIR/gone"
                                                     << "DIR/home"
                                                     << "DIR/home";
    QTest::newRow("destination that is a file") << "DIR/file.bmp"
                                                << "DIR/home"
                                                << "DIR/home";
    QTest::newRow("no home folder either") << ""
                                           << "DIR/no home"
                                           << "/";
}

// "..." opens the folder browser at the destination folder when there is one, else at the user's
// home, never at the top of the file system while a home exists.
void tst_WindowKeyboard::browserStartsAtDestinationElseHome() {
    QFETCH(QString, destination);
    QFETCH(QString, home);
    QFETCH(QString, opensAt);
    TempDir dir;
    const QString base = QString::fromStdString(fs::canonical(dir.path()).string());
    fs::create_directory(dir.path() / "out");
    fs::create_directory(dir.path() / "home");
    std::ofstream(dir.path() / "file.bmp") << "x";
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QString(home).replace("DIR", base).toUtf8());

    Window window;
    TMainForm& form = window.Show();
    form.QHistoryCombo->setEditText(QString(destination).replace("DIR", base));
    const QString expected = QString(opensAt).replace("DIR", base);
    QString shown;
    const bool opened = WhenModalOpens<QFileDialog>(
        [&](QFileDialog& browser) {
            // The pre-selection comes once the dialog is up; after it, nothing moves the dialog on.
            QTRY_COMPARE(browser.directory().absolutePath(), expected);
            QTest::qWait(100);
            shown = browser.directory().absolutePath();
            browser.reject();
        },
        [&] { form.SaveButton->click(); });
    qputenv("HOME", previousHome);
    QVERIFY(opened);
    QCOMPARE(shown, expected);
    // Cancelled: the destination is as it was.
    QCOMPARE(form.QHistoryCombo->currentText(), QString(destination).replace("DIR", base));
}

QTEST_MAIN(tst_WindowKeyboard)
#include "WindowKeyboardTest.moc"
