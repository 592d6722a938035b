// The window's batch between its steps: a close asked for while the batch is planned closes the
// window once the plan is done, with nothing converted and no box.
#include "app/Main.h"
#include "platform/qt/PathText.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MainWindowSession.h"

#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class tst_WindowBatchSteps : public QObject {
    Q_OBJECT

private slots:
    void closeWhilePlanningClosesTheWindow();
};

void tst_WindowBatchSteps::closeWhilePlanningClosesTheWindow() {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    bmp::WritePatternBitmap(dir.file("p.bmp"), 4, 4);
    MainWindowSession session;
    TMainForm& form = session.StartShown();
    session.dialogAnswer = std::vector<std::string>{dir.file("p.bmp")};
    form.AddButton->click();
    QCOMPARE(form.FileListBoxScroll->count(), 1);
    form.QHistoryCombo->setEditText(PathDisplayText(dir.file("out")));
    session.messages.clear();
    // Posted before the click: the first event the batch's planning loop takes, ahead of the end
    // of the plan, which is posted from the planner's thread later.
    QMetaObject::invokeMethod(
        &form, [&form] { form.close(); }, Qt::QueuedConnection);
    form.ChangeButton->click();
    QVERIFY2(!form.isVisible(), "the window stayed open after the close it was asked for");
    QVERIFY(session.messages.messages().empty());
    QVERIFY(fs::is_empty(dir.path() / "out"));
}

QTEST_MAIN(tst_WindowBatchSteps)
#include "WindowBatchStepsTest.moc"
