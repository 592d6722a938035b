// A program asked to end while boxes wait for an answer: each open box gets the answer Escape gives
// it, nested boxes too, and a box opened afterwards is answered as soon as it shows.
#include "platform/qt/ProgramEnd.h"
#include "platform/qt/dialogs/MessageDialogs.h"

#include <QDialog>
#include <QTimer>
#include <QtTest>

class tst_ProgramEnd : public QObject {
    Q_OBJECT
private slots:
    void openAndLaterBoxesGetTheEscapeAnswer();
};

void tst_ProgramEnd::openAndLaterBoxesGetTheEscapeAnswer() {
    MessageBoxDialogs messages;
    // A question with a message over it (a refused file's box opened from the question's own loop),
    // both open when the end is asked for.
    bool messageReturned = false;
    QTimer::singleShot(50, [&] {
        QTimer::singleShot(50, [] { AnswerBoxesFromNowOn(); });
        messages.Error(QStringLiteral("inner"));
        messageReturned = true;
    });
    QElapsedTimer took;
    took.start();
    QCOMPARE(messages.AskExistingFiles(QStringLiteral("question")), ExistingFilesAnswer::Cancel);
    QVERIFY(messageReturned);
    QCOMPARE(messages.AskCreateFolder(QStringLiteral("later")), false);

    // Any other dialog is rejected, however it was opened.
    QDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY2(took.elapsed() < 5000, "the boxes waited for a user");
}

QTEST_MAIN(tst_ProgramEnd)
#include "ProgramEndTest.moc"
