// Tests of TBrowseDialog: the option flags, the pre-selection text, and the folder browser driven on
// the offscreen platform (notification order, status line, OK button, root, modality, errors).
#include "components/BrowsDlg.h"
#include "platform/Exceptions.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/FolderDialogDriver.h"
#include "tests/support/qt/ModalBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

QLabel* StatusLine(QFileDialog& browser) {
    return browser.findChild<QLabel*>("browseStatusText");
}

// What Enter in the name box does: asks the dialog to accept whatever it has.
void Accept(QFileDialog& browser) {
    static_cast<QDialog&>(browser).accept();
}

// Runs Execute while `script` plays the user inside its modal loop; whatever the script leaves
// open (a failed check returns early) is cancelled, so that a failure never hangs the test.
bool ExecuteWith(TBrowseDialog& dialog, const std::function<void(QFileDialog&)>& script) {
    bool confirmed = false;
    WhenModalOpens<QFileDialog>(script, [&] { confirmed = dialog.Execute(); });
    return confirmed;
}

// A folder tree to browse: base/alpha/inner and base/beta.
struct Folders {
    TempDir temp;
    std::string base = temp.str();
    std::string alpha = temp.file("alpha");
    std::string beta = temp.file("beta");
    Folders() {
        std::filesystem::create_directories(alpha + "/inner");
        std::filesystem::create_directories(beta);
    }
};

// Receives the events that the hook lets through.
class EventCounter : public QObject {
public:
    int received = 0;
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++received;
        return true;
    }
};

// A descendant that watches the application's events while its dialog is open.
class WatchingBrowseDialog : public TBrowseDialog {
public:
    QObject* watched = nullptr;
    bool swallow = false;
    bool fail = false;
    int seen = 0;
    bool MainWindowHook(QObject* receiver, QEvent* event) override {
        if (receiver != watched || event->type() != QEvent::User)
            return false;
        ++seen;
        if (fail)
            throw Exception("hook failed");
        return swallow;
    }
};

}  // namespace

class tst_BrowsDlg : public QObject {
    Q_OBJECT

    // The user's home while the tests run: where the dialog opens when nothing is pre-selected.
    std::unique_ptr<TempDir> homeParent_;
    QString home_;

private slots:
    void initTestCase();
    void flags_data();
    void flags();
    void preselectionPath_data();
    void preselectionPath();
    void notificationOrder();
    void startWithoutPreselection();
    void handlerHoldsOKButtonUntilNextNotification();
    void cancelKeepsEverything();
    void confirmSetsDirectoryAndDisplayName_data();
    void confirmSetsDirectoryAndDisplayName();
    void rootKeepsUserInside();
    void rootThatNamesNoFolderIsIgnored();
    void modalAndGivesActivationBack();
    void hookSeesEventsOnlyWhileOpen_data();
    void hookSeesEventsOnlyWhileOpen();
    void errorClosesDialogAndLeavesExecute_data();
    void errorClosesDialogAndLeavesExecute();
    void folderNameThatIsNotUtf8();
};

void tst_BrowsDlg::initTestCase() {
    homeParent_ = std::make_unique<TempDir>();
    const std::filesystem::path home = std::filesystem::canonical(homeParent_->path()) / "hanako";
    std::filesystem::create_directory(home);
    home_ = QString::fromStdString(home.string());
    qputenv("HOME", home_.toUtf8());
}

void tst_BrowsDlg::flags_data() {
    QTest::addColumn<TBrowseOptions>("options");
    QTest::addColumn<quint32>("flags");
    QTest::newRow("none") << TBrowseOptions{} << 0u;
    QTest::newRow("initial") << TBrowseDialog().Options() << 0x0001u;
    QTest::newRow("computer+status") << TBrowseOptions{biBrowseForComputer, biStatusText} << 0x1004u;
    QTest::newRow("printer") << TBrowseOptions{biBrowseForPrinter} << 0x2000u;
    QTest::newRow("domain+ancestors") << TBrowseOptions{biDontGoBelowDomain, biReturnFSAncestors} << 0x000Au;
    QTest::newRow("all six") << TBrowseOptions::FromBits(0x3F) << 0x300Fu;
    QTest::newRow("bits beyond the six") << TBrowseOptions::FromBits(0xC0) << 0u;
}

void tst_BrowsDlg::flags() {
    QFETCH(TBrowseOptions, options);
    QFETCH(quint32, flags);
    QCOMPARE(BrowseFlags(options), flags);
}

void tst_BrowsDlg::preselectionPath_data() {
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("root keeps its separator") << QByteArray("/") << QByteArray("/");
    QTest::newRow("trailing separator dropped") << QByteArray("/home/user/") << QByteArray("/home/user");
    QTest::newRow("only the last of two") << QByteArray("/home/user//") << QByteArray("/home/user/");
    QTest::newRow("two separators alone") << QByteArray("//") << QByteArray("/");
    QTest::newRow("no trailing separator") << QByteArray("/home/user") << QByteArray("/home/user");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_BrowsDlg::preselectionPath() {
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, sent);
    QCOMPARE(PreselectionPath(directory), sent);
}

// The pre-selection comes first (and reports the new selection), then the handler, then its status
// text and OK state. A later selection's handler sees the status text left behind, and OK as the
// dialog's own rule has it for the new folder.
void tst_BrowsDlg::notificationOrder() {
    Folders folders;
    TBrowseDialog dialog;
    dialog.SetOptions({biReturnOnlyFSDirs, biStatusText});
    dialog.SetDirectory(Bytes(folders.alpha + "/"));
    QStringList log;
    auto record = [&](const char* what, QObject* sender, QFileDialog* wnd, const QByteArray& path) {
        QVERIFY(sender == &dialog);
        log << QStringLiteral("%1 path=%2 selected=%3 status=%4 ok=%5")
                   .arg(what, QString::fromUtf8(path), wnd->selectedFiles().value(0), StatusLine(*wnd)->text(),
                        OKButton(*wnd)->isEnabled() ? "on" : "off");
    };
    dialog.SetOnInitialized([&](QObject* sender, QFileDialog* wnd, QByteArray path, QString& text, TOKButtonState& ok) {
        record("initialized", sender, wnd, path);
        text = "ready";
        ok = obsDisable;
    });
    dialog.SetOnSelectionChanged(
        [&](QObject* sender, QFileDialog* wnd, QByteArray path, QString& text, TOKButtonState&) {
            record("selection", sender, wnd, path);
            if (path.endsWith("alpha"))
                text = "in alpha";
        });

    const bool confirmed = ExecuteWith(dialog, [&](QFileDialog& browser) {
        QTRY_COMPARE(log.size(), 2);
        QVERIFY(StatusLine(browser)->isVisible());
        QCOMPARE(StatusLine(browser)->text(), QString("ready"));
        QVERIFY(!OKButton(browser)->isEnabled());
        ClickFolder(browser, QString::fromStdString(folders.alpha + "/inner"));
        QTRY_COMPARE(log.size(), 3);
        // The second handler said nothing: the status line is emptied, OK follows the dialog again.
        QCOMPARE(StatusLine(browser)->text(), QString());
        QVERIFY(OKButton(browser)->isEnabled());
    });
    QVERIFY(!confirmed);

    const QString alpha = QString::fromStdString(folders.alpha), inner = alpha + "/inner";
    QCOMPARE(log, QStringList({
                      "selection path=" + alpha + " selected=" + alpha + " status= ok=on",
                      "initialized path=" + alpha + " selected=" + alpha + " status=in alpha ok=on",
                      "selection path=" + inner + " selected=" + inner + " status=ready ok=on",
                  }));
}

// No Directory: nothing is pre-selected, OnInitialized gets an empty Path, and the start folder (the
// user's home) is then reported as the selection. Without biStatusText the status line stays hidden; the caption
// sits above the folder list.
void tst_BrowsDlg::startWithoutPreselection() {
    TBrowseDialog dialog;
    dialog.SetCaption(QStringLiteral("保存先のﾌｫﾙﾀﾞ"));
    QStringList log;
    dialog.SetOnInitialized([&](QObject*, QFileDialog*, QByteArray path, QString& text, TOKButtonState&) {
        log << "initialized " + QString::fromUtf8(path);
        text = "hidden text";
    });
    dialog.SetOnSelectionChanged([&](QObject*, QFileDialog*, QByteArray path, QString&, TOKButtonState&) {
        log << "selection " + QString::fromUtf8(path);
    });
    ExecuteWith(dialog, [&](QFileDialog& browser) {
        QTRY_COMPARE(log.size(), 2);
        QCOMPARE(browser.directory().absolutePath(), home_);
        QVERIFY(!StatusLine(browser)->isVisible());
        auto* caption = browser.findChild<QLabel*>("browseCaption");
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->text(), QStringLiteral("保存先のﾌｫﾙﾀﾞ"));
        auto* list = browser.findChild<QListView*>("listView");
        QVERIFY(caption->mapTo(&browser, QPoint(0, caption->height())).y() <= list->mapTo(&browser, QPoint()).y());
    });
    QCOMPARE(log, QStringList({"initialized ", "selection " + home_}));
}

// A handler's word on OK holds against the dialog's own updates (a typed name switches OK in Qt)
// until the next notification, and a disabled OK refuses the accept that Enter would give.
void tst_BrowsDlg::handlerHoldsOKButtonUntilNextNotification() {
    Folders folders;
    const QByteArray alpha = Bytes(folders.alpha), inner = Bytes(folders.alpha + "/inner");
    TBrowseDialog dialog;
    dialog.SetDirectory(alpha);
    QList<QByteArray> notified;
    TBrowseDialogEvent answer = [&](QObject*, QFileDialog*, QByteArray path, QString&, TOKButtonState& ok) {
        notified << path;
        ok = path == alpha ? obsDisable : path == inner ? obsEnable : obsNoChange;
    };
    dialog.SetOnInitialized(answer);
    dialog.SetOnSelectionChanged(answer);
    const bool confirmed = ExecuteWith(dialog, [&](QFileDialog& browser) {
        QTRY_COMPARE(notified.size(), 2);  // the pre-selection's report, then the initialization
        auto* name = browser.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(!OKButton(browser)->isEnabled());
        name->setText("inner");
        QVERIFY(!OKButton(browser)->isEnabled());
        Accept(browser);
        QVERIFY(browser.isVisible());
        name->clear();

        ClickFolder(browser, QString::fromUtf8(inner));
        QTRY_COMPARE(notified.size(), 3);
        QVERIFY(OKButton(browser)->isEnabled());
        name->setText("no such folder");
        QVERIFY(OKButton(browser)->isEnabled());
        name->setText("inner");
        Accept(browser);
    });
    QVERIFY(confirmed);
    QCOMPARE(notified, QList<QByteArray>({alpha, alpha, inner}));
    QCOMPARE(dialog.Directory(), inner);
}

void tst_BrowsDlg::cancelKeepsEverything() {
    Folders folders;
    TBrowseDialog dialog;
    QCOMPARE(dialog.Options(), TBrowseOptions::FromBits(16));
    const QByteArray preset = Bytes(folders.alpha + "/");
    dialog.SetDirectory(preset);
    dialog.DisplayName = "earlier";
    const bool confirmed = ExecuteWith(dialog, [&](QFileDialog& browser) {
        QTRY_COMPARE(browser.selectedFiles().value(0), QString::fromStdString(folders.alpha));
        ClickFolder(browser, QString::fromStdString(folders.alpha + "/inner"));
        QTRY_COMPARE(browser.selectedFiles().value(0), QString::fromStdString(folders.alpha + "/inner"));
        browser.reject();
    });
    QVERIFY(!confirmed);
    QCOMPARE(dialog.Directory(), preset);
    QCOMPARE(dialog.DisplayName, QString("earlier"));
}

void tst_BrowsDlg::confirmSetsDirectoryAndDisplayName_data() {
    // Paths are relative to the base folder, unless they start with "/"; "HOME" is the user's home.
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("click");  // the folder clicked before OK; empty for none
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("pre-selection confirmed") << "alpha/"
                                             << ""
                                             << "alpha"
                                             << "alpha";
    QTest::newRow("folder picked in the list") << "alpha"
                                               << "alpha/inner"
                                               << "alpha/inner"
                                               << "inner";
    QTest::newRow("sibling picked") << ""
                                    << "beta"
                                    << "beta"
                                    << "beta";
    QTest::newRow("no such folder to pre-select") << "missing"
                                                  << ""
                                                  << "HOME"
                                                  << "hanako";
}

void tst_BrowsDlg::confirmSetsDirectoryAndDisplayName() {
    QFETCH(QString, preset);
    QFETCH(QString, click);
    QFETCH(QString, chosen);
    QFETCH(QString, displayName);
    chosen.replace("HOME", home_);
    Folders folders;
    const QString base = QString::fromStdString(folders.base) + '/';
    TBrowseDialog dialog;
    dialog.SetDirectory((base + preset).toUtf8());
    bool initialized = false;
    dialog.SetOnInitialized([&](QObject*, QFileDialog*, QByteArray, QString&, TOKButtonState&) { initialized = true; });
    const bool confirmed = ExecuteWith(dialog, [&](QFileDialog& browser) {
        QTRY_VERIFY(initialized);
        if (!click.isEmpty()) {
            ClickFolder(browser, base + click);
            QTRY_COMPARE(browser.selectedFiles().value(0), base + click);
        }
        QTest::mouseClick(OKButton(browser), Qt::LeftButton);
    });
    QVERIFY(confirmed);
    QCOMPARE(dialog.Directory(), (chosen.startsWith('/') ? chosen : base + chosen).toUtf8());
    QCOMPARE(dialog.DisplayName, displayName);
}

// The dialog starts at Root; stepping above it leads back, a pre-selection outside is not made, and
// OK never returns a folder outside, not even a typed one.
void tst_BrowsDlg::rootKeepsUserInside() {
    Folders folders;
    const QString root = QString::fromStdString(folders.alpha);
    TBrowseDialog dialog;
    dialog.SetRoot(Bytes(folders.alpha + "/"));
    dialog.SetDirectory(Bytes(folders.beta));
    QByteArray initializedPath;
    bool initialized = false;
    dialog.SetOnInitialized([&](QObject*, QFileDialog*, QByteArray path, QString&, TOKButtonState&) {
        initializedPath = path;
        initialized = true;
    });
    QStringList selections;
    dialog.SetOnSelectionChanged([&](QObject*, QFileDialog*, QByteArray path, QString&, TOKButtonState&) {
        selections << QString::fromUtf8(path);
    });
    const bool confirmed = ExecuteWith(dialog, [&](QFileDialog& browser) {
        QTRY_VERIFY(initialized);
        QCOMPARE(browser.directory().absolutePath(), root);
        QCOMPARE(browser.selectedFiles().value(0), root);
        QCOMPARE(browser.sidebarUrls(), QList<QUrl>{QUrl::fromLocalFile(root)});

        QTest::mouseClick(browser.findChild<QToolButton*>("toParentButton"), Qt::LeftButton);
        QTRY_COMPARE(browser.directory().absolutePath(), root);

        browser.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(folders.beta));
        Accept(browser);
        QVERIFY(browser.isVisible());
        QTRY_COMPARE(browser.directory().absolutePath(), root);
        ClickFolder(browser, root + "/inner");
        QTRY_COMPARE(selections.size(), 2);
        Accept(browser);
    });
    QVERIFY(confirmed);
    QCOMPARE(dialog.Directory(), Bytes(folders.alpha + "/inner"));
    QCOMPARE(initializedPath, Bytes(folders.beta));
    QCOMPARE(selections, QStringList({root, root + "/inner"}));
}

void tst_BrowsDlg::rootThatNamesNoFolderIsIgnored() {
    Folders folders;
    TBrowseDialog dialog;
    dialog.SetRoot(Bytes(folders.base + "/missing"));
    QString start;
    ExecuteWith(dialog, [&](QFileDialog& browser) { start = browser.directory().absolutePath(); });
    QCOMPARE(start, home_);
}

void tst_BrowsDlg::modalAndGivesActivationBack() {
    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    TBrowseDialog dialog;
    bool wasModal = false;
    ExecuteWith(dialog, [&](QFileDialog& browser) {
        QVERIFY(QTest::qWaitForWindowActive(&browser));
        wasModal = browser.windowModality() == Qt::ApplicationModal && QApplication::activeModalWidget() == &browser;
        // Another window grabbing the activation while the dialog is open must not keep it afterwards.
        QWidget intruder;
        intruder.show();
        intruder.activateWindow();
    });
    QVERIFY(wasModal);
    QTRY_COMPARE(QApplication::activeWindow(), &window);
}

void tst_BrowsDlg::hookSeesEventsOnlyWhileOpen_data() {
    QTest::addColumn<bool>("swallow");
    QTest::newRow("lets events through") << false;
    QTest::newRow("swallows events") << true;
}

void tst_BrowsDlg::hookSeesEventsOnlyWhileOpen() {
    QFETCH(bool, swallow);
    EventCounter receiver;
    WatchingBrowseDialog dialog;
    dialog.watched = &receiver;
    dialog.swallow = swallow;
    ExecuteWith(dialog, [&](QFileDialog&) {
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QTRY_COMPARE(dialog.seen, 1);
        QCoreApplication::sendPostedEvents(&receiver);
        QCOMPARE(receiver.received, swallow ? 0 : 1);
    });
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(dialog.seen, 1);
    QCOMPARE(receiver.received, swallow ? 1 : 2);
    QCOMPARE(TBrowseDialog().MainWindowHook(&receiver, nullptr), false);
}

void tst_BrowsDlg::errorClosesDialogAndLeavesExecute_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("initialized handler") << "initialized";
    QTest::newRow("selection handler") << "selection";
    QTest::newRow("hook") << "hook";
}

// An exception from the owner's code must not cross Qt's event loop: the dialog closes, the hook
// comes off, and the error reaches Execute's caller with Directory untouched.
void tst_BrowsDlg::errorClosesDialogAndLeavesExecute() {
    QFETCH(QString, failing);
    Folders folders;
    EventCounter receiver;
    WatchingBrowseDialog dialog;
    dialog.watched = &receiver;
    dialog.SetDirectory(Bytes(folders.alpha));
    dialog.fail = failing == "hook";
    int handlerCalls = 0;
    auto handler = [&](bool fails) {
        return [&, fails](QObject*, QFileDialog*, QByteArray, QString&, TOKButtonState&) {
            ++handlerCalls;
            if (fails)
                throw Exception("handler failed");
        };
    };
    dialog.SetOnInitialized(handler(failing == "initialized"));
    dialog.SetOnSelectionChanged(handler(failing == "selection"));

    bool stillOpen = false;
    QTimer::singleShot(0, [&] { QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User)); });
    // Should nothing fail, this closes the dialog after a while and the test fails below. A timer
    // of this scope, so that it can never fire into a later test.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] {
        if (auto* open = QApplication::activeModalWidget()) {
            stillOpen = true;
            open->close();
        }
    });
    watchdog.start(5000);
    QString message;
    try {
        dialog.Execute();
    } catch (const Exception& error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY(!stillOpen);
    QCOMPARE(message, failing == "hook" ? QString("hook failed") : QString("handler failed"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(dialog.Directory(), Bytes(folders.alpha));
    if (failing == "selection")
        QCOMPARE(handlerCalls, 1);  // the initialization's handler never ran after the failure

    const int seen = dialog.seen;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(dialog.seen, seen);
}

// Qt lists only folders whose names read as UTF-8: pre-selecting a folder named in Shift-JIS shows
// the folder that holds it, while OnInitialized still gets the bytes that were asked for and a
// cancel leaves them untouched.
void tst_BrowsDlg::folderNameThatIsNotUtf8() {
    Folders folders;
    const QByteArray shiftJis = Bytes(folders.base + "/\x83\x65\x83\x58\x83\x67/");  // "テスト"
    std::filesystem::create_directory(shiftJis.toStdString());
    TBrowseDialog dialog;
    dialog.SetDirectory(shiftJis);
    QByteArray initializedPath;
    dialog.SetOnInitialized(
        [&](QObject*, QFileDialog*, QByteArray path, QString&, TOKButtonState&) { initializedPath = path; });
    QList<QByteArray> selections;
    dialog.SetOnSelectionChanged(
        [&](QObject*, QFileDialog*, QByteArray path, QString&, TOKButtonState&) { selections << path; });
    const bool confirmed = ExecuteWith(dialog, [&](QFileDialog& browser) {
        QTRY_COMPARE(initializedPath, shiftJis.chopped(1));
        QCOMPARE(browser.directory().absolutePath(), QString::fromStdString(folders.base));
    });
    QVERIFY(!confirmed);
    QCOMPARE(selections, QList<QByteArray>{Bytes(folders.base)});
    QCOMPARE(dialog.Directory(), shiftJis);
}

QTEST_MAIN(tst_BrowsDlg)
#include "BrowsDlgTest.moc"
