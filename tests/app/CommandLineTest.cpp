// Files named on the command line, taken by the window as it starts, on the offscreen platform:
// long forms in argument order, names of nothing passed over without a word, refused files'
// messages before the window shows. (Whole program starts are in tests/e2e/command_line_and_drop.sh.)
#include "app/Main.h"
#include "platform/qt/PathText.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include <climits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kOnlyBitmaps = QStringLiteral("Bmp形式しか、サポートしていません。");
const QString kNotHandedOver = QStringLiteral("起動中のPictovertにﾌｧｲﾙを渡せませんでした。このｳｨﾝﾄﾞｳに読み込みます。");
void WriteBitmap(const fs::path& path) {
    bmp::WritePatternBitmap(path.string(), 3, 2);
}

// The folder the program is started in: bitmaps (one in a folder with a blank in its name, one
// whose name is not UTF-8, one reached through a link), a text file, and folders.
struct StartFolder {
    TempDir dir;
    fs::path previous = fs::current_path();

    StartFolder() {
        fs::create_directories(dir.path() / "my pictures");
        fs::create_directory(dir.path() / "pics.bmp");
        WriteBitmap(dir.path() / "b.bmp");
        WriteBitmap(dir.path() / "my pictures" / "summer trip.bmp");
        WriteBitmap(dir.path() / kShiftJisName);
        std::ofstream(dir.path() / "notes.txt") << "text";
        fs::create_symlink("b.bmp", dir.path() / "link.bmp");
        fs::current_path(dir.path());
    }
    ~StartFolder() { fs::current_path(previous); }

    // The current folder as the system reports it.
    static std::string Here() {
        char buffer[PATH_MAX];
        return ::getcwd(buffer, sizeof buffer) ? buffer : "";
    }
};

bool AnyWindowShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            return true;
    return false;
}

}  // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    void filesTakenAtStart_data();
    void filesTakenAtStart();
    void duplicateCopyTakesFilesIntoItsOwnList();
    void duplicateHandsItsFilesToTheFirstCopy();
    void firstCopyTakesHandedOverFilesAsItsCommandLine();
    void filesHandedOverDuringABatchWaitForTheNext();
    void wideNameScrollsIntoView();
};

void tst_CommandLine::filesTakenAtStart_data() {
    QTest::addColumn<QStringList>("arguments");  // Latin-1 stands for bytes here
    QTest::addColumn<QStringList>("entries");    // relative to the start folder
    QTest::addColumn<QStringList>("messages");

    const QString sjis = QString::fromLatin1(kShiftJisName.data(), qsizetype(kShiftJisName.size()));
    QTest::newRow("no arguments") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("two bitmaps in argument order, long forms")
        << QStringList{"./my pictures/../b.bmp", "my pictures//summer trip.bmp"}
        << QStringList{"my pictures/../b.bmp", "my pictures/summer trip.bmp"} << QStringList{};
    QTest::newRow("a name with blanks, whole")
        << QStringList{"my pictures/summer trip.bmp"} << QStringList{"my pictures/summer trip.bmp"} << QStringList{};
    QTest::newRow("names of nothing, without a word") << QStringList{"gone.bmp", ""} << QStringList{} << QStringList{};
    QTest::newRow("a folder: its bitmaps in long form")
        << QStringList{"./my pictures/", "b.bmp"} << QStringList{"my pictures/summer trip.bmp", "b.bmp"}
        << QStringList{};
    QTest::newRow("a folder without bitmaps is named")
        << QStringList{"pics.bmp", "b.bmp"} << QStringList{"b.bmp"}
        << QStringList{QStringLiteral("ﾌｫﾙﾀﾞにBmpﾌｧｲﾙがありません。\nHERE/pics.bmp")};
    // The message names the file, in its long form.
    QTest::newRow("a text file's message") << QStringList{"./notes.txt", "b.bmp"} << QStringList{"b.bmp"}
                                           << QStringList{kOnlyBitmaps + QStringLiteral("\nHERE/notes.txt")};
    QTest::newRow("a name that is not UTF-8") << QStringList{sjis} << QStringList{sjis} << QStringList{};
    QTest::newRow("a link keeps its own name") << QStringList{"link.bmp"} << QStringList{"link.bmp"} << QStringList{};
}

void tst_CommandLine::filesTakenAtStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, messages);

    StartFolder folder;
    const std::string here = StartFolder::Here();
    std::vector<std::string> commandLine;
    for (const QString& argument : arguments)
        commandLine.push_back(argument.toLatin1().toStdString());
    std::vector<std::string> expected;
    for (const QString& entry : entries)
        expected.push_back(here + "/" + entry.toLatin1().toStdString());
    messages.replaceInStrings(QStringLiteral("HERE"), QString::fromStdString(here));

    MainWindowSession window;
    RecordedMessages& recorded = window.messages;
    QStringList seen;
    bool shownBeforeMessage = false;
    recorded.onMessage = [&](const RecordedMessage& message) {
        seen << message.text;
        shownBeforeMessage = shownBeforeMessage || AnyWindowShown() || message.kind != MessageKind::Error;
    };
    TMainForm& form = window.Start(commandLine);

    QCOMPARE(seen, messages);
    QVERIFY2(!shownBeforeMessage, "a message came after a window was shown, or was no error box");
    QCOMPARE(Printable(ListPaths(*form.FileListBoxScroll)), Printable(expected));
    const bool enabled = !expected.empty();
    QCOMPARE(form.ChangeButton->isEnabled(), enabled);
    QCOMPARE(form.DeleteButton->isEnabled(), enabled);
    QCOMPARE(form.PopDelete->isEnabled(), enabled);
    // Taken with the list's own AddItem, which sets the range; none without entries.
    QCOMPARE(form.FileListBoxScroll->HorizontalExtent() > 0, enabled);
}

// Another copy runs but does not take the files (it does not answer, or it is closing): this copy
// says so, takes back its end and runs as a window of its own with its files, and saves its
// settings when it closes as any window does.
void tst_CommandLine::duplicateCopyTakesFilesIntoItsOwnList() {
    StartFolder folder;
    MainWindowSession window(MainWindowSession::Role::UnreachableDuplicate);
    RecordedMessages& recorded = window.messages;
    WindowServices& services = window.services;
    TMainForm& form = window.Start({"b.bmp", "notes.txt"});
    QCOMPARE(services.instances.terminations, 1);
    QCOMPARE(services.instances.keptRunning, 1);
    QCOMPARE(FirstInstanceWindow, WindowHandle(0));
    QCOMPARE(Printable(ListPaths(*form.FileListBoxScroll)), Printable({StartFolder::Here() + "/b.bmp"}));
    QCOMPARE(recorded.messages().size(), std::size_t(2));
    QCOMPARE(recorded.messages().at(0).text, kNotHandedOver);
    QCOMPARE(recorded.messages().at(1).text,
             kOnlyBitmaps + "\n" + QString::fromStdString(StartFolder::Here()) + "/notes.txt");
    QCOMPARE(services.instances.handedOver.size(), std::size_t(1));
    window.End();
    QVERIFY(std::filesystem::exists(window.settingsFile));
}

// The files go to the first copy, existing ones only, absolute and in long form, the folder too;
// this copy shows nothing and keeps nothing.
void tst_CommandLine::duplicateHandsItsFilesToTheFirstCopy() {
    StartFolder folder;
    const std::string here = StartFolder::Here();
    MainWindowSession window(MainWindowSession::Role::Duplicate);
    RecordedMessages& recorded = window.messages;
    WindowServices& services = window.services;
    {
        TMainForm& form = window.Start({"./b.bmp", "gone.bmp", "notes.txt", "my pictures//", kShiftJisName});
        QCOMPARE(services.instances.handedOver.size(), std::size_t(1));
        QCOMPARE(Printable(services.instances.handedOver.front()),
                 Printable({here + "/b.bmp", here + "/notes.txt", here + "/my pictures", here + "/" + kShiftJisName}));
        QCOMPARE(form.FileListBoxScroll->count(), 0);
        QVERIFY(recorded.messages().empty());
        QCOMPARE(services.instances.terminations, 1);
        QCOMPARE(services.instances.keptRunning, 0);
        window.End();
        // It only handed over: the settings are the first copy's to write.
        QVERIFY(!std::filesystem::exists(window.settingsFile));
    }

    // Without arguments (or with names of nothing) the hand-over carries no names, only what brings
    // the first copy forward; this copy still ends, whatever the first copy answers.
    for (bool answers : {true, false}) {
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"gone.bmp"}}) {
            MainWindowSession alone(MainWindowSession::Role::Duplicate);
            alone.services.instances.firstCopyAnswers = answers;
            alone.Start(arguments);
            QCOMPARE(alone.services.instances.handedOver, std::vector<std::vector<std::string>>{{}});
            QCOMPARE(alone.services.instances.keptRunning, 0);
            QVERIFY(alone.messages.messages().empty());
        }
    }
}

// The first copy takes what a later copy handed over exactly as its own command line: the check's
// messages here, folders for their bitmaps; hand-overs that come while a message of an intake is
// open wait for it, in the order they came.
void tst_CommandLine::firstCopyTakesHandedOverFilesAsItsCommandLine() {
    StartFolder folder;
    const std::string here = StartFolder::Here();
    MainWindowSession window;
    RecordedMessages& recorded = window.messages;
    WindowServices& services = window.services;
    TMainForm& form = window.Start({"notes.txt", "b.bmp"});
    QVERIFY(services.instances.laterCopy);
    QCOMPARE(Printable(ListPaths(*form.FileListBoxScroll)), Printable({here + "/b.bmp"}));

    bool handedOverDuringMessage = false;
    recorded.onMessage = [&](const RecordedMessage&) {
        if (handedOverDuringMessage)
            return;
        handedOverDuringMessage = true;
        services.instances.laterCopy({here + "/" + kShiftJisName});
        // Not yet: the intake whose message is open comes first.
        QCOMPARE(form.FileListBoxScroll->count(), 1);
    };
    recorded.clear();
    services.instances.laterCopy({here + "/notes.txt", here + "/my pictures", here + "/gone.bmp"});
    QVERIFY(handedOverDuringMessage);
    QCOMPARE(Printable(ListPaths(*form.FileListBoxScroll)),
             Printable({here + "/b.bmp", here + "/my pictures/summer trip.bmp", here + "/" + kShiftJisName}));
    QCOMPARE(recorded.messages().size(), std::size_t(1));
    QCOMPARE(recorded.messages().front().text, kOnlyBitmaps + "\n" + QString::fromStdString(here) + "/notes.txt");
    QVERIFY(form.ChangeButton->isEnabled());
}

// A batch converts the entries it started with; files handed over meanwhile (here while its
// message about a refused file is open) wait in the list for the next one.
void tst_CommandLine::filesHandedOverDuringABatchWaitForTheNext() {
    StartFolder folder;
    const std::string here = StartFolder::Here();
    TempDir destination;
    MainWindowSession window;
    RecordedMessages& recorded = window.messages;
    WindowServices& services = window.services;
    TMainForm& form = window.Start({"b.bmp"});
    form.FileListBoxScroll->addItem(NewPathItem(here + "/gone.bmp"));
    form.QHistoryCombo->setEditText(QString::fromStdString(destination.str()));
    bool handedOver = false;
    recorded.onMessage = [&](const RecordedMessage&) {
        if (!handedOver) {
            handedOver = true;
            services.instances.laterCopy({here + "/" + kShiftJisName});
        }
    };
    form.ChangeButton->click();
    QVERIFY(handedOver);
    QCOMPARE(form.FileListBoxScroll->count(), 3);
    QVERIFY(fs::exists(destination.path() / "b.jpg"));
    QVERIFY(!fs::exists(destination.path() / "\x83\x65\x83X\x83g.jpg"));
}

void tst_CommandLine::wideNameScrollsIntoView() {
    StartFolder folder;
    fs::path deep = "my pictures";
    for (int i = 0; i < 12; ++i)
        deep /= "holiday " + std::to_string(i);
    fs::create_directories(deep);
    WriteBitmap(deep / "beach.bmp");

    MainWindowSession window;
    // A message box runs its own event loop: the list lays out its first rows while it is open.
    window.messages.onMessage = [](const RecordedMessage&) { QTest::qWait(50); };
    TMainForm& form = window.Start({"b.bmp", (deep / "beach.bmp").string(), "notes.txt", "b.bmp"});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QListBoxScroll& list = *form.FileListBoxScroll;
    QCOMPARE(list.count(), 3);
    QTRY_VERIFY(list.horizontalScrollBar()->isVisible());
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();

    // Scrolled to the end, the long name's last characters are in view, drawn, and pick its entry.
    const QRect row = list.visualItemRect(list.item(1));
    const QString shown = list.item(1)->text();
    const QFontMetrics metrics(list.font());
    const int textEnd = row.left() + metrics.horizontalAdvance(shown);
    QVERIFY2(textEnd < list.viewport()->width(), qPrintable(QString("text ends at %1").arg(textEnd)));
    QCOMPARE(list.itemAt(QPoint(textEnd - 5, row.center().y())), list.item(1));
    const QImage drawn = list.viewport()->grab().toImage();
    const QColor background = list.viewport()->palette().color(QPalette::Base);
    int inked = 0;
    for (int x = textEnd - metrics.horizontalAdvance(QStringLiteral("bmp")); x < textEnd; ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            inked += drawn.pixelColor(x, y) != background;
    QVERIFY2(inked > 10, "the end of the long name is not drawn");
}

QTEST_MAIN(tst_CommandLine)
#include "CommandLineTest.moc"
