// The message boxes, the default error report with its "." rule, and the handler wrapper that
// keeps every exception away from the event loop.
#include "platform/Exceptions.h"
#include "platform/qt/ApplicationWindow.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/dialogs/MessageDialogs.h"
#include "tests/support/qt/ModalBox.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QAbstractButton>
#include <QLabel>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// What a box looked like while it was open; it is closed with its one button afterwards.
struct ShownBox {
    QString caption;
    QString text;
    QString details;
    QString informative;  // under the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // those that close the box; the details switch is not one of them
    QStringList actions;  // buttons that do something beside closing it
    QString defaultButton;
    QString escapeButton;
    Qt::WindowModality modality = Qt::NonModal;
    // Centre of the whole frame, title bar included, so it can be compared with the centre of the
    // screen.
    QPoint centre;
};

// Runs `show` (which opens one box and waits for it) and reads the box while it is open.
// The box's default button is pressed, or the one captioned `pressing`.
ShownBox WatchBox(const std::function<void()>& show, const QString& pressing = {}) {
    ShownBox seen;
    // The callback is handed over together with `show` because `show` blocks in the box's own
    // loop. The callback runs inside that loop, and its final click is what lets `show` return.
    WhenModalOpens<QMessageBox>(
        [&](QMessageBox& shown) {
            QMessageBox* box = &shown;
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.details = box->detailedText();
            seen.informative = box->informativeText();
            seen.icon = box->icon();
            // QMessageBox gives its details switch the action role, so a box with details still
            // lists "OK" alone under buttons.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) != QMessageBox::ActionRole)
                    seen.buttons << button->text();
                else
                    seen.actions << button->text();
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            seen.escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
            seen.modality = box->windowModality();
            seen.centre = box->frameGeometry().center();
            QAbstractButton* press = box->defaultButton();
            // A caption that no button carries leaves the default button in place, so a misspelt
            // one shows up as a wrong answer, not as a box that stays open.
            for (QAbstractButton* button : box->buttons())
                if (!pressing.isEmpty() && button->text() == pressing)
                    press = button;
            press->click();
        },
        show);
    return seen;
}

// The captions of a message box's buttons from left to right, for a box with details, "OK" and
// the folder's button, as the platform's button layout places them.
QStringList MessageBoxButtonOrder() {
    const MessageBoxDialogs dialogs;
    const std::unique_ptr<QMessageBox> box =
        BuildMessageBox(dialogs, MessageKind::Information, QStringLiteral("x"), {"a"});
    box->addButton(OpenFolderButtonText(), QMessageBox::ActionRole);
    // Shown without exec and not modal, so the function can go on and measure the box instead of
    // waiting for an answer.
    box->setWindowModality(Qt::NonModal);
    box->show();
    // The button positions are settled only once the box is on screen. If it never appears, the
    // empty list makes the caller's comparison fail.
    if (!QTest::qWaitForWindowExposed(box.get()))
        return {};
    QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
    // The search takes in children at every depth, hidden buttons included; those have no place in
    // the visible order.
    buttons.removeIf([](QAbstractButton* button) { return !button->isVisible(); });
    std::sort(buttons.begin(), buttons.end(), [&](QAbstractButton* a, QAbstractButton* b) {
        // A button's own x is relative to its direct parent, so both are mapped to the box before
        // they are compared.
        return a->mapTo(box.get(), QPoint(0, 0)).x() < b->mapTo(box.get(), QPoint(0, 0)).x();
    });
    QStringList captions;
    for (QAbstractButton* button : buttons)
        captions << button->text();
    return captions;
}

}  // namespace

// Qt Test runs each function once per row of the function of the same name ending in _data, and
// QFETCH reads the row's columns by name. Each row opens a box of its own, so no row depends on
// another.
class tst_MessageDialogs : public QObject {
    Q_OBJECT

private slots:
    void fullStopRule_data();
    void fullStopRule();
    void boxesShowAsTheirKindSays_data();
    void boxesShowAsTheirKindSays();
    void summaryOffersTheFolder_data();
    void summaryOffersTheFolder();
    void summaryEscapeOpensNothing();
    void existingFilesQuestionHasThreeAnswers_data();
    void existingFilesQuestionHasThreeAnswers();
    void missingFolderQuestionCreatesByDefault_data();
    void missingFolderQuestionCreatesByDefault();
    void handlerErrorsBecomeOneReport_data();
    void handlerErrorsBecomeOneReport();
};

// The rows follow the order of character codes, not a list of punctuation. An ending above '.'
// (0x2E) gets a full stop, one at or below it does not: '/' is 0x2F and gets it, while '-' (0x2D),
// '!' (0x21) and the blank (0x20) stay as they are.
void tst_MessageDialogs::fullStopRule_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    // There is no last character to judge, so nothing is added.
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("ends in a letter") << QByteArray("abc") << QByteArray("abc.");
    QTest::newRow("ends in a full stop") << QByteArray("abc.") << QByteArray("abc.");
    QTest::newRow("ends in '/', just after '.'") << QByteArray("dir/") << QByteArray("dir/.");
    QTest::newRow("ends in '-', just before '.'") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("ends in '!'") << QByteArray("done!") << QByteArray("done!");
    QTest::newRow("ends in a blank") << QByteArray("x ") << QByteArray("x ");
    QTest::newRow("Japanese") << QByteArray("ﾌｧｲﾙ a.jpg を作成できません")
                              << QByteArray("ﾌｧｲﾙ a.jpg を作成できません.");
    // The Japanese full stop is no '.' to this rule: it ranks above it like any other Japanese
    // character, and a second stop follows.
    QTest::newRow("Japanese full stop") << QByteArray("終了しました。") << QByteArray("終了しました。.");
}

void tst_MessageDialogs::fullStopRule() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(ErrorReportText(message.toStdString())), shown);
}

// Kind and icon travel as int and are cast back in the test, so the enums need no registration as
// meta types.
void tst_MessageDialogs::boxesShowAsTheirKindSays_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("details");
    QTest::newRow("error") << int(MessageKind::Error) << QStringLiteral("ｴﾗｰ") << int(QMessageBox::Critical)
                           << QStringList();
    QTest::newRow("information") << int(MessageKind::Information) << QStringLiteral("情報")
                                 << int(QMessageBox::Information) << QStringList();
    QTest::newRow("information with details")
        << int(MessageKind::Information) << QStringLiteral("情報") << int(QMessageBox::Information)
        << QStringList{"/b/second.txt", "/a/first.jpg", "/b/second.txt"};
    // The title comes from the test program's file name: up to its first '.', the letters after
    // the first one in lower case.
    QTest::newRow("error report") << int(MessageKind::ErrorReport) << QStringLiteral("Messagedialogstest")
                                  << int(QMessageBox::Critical) << QStringList();
}

void tst_MessageDialogs::boxesShowAsTheirKindSays() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QStringList, details);
    const QString text = QStringLiteral("変換できないﾌｧｲﾙが存在しました。");
    MessageBoxDialogs dialogs;
    const ShownBox seen = WatchBox([&] {
        switch (MessageKind(kind)) {
        case MessageKind::Error: dialogs.Error(text); break;
        case MessageKind::Information: dialogs.Information(text, details); break;
        case MessageKind::ErrorReport: dialogs.ErrorReport(text); break;
        case MessageKind::Question: QFAIL("a question box has a test of its own"); break;
        }
    });
    QCOMPARE(seen.caption, caption);
    // The row spells out the caption; this second check ties MessageCaption to what the box really
    // shows.
    QCOMPARE(seen.caption, MessageCaption(MessageKind(kind)));
    QCOMPARE(seen.text, text);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.buttons, QStringList{"OK"});
    // One detail per line in the order given, with the repeated "/b/second.txt" kept: the box must
    // neither sort the list nor drop duplicates.
    QCOMPARE(seen.details, details.join('\n'));
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    // The distance adds up both axes; two pixels allow for the rounding when a size or a screen is
    // halved.
    QVERIFY2((seen.centre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centre %1,%2").arg(seen.centre.x()).arg(seen.centre.y())));
}

void tst_MessageDialogs::summaryOffersTheFolder_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("opens");
    QTest::newRow("OK") << "OK" << false;
    QTest::newRow("open the folder") << OpenFolderButtonText() << true;
}

void tst_MessageDialogs::summaryOffersTheFolder() {
    QFETCH(QString, press);
    QFETCH(bool, opens);
    MessageBoxDialogs dialogs;
    // Starts as the opposite of what the row expects, so the test cannot pass unless the call
    // delivers the answer.
    bool answer = !opens;
    QString caption, headline, defaultButton;
    QStringList buttons, counts;
    QPoint centre;
    Qt::WindowModality modality = Qt::NonModal;
    // The summary is a class of its own and not a QMessageBox, so WatchBox cannot read it. The
    // values are copied out while it is open, because the box is gone once the call returns.
    WhenModalOpens<BatchSummaryBox>(
        [&](BatchSummaryBox& box) {
            caption = box.windowTitle();
            headline = box.Headline()->text();
            for (QAbstractButton* button : box.ButtonsInOrder())
                buttons << button->text();
            // Stays empty when OK is not the default, which the comparison with "OK" below then
            // reports.
            defaultButton = box.OkButton()->isDefault() ? box.OkButton()->text() : QString();
            for (const QList<QLabel*>& row : box.CountRows())
                counts << row[0]->text() + "|" + row[1]->text() + "|" + row[2]->text();
            centre = box.frameGeometry().center();
            modality = box.windowModality();
            // The folder button is clicked, but OK is reached by the Return key, so that row also
            // proves that Return lands on the default button and opens nothing.
            if (press == OpenFolderButtonText())
                box.OpenFolderButton()->click();
            else
                QTest::keyClick(&box, Qt::Key_Return);
        },
        [&] {
            answer = dialogs.InformationOfferingFolder(QStringLiteral("処理は正常に終了しました。"), {"a"},
                                                       {{"変換", 1, "個"}, {"失敗", 120, "個"}});
        });
    QCOMPARE(answer, opens);
    QCOMPARE(caption, QStringLiteral("情報"));
    QCOMPARE(headline, QStringLiteral("処理は正常に終了しました。"));
    // In the order a message box with details and the same two buttons has on this desktop.
    QCOMPARE(buttons, MessageBoxButtonOrder());
    // The caption comes from Qt's own translation, so the check holds in whichever language the
    // test runs.
    QVERIFY(buttons.contains(QCoreApplication::translate("QMessageBox", "Show Details...")));
    QCOMPARE(defaultButton, QStringLiteral("OK"));
    QCOMPARE(counts, QStringList({"変換|1|個", "失敗|120|個"}));
    QCOMPARE(modality, Qt::ApplicationModal);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

// Escape and the close box leave the folder closed, as "OK" does.
void tst_MessageDialogs::summaryEscapeOpensNothing() {
    MessageBoxDialogs dialogs;
    // Starts at true, the answer Escape must not give.
    bool answer = true;
    WhenModalOpens<BatchSummaryBox>([](BatchSummaryBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
                                    [&] { answer = dialogs.InformationOfferingFolder(QStringLiteral("x"), {}, {}); });
    QVERIFY(!answer);
    // Without details there is nothing to show them with.
    BatchSummaryBox bare(QStringLiteral("x"), {}, {}, OpenFolderButtonText());
    QVERIFY(!bare.DetailsButton());
    // What remains is OK and the folder's button; the missing switch leaves no gap or null entry
    // in the list.
    QCOMPARE(bare.ButtonsInOrder().size(), 2);
}

void tst_MessageDialogs::existingFilesQuestionHasThreeAnswers_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("上書き") << "上書き" << int(ExistingFilesAnswer::Replace);
    QTest::newRow("ｽｷｯﾌﾟ") << "ｽｷｯﾌﾟ" << int(ExistingFilesAnswer::Skip);
    QTest::newRow("ｷｬﾝｾﾙ") << "ｷｬﾝｾﾙ" << int(ExistingFilesAnswer::Cancel);
}

void tst_MessageDialogs::existingFilesQuestionHasThreeAnswers() {
    QFETCH(QString, press);
    QFETCH(int, answer);
    MessageBoxDialogs dialogs;
    ExistingFilesAnswer given{};
    const ShownBox seen = WatchBox([&] { given = dialogs.AskExistingFiles(QStringLiteral("3 個")); }, press);
    QCOMPARE(int(given), answer);
    QCOMPARE(seen.caption, QStringLiteral("確認"));
    QCOMPARE(int(seen.icon), int(QMessageBox::Question));
    QCOMPARE(seen.text, QStringLiteral("3 個"));
    // The captions are compared in the order the box reports them, so a changed order fails as
    // well as a changed wording.
    QCOMPARE(seen.buttons, QStringList({"上書き", "ｽｷｯﾌﾟ", "ｷｬﾝｾﾙ"}));
    // An accidental Enter keeps what is there; Escape cancels.
    QCOMPARE(seen.defaultButton, QStringLiteral("ｽｷｯﾌﾟ"));
    // This button also settles what happens when the program is asked to end: ProgramEndTest
    // expects Cancel from the same question.
    QCOMPARE(seen.escapeButton, QStringLiteral("ｷｬﾝｾﾙ"));
    QCOMPARE(seen.modality, Qt::ApplicationModal);
}

void tst_MessageDialogs::missingFolderQuestionCreatesByDefault_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("creates");
    // With an empty caption WatchBox presses the default button, so this row shows what a plain
    // Enter does.
    QTest::newRow("Enter") << QString() << true;
    QTest::newRow("作成") << "作成" << true;
    QTest::newRow("ｷｬﾝｾﾙ") << "ｷｬﾝｾﾙ" << false;
}

void tst_MessageDialogs::missingFolderQuestionCreatesByDefault() {
    QFETCH(QString, press);
    QFETCH(bool, creates);
    MessageBoxDialogs dialogs;
    // Set against the expected answer, so a question that never returned one would fail.
    bool given = !creates;
    const ShownBox seen =
        WatchBox([&] { given = dialogs.AskCreateFolder(QStringLiteral("/x がありません。")); }, press);
    QCOMPARE(given, creates);
    QCOMPARE(seen.caption, QStringLiteral("確認"));
    QCOMPARE(int(seen.icon), int(QMessageBox::Question));
    QCOMPARE(seen.buttons, QStringList({"作成", "ｷｬﾝｾﾙ"}));
    QCOMPARE(seen.defaultButton, QStringLiteral("作成"));
    QCOMPARE(seen.escapeButton, QStringLiteral("ｷｬﾝｾﾙ"));
}

// The number picks a case of the switch in the test, since an exception object cannot be a table
// column: 0 and 1 throw the program's own errors, 2 a standard one, 3 a plain int.
void tst_MessageDialogs::handlerErrorsBecomeOneReport_data() {
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("report");
    QTest::newRow("program error") << 0 << QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です.");
    // This message brings its own '.', and the report must not add another; the row before it has
    // none and gets one.
    QTest::newRow("program error ending in a stop") << 1 << QStringLiteral("ﾌｧｲﾙ x を作成できません.");
    // Not the program's own: in the window's language, not in the library's words.
    QTest::newRow("standard library error") << 2 << QStringLiteral("予期しないｴﾗｰが発生しました.");
    QTest::newRow("anything else") << 3 << QStringLiteral("予期しないｴﾗｰが発生しました.");
}

void tst_MessageDialogs::handlerErrorsBecomeOneReport() {
    QFETCH(int, thrown);
    QFETCH(QString, report);
    RecordedMessages messages;
    bool after = false;
    // The throw happens inside the handler given to RunHandler, and the test goes on after the
    // call only if nothing escapes it.
    RunHandler(messages, [&] {
        switch (thrown) {
        case 0: throw EInvalidGraphic("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");
        case 1: throw EFCreateError("ﾌｧｲﾙ x を作成できません.");
        case 2: throw std::length_error("vector");
        // An int has no base class, so a handler for std::exception would miss it; only a
        // catch-all turns it into a report.
        default: throw 42;
        }
        after = true;
    });
    // The exception ends the handler at the throw: the error is reported, but the rest of the work
    // is not resumed.
    QVERIFY(!after);
    QCOMPARE(messages.messages().size(), std::size_t(1));
    QCOMPARE(int(messages.messages()[0].kind), int(MessageKind::ErrorReport));
    QCOMPARE(messages.messages()[0].caption, ApplicationTitle());
    QCOMPARE(messages.messages()[0].text, report);

    // A handler that ends normally reports nothing.
    RunHandler(messages, [&] { after = true; });
    QVERIFY(after);
    // Still the one report from the throwing handler above; the list is not cleared in between, so
    // a count of 2 would mean the normal end was reported.
    QCOMPARE(messages.messages().size(), std::size_t(1));
}

// Unlike the window search tests, these open real widgets, which need the QApplication this macro
// creates.
QTEST_MAIN(tst_MessageDialogs)
#include "MessageDialogsTest.moc"
