// QHistoryCombo: the history rules, the settings file keys, the colouring, the completion from a
// temporary folder, the keys and the count of change notifications.
#include "components/SHistoryCombo.h"
#include "platform/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <fstream>

namespace {

// Walks the entries in list order, most recent first for a history. The edit text is not an entry
// and does not appear here.
QStringList Items(const QHistoryCombo& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Reads the line edit's own palette, not the box's, so a colour put on the edit text shows up here
// while WindowText keeps giving the plain one.
QColor TextColor(const QHistoryCombo& combo) {
    return combo.lineEdit()->palette().color(QPalette::Text);
}

// Despite the name this is the Text role, taken from the box's palette. The colour tests use it as
// the reference for text that is not marked.
QColor WindowText(const QHistoryCombo& combo) {
    return combo.palette().color(QPalette::Text);
}

// A folder to complete in: a file, a folder with a picture in it, a hidden folder and an empty folder.
struct CompletionFolder {
    // The order matters: "album" has to exist before inner.jpg can be written into it.
    CompletionFolder() {
        WriteFile(dir.file("photo.bmp"), "BM");
        std::filesystem::create_directory(dir.path() / "album");
        WriteFile(dir.file("album/inner.jpg"), "x");
        std::filesystem::create_directory(dir.path() / ".hidden");
        std::filesystem::create_directory(dir.path() / "empty");
    }
    // Puts the slash in itself, so tails are relative ("album/") and an empty tail gives the
    // folder with a slash at its end. The folder's bytes go through decodeName, because Qt wants
    // text where the file system has bytes.
    QString path(const char* tail = "") const {
        return QFile::decodeName(QByteArray::fromStdString(dir.str())) + "/" + tail;
    }
    // Members are initialised before the constructor's body runs, and that body already creates
    // files under this folder.
    TempDir dir;
};

// The main window's settings for the box.
void ConfigureAsDestination(QHistoryCombo& combo, const std::string& iniFile) {
    // With these settings the history lies under [HistoryCombo] in the keys HistoryFile[0],
    // HistoryFile[1] and so on, which is the form the load and save tests write out by hand. A
    // test that wants another MaxCount must set it after this call.
    combo.setMaxCount(5);
    combo.setSection("HistoryCombo");
    combo.setEntry("HistoryFile");
    combo.setIniFileName(QByteArray::fromStdString(iniFile));
}

}  // namespace

// Qt Test calls the private slots one after another, and a slot ending in _data fills the table
// for the slot of the same name, which then runs once per row. Every test builds its own box, so
// no history, colour or suppressed completion carries over from one to the next.
class tst_SHistoryCombo : public QObject {
    Q_OBJECT

private slots:
    void storedPropertiesAndDefaults();

    void addHistory_data();
    void addHistory();

    void loadHistory_data();
    void loadHistory();
    void saveHistoryRemovesStaleKeysAndKeepsExactBytes();
    void saveHistoryLeavesOutWhatTheFileCannotHold();
    void saveHistoryWithoutFileNameOrEntries();
    void saveHistoryPassesTheWriteError();

    void colouring_data();
    void colouring();
    void colourChangesWaitForTheNextChange();

    void exitAddsExistingFiles_data();
    void exitAddsExistingFiles();

    void completion_data();
    void completion();
    void completionColour();
    void shortAndRelativeTexts();
    void nestedCompletion_data();
    void nestedCompletion();

    void typingAndSkippedCompletion_data();
    void typingAndSkippedCompletion();
    void ctrlJ_data();
    void ctrlJ();
    void enterAddsToHistory_data();
    void enterAddsToHistory();

    void changeNotifications_data();
    void changeNotifications();

    void itemHeight();
};

void tst_SHistoryCombo::storedPropertiesAndDefaults() {
    QHistoryCombo combo;
    QVERIFY(combo.isEditable());
    // The values are compared as variants, through the property system and not the getters. The 5
    // is wrapped as quint8 because that is the type MaxCount() returns.
    const std::pair<const char*, QVariant> defaults[] = {
        {"IniFileName", QByteArray()},
        {"MaxCount", QVariant::fromValue<quint8>(5)},
        {"FileCheck", false},
        {"Section", QString("History")},
        {"Entry", QString("HistoryFile")},
        {"UnexistColor", QColor(255, 0, 0)},
        {"AutoComplete", false},
        {"CompleteExt", QString()},
    };
    for (const auto& [name, value] : defaults)
        QCOMPARE(combo.property(name), value);
    // A stored description sets them by name.
    QVERIFY(combo.setProperty("MaxCount", 7));
    // setProperty returns true only for a property the class declares. A misspelt name would make
    // a dynamic property and return false, so the QVERIFY also pins the names.
    QVERIFY(combo.setProperty("Section", QString("HistoryCombo")));
    QVERIFY(combo.setProperty("ItemHeight", 12));
    QCOMPARE(combo.MaxCount(), quint8(7));
    QCOMPARE(combo.Section(), QString("HistoryCombo"));
    QCOMPARE(combo.ItemHeight(), 12);
    // Setting properties alone brings in no entries.
    QCOMPARE(combo.count(), 0);
}

// The table fixes three rules: entries match without regard to case, new text goes on top, and the
// list is cut from its end. The edit text changes only when the added text was already in the
// list.
void tst_SHistoryCombo::addHistory_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("text");  // the edit text afterwards; it starts as "typed"

    // As long as the MaxCount of most rows, so one more entry is just enough to force a cut.
    const QStringList five{"A", "B", "C", "D", "E"};
    QTest::newRow("new text into a full list drops the oldest")
        << five << 5 << "F" << QStringList{"F", "A", "B", "C", "D"} << "typed";
    // The border case next to the full list: four entries and a new one make exactly 5, so nothing
    // is cut.
    QTest::newRow("new text into a list of four")
        << QStringList{"A", "B", "C", "D"} << 5 << "F" << QStringList{"F", "A", "B", "C", "D"} << "typed";
    QTest::newRow("first text into an empty list") << QStringList{} << 5 << "/home" << QStringList{"/home"} << "typed";
    QTest::newRow("known text in another case takes its place and is shown")
        << QStringList{"x", "/Data/Temp", "y"} << 5 << "/data/temp" << QStringList{"/data/temp", "x", "y"}
        << "/data/temp";
    // "E" goes and "e" comes, so the count stays at 5. Deciding on a cut from the count before "E"
    // is gone would lose "D".
    QTest::newRow("known text in a full list trims nothing")
        << five << 5 << "e" << QStringList{"e", "A", "B", "C", "D"} << "e";
    QTest::newRow("empty text is not added") << QStringList{"A", "B"} << 5 << "" << QStringList{"A", "B"} << "typed";
    // Here 0 means no limit. For LoadHistory the same 0 means that no key is read.
    QTest::newRow("MaxCount 0 trims nothing")
        << QStringList{"A", "B"} << 0 << "F" << QStringList{"F", "A", "B"} << "typed";
    // With "F" on top there are six entries, and four must go in the one call to get down to 2.
    // Removing a single entry per call would not do.
    QTest::newRow("longer than MaxCount keeps the MaxCount most recent")
        << five << 2 << "F" << QStringList{"F", "A"} << "typed";
}

void tst_SHistoryCombo::addHistory() {
    QFETCH(QStringList, before);
    QFETCH(int, maxCount);
    QFETCH(QString, added);
    QFETCH(QStringList, after);
    QFETCH(QString, text);

    QHistoryCombo combo;
    combo.setMaxCount(static_cast<quint8>(maxCount));
    // Filled through addItems, past AddHistory, so that a row can start from a list longer than
    // its MaxCount.
    combo.addItems(before);
    // Comes after the entries, since QComboBox makes the first item of an empty list current and
    // puts its text into the edit line.
    combo.setEditText("typed");
    // Created after the set-up, so it counts only what AddHistory itself raises.
    QSignalSpy changes(&combo, &QHistoryCombo::changed);

    combo.AddHistory(added);

    QCOMPARE(Items(combo), after);
    QCOMPARE(combo.currentText(), text);
    // Only a known text becomes the current entry, and it then sits at the top. For new text the
    // index is left open.
    if (text != "typed")
        QCOMPARE(combo.currentIndex(), 0);
    // Holds even for the rows where AddHistory replaces the edit text: adding to the history is no
    // change by the user's text and must stay silent.
    QCOMPARE(changes.count(), 0);
}

// Keys are read from 0 upwards until one is missing, one is empty or MaxCount keys are done. The
// changes column shows that one notification depends on a readable file, not on whether entries
// came out of it.
void tst_SHistoryCombo::loadHistory_data() {
    QTest::addColumn<QString>("file");  // settings file content; "<none>" for no file, "<folder>" for a folder
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("changes");

    // Seven keys, two more than the usual MaxCount of 5, so a reader without a limit would bring
    // in /f and /g as well.
    const QString keys0to6 =
        "[HistoryCombo]\nHistoryFile[0]=/a\nHistoryFile[1]=/b\nHistoryFile[2]=/c\n"
        "HistoryFile[3]=/d\nHistoryFile[4]=/e\nHistoryFile[5]=/f\nHistoryFile[6]=/g\n";
    // Key 2 is absent, so reading stops there and /d under key 3 is never reached.
    QTest::newRow("a gap ends the history")
        << "[HistoryCombo]\nHistoryFile[0]=/a\nHistoryFile[1]=/b\nHistoryFile[3]=/d\n"
        << 5 << QStringList{} << QStringList{"/a", "/b"} << 1;
    QTest::newRow("an empty value ends the history")
        << "[HistoryCombo]\nHistoryFile[0]=/a\nHistoryFile[1]=\nHistoryFile[2]=/c\n"
        << 5 << QStringList{} << QStringList{"/a"} << 1;
    QTest::newRow("at most MaxCount keys")
        << keys0to6 << 5 << QStringList{} << QStringList{"/a", "/b", "/c", "/d", "/e"} << 1;
    // Section and key are written in other cases than the box's settings and are found all the
    // same. The load neither clears the list nor looks for duplicates, so /x stands both before
    // and after /a.
    QTest::newRow("appended after the entries there, duplicates and all")
        << "[historycombo]\nhistoryfile[0]=/a\nHistoryFile[1]=/x\n"
        << 5 << QStringList{"/x"} << QStringList{"/x", "/a", "/x"} << 1;
    QTest::newRow("MaxCount 0 reads nothing but still reports the change")
        << keys0to6 << 0 << QStringList{} << QStringList{} << 1;
    // The file can be read but holds nothing for this section, and the notification still comes.
    QTest::newRow("another section") << "[History]\nHistoryFile[0]=/a\n" << 5 << QStringList{} << QStringList{} << 1;
    QTest::newRow("no file") << "<none>" << 5 << QStringList{"/x"} << QStringList{"/x"} << 0;
    // Treated like a missing file: no entries, no notification and no exception.
    QTest::newRow("a folder in its place") << "<folder>" << 5 << QStringList{} << QStringList{} << 0;
}

void tst_SHistoryCombo::loadHistory() {
    QFETCH(QString, file);
    QFETCH(int, maxCount);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, changes);

    TempDir dir;
    const std::string path = dir.file("pictovert.ini");
    if (file == "<folder>")
        std::filesystem::create_directory(path);
    else if (file != "<none>")
        WriteFile(path, file.toStdString());

    QHistoryCombo combo;
    ConfigureAsDestination(combo, path);
    // Replaces the 5 that ConfigureAsDestination has just set, so it cannot move above that call.
    combo.setMaxCount(static_cast<quint8>(maxCount));
    combo.addItems(before);
    combo.setEditText("kept");
    QSignalSpy changeSpy(&combo, &QHistoryCombo::changed);

    combo.LoadHistory();

    QCOMPARE(Items(combo), after);
    QCOMPARE(changeSpy.count(), changes);
    // Not a matter of course: with an empty list beforehand, QComboBox would make the first loaded
    // entry current and show it in place of "kept".
    QCOMPARE(combo.currentText(), QString("kept"));
}

void tst_SHistoryCombo::saveHistoryRemovesStaleKeysAndKeepsExactBytes() {
    TempDir dir;
    const std::string path = dir.file("pictovert.ini");
    // Key 0 holds a Shift-JIS name, which is no UTF-8: it shows as the Japanese it is, and goes back to
    // the file byte for byte.
    const std::string sjis = "/mnt/\x83\x5c\x83\x74\x83\x67";
    // The history keys here are 0 to 4 and, after a gap and in lower case, 7; a clean-up that
    // stops at the first missing number would leave 7 behind. HistoryFile[01] only resembles a
    // history key, so it has to survive along with Other and the next section.
    WriteFile(path, "[HistoryCombo]\nHistoryFile[0]=" + sjis +
                        "\nHistoryFile[1]=/v1\nHistoryFile[2]=/v2\n"
                        "HistoryFile[3]=/v3\nHistoryFile[4]=/v4\nhistoryfile[7]=/v7\nHistoryFile[01]=/odd\nOther=1\n\n"
                        "[HISTORY]\nACTIVE=/v1\nTRACKBAR=75\n");

    // Two entries over six keys: keys 0 and 1 are rewritten, the history keys above them go, and
    // every other line stays.
    QHistoryCombo combo;
    ConfigureAsDestination(combo, path);
    // Only key 0 is read, so /v1 to /v4 are in the file but not in the list when it is saved.
    combo.setMaxCount(1);
    combo.LoadHistory();
    QCOMPARE(Items(combo), QStringList{"/mnt/ソフト"});
    // EditPath works from the edit text, so the entry is first made the current one.
    combo.setCurrentIndex(0);
    // The box shows readable Japanese but must give back the bytes from the file. Encoding the
    // shown text as UTF-8 would name a different file.
    QCOMPARE(combo.EditPath(), QByteArray::fromStdString(sjis));
    // Back to 5 before adding: with 1 still set, AddHistory would cut the Shift-JIS entry and
    // leave only /new.
    combo.setMaxCount(5);
    combo.AddHistory("/new");
    combo.SaveHistory();
    // /new takes key 0 and the Shift-JIS name moves to key 1, while the lines in between and after
    // keep their order.
    const std::string expected = "[HistoryCombo]\nHistoryFile[0]=/new\nHistoryFile[1]=" + sjis +
                                 "\nHistoryFile[01]=/odd\nOther=1\n\n[HISTORY]\nACTIVE=/v1\nTRACKBAR=75\n";
    // Compared as bytes, because the content is not valid UTF-8 and turning it into text first
    // could hide a difference.
    QCOMPARE(QByteArray::fromStdString(ReadFile(path)), QByteArray::fromStdString(expected));

    // A fresh box has no memory of the first one, so what it lists comes from the saved bytes
    // alone.
    QHistoryCombo reloaded;
    ConfigureAsDestination(reloaded, path);
    reloaded.LoadHistory();
    QCOMPARE(Items(reloaded), (QStringList{"/new", "/mnt/ソフト"}));
}

// An entry that a line cannot carry is left out, the others move up, and the caller hears of it.
void tst_SHistoryCombo::saveHistoryLeavesOutWhatTheFileCannotHold() {
    TempDir dir;
    const std::string path = dir.file("pictovert.ini");
    WriteFile(path, "[HistoryCombo]\nHistoryFile[0]=/old0\nHistoryFile[1]=/old1\nHistoryFile[2]=/old2\n");
    QHistoryCombo combo;
    ConfigureAsDestination(combo, path);
    // Each entry goes on top of the one before, so the list ends up as /a, the text with the line
    // break, /c. Written out as it is, the middle one would start a [HISTORY] section in the file.
    for (const char* entry : {"/c", "/b\n[HISTORY]", "/a"})
        combo.AddHistory(QString::fromUtf8(entry));
    // QFAIL leaves the test when no exception comes. When one does come, the test goes on to the
    // file, since the entries that fit must be written in spite of it.
    try {
        combo.SaveHistory();
        QFAIL("SaveHistory did not report the entry it left out");
    } catch (const EWriteError& error) {
        // The message names the file and not the entry, and is the same one a failed write gives.
        QCOMPARE(QString::fromStdString(error.what()), QString::fromStdString(path + " に書き込めません"));
    }
    // Two of three entries are left, so /c takes key 1 and the old key 2 goes as a stale one.
    QCOMPARE(QByteArray::fromStdString(ReadFile(path)),
             QByteArray("[HistoryCombo]\nHistoryFile[0]=/a\nHistoryFile[1]=/c\n"));
}

void tst_SHistoryCombo::saveHistoryWithoutFileNameOrEntries() {
    TempDir dir;
    const std::string path = dir.file("pictovert.ini");
    QHistoryCombo empty;
    ConfigureAsDestination(empty, path);
    // The file name is set but the list is empty, and an empty list must not create a file.
    empty.SaveHistory();
    QVERIFY(!std::filesystem::exists(path));

    // Not configured, so its file name is still the empty default.
    QHistoryCombo unnamed;
    unnamed.AddHistory("/a");
    unnamed.SaveHistory();  // no file name: nothing to do, nothing raised
    QVERIFY(std::filesystem::is_empty(dir.path()));
}

void tst_SHistoryCombo::saveHistoryPassesTheWriteError() {
    TempDir dir;
    // The folder is never created, so the file cannot be opened for writing. SaveHistory is
    // expected to report that and not to make the folder.
    const std::string path = dir.file("missing-folder/pictovert.ini");
    QHistoryCombo combo;
    ConfigureAsDestination(combo, path);
    combo.AddHistory("/a");
    try {
        combo.SaveHistory();
        QFAIL("SaveHistory swallowed the write error");
    } catch (const EWriteError& error) {
        QCOMPARE(QString::fromStdString(error.what()), QString::fromStdString(path + " に書き込めません"));
    }
}

void tst_SHistoryCombo::colouring_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fileCheck");
    QTest::addColumn<bool>("unexist");  // true: UnexistColor expected; false: the window-text colour

    QTest::newRow("existing file") << "photo.bmp" << true << false;
    // The check asks for a file, so a folder that exists is coloured like a missing name.
    // Completion is more lenient: its first search gives a folder the plain colour.
    QTest::newRow("existing folder is no file") << "album" << true << true;
    QTest::newRow("missing name") << "nothing.bmp" << true << true;
    QTest::newRow("check off leaves the colour alone") << "nothing.bmp" << false << false;
}

void tst_SHistoryCombo::colouring() {
    QFETCH(QString, name);
    QFETCH(bool, fileCheck);
    QFETCH(bool, unexist);

    CompletionFolder folder;
    QHistoryCombo combo;
    // Set while the text is still empty, so the colour under test comes from the change handling
    // of the next call.
    combo.setFileCheck(fileCheck);
    combo.setEditText(folder.path(name.toUtf8().constData()));
    QCOMPARE(TextColor(combo), unexist ? combo.UnexistColor() : WindowText(combo));
}

void tst_SHistoryCombo::colourChangesWaitForTheNextChange() {
    CompletionFolder folder;
    QHistoryCombo combo;
    // The check is off by default, so even a missing name keeps the plain colour.
    combo.setEditText(folder.path("nothing.bmp"));
    QCOMPARE(TextColor(combo), WindowText(combo));

    // Switching the check on tests the current text at once, and reports a change.
    QSignalSpy changes(&combo, &QHistoryCombo::changed);
    combo.setFileCheck(true);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(TextColor(combo), QColor(255, 0, 0));
    // The value is already true, so nothing runs and the count stays at 1.
    combo.setFileCheck(true);
    QCOMPARE(changes.count(), 1);

    // Only stores the colour. The text on show keeps the old red until the next change tests it
    // again with blue.
    combo.setUnexistColor(Qt::blue);
    QCOMPARE(TextColor(combo), QColor(255, 0, 0));
    combo.setEditText(folder.path("other.bmp"));
    QCOMPARE(TextColor(combo), QColor(Qt::blue));
    // An existing file takes the mark away again, so the colour goes back as well as forth.
    combo.setEditText(folder.path("photo.bmp"));
    QCOMPARE(TextColor(combo), WindowText(combo));
}

void tst_SHistoryCombo::exitAddsExistingFiles_data() {
    QTest::addColumn<bool>("fileCheck");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");

    QTest::newRow("existing file") << true << "photo.bmp" << true;
    QTest::newRow("folder") << true << "album" << false;
    QTest::newRow("missing name") << true << "nothing.bmp" << false;
    // With the check off, leaving the box adds nothing, even for a file that exists. Enter has no
    // such condition.
    QTest::newRow("check off") << false << "photo.bmp" << false;
}

void tst_SHistoryCombo::exitAddsExistingFiles() {
    QFETCH(bool, fileCheck);
    QFETCH(QString, name);
    QFETCH(bool, added);

    CompletionFolder folder;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new QHistoryCombo(&window);
    // Exists only to take the focus, since the history entry is made when the box loses it.
    auto* other = new QLineEdit(&window);
    layout->addWidget(combo);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Focus events reach widgets only in an active window, so without this wait the focus steps
    // below would time out.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    combo->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(combo->hasFocus());

    combo->setFileCheck(fileCheck);
    const QString text = folder.path(name.toUtf8().constData());
    combo->setEditText(text);
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());

    // Leaving adds the full path as typed, and only when it names a file.
    QCOMPARE(Items(*combo), added ? QStringList{text} : QStringList{});
    QCOMPARE(combo->currentText(), text);
}

// With an extension set, the first search wants a name that begins with the typed text and ends in
// the extension. Only when it finds none does the second search look at the first visible match,
// and it takes that only if it is a folder. Without an extension the first search decides alone.
void tst_SHistoryCombo::completion_data() {
    QTest::addColumn<QString>("typed");  // inside the completion folder
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("results");  // acceptable results, inside the folder; empty: no completion

    QTest::newRow("file") << "pho"
                          << "" << QStringList{"photo.bmp"};
    QTest::newRow("folder, by the first search, without slash") << "alb"
                                                                << "" << QStringList{"album"};
    QTest::newRow("hidden entry, by the first search") << ".hid"
                                                       << "" << QStringList{".hidden"};
    QTest::newRow("extension matches") << "photo"
                                       << ".bmp" << QStringList{"photo.bmp"};
    // "album" does not end in .jpg, so the first search fails and the second one takes the folder.
    // The slash marks it as a folder to go on into, which nestedCompletion relies on.
    QTest::newRow("folder by the second search gets a slash") << "alb"
                                                              << ".jpg" << QStringList{"album/"};
    // photo.bmp fails on the extension and then, being a file, stops the second search too.
    QTest::newRow("first visible entry a file: nothing") << "pho"
                                                         << ".jpg" << QStringList{};
    QTest::newRow("second search skips hidden entries") << ".hid"
                                                        << ".jpg" << QStringList{};
    QTest::newRow("no match") << "zzz"
                              << "" << QStringList{};
    // An empty folder lists only its own "." and "..", in the file system's order.
    QTest::newRow("text ending in a slash") << "empty/"
                                            << "" << QStringList{"empty/.", "empty/.."};
    // Both "." and ".." begin with the typed dot and are folders, so without this rule the second
    // search would complete to one of them.
    QTest::newRow("second search never takes dot entries") << "empty/."
                                                           << ".jpg" << QStringList{};
}

void tst_SHistoryCombo::completion() {
    QFETCH(QString, typed);
    QFETCH(QString, extension);
    QFETCH(QStringList, results);

    CompletionFolder folder;
    QHistoryCombo combo;
    combo.setCompleteExt(extension);
    const QString text = folder.path(typed.toUtf8().constData());
    // AutoComplete is off by default, so this only sets the text, and any completion comes from
    // the CompleteText call after it.
    combo.setEditText(text);
    combo.CompleteText();

    const QString now = combo.currentText();
    if (results.isEmpty()) {
        QCOMPARE(now, text);
        return;
    }
    QStringList expected;
    for (const QString& result : results)
        expected << folder.path(result.toUtf8().constData());
    // Looks the text up in a list because the row ending in a slash has two right answers.
    QVERIFY2(expected.contains(now), qPrintable(now));
    // Only the added part is selected, so that typing on replaces it: "pho" becomes "photo.bmp"
    // with "to.bmp" selected.
    QCOMPARE(combo.lineEdit()->selectionStart(), text.size());
    QCOMPARE(combo.lineEdit()->selectedText(), now.mid(text.size()));
}

void tst_SHistoryCombo::completionColour() {
    CompletionFolder folder;
    QHistoryCombo combo;
    // Puts the red there as a known starting colour.
    combo.setFileCheck(true);
    combo.setEditText(folder.path("pho"));
    QCOMPARE(TextColor(combo), QColor(255, 0, 0));
    // Switching the check off leaves the red in place and stops change handling from recolouring,
    // so a different colour further down can only come from CompleteText.
    combo.setFileCheck(false);

    // A folder found by the second search: the colour stays as it was.
    combo.setCompleteExt(".jpg");
    combo.setEditText(folder.path("alb"));
    combo.CompleteText();
    QCOMPARE(combo.currentText(), folder.path("album/"));
    QCOMPARE(TextColor(combo), QColor(255, 0, 0));

    // A find by the first search takes the window-text colour, even for a folder.
    combo.setCompleteExt("");
    combo.setEditText(folder.path("alb"));
    combo.CompleteText();
    QCOMPARE(combo.currentText(), folder.path("album"));
    QCOMPARE(TextColor(combo), WindowText(combo));
}

void tst_SHistoryCombo::shortAndRelativeTexts() {
    CompletionFolder folder;
    const auto previous = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it has to be put back before the test
    // ends.
    std::filesystem::current_path(folder.dir.path());
    QHistoryCombo combo;
    QStringList results;
    for (const char* typed : {"ph", "al", "pho", "alb"}) {
        combo.setEditText(typed);
        combo.CompleteText();
        results << combo.currentText();
    }
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the later tests in this temporary folder.
    std::filesystem::current_path(previous);
    // Two code units are too few to complete; names without a folder part complete in the current folder.
    QCOMPARE(results, (QStringList{"ph", "al", "photo.bmp", "album"}));
}

// The changes column counts each text the box passes through. For "alb" with .jpg these are "alb",
// "album/" and "album/inner.jpg", which makes 3. The last one is a file, so the plain colour is
// set and nothing more is completed.
void tst_SHistoryCombo::nestedCompletion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("unexist");
    QTest::addColumn<int>("changes");

    // "album/" is no file, so its own change handling completes again, into the folder.
    QTest::newRow("folder, then the file inside") << "alb"
                                                  << ".jpg"
                                                  << "album/inner.jpg" << false << 3;
    // Completing "album" again finds it (window-text colour) and yields the same text, which raises
    // no change handling and so ends the nesting in that colour.
    QTest::newRow("folder completed to itself") << "alb"
                                                << ""
                                                << "album" << false << 2;
    // The one change is the assignment itself. Nothing is found, so the text keeps the colour of a
    // missing file.
    QTest::newRow("nothing to complete") << "zzz"
                                         << ""
                                         << "zzz" << true << 1;
    // Two letters are enough here because the folder in front counts towards the length. In
    // shortAndRelativeTexts the same "ph" stands alone and is too short.
    QTest::newRow("file") << "ph"
                          << ""
                          << "photo.bmp" << false << 2;
}

void tst_SHistoryCombo::nestedCompletion() {
    QFETCH(QString, typed);
    QFETCH(QString, extension);
    QFETCH(QString, result);
    QFETCH(bool, unexist);
    QFETCH(int, changes);

    CompletionFolder folder;
    QHistoryCombo combo;
    combo.setCompleteExt(extension);
    combo.setAutoComplete(true);
    combo.setFileCheck(true);
    // Comes after setFileCheck, which raises a notification of its own and would add one to every
    // count.
    QSignalSpy changeSpy(&combo, &QHistoryCombo::changed);

    const QString text = folder.path(typed.toUtf8().constData());
    // This single assignment sets off the whole chain; CompleteText is not called from here.
    combo.setEditText(text);

    QCOMPARE(combo.currentText(), folder.path(result.toUtf8().constData()));
    QCOMPARE(TextColor(combo), unexist ? combo.UnexistColor() : WindowText(combo));
    QCOMPARE(changeSpy.count(), changes);
    // A text that was not completed must not be left with a selection, or the next key would
    // delete part of it.
    if (result == typed) {
        QVERIFY(!combo.lineEdit()->hasSelectedText());
        return;
    }
    // The outermost call sets the selection last: from the typed text's end to the final end.
    QCOMPARE(combo.lineEdit()->selectionStart(), text.size());
    QCOMPARE(combo.lineEdit()->selectedText(), combo.currentText().mid(text.size()));
}

void tst_SHistoryCombo::typingAndSkippedCompletion_data() {
    QTest::addColumn<QString>("start");  // set while completion is off
    QTest::addColumn<QString>("keys");   // typed with completion on; '\b' is Backspace
    QTest::addColumn<QString>("result");

    QTest::newRow("a letter completes") << "pho"
                                        << "t"
                                        << "photo.bmp";
    // Without the suppression "pho" would become "photo.bmp" again at once, and the user could
    // never delete a completed ending.
    QTest::newRow("backspace does not") << "phot"
                                        << "\b"
                                        << "pho";
    // The suppression lasts only until the next character: "phot" goes to "pho", and the typed "t"
    // then completes.
    QTest::newRow("the next letter does again") << "phot"
                                                << "\bt"
                                                << "photo.bmp";
    // "photo.bmp" would match "photo.", so the unchanged text shows that the period itself holds
    // completion back. This leaves room to type another extension.
    QTest::newRow("a period does not") << "photo"
                                       << "."
                                       << "photo.";
    QTest::newRow("a letter after the period does") << "photo"
                                                    << ".b"
                                                    << "photo.bmp";
}

void tst_SHistoryCombo::typingAndSkippedCompletion() {
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, result);

    CompletionFolder folder;
    QHistoryCombo combo;
    combo.setFileCheck(true);
    combo.setEditText(folder.path(start.toUtf8().constData()));
    // Switched on after the start text is set, since that text would otherwise be completed before
    // the first key.
    combo.setAutoComplete(true);
    for (QChar key : keys) {
        // Backspace goes in as a key code and the other keys as characters, which QTest turns into
        // key presses with text.
        if (key == u'\b')
            QTest::keyClick(&combo, Qt::Key_Backspace);
        else
            QTest::keyClick(&combo, key.toLatin1());
    }
    QCOMPARE(combo.currentText(), folder.path(result.toUtf8().constData()));
}

// All rows start from "pho", so "photo.bmp" means that the key completed in spite of the Backspace
// before it, and "pho" that it did nothing.
void tst_SHistoryCombo::ctrlJ_data() {
    QTest::addColumn<bool>("autoComplete");
    QTest::addColumn<bool>("holdJ");  // J held down, Ctrl+K pressed instead of Ctrl+J
    QTest::addColumn<QString>("result");

    QTest::newRow("on") << true << false << "photo.bmp";
    QTest::newRow("on, any key while J is held") << true << true << "photo.bmp";
    QTest::newRow("off") << false << false << "pho";
}

void tst_SHistoryCombo::ctrlJ() {
    QFETCH(bool, autoComplete);
    QFETCH(bool, holdJ);
    QFETCH(QString, result);

    CompletionFolder folder;
    QHistoryCombo combo;
    combo.setEditText(folder.path("phot"));
    combo.setAutoComplete(autoComplete);
    QTest::keyClick(&combo, Qt::Key_Backspace);  // leaves automatic completion suppressed
    if (holdJ) {
        // Types a "j", which makes the text "phoj". Only the press is sent, so the key counts as
        // held until the release below.
        QTest::keyPress(&combo, Qt::Key_J);
        QTest::keyClick(&combo, Qt::Key_Backspace);  // takes the typed "j" away again, J still held
        // K has no meaning of its own here. With J still down, this combination must complete just
        // as Ctrl+J does.
        QTest::keyClick(&combo, Qt::Key_K, Qt::ControlModifier);
        QTest::keyRelease(&combo, Qt::Key_J);
    } else {
        QTest::keyClick(&combo, Qt::Key_J, Qt::ControlModifier);
    }
    QCOMPARE(combo.currentText(), folder.path(result.toUtf8().constData()));

    // Ctrl+J is a character key like any other: it lifts the suppression left by Backspace, so a
    // change handling with checking and completion on completes now.
    combo.setEditText(folder.path("alb"));
    combo.setAutoComplete(true);
    // Switching the check on handles the text already there, so with the suppression lifted "alb"
    // becomes "album" without a further key.
    combo.setFileCheck(true);
    QCOMPARE(combo.currentText(), folder.path("album"));
}

void tst_SHistoryCombo::enterAddsToHistory_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("after");

    // The path names no file, yet Enter adds it, because the check is off and Enter does not ask
    // for one.
    QTest::newRow("new text goes on top")
        << QStringList{"/a", "/b"} << "/not/a/file" << QStringList{"/not/a/file", "/a", "/b"};
    // The match ignores case and the newly typed spelling wins, so "/B" is gone and not listed
    // next to "/b".
    QTest::newRow("known text in another case moves up") << QStringList{"/a", "/B"} << "/b" << QStringList{"/b", "/a"};
    QTest::newRow("empty text adds nothing") << QStringList{"/a"} << "" << QStringList{"/a"};
}

void tst_SHistoryCombo::enterAddsToHistory() {
    QFETCH(QStringList, before);
    QFETCH(QString, text);
    QFETCH(QStringList, after);

    QHistoryCombo combo;  // checking and completion off, as on the main window
    combo.addItems(before);
    combo.setEditText(text);
    QSignalSpy changes(&combo, &QHistoryCombo::changed);
    QTest::keyClick(&combo, Qt::Key_Return);
    // The text may appear only once. QComboBox by default adds the text at the bottom on Return,
    // and that must not come on top of the history's own entry.
    QCOMPARE(Items(combo), after);
    QCOMPARE(combo.currentText(), text);
    // Enter reorders the list but leaves the text alone, so no change is reported.
    QCOMPARE(changes.count(), 0);
}

void tst_SHistoryCombo::changeNotifications_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("changes");

    QTest::newRow("assigning the same text") << "assign /a" << 0;
    QTest::newRow("assigning a different text") << "assign /b" << 1;
    // Texts are compared with regard to case here, unlike history entries, where "/a" and "/A" are
    // the same.
    QTest::newRow("assigning the text in another case") << "assign /A" << 1;
    QTest::newRow("typing a character") << "type x" << 1;
    // The text stays "/a", so the one notification is for the choice itself.
    QTest::newRow("choosing the entry equal to the text") << "choose 0" << 1;
    // The counts add up as one for the new text and one for the choice. A handler that runs on
    // every notification therefore runs twice.
    QTest::newRow("choosing a different entry") << "choose 1" << 2;
    QTest::newRow("arrow key to the next entry") << "down" << 2;
}

void tst_SHistoryCombo::changeNotifications() {
    QFETCH(QString, action);
    QFETCH(int, changes);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new QHistoryCombo(&window);
    layout->addWidget(combo);
    combo->addItems({"/a", "/b"});
    // Matches entry 0, so that "choose 0" leaves the text unchanged and "choose 1" changes it.
    combo->setEditText("/a");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changeSpy(combo, &QHistoryCombo::changed);

    // Everything after the first space. "down" has none, so its argument is empty and it ends up
    // in the last branch.
    const QString argument = action.section(' ', 1);
    if (action.startsWith("assign")) {
        combo->setEditText(argument);
    } else if (action.startsWith("type")) {
        QTest::keyClicks(combo, argument);
    } else if (action.startsWith("choose")) {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        // The list has to be on screen before its row positions can be used for a click.
        QTRY_VERIFY(list->isVisible());
        const QModelIndex entry = combo->model()->index(argument.toInt(), 0);
        // Sent to the viewport, since that is the widget of an item view that receives mouse
        // events.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        // The popup closes as part of the choice, so waiting for that makes sure the choice has
        // been handled before notifications are counted.
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(combo->currentText(), combo->itemText(argument.toInt()));
    } else {
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QString("/b"));
    }
    QCOMPARE(changeSpy.count(), changes);
}

void tst_SHistoryCombo::itemHeight() {
    QHistoryCombo combo;
    combo.addItems({"/a", "/b"});
    // Measured before any height is set, as the value that height 0 must bring back.
    const int styleHeight = combo.view()->sizeHintForRow(0);
    combo.setItemHeight(12);
    // Asks for row 1 where the style's height came from row 0: one height applies to the rows
    // alike.
    QCOMPARE(combo.view()->sizeHintForRow(1), 12);
    // 0 is not a height of nothing but switches the fixed height off.
    combo.setItemHeight(0);
    QCOMPARE(combo.view()->sizeHintForRow(1), styleHeight);
}

QTEST_MAIN(tst_SHistoryCombo)
#include "SHistoryComboTest.moc"
