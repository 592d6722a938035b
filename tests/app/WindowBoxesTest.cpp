// Every box the main window opens belongs to it: a child of the window whose native window is
// transient for the window's, which is all a Wayland compositor has to place the box over it.
// The window runs with the program's own message boxes here, not recorded ones.
#include "app/BatchProgress.h"
#include "app/Main.h"
#include "app/WindowBatch.h"
#include "platform/Exceptions.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/PathText.h"
#include "platform/qt/dialogs/MessageDialogs.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/HeldConversions.h"
#include "tests/support/qt/WindowServices.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A box the test saw open, and whom it belonged to.
struct SeenBox {
    QString caption;  // a message box's or the summary's caption, else the dialog's class
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
};

// Runs `open` and closes every modal box that comes up meanwhile (Escape's answer), as soon as
// it is shown, noting each one.
QList<SeenBox> BoxesWhile(const std::function<void()>& open) {
    QList<SeenBox> seen;
    QPointer<QWidget> last;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last || !modal->isVisible())
            return;
        last = modal;
        QWindow* native = modal->windowHandle();
        const QString caption = qobject_cast<QMessageBox*>(modal) || qobject_cast<BatchSummaryBox*>(modal)
                                    ? modal->windowTitle()
                                    : QString::fromLatin1(modal->metaObject()->className());
        seen.append({caption, modal->parentWidget(), native ? native->transientParent() : nullptr});
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    open();
    return seen;
}

}  // namespace

class tst_WindowBoxes : public QObject {
    Q_OBJECT

private slots:
    void everyBoxIsTransientForTheWindow_data();
    void everyBoxIsTransientForTheWindow();
    void progressWindowIsTransientForTheWindow();
    void boxBeforeTheWindowStandsAlone();
};

void tst_WindowBoxes::everyBoxIsTransientForTheWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("captions");  // the boxes that come up, in order
    QTest::newRow("missing file, then the summary") << "missing file" << QStringList{"ｴﾗｰ", "情報"};
    QTest::newRow("existing files question") << "existing files" << QStringList{"確認"};
    QTest::newRow("missing destination question") << "missing destination" << QStringList{"確認"};
    QTest::newRow("summary") << "summary" << QStringList{"情報"};
    QTest::newRow("error report") << "error report" << QStringList{"Windowboxestest"};
    QTest::newRow("information") << "information" << QStringList{"情報"};
    QTest::newRow("folder browser") << "folder browser" << QStringList{"QFileDialog"};
    QTest::newRow("open dialog") << "open dialog" << QStringList{"QFileDialog"};
}

void tst_WindowBoxes::everyBoxIsTransientForTheWindow() {
    QFETCH(QString, kind);
    QFETCH(QStringList, captions);
    TempDir dir;
    const std::string bitmap = dir.file("p.bmp");
    bmp::WritePatternBitmap(bitmap, 4, 4);
    const std::string destination = dir.file("out");
    std::filesystem::create_directory(destination);

    WindowServices services;
    MessageBoxDialogs messages;
    TMainForm form(messages, services.instances, services.SettingsPath(), {bitmap});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.windowHandle());
    form.QHistoryCombo->setEditText(PathDisplayText(destination));

    std::function<void()> open;
    if (kind == "missing file") {
        std::filesystem::remove(bitmap);
        open = [&] { form.ChangeButton->click(); };
    } else if (kind == "existing files") {
        WriteFile(destination + "/p.jpg", "kept");
        open = [&] { form.ChangeButton->click(); };
    } else if (kind == "missing destination") {
        form.QHistoryCombo->setEditText(PathDisplayText(destination + "/new"));
        open = [&] { form.ChangeButton->click(); };
    } else if (kind == "summary") {
        open = [&] { messages.InformationOfferingFolder(QStringLiteral("処理は正常に終了しました。")); };
    } else if (kind == "error report") {
        open = [&] { RunHandler(messages, [] { throw EInvalidGraphic("x"); }); };
    } else if (kind == "information") {
        open = [&] { messages.Information(QStringLiteral("x"), {"a"}); };
    } else if (kind == "folder browser") {
        open = [&] { form.SaveButton->click(); };
    } else if (kind == "open dialog") {
        open = [&] { form.AddButton->click(); };
    }
    const QList<SeenBox> seen = BoxesWhile(open);

    QStringList seenCaptions;
    for (const SeenBox& box : seen)
        seenCaptions << box.caption;
    QCOMPARE(seenCaptions, captions);
    for (const SeenBox& box : seen) {
        QCOMPARE(box.parent, static_cast<QWidget*>(&form));
        QCOMPARE(box.transientParent, form.windowHandle());
    }
}

// The progress window of a batch the window runs.
void tst_WindowBoxes::progressWindowIsTransientForTheWindow() {
    TempDir dir;
    WindowServices services;
    MessageBoxDialogs messages;
    TMainForm form(messages, services.instances, services.SettingsPath(), {});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    BatchRequest request;
    request.destination = dir.str();
    request.sources = {dir.file("p.bmp")};
    bmp::WritePatternBitmap(request.sources.front(), 2, 2);
    HeldConversions held;
    WindowBatch batch(request, form, held.Step());
    QWindow* transientParent = nullptr;
    QTimer::singleShot(WindowBatch::kProgressDelayMs * 2, [&] {
        if (batch.Progress()->isVisible() && batch.Progress()->windowHandle())
            transientParent = batch.Progress()->windowHandle()->transientParent();
        held.released = true;
    });
    batch.Run([](const FileResult&) { return false; });
    QCOMPARE(transientParent, form.windowHandle());
}

// A refused command-line file is said before the window shows: there is nothing to stand over
// yet, and the box comes up on its own.
void tst_WindowBoxes::boxBeforeTheWindowStandsAlone() {
    TempDir dir;
    const std::string notes = dir.file("notes.txt");
    WriteFile(notes, "x");
    WindowServices services;
    MessageBoxDialogs messages;
    std::unique_ptr<TMainForm> form;
    const QList<SeenBox> seen = BoxesWhile([&] {
        form = std::make_unique<TMainForm>(messages, services.instances, services.SettingsPath(),
                                           std::vector<std::string>{notes});
    });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.front().caption, QStringLiteral("ｴﾗｰ"));
    QCOMPARE(seen.front().parent, nullptr);
    QCOMPARE(seen.front().transientParent, nullptr);
}

QTEST_MAIN(tst_WindowBoxes)
#include "WindowBoxesTest.moc"
