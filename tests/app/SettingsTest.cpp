// The destination folder and the settings file on the offscreen platform: the "..." button with the
// folder browser, loading at start, saving at exit (order, removed keys, other content, the file's own
// form), the quality's number rule, values the file cannot hold, files that cannot be read, and
// writes that fail on a read-only file or folder.
#include "app/Main.h"
#include "platform/qt/PathText.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/qt/FolderDialogDriver.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/ModalBox.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A destination folder whose name is Shift-JIS ("テスト"), no valid UTF-8.
const std::string kShiftJisFolder = "/data/\x83\x65\x83\x58\x83\x67";

// The file's bytes; "<none>" when there is no such file.
QByteArray SavedBytes(const std::string& path) {
    return fs::exists(path) ? QByteArray::fromStdString(ReadFile(path)) : QByteArray("<none>");
}

QStringList History(const QComboBox& box) {
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    return entries;
}

// A window on one settings file, started and ended as the program starts and ends it.
class Session : public MainWindowSession {
public:
    void Start() {
        messages.clear();
        MainWindowSession::Start();
    }

    QStringList Reports() const {
        QStringList texts;
        for (const RecordedMessage& message : messages.messages())
            texts << (message.kind == MessageKind::ErrorReport ? QStringLiteral("report: ")
                                                               : QStringLiteral("other: ")) +
                         message.text;
        return texts;
    }
};

// Presses "..." while `user` plays the user in the folder browser; whatever the script leaves open
// (a failed check returns early) is cancelled, so that a failure never hangs the test. False when
// no browser opened.
bool Browse(TMainForm& form, const std::function<void(QFileDialog&)>& user) {
    return WhenModalOpens<QFileDialog>(user, [&] { form.SaveButton->click(); });
}

}  // namespace

class tst_Settings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void firstStartWithoutFile();
    void qualityFromTheFile_data();
    void qualityFromTheFile();
    void roundTripWithHistoryAndTypedText();
    void folderButton_data();
    void folderButton();
    void handEditedHistory_data();
    void handEditedHistory();
    void savingKeepsOtherContentAndErasesOldSettings();
    void destinationThatIsNotUtf8KeepsItsBytes();
    void firstSaveCreatesTheConfigurationFolder();
    void historyDropsTheOldestForGood();
    void valuesTheFileCannotHold_data();
    void valuesTheFileCannotHold();
    void longestDestinationRoundTrips();
    void shiftJisDestinationPickedFromTheHistory();
    void formsOfTheFile_data();
    void formsOfTheFile();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();
    void failingWriteIsReportedAndEndsTheSaving_data();
    void failingWriteIsReportedAndEndsTheSaving();

private:
    bool unprivileged_ = false;
};

void tst_Settings::initTestCase() {
    // Root passes every permission check: the read-only cases need an ordinary user, and temporary
    // folders made from here on belong to that user.
    unprivileged_ = DropRootPrivileges();
}

void tst_Settings::firstStartWithoutFile() {
    Session session;
    session.Start();
    TMainForm& form = *session.form;
    QCOMPARE(form.QHistoryCombo->IniFileName(), QByteArray::fromStdString(session.settingsFile));
    QCOMPARE(form.QHistoryCombo->count(), 0);
    QCOMPARE(form.QHistoryCombo->currentText(), QString());
    QCOMPARE(form.TrackBar->value(), 80);
    QCOMPARE(form.TrackBarPositionLabel->text(), QStringLiteral("80"));
    QCOMPARE(SavedBytes(session.settingsFile), QByteArray("<none>"));

    // A run that ends without any history entry writes only the window's own section.
    form.QHistoryCombo->setEditText(QStringLiteral("/tmp/出力 先"));
    form.TrackBar->setValue(75);
    session.End();
    QCOMPARE(session.Reports(), QStringList());
    QCOMPARE(SavedBytes(session.settingsFile), QByteArray("[HISTORY]\nACTIVE=/tmp/出力 先\nTRACKBAR=75\n"));
}

void tst_Settings::qualityFromTheFile_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("quality");
    QTest::newRow("decimal") << QByteArray("TRACKBAR=35") << 35;
    QTest::newRow("0x form") << QByteArray("TRACKBAR=0x32") << 50;
    QTest::newRow("$ form") << QByteArray("TRACKBAR=$32") << 50;
    QTest::newRow("letters after digits") << QByteArray("TRACKBAR=7a") << 80;
    QTest::newRow("letters") << QByteArray("TRACKBAR=abc") << 80;
    QTest::newRow("empty") << QByteArray("TRACKBAR=") << 80;
    QTest::newRow("missing") << QByteArray("OTHER=20") << 80;
    QTest::newRow("above the range") << QByteArray("TRACKBAR=500") << 100;
    QTest::newRow("below the range") << QByteArray("TRACKBAR=-3") << 1;
    QTest::newRow("zero") << QByteArray("TRACKBAR=0") << 1;
    QTest::newRow("overflow") << QByteArray("TRACKBAR=2147483648") << 80;
    QTest::newRow("key in other case") << QByteArray("trackbar=42") << 42;
}

// The number comes to the track bar and its label, and goes back to the file in range.
void tst_Settings::qualityFromTheFile() {
    QFETCH(QByteArray, line);
    QFETCH(int, quality);
    Session session;
    WriteFile(session.settingsFile, "[HISTORY]\n" + line.toStdString() + "\n");
    session.Start();
    QCOMPARE(session.form->TrackBar->value(), quality);
    QCOMPARE(session.form->TrackBarPositionLabel->text(), QString::number(quality));
    session.End();
    QCOMPARE(IniFile(session.settingsFile).ReadString("HISTORY", "TRACKBAR", ""), std::to_string(quality));
}

// History chosen with "...", a typed destination that never entered the history, and the quality
// come back at the next start; the file holds the history first, then the window's section.
void tst_Settings::roundTripWithHistoryAndTypedText() {
    TempDir folders;
    const QString first = QString::fromStdString(folders.file("first"));
    const QString second = QString::fromStdString(folders.file("second"));
    fs::create_directory(first.toStdString());
    fs::create_directory(second.toStdString());

    Session session;
    session.Start();
    for (const QString& folder : {first, second}) {
        session.form->QHistoryCombo->setEditText(folder);
        QVERIFY(Browse(*session.form, [&](QFileDialog& browser) {
            QTRY_COMPARE(browser.selectedFiles().value(0), folder);
            QTest::mouseClick(OKButton(browser), Qt::LeftButton);
        }));
    }
    QCOMPARE(History(*session.form->QHistoryCombo), (QStringList{second, first}));
    session.form->QHistoryCombo->lineEdit()->selectAll();
    QTest::keyClicks(session.form->QHistoryCombo, QStringLiteral("/typed/not kept"));
    QTest::keyClick(session.form->TrackBar, Qt::Key_PageDown);  // 80 - 2
    QCOMPARE(session.form->TrackBarPositionLabel->text(), QStringLiteral("78"));
    session.End();
    QCOMPARE(session.Reports(), QStringList());
    QCOMPARE(SavedBytes(session.settingsFile),
             QByteArray("[HistoryCombo]\nHistoryFile[0]=" + second.toUtf8() + "\nHistoryFile[1]=" + first.toUtf8() +
                        "\n\n[HISTORY]\nACTIVE=/typed/not kept\nTRACKBAR=78\n"));

    session.Start();
    QCOMPARE(History(*session.form->QHistoryCombo), (QStringList{second, first}));
    QCOMPARE(session.form->QHistoryCombo->currentText(), QStringLiteral("/typed/not kept"));
    QCOMPARE(session.form->TrackBar->value(), 78);
    QCOMPARE(session.form->TrackBarPositionLabel->text(), QStringLiteral("78"));

    // Enter in the box takes its text into the history, which the next exit saves.
    QTest::keyClick(session.form->QHistoryCombo, Qt::Key_Return);
    QCOMPARE(History(*session.form->QHistoryCombo), (QStringList{"/typed/not kept", second, first}));
    session.End();
    session.Start();
    QCOMPARE(History(*session.form->QHistoryCombo), (QStringList{"/typed/not kept", second, first}));
    QCOMPARE(session.form->QHistoryCombo->currentText(), QStringLiteral("/typed/not kept"));
}

void tst_Settings::folderButton_data() {
    // Folders are relative to a base holding alpha/inner and beta; "-" stands for none.
    QTest::addColumn<QString>("text");         // the box's text when "..." is pressed
    QTest::addColumn<QStringList>("history");  // the box's list before
    QTest::addColumn<QString>("preselected");  // what the browser shows selected first
    QTest::addColumn<QString>("click");        // folder clicked in the browser
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QStringList>("historyAfter");
    QTest::newRow("the box's folder confirmed") << "alpha/" << QStringList{"beta"} << "alpha"
                                                << "-" << true << "alpha" << QStringList{"alpha", "beta"};
    QTest::newRow("another folder picked") << "alpha" << QStringList{} << "alpha"
                                           << "alpha/inner" << true << "alpha/inner" << QStringList{"alpha/inner"};
    QTest::newRow("a folder of the history moves to the top")
        << "beta" << QStringList{"alpha", "beta", "alpha/inner"} << "beta"
        << "-" << true << "beta" << QStringList{"beta", "alpha", "alpha/inner"};
    QTest::newRow("cancelled") << "alpha" << QStringList{"beta"} << "alpha"
                               << "alpha/inner" << false << "alpha" << QStringList{"beta"};
}

void tst_Settings::folderButton() {
    QFETCH(QString, text);
    QFETCH(QStringList, history);
    QFETCH(QString, preselected);
    QFETCH(QString, click);
    QFETCH(bool, confirm);
    QFETCH(QString, textAfter);
    QFETCH(QStringList, historyAfter);
    TempDir base;
    fs::create_directories(base.file("alpha/inner"));
    fs::create_directory(base.file("beta"));
    const QString root = QString::fromStdString(base.str()) + '/';
    auto absolute = [&](QStringList names) {
        for (QString& name : names)
            name.prepend(root);
        return names;
    };

    Session session;
    session.Start();
    QHistoryCombo& box = *session.form->QHistoryCombo;
    for (const QString& entry : absolute(history))
        box.addItem(entry);
    box.setEditText(root + text);
    const bool opened = Browse(*session.form, [&](QFileDialog& browser) {
        QTRY_COMPARE(browser.selectedFiles().value(0), root + preselected);
        if (click != "-") {
            ClickFolder(browser, root + click);
            QTRY_COMPARE(browser.selectedFiles().value(0), root + click);
        }
        if (confirm)
            QTest::mouseClick(OKButton(browser), Qt::LeftButton);
        else
            browser.reject();
    });
    QVERIFY(opened);
    QCOMPARE(box.currentText(), root + textAfter);
    QCOMPARE(History(box), absolute(historyAfter));
    QCOMPARE(session.Reports(), QStringList());
    // The file is written at exit only.
    QCOMPARE(SavedBytes(session.settingsFile), QByteArray("<none>"));
}

void tst_Settings::handEditedHistory_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("gap after two keys")
        << QByteArray("[HistoryCombo]\nHistoryFile[0]=/a\nHistoryFile[1]=/b\nHistoryFile[3]=/d\n")
        << QStringList{"/a", "/b"};
    QTest::newRow("seven keys")
        << QByteArray(
               "[HistoryCombo]\nHistoryFile[6]=/g\nHistoryFile[0]=/a\nHistoryFile[1]=/b\nHistoryFile[2]=/c\n"
               "HistoryFile[3]=/d\nHistoryFile[4]=/e\nHistoryFile[5]=/f\n")
        << QStringList{"/a", "/b", "/c", "/d", "/e"};
    QTest::newRow("empty first key") << QByteArray("[HistoryCombo]\nHistoryFile[0]=\nHistoryFile[1]=/b\n")
                                     << QStringList{};
    QTest::newRow("names in other case") << QByteArray("[historycombo]\nHISTORYFILE[0]=/a\nhistoryfile[1]=/b\n")
                                         << QStringList{"/a", "/b"};
}

// Only the leading unbroken keys up to five are loaded; saving rewrites those and removes the history
// keys above them, so that nothing the box does not hold comes back later.
void tst_Settings::handEditedHistory() {
    QFETCH(QByteArray, section);
    QFETCH(QStringList, loaded);
    Session session;
    const std::string original = session.services.settingsFolder.file("original.ini");
    WriteFile(original, section.toStdString());
    WriteFile(session.settingsFile, section.toStdString());
    session.Start();
    QCOMPARE(History(*session.form->QHistoryCombo), loaded);
    session.End();
    QCOMPARE(session.Reports(), QStringList());
    for (int i = 0; i < 8; ++i) {
        const std::string key = "HistoryFile[" + std::to_string(i) + "]";
        QCOMPARE(IniFile(session.settingsFile).ReadString("HistoryCombo", key, "<none>"),
                 i < loaded.size() ? IniFile(original).ReadString("HistoryCombo", key, "<none>") : "<none>");
    }
    const QByteArray saved = SavedBytes(session.settingsFile);
    QVERIFY2(saved.endsWith("[HISTORY]\nACTIVE=\nTRACKBAR=80\n"), saved.constData());
}

void tst_Settings::savingKeepsOtherContentAndErasesOldSettings() {
    Session session;
    const std::string before =
        "; kept as it is\n[Other]\nkey = value\n\n[history]\nACTIVE=/old\nSTALE=1\nTRACKBAR=20\n"
        "[HistoryCombo]\nHistoryFile[0]=/old\n";
    WriteFile(session.settingsFile, before);
    session.Start();
    QCOMPARE(session.form->QHistoryCombo->currentText(), QStringLiteral("/old"));
    QCOMPARE(session.form->TrackBar->value(), 20);
    session.form->QHistoryCombo->setEditText(QStringLiteral("/new"));
    session.End();
    // The section is written anew where it stood.
    QCOMPARE(SavedBytes(session.settingsFile),
             QByteArray("; kept as it is\n[Other]\nkey = value\n\n[HISTORY]\nACTIVE=/new\nTRACKBAR=20\n"
                        "[HistoryCombo]\nHistoryFile[0]=/old\n"));
}

// A destination read from the file that is not UTF-8 (a Shift-JIS folder name) shows as the
// Japanese it is; it goes back to the file with its own bytes unless the user changes it.
void tst_Settings::destinationThatIsNotUtf8KeepsItsBytes() {
    Session session;
    WriteFile(session.settingsFile, "[HISTORY]\nACTIVE=" + kShiftJisFolder + "\nTRACKBAR=80\n");
    session.Start();
    QCOMPARE(session.form->QHistoryCombo->currentText(), PathDisplayText(kShiftJisFolder));
    session.End();
    QCOMPARE(IniFile(session.settingsFile).ReadString("HISTORY", "ACTIVE", ""), kShiftJisFolder);

    session.Start();
    QCOMPARE(session.form->QHistoryCombo->currentText(), QStringLiteral("/data/テスト"));
    session.form->QHistoryCombo->setEditText(QStringLiteral("/data/別"));
    session.End();
    QCOMPARE(IniFile(session.settingsFile).ReadString("HISTORY", "ACTIVE", ""), std::string("/data/別"));
}

// An installed copy saves into the user's configuration folder, which need not exist yet.
void tst_Settings::firstSaveCreatesTheConfigurationFolder() {
    Session session;
    session.settingsFile = session.services.settingsFolder.file("config/pictovert/pictovert.ini");
    session.Start();
    session.form->QHistoryCombo->setEditText(QStringLiteral("/out"));
    session.form->QHistoryCombo->AddHistory(QStringLiteral("/out"));
    session.End();
    QCOMPARE(session.Reports(), QStringList());
    QCOMPARE(SavedBytes(session.settingsFile),
             QByteArray("[HistoryCombo]\nHistoryFile[0]=/out\n\n[HISTORY]\nACTIVE=/out\nTRACKBAR=80\n"));
}

void tst_Settings::historyDropsTheOldestForGood() {
    TempDir folders;
    QStringList five;
    for (const char* name : {"A", "B", "C", "D", "E"})
        five << QString::fromStdString(folders.file(name));
    Session session;
    std::string file = "[HistoryCombo]\n";
    for (int i = 0; i < 5; ++i)
        file += "HistoryFile[" + std::to_string(i) + "]=" + five[i].toStdString() + "\n";
    WriteFile(session.settingsFile, file);
    session.Start();
    const QString sixth = QString::fromStdString(folders.file("F"));
    fs::create_directory(sixth.toStdString());
    session.form->QHistoryCombo->setEditText(sixth);
    QVERIFY(Browse(*session.form, [&](QFileDialog& browser) {
        QTRY_COMPARE(browser.selectedFiles().value(0), sixth);
        QTest::mouseClick(OKButton(browser), Qt::LeftButton);
    }));
    const QStringList expected{sixth, five[0], five[1], five[2], five[3]};
    QCOMPARE(History(*session.form->QHistoryCombo), expected);
    session.End();
    session.Start();
    QCOMPARE(History(*session.form->QHistoryCombo), expected);
}

void tst_Settings::valuesTheFileCannotHold_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("historyEntry");  // added to the history before the exit; empty for none
    QTest::addColumn<QByteArray>("after");
    const QByteArray keptHistory = "[HistoryCombo]\nHistoryFile[0]=/kept\n\n";
    QTest::newRow("line break pasted into the destination")
        << "/tmp/x\n"
        << "" << keptHistory + "[HISTORY]\nACTIVE=/old\nTRACKBAR=90\n";
    QTest::newRow("carriage return in the destination") << "/tmp/x\r"
                                                        << "" << keptHistory + "[HISTORY]\nACTIVE=/old\nTRACKBAR=90\n";
    QTest::newRow("line break in a history entry")
        << "/fine"
        << "/b\n[HISTORY]"
        << QByteArray("[HistoryCombo]\nHistoryFile[0]=/kept\n\n[HISTORY]\nACTIVE=/fine\nTRACKBAR=90\n");
}

// The save goes on without the value, keeps what the file held for it, and says so once.
void tst_Settings::valuesTheFileCannotHold() {
    QFETCH(QString, destination);
    QFETCH(QString, historyEntry);
    QFETCH(QByteArray, after);
    Session session;
    WriteFile(session.settingsFile, "[HistoryCombo]\nHistoryFile[0]=/kept\n\n[HISTORY]\nACTIVE=/old\nTRACKBAR=40\n");
    session.Start();
    if (!historyEntry.isEmpty())
        session.form->QHistoryCombo->AddHistory(historyEntry);
    session.form->QHistoryCombo->setEditText(destination);
    QCOMPARE(session.form->QHistoryCombo->currentText(), destination);
    session.form->TrackBar->setValue(90);
    session.End();
    QCOMPARE(session.Reports(), QStringList{QStringLiteral("report: ") + QString::fromStdString(session.settingsFile) +
                                            " に書き込めません."});
    QCOMPARE(SavedBytes(session.settingsFile), after);
}

// A destination as long as the system allows comes back whole.
void tst_Settings::longestDestinationRoundTrips() {
    const std::string longest = LongestPath();
    const QString text = QString::fromStdString(longest);
    Session session;
    session.Start();
    session.form->QHistoryCombo->setEditText(text);
    session.End();
    session.Start();
    QCOMPARE(session.form->QHistoryCombo->currentText(), text);
    QCOMPARE(session.form->QHistoryCombo->EditPath(), QByteArray::fromStdString(longest));
}

// A Shift-JIS folder picked from the history is used with its own bytes, not with the bytes of the
// Japanese text it is shown as.
void tst_Settings::shiftJisDestinationPickedFromTheHistory() {
    Session session;
    WriteFile(session.settingsFile, "[HistoryCombo]\nHistoryFile[0]=/other\nHistoryFile[1]=" + kShiftJisFolder +
                                        "\n\n[HISTORY]\nACTIVE=/other\nTRACKBAR=80\n");
    session.Start();
    QHistoryCombo& box = *session.form->QHistoryCombo;
    QCOMPARE(box.itemText(1), QStringLiteral("/data/テスト"));
    box.setCurrentIndex(1);
    QCOMPARE(box.currentText(), QStringLiteral("/data/テスト"));
    QCOMPARE(box.EditPath(), QByteArray::fromStdString(kShiftJisFolder));
    // The same text typed in stands for the same folder once it has been shown for it.
    box.setEditText(QStringLiteral("/x"));
    box.setEditText(QStringLiteral("/data/テスト"));
    QCOMPARE(box.EditPath(), QByteArray::fromStdString(kShiftJisFolder));
    // Enter moves it to the top of the history, still standing for its own bytes.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(History(box), (QStringList{"/data/テスト", "/other"}));
    session.End();
    QCOMPARE(IniFile(session.settingsFile).ReadString("HISTORY", "ACTIVE", ""), kShiftJisFolder);
    QCOMPARE(IniFile(session.settingsFile).ReadString("HistoryCombo", "HistoryFile[0]", ""), kShiftJisFolder);
    QCOMPARE(IniFile(session.settingsFile).ReadString("HistoryCombo", "HistoryFile[1]", ""), std::string("/other"));
}

void tst_Settings::formsOfTheFile_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    auto utf16 = [](const char16_t* text) {
        QByteArray bytes("\xFF\xFE");
        for (const char16_t* c = text; *c; ++c)
            bytes.append(char(*c & 0xFF)).append(char(*c >> 8));
        return bytes;
    };
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF[HISTORY]\nACTIVE=/in\nTRACKBAR=20\n\n[HistoryCombo]\nHistoryFile[0]=/h\n")
        << QByteArray("\xEF\xBB\xBF[HISTORY]\nACTIVE=/in\nTRACKBAR=20\n\n[HistoryCombo]\nHistoryFile[0]=/h\n");
    QTest::newRow("CRLF, one section") << QByteArray("[HISTORY]\r\nACTIVE=/in\r\nTRACKBAR=20\r\n")
                                       << QByteArray("[HISTORY]\r\nACTIVE=/in\r\nTRACKBAR=20\r\n");
    QTest::newRow("CR only") << QByteArray("[HistoryCombo]\rHistoryFile[0]=/h\r[HISTORY]\rACTIVE=/in\rTRACKBAR=20\r")
                             << QByteArray("[HistoryCombo]\rHistoryFile[0]=/h\r[HISTORY]\rACTIVE=/in\rTRACKBAR=20\r");
    QTest::newRow("UTF-16") << utf16(u"[HISTORY]\r\nACTIVE=/in\r\nTRACKBAR=20\r\n")
                            << utf16(u"[HISTORY]\r\nACTIVE=/in\r\nTRACKBAR=20\r\n");
}

// Files saved by other editors are read, and a save that changes nothing gives them back as they were.
void tst_Settings::formsOfTheFile() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Session session;
    WriteFile(session.settingsFile, before.toStdString());
    session.Start();
    QCOMPARE(session.form->QHistoryCombo->currentText(), QStringLiteral("/in"));
    QCOMPARE(session.form->TrackBar->value(), 20);
    session.End();
    QCOMPARE(session.Reports(), QStringList());
    QCOMPARE(SavedBytes(session.settingsFile), after);
}

void tst_Settings::unreadableFileIsNeverReplaced_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("larger than a settings file can be") << "huge";
    QTest::newRow("a FIFO") << "fifo";
}

// Something at the settings path that is no settings file the program can take in: the start neither
// waits nor reads it, the defaults are used, the exit reports once, and the thing stays as it was.
void tst_Settings::unreadableFileIsNeverReplaced() {
    QFETCH(QString, kind);
    Session session;
    const std::string huge = "[HISTORY]\nTRACKBAR=20\n" + std::string(IniFile::kMaxFileSize, ';');
    if (kind == "huge")
        WriteFile(session.settingsFile, huge);
    else
        QCOMPARE(::mkfifo(session.settingsFile.c_str(), 0600), 0);
    session.Start();
    QCOMPARE(session.form->TrackBar->value(), 80);
    QCOMPARE(session.Reports(), QStringList());
    session.End();
    QCOMPARE(session.Reports(), QStringList{QStringLiteral("report: ") + QString::fromStdString(session.settingsFile) +
                                            " に書き込めません."});
    if (kind == "huge")
        QCOMPARE(SavedBytes(session.settingsFile), QByteArray::fromStdString(huge));
    else
        QVERIFY(fs::is_fifo(session.settingsFile));
    QCOMPARE(std::distance(fs::directory_iterator(session.services.settingsFolder.path()), fs::directory_iterator()),
             1);
}

void tst_Settings::failingWriteIsReportedAndEndsTheSaving_data() {
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("withHistory");
    // With history the first failing write is the history's; without, the erase of "HISTORY".
    QTest::newRow("read-only file, history") << 0444 << 0755 << true;
    QTest::newRow("read-only file, no history") << 0444 << 0755 << false;
    QTest::newRow("read-only folder, history") << 0644 << 0555 << true;
    QTest::newRow("read-only folder, no history") << 0644 << 0555 << false;
}

// One report with the file's path, nothing written after the failure (a second report would show a
// later write), the file as it was, and no temporary file left behind.
void tst_Settings::failingWriteIsReportedAndEndsTheSaving() {
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, withHistory);
    if (!unprivileged_)
        QSKIP("running as root, which writes anywhere");
    Session session;
    const std::string folder = session.services.settingsFolder.str();
    const std::string before = "[HISTORY]\nACTIVE=/before\nTRACKBAR=40\n";
    WriteFile(session.settingsFile, before);
    session.Start();
    if (withHistory)
        session.form->QHistoryCombo->AddHistory(QStringLiteral("/chosen"));
    session.form->QHistoryCombo->setEditText(QStringLiteral("/typed"));
    session.form->TrackBar->setValue(90);
    ::chmod(session.settingsFile.c_str(), mode_t(fileMode));
    ::chmod(folder.c_str(), mode_t(folderMode));
    session.End();
    ::chmod(folder.c_str(), 0700);
    QCOMPARE(session.Reports(), QStringList{QStringLiteral("report: ") + QString::fromStdString(session.settingsFile) +
                                            " に書き込めません."});
    QCOMPARE(SavedBytes(session.settingsFile), QByteArray::fromStdString(before));
    QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

QTEST_MAIN(tst_Settings)
#include "SettingsTest.moc"
