// Files dropped onto the main window's list, on the offscreen platform: real drag and drop events
// carrying a uri-list, sent to the list the way a file manager's drop arrives, with the messages
// recorded instead of shown.
#include "app/Main.h"
#include "platform/qt/FileDrops.h"
#include "platform/qt/PathText.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A missing file's message says the intake stops only where nothing follows it.
const QString kMissing = QStringLiteral("ﾌｧｲﾙが存在しません。処理を中断します。");
const QString kMissingPassedOver = QStringLiteral("ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。");
const QString kOnlyBitmaps = QStringLiteral("Bmp形式しか、サポートしていません。");

// A message naming a file of the test's folder on its second line; "<dir>" stands for the folder.
QString About(const QString& text, const QString& name) {
    return text + QStringLiteral("\n<dir>/") + name;
}
const QString kAllDone = QStringLiteral("処理は正常に終了しました。");

void WriteBitmap(const std::string& path) {
    bmp::WritePatternBitmap(path, 6, 4);
}

// Files to drop: bitmaps, a text file, a folder whose name looks like a bitmap's, a name that is
// not UTF-8 and one deeper than 255 bytes.
struct DropFolder {
    TempDir dir;
    std::string deep;

    DropFolder() {
        WriteBitmap(dir.file("a.bmp"));
        WriteBitmap(dir.file("c.bmp"));
        WriteBitmap(dir.file(kShiftJisName));
        std::ofstream(dir.file("b.txt")) << "not a picture";
        fs::create_directory(dir.path() / "pics.bmp");
        fs::path folder = dir.path();
        for (int i = 0; i < 40; ++i)
            folder /= "folder" + std::to_string(i);
        fs::create_directories(folder);
        deep = (folder / "deep.bmp").string();
        WriteBitmap(deep);
        QVERIFY(deep.size() > 255);
    }

    // A name in the folder, or a path that is already whole.
    std::string path(const std::string& name) const { return name.front() == '/' ? name : dir.file(name); }
};

// A uri-list as a file manager writes it: every byte outside the plain set percent-escaped.
QByteArray UriList(const std::vector<std::string>& addresses) {
    QByteArray list;
    for (const std::string& address : addresses)
        list += QByteArray::fromStdString(address) + "\r\n";
    return list;
}

std::string FileAddress(const std::string& path) {
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
}

struct DropResult {
    bool entered = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
    // What the list held and the user had seen when the drop event returned to the file manager.
    int entriesWhenAnswered = -1;
    std::size_t messagesWhenAnswered = 0;
};

struct Window : MainWindowSession {
    TMainForm& form = StartShown();

    QWidget* target() const { return form.FileListBoxScroll->viewport(); }

    // Drags `data` over the list and drops it at `at`, as the platform delivers a drop, then lets
    // the program take what was dropped from its queue.
    DropResult Drop(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction,
                    QPoint at = QPoint(20, 30)) {
        DropResult result;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target(), &enter);
        result.entered = enter.isAccepted();
        QDragMoveEvent move(at + QPoint(1, 1), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target(), &move);
        QDropEvent drop(QPointF(at + QPoint(1, 1)), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target(), &drop);
        result.dropped = drop.isAccepted();
        result.action = drop.dropAction();
        result.entriesWhenAnswered = form.FileListBoxScroll->count();
        result.messagesWhenAnswered = messages.messages().size();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return result;
    }

    DropResult DropFiles(const std::vector<std::string>& addresses) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), UriList(addresses));
        return Drop(data);
    }

    QStringList Texts() const {
        QStringList texts;
        for (const RecordedMessage& message : messages.messages()) {
            if (message.kind != MessageKind::Error)
                texts << "not an error box: " + message.text;
            else
                texts << message.text;
        }
        return texts;
    }
};

}  // namespace

class tst_Drops : public QObject {
    Q_OBJECT

private slots:
    void dropsThroughTheCheck_data();
    void dropsThroughTheCheck();
    void textIsNoFile();
    void dropActions_data();
    void dropActions();
    void appendedAtTheEndWhereverDropped();
    void droppedFolderTreeAddsExactlyItsBitmapsInOrder();
    void droppedFoldersWithoutBitmapsAreNamed();
    void nameThatIsNotUtf8EndToEnd();
    void errorWhileTakingNamesStillFinishesDrop();
};

void tst_Drops::dropsThroughTheCheck_data() {
    QTest::addColumn<QStringList>("dropped");  // names in the folder, "deep", or whole addresses
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("three files, one refused") << QStringList{"a.bmp", "b.txt", "c.bmp"} << QStringList{"a.bmp", "c.bmp"}
                                              << QStringList{About(kOnlyBitmaps, "b.txt")} << true;
    QTest::newRow("the same bitmap twice")
        << QStringList{"a.bmp", "a.bmp"} << QStringList{"a.bmp", "a.bmp"} << QStringList{} << true;
    QTest::newRow("only refused files onto an empty list")
        << QStringList{"b.txt", "gone.bmp"} << QStringList{}
        << QStringList{About(kOnlyBitmaps, "b.txt"), About(kMissing, "gone.bmp")} << false;
    QTest::newRow("a missing file before others is passed over")
        << QStringList{"gone.bmp", "a.bmp"} << QStringList{"a.bmp"}
        << QStringList{About(kMissingPassedOver, "gone.bmp")} << true;
    // An address that is no local file carries no name to show.
    QTest::newRow("a web address names no file") << QStringList{"http://example.com/a.bmp", "c.bmp"}
                                                 << QStringList{"c.bmp"} << QStringList{kMissingPassedOver} << true;
    QTest::newRow("another machine's file names no local file")
        << QStringList{"file://elsewhere.example/a.bmp"} << QStringList{} << QStringList{kMissing} << false;
    QTest::newRow("a name longer than 255 bytes, whole")
        << QStringList{"deep"} << QStringList{"deep"} << QStringList{} << true;
}

void tst_Drops::dropsThroughTheCheck() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, messages);
    QFETCH(bool, enabled);

    DropFolder folder;
    auto resolve = [&](const QString& name) { return name == "deep" ? folder.deep : folder.path(name.toStdString()); };
    std::vector<std::string> addresses;
    for (const QString& name : dropped)
        addresses.push_back(name.contains("://") ? name.toStdString() : FileAddress(resolve(name)));
    std::vector<std::string> expected;
    for (const QString& name : entries)
        expected.push_back(resolve(name));

    Window window;
    const DropResult result = window.DropFiles(addresses);
    QVERIFY(result.entered);
    QVERIFY(result.dropped);
    // The file manager has its answer before the list changes or any box opens.
    QCOMPARE(result.entriesWhenAnswered, 0);
    QCOMPARE(result.messagesWhenAnswered, std::size_t(0));

    QCOMPARE(Printable(window.Entries()), Printable(expected));
    for (QString& message : messages)
        message.replace(QStringLiteral("<dir>"), PathDisplayText(folder.dir.str()));
    QCOMPARE(window.Texts(), messages);
    QCOMPARE(window.CommandsEnabled(), enabled);
    QCOMPARE(window.AnyCommandEnabled(), enabled);
    if (!expected.empty()) {
        // Taken with the list's own AddItem: the range fits the widest entry.
        QListBoxScroll& list = *window.form.FileListBoxScroll;
        int widest = 0;
        for (int i = 0; i < list.count(); ++i)
            widest = std::max(widest, QFontMetrics(list.font()).horizontalAdvance(list.item(i)->text()));
        QCOMPARE(list.HorizontalExtent(), widest + 20);
    }
}

void tst_Drops::textIsNoFile() {
    DropFolder folder;
    Window window;
    QMimeData data;
    data.setText(QString::fromStdString(folder.path("a.bmp")));
    const DropResult result = window.Drop(data);
    QVERIFY(result.dropped);
    QVERIFY(window.Entries().empty());
    QCOMPARE(window.Texts(), QStringList{kMissing});
    QVERIFY(!window.AnyCommandEnabled());
}

void tst_Drops::dropActions_data() {
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("accepted");  // Qt::IgnoreAction: the drop is refused

    QTest::newRow("copy or move: copy") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::CopyAction);
    QTest::newRow("all three: copy") << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << int(Qt::CopyAction);
    QTest::newRow("link only: link") << int(Qt::LinkAction) << int(Qt::LinkAction);
    QTest::newRow("move only: refused, the files would go") << int(Qt::MoveAction) << int(Qt::IgnoreAction);
}

void tst_Drops::dropActions() {
    QFETCH(int, offered);
    QFETCH(int, accepted);

    DropFolder folder;
    Window window;
    QMimeData data;
    // Qt's own way of writing addresses, as a Qt file manager sends them.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.path("a.bmp")))});
    const DropResult result = window.Drop(data, Qt::DropActions(offered));

    const bool taken = accepted != Qt::IgnoreAction;
    QCOMPARE(result.entered, taken);
    QCOMPARE(result.dropped, taken);
    if (taken)
        QCOMPARE(int(result.action), accepted);
    QCOMPARE(Printable(window.Entries()), taken ? Printable({folder.path("a.bmp")}) : QStringList{});
    QVERIFY(window.messages.messages().empty());
}

void tst_Drops::appendedAtTheEndWhereverDropped() {
    DropFolder folder;
    Window window;
    window.DropFiles({FileAddress(folder.path("a.bmp"))});
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), UriList({FileAddress(folder.path("c.bmp"))}));
    // Onto the first entry: the place plays no part.
    const QRect first = window.form.FileListBoxScroll->visualItemRect(window.form.FileListBoxScroll->item(0));
    window.Drop(data, Qt::CopyAction, first.center());
    QCOMPARE(Printable(window.Entries()), Printable({folder.path("a.bmp"), folder.path("c.bmp")}));
}

// tree/: bitmaps in upper and lower case, a text file, a hidden bitmap, an empty subfolder, a
// link back up the tree, a subfolder named like a bitmap, a name that is not UTF-8; dropped
// between two files.
void tst_Drops::droppedFolderTreeAddsExactlyItsBitmapsInOrder() {
    DropFolder folder;
    const fs::path tree = folder.dir.path() / "tree";
    fs::create_directories(tree / "empty");
    fs::create_directories(tree / "sub" / "pics.bmp");
    for (const char* name : {"b.bmp", "A.BMP", "sub/y.bmp", "sub/pics.bmp/q.bmp", "sub/\x83\x65.bmp"})
        WriteBitmap((tree / name).string());
    std::ofstream(tree / "notes.txt") << "text";
    std::ofstream(tree / ".hidden.bmp") << "text";
    fs::create_symlink("..", tree / "sub" / "back");

    Window window;
    window.DropFiles(
        {FileAddress(folder.path("a.bmp")), FileAddress(tree.string()), FileAddress(folder.path("c.bmp"))});
    std::vector<std::string> expected = {folder.path("a.bmp")};
    for (const char* name : {"A.BMP", "b.bmp", "sub/y.bmp", "sub/\x83\x65.bmp", "sub/pics.bmp/q.bmp"})
        expected.push_back((tree / name).string());
    expected.push_back(folder.path("c.bmp"));
    QCOMPARE(Printable(window.Entries()), Printable(expected));
    QCOMPARE(window.Texts(), QStringList{});
    QVERIFY(window.CommandsEnabled());
}

// One message for each, naming it; the files dropped with them are still taken.
void tst_Drops::droppedFoldersWithoutBitmapsAreNamed() {
    DropFolder folder;
    fs::create_directories(folder.dir.path() / "texts");
    std::ofstream(folder.dir.path() / "texts" / "notes.txt") << "text";
    Window window;
    window.DropFiles(
        {FileAddress(folder.path("pics.bmp")), FileAddress(folder.path("texts")), FileAddress(folder.path("a.bmp"))});
    QCOMPARE(Printable(window.Entries()), Printable({folder.path("a.bmp")}));
    const QString noBitmaps = QStringLiteral("ﾌｫﾙﾀﾞにBmpﾌｧｲﾙがありません。\n");
    QCOMPARE(window.Texts(), (QStringList{noBitmaps + QString::fromStdString(folder.path("pics.bmp")),
                                          noBitmaps + QString::fromStdString(folder.path("texts"))}));
}

void tst_Drops::nameThatIsNotUtf8EndToEnd() {
    DropFolder folder;
    TempDir destination;
    Window window;
    const std::string source = folder.path(kShiftJisName);
    window.DropFiles({FileAddress(source)});
    QCOMPARE(Printable(window.Entries()), Printable({source}));
    QVERIFY(window.messages.messages().empty());
    // Listed readably: the folder part as it is, the name's bytes that are no text as stand-ins.
    const QString shown = window.form.FileListBoxScroll->item(0)->text();
    QVERIFY2(shown.startsWith(QString::fromStdString(folder.dir.str())) && shown.endsWith(".bmp"), qPrintable(shown));

    window.form.QHistoryCombo->setEditText(QString::fromStdString(destination.str()));
    window.form.ChangeButton->click();
    QCOMPARE(window.messages.messages().back().text, kAllDone);
    const std::string output = destination.file("\x83\x65\x83X\x83g.jpg");
    QVERIFY2(fs::is_regular_file(output), "no JPEG with the bitmap's name bytes");
    QImage converted;
    QVERIFY(converted.loadFromData(QByteArray::fromStdString(ReadFile(output)), "JPEG"));
    QCOMPARE(converted.size(), QSize(6, 4));
}

void tst_Drops::errorWhileTakingNamesStillFinishesDrop() {
    DropFolder folder;
    Window window;
    // The first refusal's box fails to open.
    bool failed = false;
    window.messages.onMessage = [&](const RecordedMessage& message) {
        if (message.kind == MessageKind::Error && !failed) {
            failed = true;
            throw std::runtime_error("no box");
        }
    };
    DropFilesEvent drop({folder.path("a.bmp"), folder.path("b.txt"), folder.path("c.bmp")});
    QVERIFY2(QApplication::sendEvent(window.target(), &drop), "the drop went on past the hook");
    // The intake ends at the error, which is reported; what was taken before stays.
    QCOMPARE(Printable(window.Entries()), Printable({folder.path("a.bmp")}));
    QCOMPARE(window.messages.messages().back().kind, MessageKind::ErrorReport);
    // Not one of the program's own errors: reported in the window's words, not in the library's.
    QCOMPARE(window.messages.messages().back().text, QStringLiteral("予期しないｴﾗｰが発生しました."));

    // The next drop is taken as usual.
    window.messages.clear();
    window.DropFiles({FileAddress(folder.path("c.bmp"))});
    QCOMPARE(Printable(window.Entries()), Printable({folder.path("a.bmp"), folder.path("c.bmp")}));
    QVERIFY(window.messages.messages().empty());
}

QTEST_MAIN(tst_Drops)
#include "DropsTest.moc"
